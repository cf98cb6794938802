#!/usr/bin/env bash
# Ends the unit-test prefix's wineserver (and with it every program of that prefix).
WINEPREFIX="$1" "$(dirname "$0")/wine.sh" --server -k >/dev/null 2>&1 </dev/null || true
