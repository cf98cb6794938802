"""Folders, supply id and the registry values the configuration settles at start."""
import pytest

from config_run import keep_product_key, msgs, run_config

HKCU_KEY = r"HKCU\Software\Corvane\Varnet"
HKLM_KEY = r"HKLM\Software\Corvane\Varnet"
DEFAULT_TEMP = "C:\\Temp\\FelwickDownload\\Component\\"
READ_FAILED = "TempPath reg value read failed. Cannot get size of string value: RegGetValue failed."


def after_summary(lines):
    """The lines of the steps after the channel blocks, in order."""
    out = msgs(lines)
    return out[out.index(next(m for m in out if m.startswith("Background png number: "))) + 1:]


def test_first_run_creates_folder_and_values(wine_prefix, stamped_program):
    exe = stamped_program('{"supplyid":200205661,"international":1}')
    keep_product_key(wine_prefix)
    lines = run_config(wine_prefix, exe)
    assert after_summary(lines) == [
        READ_FAILED,
        f"current temp path: [{DEFAULT_TEMP}]",
        "current install path: C:\\Program Files\\FelwickAssistant\\",
        "write supplyid 200205661 to register",
        "runtime supplyid [200205661]",
        "current language: en",
        "client id: 190912",
    ]
    assert [l.level for l in lines if l.message == READ_FAILED] == ["Warn"]
    assert (wine_prefix.drive_c / "Temp" / "FelwickDownload" / "Component").is_dir()
    assert not (wine_prefix.drive_c / "Program Files" / "FelwickAssistant").exists()
    assert wine_prefix.reg_query(HKCU_KEY, "TempPath") == DEFAULT_TEMP
    assert wine_prefix.reg_query(HKLM_KEY, "SupplyId") == 200205661


def test_second_channel_keeps_the_first_supply_id_in_the_registry(wine_prefix, stamped_program):
    keep_product_key(wine_prefix)
    run_config(wine_prefix, stamped_program('{"supplyid":111}', name="first.exe"))
    lines = run_config(wine_prefix, stamped_program('{"supplyid":222}', name="second.exe"))
    assert "read supplyid [111] from register" in msgs(lines, "Info")
    assert "runtime supplyid [222]" in msgs(lines, "Info")
    assert not [m for m in msgs(lines) if m.startswith("write supplyid")]
    assert not msgs(lines, "Warn")[1:]  # only the chain-end line: TempPath was read fine
    assert wine_prefix.reg_query(HKLM_KEY, "SupplyId") == 111


def test_no_block_writes_supply_id_zero(wine_prefix, program):
    keep_product_key(wine_prefix)
    lines = run_config(wine_prefix, program)
    assert "write supplyid 0 to register" in msgs(lines)
    assert wine_prefix.reg_query(HKLM_KEY, "SupplyId") == 0


def test_supply_id_of_another_type_is_replaced(wine_prefix, stamped_program):
    wine_prefix.reg_add(HKLM_KEY, "SupplyId", "111", "REG_SZ")
    keep_product_key(wine_prefix)
    lines = run_config(wine_prefix, stamped_program('{"supplyid":5}'))
    assert "write supplyid 5 to register" in msgs(lines)
    assert wine_prefix.reg_query(HKLM_KEY, "SupplyId") == 5


def test_run_that_installs_nothing_leaves_no_empty_product_key(wine_prefix, stamped_program):
    lines = run_config(wine_prefix, stamped_program('{"supplyid":200205661}'))
    assert "write supplyid 200205661 to register" in msgs(lines)
    code, out = wine_prefix.reg("query", HKLM_KEY, "/reg:32")
    assert code == 1, out  # the key the run made is gone with its values
    keep_product_key(wine_prefix)
    run_config(wine_prefix, stamped_program('{"supplyid":200205661}', name="again.exe"))
    assert wine_prefix.reg_query(HKLM_KEY, "SupplyId") == 200205661  # a subkey keeps it


def test_temp_path_of_a_deleted_folder_is_replaced_by_the_default(wine_prefix, program):
    wine_prefix.reg_add(HKCU_KEY, "TempPath", "C:\\gone\\away\\")
    lines = run_config(wine_prefix, program)
    assert READ_FAILED not in msgs(lines)
    assert f"current temp path: [{DEFAULT_TEMP}]" in msgs(lines)
    assert wine_prefix.reg_query(HKCU_KEY, "TempPath") == DEFAULT_TEMP
    assert (wine_prefix.drive_c / "Temp" / "FelwickDownload" / "Component").is_dir()


def test_temp_path_stored_as_dword_is_rewritten_as_string(wine_prefix, program):
    wine_prefix.reg_add(HKCU_KEY, "TempPath", 7, "REG_DWORD")
    lines = run_config(wine_prefix, program)
    assert [l.level for l in lines if l.message == READ_FAILED] == ["Warn"]
    assert wine_prefix.reg_query(HKCU_KEY, "TempPath") == DEFAULT_TEMP


def test_existing_custom_temp_path_is_kept(wine_prefix, program):
    (wine_prefix.drive_c / "dl").mkdir()
    wine_prefix.reg_add(HKCU_KEY, "TempPath", "C:\\dl")
    lines = run_config(wine_prefix, program)
    assert "current temp path: [C:\\dl\\]" in msgs(lines)  # joined with a backslash
    assert wine_prefix.reg_query(HKCU_KEY, "TempPath") == "C:\\dl"      # stored as the user set it
    assert not (wine_prefix.drive_c / "Temp" / "FelwickDownload").exists()


@pytest.mark.parametrize("where", ["dl", "dl/inner"])
def test_temp_path_others_may_change_gives_the_default(wine_prefix, program, where):
    """The elevated run writes in the download folder: one whose level others may write
    (Wine derives a folder's DACL from its Unix mode) or that is a link is not used."""
    (wine_prefix.drive_c / "dl" / "inner").mkdir(parents=True)
    level = wine_prefix.drive_c / where
    level.chmod(0o777)
    wine_prefix.reg_add(HKCU_KEY, "TempPath", "C:\\dl\\inner")
    lines = run_config(wine_prefix, program)
    windows_level = "C:\\" + where.replace("/", "\\")
    warned = [m for m in msgs(lines, "Warn") if m.startswith("TempPath reg value [C:\\dl\\inner\\] names a folder")]
    assert len(warned) == 1
    assert warned[0].startswith(f"TempPath reg value [C:\\dl\\inner\\] names a folder that is not trusted "
                                f"({windows_level}: S-1-1-0 may change it (access 0x")
    assert warned[0].endswith("): the default folder is used.")
    assert f"current temp path: [{DEFAULT_TEMP}]" in msgs(lines)
    assert wine_prefix.reg_query(HKCU_KEY, "TempPath") == DEFAULT_TEMP


def test_temp_path_that_is_a_link_gives_the_default(wine_prefix, program):
    victim = wine_prefix.drive_c / "victim"
    victim.mkdir()
    (wine_prefix.drive_c / "dl").symlink_to(victim)
    wine_prefix.reg_add(HKCU_KEY, "TempPath", "C:\\dl")
    lines = run_config(wine_prefix, program)
    assert any(m.startswith("TempPath reg value [C:\\dl\\] names a folder that is not trusted (C:\\dl: it is a "
                            "reparse point)") for m in msgs(lines, "Warn"))
    assert f"current temp path: [{DEFAULT_TEMP}]" in msgs(lines)
    assert list(victim.iterdir()) == []


@pytest.mark.parametrize("stored", ["\\\\127.0.0.1\\share\\dl", "dl", "C:dl", "\\\\?\\C:\\dl"])
def test_temp_path_that_is_not_absolute_and_local_gives_the_default(wine_prefix, program, stored):
    (wine_prefix.drive_c / "dl").mkdir()
    wine_prefix.reg_add(HKCU_KEY, "TempPath", stored)
    lines = run_config(wine_prefix, program)
    assert (f"TempPath reg value [{stored}] is not an absolute local path: the default folder is used."
            in msgs(lines, "Warn"))
    assert f"current temp path: [{DEFAULT_TEMP}]" in msgs(lines)
    assert wine_prefix.reg_query(HKCU_KEY, "TempPath") == DEFAULT_TEMP


def test_product_key_that_cannot_be_created_leaves_the_default_folder(wine_prefix, program, bin_dir):
    # A volatile maker key lives only as long as the prefix's server: keep it running.
    server = wine_prefix.server("-p", "-f", wait=False)
    try:
        helper = wine_prefix.drive_c / "make-volatile-key.exe"
        helper.write_bytes((bin_dir / "make-volatile-key.exe").read_bytes())
        assert wine_prefix.run(helper, "HKCU", "Software\\Corvane").exit_code == 0
        lines = run_config(wine_prefix, program)
        errors = msgs(lines, "Error")
        assert errors == ["open HKEY_CURRENT_USER\\Software\\Corvane\\Varnet failed. "
                          "RegCreateKeyEx failed. error code: 1021"]
        assert f"current temp path: [{DEFAULT_TEMP}]" in msgs(lines)
        assert (wine_prefix.drive_c / "Temp" / "FelwickDownload" / "Component").is_dir()
        assert "current language: zh_CN" in msgs(lines)
        assert wine_prefix.reg_query(HKCU_KEY, "UserLanguage") is None
    finally:
        wine_prefix.stop()
        server.wait(timeout=30)
