"""What a skipped end-to-end test may be. A test that cannot run because this machine lacks
a tool (scripts/setup.sh installs them all) fails the run, unless the caller allows skips
with MIREL_ALLOW_SKIPS=1: a run must not pass while suites went missing. A skip about the
machine itself, not a missing tool (root ignores a folder's mode bits, the file system has
no immutable attribute, a port cannot be bound, no private mount), is always allowed and
says so in its reason. Every skip is listed with its reason (pytest -rs)."""
import os
import shutil

import pytest

ALLOW_SKIPS_ENV = "MIREL_ALLOW_SKIPS"
# The start of every allowed skip's reason.
ENVIRONMENT = "environment: "


def skips_allowed() -> bool:
    return os.environ.get(ALLOW_SKIPS_ENV) == "1"


def require_tools(*tools: str, missing=()):
    """Skips the test when a tool is not on PATH (or `missing` names something else that
    is absent, e.g. a tesseract language); the skip fails the run unless skips are allowed."""
    __tracebackhide__ = True  # the skip is reported where the test asked
    absent = [t for t in tools if shutil.which(t) is None] + list(missing)
    if absent:
        pytest.skip(f"tools missing: {', '.join(absent)} (scripts/setup.sh installs them)")


def skip_for_environment(reason: str):
    """A skip that this machine's nature forces, not a missing tool: always allowed."""
    __tracebackhide__ = True
    pytest.skip(ENVIRONMENT + reason)


def refused_skip(report) -> str:
    """The failure text for a skip report that is not allowed, or "" when it is."""
    if not report.skipped or hasattr(report, "wasxfail") or skips_allowed():
        return ""
    longrepr = report.longrepr
    reason = longrepr[2] if isinstance(longrepr, tuple) and len(longrepr) == 3 else str(longrepr)
    if reason.removeprefix("Skipped: ").startswith(ENVIRONMENT):
        return ""
    where = f"{longrepr[0]}:{longrepr[1]}: " if isinstance(longrepr, tuple) and len(longrepr) == 3 else ""
    return (f"{where}{reason}\nA test that cannot run for a missing tool fails this run; "
            f"{ALLOW_SKIPS_ENV}=1 allows it to skip.")
