"""A program built with a list key installs only from a component list whose
"compoment.xml.sig" is that key's signature over the list's exact bytes; list-sign makes
and checks those files. The program here is MirelDownloader-testkey.exe, built with
tests/fixtures/list-keys/list-test.pub.pem."""
import subprocess
from pathlib import Path

import pytest

from install_fixtures import installer, list_server_pair, signed_installer, site  # noqa: F401  (fixtures)
from install_site import FALLBACK_LIST, PRIMARY_LIST, list_xml
from servers import test_certs  # noqa: F401  (a fixture)

KEYS = Path(__file__).resolve().parents[1] / "fixtures" / "list-keys"
TEST_KEY = KEYS / "list-test.pem"
TEST_PUBLIC_KEY = KEYS / "list-test.pub.pem"
PRIMARY_URL = f"https://localhost:28443/{PRIMARY_LIST}"
FALLBACK_URL = f"https://localhost:28444/{FALLBACK_LIST}"


def tool(list_sign, *args, expect=0):
    result = subprocess.run([str(list_sign), *map(str, args)], capture_output=True, text=True, timeout=60)
    assert result.returncode == expect, (args, result.stdout, result.stderr)
    return result


def sign(list_sign, list_file: Path, key: Path = TEST_KEY):
    tool(list_sign, "sign", key, list_file)
    return list_file.with_name(list_file.name + ".sig")


def refusals(run):
    return [m for m in run.messages("ComponentXml", "Error") if m.startswith("component list ")]


def test_a_signed_list_installs_and_its_key_is_named(signed_installer, site, list_sign):
    site.publish(list_xml([site.component(7)]))
    sign(list_sign, site.primary / PRIMARY_LIST)
    run = signed_installer.run()
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    fingerprint = tool(list_sign, "fingerprint", TEST_PUBLIC_KEY).stdout.strip()
    assert run.has(f"component list {PRIMARY_URL} verified with key {fingerprint}", "ComponentXml", "Info")
    assert not refusals(run)
    assert [r[1] for r in signed_installer.site_requests() if "/xml/" in r[1]] == [
        "/" + PRIMARY_LIST, "/" + PRIMARY_LIST + ".sig"]


def _spoil(case, site, list_sign, tmp_path):
    """Publishes a list on the primary only, with its signature spoilt as `case` says;
    returns the part of the Error line that names the check."""
    listed = site.primary / PRIMARY_LIST
    site.publish(list_xml([site.component(7)]))
    signature = listed.with_name(listed.name + ".sig")
    if case == "one byte of the list changed":
        sign(list_sign, listed)
        listed.write_bytes(listed.read_bytes().replace(b'version="1.0.0.1"', b'version="1.0.0.2"'))
        return "signature does not match the list"
    if case == "signature of another list":
        other = tmp_path / "other.xml"
        other.write_text(list_xml([site.component(8)]))
        signature.write_bytes(sign(list_sign, other).read_bytes())
        return "signature does not match the list"
    if case == "signed with another key":
        tool(list_sign, "keygen", tmp_path / "other.pem")
        sign(list_sign, listed, tmp_path / "other.pem")
        return "signature does not match the list"
    if case == "no signature":
        return f"signature {PRIMARY_URL}.sig not fetched. http code: 404 "
    if case == "signature one byte short":
        signature.write_bytes(sign(list_sign, listed).read_bytes()[:-1])
        return "signature is 63 bytes, not 64"
    if case == "signature in DER":
        sign(list_sign, listed)
        raw = signature.read_bytes()
        r, s = (b"\0" + raw[:32] if raw[0] & 0x80 else raw[:32]), (b"\0" + raw[32:] if raw[32] & 0x80 else raw[32:])
        body = b"\x02" + bytes([len(r)]) + r + b"\x02" + bytes([len(s)]) + s
        signature.write_bytes(b"\x30" + bytes([len(body)]) + body)
        return "bytes, not 64"
    raise AssertionError(case)


@pytest.mark.parametrize("case", ["one byte of the list changed", "signature of another list", "signed with another key",
                                  "no signature", "signature one byte short", "signature in DER"])
def test_a_list_without_the_keys_signature_is_refused_with_3(signed_installer, site, list_sign, tmp_path, case):
    check = _spoil(case, site, list_sign, tmp_path)
    run = signed_installer.run()
    assert not run.timed_out and run.exit_code == 3 and run.ended == (11, 3, "error_xml_parse")
    lines = refusals(run)
    assert len(lines) == 1 and lines[0].startswith(f"component list {PRIMARY_URL} refused: ") and check in lines[0], \
        lines
    # The fallback was asked too (it has no list) before the run gave up.
    assert run.has(f"download component file use {FALLBACK_URL} failed. http code: 404", "ComponentXml", "Error")
    assert run.has("stop install by download component xml error.", "Component", "Error")
    assert not run.has("verified with key")
    assert not [r for r in signed_installer.site_requests() if "/packages/" in r[1]]


def test_the_fallbacks_signed_list_serves_when_the_primarys_is_refused(signed_installer, site, list_sign):
    site.publish(list_xml([site.component(7)]), primary=True, fallback=True)
    sign(list_sign, site.fallback / FALLBACK_LIST)
    (site.primary / (PRIMARY_LIST + ".sig")).write_bytes(b"\0" * 64)
    run = signed_installer.run()
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    assert refusals(run) == [f"component list {PRIMARY_URL} refused: signature does not match the list"]
    assert run.has(f"component list {FALLBACK_URL} verified with key ", "ComponentXml", "Info")


def test_a_list_from_neither_host_is_still_code_2_with_a_key(signed_installer, site):
    site.publish(list_xml([site.component(7)]), primary=False, fallback=False)
    run = signed_installer.run()
    assert not run.timed_out and run.exit_code == 2 and run.ended == (11, 2, "error_http_download")
    assert not refusals(run)


def test_a_build_without_a_key_never_asks_for_a_signature(installer, site):
    site.publish(list_xml([site.component(7)]))
    (site.primary / (PRIMARY_LIST + ".sig")).write_bytes(b"not a signature")
    run = installer.run()
    assert not run.timed_out and run.exit_code == 0 and run.ended == (10, 0, "success")
    assert not run.has("verified with key") and not refusals(run)
    assert not [r for r in installer.site_requests() if r[1].endswith(".sig")]


# list-sign refuses what it cannot use with one line and exit 1.
def _bad_input(case, tmp_path, list_sign):
    listed = tmp_path / "compoment.xml"
    listed.write_text("<components/>\n")
    if case == "missing list":
        return ["sign", TEST_KEY, tmp_path / "absent.xml"], "cannot open "
    if case == "public key given to sign":
        return ["sign", TEST_PUBLIC_KEY, listed], "is not the unencrypted PEM private key of an ECDSA P-256 key"
    if case == "encrypted private key":
        key = tmp_path / "locked.pem"
        subprocess.run(["openssl", "pkey", "-in", str(TEST_KEY), "-aes256", "-passout", "pass:secret", "-out", str(key)],
                       check=True, timeout=60)
        return ["sign", key, listed], "is not the unencrypted PEM private key"
    if case == "P-384 key given to sign":
        key = tmp_path / "p384.pem"
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out", str(key)],
                       check=True, timeout=60)
        return ["sign", key, listed], "is not the unencrypted PEM private key of an ECDSA P-256 key"
    if case == "private key given to verify":
        sign(list_sign, listed)
        return ["verify", TEST_KEY, listed], "is not the PEM public key of an ECDSA P-256 key"
    if case == "missing signature":
        return ["verify", TEST_PUBLIC_KEY, listed], "cannot open "
    if case == "keygen over an existing key":
        existing = tmp_path / "key.pem"
        existing.write_text("keep me")
        return ["keygen", existing], "(not overwritten)"
    raise AssertionError(case)


@pytest.mark.parametrize("case", ["missing list", "public key given to sign", "encrypted private key",
                                  "P-384 key given to sign", "private key given to verify", "missing signature",
                                  "keygen over an existing key"])
def test_list_sign_refuses_unusable_input_with_one_line(list_sign, tmp_path, case):
    args, part = _bad_input(case, tmp_path, list_sign)
    result = tool(list_sign, *args, expect=1)
    assert result.stderr.startswith("list-sign: ") and result.stderr.count("\n") == 1 and part in result.stderr, \
        result.stderr
    if case == "keygen over an existing key":
        assert (tmp_path / "key.pem").read_text() == "keep me"
