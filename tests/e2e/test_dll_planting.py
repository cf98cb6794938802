"""The program runs elevated from a folder its user can write: a DLL dropped beside it
must not load, while the program still uses the system's own copy."""
import re
import shutil

from install_fixtures import installer, list_server_pair, site  # noqa: F401  (fixtures)
from pe_image import imported_dlls, names_dll
from install_site import PRIMARY_HOST, list_xml
from servers import test_certs  # noqa: F401  (fixture)

# Wine prefers its built-in DLLs, but Windows looks beside the exe first for a DLL that is
# not a KnownDLL. Preferring a native WinHTTP makes Wine search as Windows does.
# The KnownDLLs of the oldest Windows the program supports, Windows 7 SP1 (the values under
# HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs there, DllDirectory
# aside): always loaded from the system folder, whatever lies beside the exe. Later
# Windows add more (gdiplus, combase, rpcrt4, shcore, ...); they do not count here.
WINDOWS7_KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "comdlg32.dll", "difxapi.dll", "gdi32.dll",
                       "imagehlp.dll", "imm32.dll", "kernel32.dll", "lpk.dll", "msctf.dll", "msvcrt.dll",
                       "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "sechost.dll",
                       "setupapi.dll", "shell32.dll", "shlwapi.dll", "urlmon.dll", "user32.dll", "usp10.dll",
                       "wininet.dll", "wldap32.dll", "ws2_32.dll"}
# Not KnownDLLs there: bound at their first call, after wWinMain restricted the DLL search.
DELAY_LOADED = {"winhttp.dll", "bcrypt.dll", "gdiplus.dll"}

NATIVE_WINHTTP_FIRST = {"WINEDLLOVERRIDES": "winemenubuilder.exe=d;mshtml=d;mscoree=d;winhttp=n,b"}


def test_a_winhttp_dll_beside_the_program_is_not_loaded(installer, site, bin_dir):
    prefix = installer.prefix
    marker = prefix.drive_c / "planted-dll-loaded.txt"
    shutil.copyfile(bin_dir / "planted-winhttp.dll", prefix.downloads / "winhttp.dll")

    # The set-up can see a planted load: a program that searches beside itself loads it.
    probe = prefix.install_exe(bin_dir / "http-probe.exe")
    result = prefix.run(probe, prefix.win_path(prefix.temp_dir / "probe.jsonl"), "get", f"https://{PRIMARY_HOST}/",
                        "utf-8", env=NATIVE_WINHTTP_FIRST)
    assert result.exit_code == 0 and not result.timed_out, result.stdout
    assert marker.exists()
    marker.unlink()

    site.publish(list_xml([site.component(7)]))
    run = installer.run(env=NATIVE_WINHTTP_FIRST)
    assert not marker.exists()
    assert run.exit_code == 0 and run.ended == (10, 0, "success"), run.raw.decode(errors="replace")
    assert not run.has("SetDefaultDllDirectories failed")


def test_the_import_table_names_only_known_dlls(program):
    """Any other DLL in the import table loads before wWinMain can restrict the search."""
    image = program.read_bytes()
    names = imported_dlls(image)
    assert "KERNEL32.dll" in names
    assert [n for n in names if n.lower() not in WINDOWS7_KNOWN_DLLS] == []
    # The system DLLs the program needs beyond those are there, to be bound later.
    assert [n for n in sorted(DELAY_LOADED) if not names_dll(image, n)] == []


def test_late_bound_dlls_are_loaded_by_their_system_path(installer, site):
    """Also where the search cannot be restricted (Windows 7 without KB2533623), a
    delay-loaded DLL is asked for by its full path in the system folder, never by name.
    Wine's loader trace names what each load asked for."""
    site.publish(list_xml([site.component(7)]))
    exe = installer.prefix.downloads / "MirelDownloader.exe"
    installer.stamp(installer.program, exe, {"silentMode": 1, "supplyid": 200205661})
    installer.prefix.reg_add(r"HKCU\Software\Wine\Drivers", "Graphics", "null")
    result = installer.prefix.run(exe, env={"WINEDEBUG": "+module"})
    assert not result.timed_out and result.exit_code == 0, result.stdout[-4000:]
    asked = re.findall(r'load_dll looking for L"([^"]*(?:gdiplus|winhttp)\.dll)"', result.stdout, re.IGNORECASE)
    assert {name.lower().replace("\\\\", "\\") for name in asked} == \
        {r"c:\windows\system32\gdiplus.dll", r"c:\windows\system32\winhttp.dll"}, asked
