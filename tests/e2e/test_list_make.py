"""list-make writes the component list from a folder of packages and a description: a
list it writes (and signs) installs end to end, and it refuses, with one line and exit 1
and without writing anything, what the program would not accept."""
import hashlib
import json
import shutil
import subprocess
from pathlib import Path

import pytest

import fixture_packages as fp
from install_fixtures import list_server_pair, signed_installer, site  # noqa: F401  (fixtures)
from install_site import PRIMARY_HOST, PRIMARY_LIST
from servers import test_certs  # noqa: F401  (a fixture)

TEST_KEY = Path(__file__).resolve().parents[1] / "fixtures" / "list-keys" / "list-test.pem"
SUPPLY_ID = 200205661  # the channel the Installer stamps


def make(list_make, description: dict, packages: Path, out: Path, *extra, expect=0):
    desc = out.parent / "description.json"
    desc.parent.mkdir(parents=True, exist_ok=True)
    desc.write_text(json.dumps(description))
    result = subprocess.run([str(list_make), str(desc), str(packages), str(out), *map(str, extra)],
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == expect, (result.stdout, result.stderr)
    return result


def entry(**fields):
    base = {"id": 7, "name": "Setup Shop.exe", "file": "7/Setup Shop.exe", "folder": "Comp7", "version": "1.0.0.1"}
    base.update(fields)
    return base


def test_a_signed_list_made_by_list_make_installs(signed_installer, site, list_make):
    packages = site.primary / "packages"
    default = fp.write_package(site.bin_dir, packages / "7" / "Setup Shop.exe", 7)
    channel = fp.write_package(site.bin_dir, packages / "7" / "channel" / "Setup Shop.exe", 7,
                               fp.Behaviour(sleep_ms=1))
    assert default != channel
    description = {
        "urlPrefix": f"https://{PRIMARY_HOST}/packages/",
        "components": [entry(dlId=1007)],
        "channels": [{"range": f"1000-1999, {SUPPLY_ID}",
                      "components": [entry(file="7/channel/Setup Shop.exe", version="2.0.0.3")]}],
    }
    out = site.primary / PRIMARY_LIST
    make(list_make, description, packages, out, "--sign", TEST_KEY)
    text = out.read_text()
    data = (packages / "7" / "channel" / "Setup Shop.exe").read_bytes()
    assert f'hash="{channel}" filesize="{len(data)}"' in text
    assert f'sha256="{hashlib.sha256(data).hexdigest()}"' in text
    assert f'url="https://{PRIMARY_HOST}/packages/7/channel/Setup%20Shop.exe"' in text

    run = signed_installer.run()
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    assert run.has(f"get channel: {SUPPLY_ID} 1 components.", "Component", "Info")
    assert run.has("verified with key sha256:", "ComponentXml", "Info")
    requested = [r[1] for r in signed_installer.site_requests() if "/packages/" in r[1]]
    assert requested and all(r == "/packages/7/channel/Setup%20Shop.exe" for r in requested), requested


REFUSALS = [
    # (case, description, part of the one line)
    ("package missing", {"components": [entry(file="7/absent.exe")]}, "is not a file"),
    ("file outside the folder", {"components": [entry(file="../7/Setup Shop.exe")]}, "not a path inside the packages"),
    ("id missing", {"components": [{k: v for k, v in entry().items() if k != "id"}]}, '"id" missing'),
    ("version not numbers", {"components": [entry(version="1.0-beta")]}, "is not up to four numbers"),
    ("folder leaves the install folder", {"components": [entry(folder="..\\Windows")]},
     "component 7 is unusable: localaddpath"),
    ("another type's registry key", {"components": [entry(registryKey="Software\\Elsewhere")]},
     "component 7 is unusable: writePathToRegKey"),
    ("no package URL", {"urlPrefix": "file:///srv/", "components": [entry()]}, "is not a package URL"),
    ("an id twice", {"components": [entry(), entry()]}, "component 7 twice"),
    ("range not supply ids", {"channels": [{"range": "all", "components": [entry()]}]}, "is not supply ids and ranges"),
    ("not an object", [1, 2], "not a JSON object"),
]


@pytest.mark.parametrize("case,description,part", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_list_make_refuses_what_the_program_would_not_accept(list_make, tmp_path, case, description, part):
    packages = tmp_path / "packages"
    (packages / "7").mkdir(parents=True)
    (packages / "7" / "Setup Shop.exe").write_bytes(b"MZ package")
    description = description if isinstance(description, list) else {"urlPrefix": "https://h/p/", **description}
    out = tmp_path / "site" / "compoment.xml"
    result = make(list_make, description, packages, out, expect=1)
    assert result.stderr.startswith("list-make: ") and result.stderr.count("\n") == 1 and part in result.stderr, \
        result.stderr
    assert not out.exists()


def test_list_make_with_an_unusable_key_writes_nothing(list_make, tmp_path):
    packages = tmp_path / "packages"
    (packages / "7").mkdir(parents=True)
    (packages / "7" / "Setup Shop.exe").write_bytes(b"MZ package")
    out = tmp_path / "site" / "compoment.xml"
    public = TEST_KEY.with_name("list-test.pub.pem")
    result = make(list_make, {"urlPrefix": "https://h/p/", "components": [entry()]}, packages, out, "--sign", public,
                  expect=1)
    assert "is not the unencrypted PEM private key" in result.stderr
    assert not out.exists() and not out.with_name("compoment.xml.sig").exists()


def test_the_windows_tools_share_keys_lists_and_signatures_with_the_native_ones(list_sign, list_make, wine_prefix,
                                                                                bin_dir, tmp_path):
    """list-sign.exe and list-make.exe (CNG) under Wine against the native tools (OpenSSL)."""
    work = wine_prefix.drive_c / "operator"
    (work / "packages" / "7").mkdir(parents=True)
    (work / "packages" / "7" / "Setup Shop.exe").write_bytes(b"MZ" + bytes(range(256)) * 300)
    for name in ("list-sign.exe", "list-make.exe"):
        shutil.copyfile(bin_dir / name, work / name)

    def windows(tool, *args, expect=0):
        result = wine_prefix.run(work / tool, *[wine_prefix.win_path(a) if isinstance(a, Path) else a for a in args])
        assert not result.timed_out and result.exit_code == expect, (tool, args, result.stdout)
        return result.stdout

    def native(tool, *args, expect=0):
        result = subprocess.run([str(tool), *map(str, args)], capture_output=True, text=True, timeout=60)
        assert result.returncode == expect, (args, result.stdout, result.stderr)
        return result.stdout

    description = {"urlPrefix": "https://h/p/", "components": [entry()]}
    (work / "d.json").write_text(json.dumps(description))
    windows("list-make.exe", work / "d.json", work / "packages", work / "win.xml")
    native(list_make, work / "d.json", work / "packages", work / "native.xml")
    assert (work / "win.xml").read_bytes() == (work / "native.xml").read_bytes()

    # A key made on Windows signs natively; a native signature verifies on Windows, and back.
    windows("list-sign.exe", "keygen", work / "win.pem")
    assert (work / "win.pub.pem").exists()
    assert native(list_sign, "fingerprint", work / "win.pub.pem").strip() in windows(
        "list-sign.exe", "fingerprint", work / "win.pub.pem")
    native(list_sign, "sign", work / "win.pem", work / "native.xml")
    windows("list-sign.exe", "verify", work / "win.pub.pem", work / "native.xml")
    windows("list-sign.exe", "sign", copy_of_test_key(work), work / "win.xml")
    native(list_sign, "verify", TEST_KEY.with_name("list-test.pub.pem"), work / "win.xml")
    # A signature by another key is refused on both.
    assert "does not match" in windows("list-sign.exe", "verify", work / "win.pub.pem", work / "win.xml", expect=1)
    native(list_sign, "verify", work / "win.pub.pem", work / "win.xml", expect=1)


def copy_of_test_key(work: Path) -> Path:
    copy = work / "list-test.pem"
    if not copy.exists():
        shutil.copyfile(TEST_KEY, copy)
    return copy
