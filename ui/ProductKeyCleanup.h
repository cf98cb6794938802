// The product key's clean-up when the window goes without a finished install.
#pragma once

// Deletes the machine-wide product key (32-bit view) with its values when it has no
// subkeys, so a run that installed nothing leaves no trace; a key with a component's
// subkey stays. Returns true when the key was deleted.
bool RemoveEmptyProductKey();
