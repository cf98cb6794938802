"""A small filesystem for the full-disk tests: a tmpfs mounted over a folder in a mount
namespace of the Wine processes' own (the machine's mounts stay as they are), through a
wrapper that takes the place of wine.sh."""
import subprocess
from pathlib import Path

import skips
import wine_prefix as wine_module


def small_disk_wine(folder: Path, size: str, wrapper: Path, copy_out: Path = None) -> Path:
    """Writes `wrapper`: wine.sh with `folder` on a tmpfs of `size` (mode 0755: not writable
    by others, so the program may trust it); with copy_out, what the tmpfs holds is copied
    there when the program ends (the tmpfs goes with the namespace). Skips, as the machine
    forces, where no private mount can be made."""
    options = f"size={size},mode=0755"
    check = subprocess.run(["unshare", "-m", "sh", "-c", f"mount -t tmpfs -o {options} none '{folder}'"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)
    if check.returncode != 0:
        skips.skip_for_environment("this machine allows no private mount for a small filesystem: "
                                   + check.stdout.decode(errors="replace").strip())
    mount = f"mount -t tmpfs -o {options} none \"$0\" || exit 97"
    if copy_out is None:
        script = f"exec unshare -m sh -c '{mount}; exec \"$@\"' '{folder}' '{wine_module.WINE}' \"$@\"\n"
    else:
        script = (f"exec unshare -m sh -c 'out=$1; shift; {mount}; \"$@\"; code=$?; "
                  f"cp -a --sparse=always \"$0/.\" \"$out\"/; exit $code' "
                  f"'{folder}' '{copy_out}' '{wine_module.WINE}' \"$@\"\n")
    wrapper.write_text("#!/bin/sh\n" + script)
    wrapper.chmod(0o755)
    return wrapper
