#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs.

  make_seeds.py corpus        the small committed seeds, corpus/<target>/seed-*
  make_seeds.py --long DIR    one long (about 100 KB) and one deeply nested input per
                              target, written by scripts/fuzz.sh into its work folder:
                              faults in parsers of downloaded text are mostly size-driven,
                              and libFuzzer's own inputs rarely grow that large.

The byte layouts follow tests/fuzz/FuzzInput.h: numbers first (little-endian), fields
ended by the byte 0xFF, text the program gets from Windows as UTF-16LE.
"""
import hashlib
import os
import struct
import sys

SEP = b"\xff"


def u16(text):
    return text.encode("utf-16-le")


def block(json_text):
    data = json_text.encode("utf-8")
    data += b"\0" * (8 - len(data) % 8)
    digits = hashlib.md5(data).hexdigest().upper().encode("ascii")
    return data + struct.pack("<HI", 0x0EF4, len(data)) + digits + b"\0\x01"


def pe_image(extra=b""):
    image = bytearray(512)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x40)
    image[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<H", image, 0x40 + 20, 224)       # size of the optional header
    optional = 0x40 + 24
    struct.pack_into("<H", image, optional, 0x10B)      # PE32
    struct.pack_into("<I", image, optional + 92, 16)    # data directories
    return bytes(image) + extra


CHANNEL = ('{"buildid":190912,"supplyid":200205661,"international":1,"pkgName":"com.a",'
           '"silentMode":0,"bkgPngNumber":3,"installMarket":true,"installUI":false,'
           '"gameName":"G\\u00e9","title":"T"}')

LIST = ('<?xml version="1.0" encoding="utf-8"?><list>'
        '<Item id="7" name="shoplet.exe" localaddpath="Shoplet" installInX86="1" installInX64="1" '
        'writePathToRegKey="Software\\Corvane\\Varnet\\Shoplet" DL_ID="1" hash="0123456789abcdef0123456789ABCDEF" '
        'filesize="10" url="https://localhost:28443/shoplet.exe" version="3.1.20.7"/>'
        '<other><OtherConfig><ChannelComponents ChannelRange="1000-1999,2500">'
        '<ITEM id="7" name="s.exe" DL_ID="2" filesize="3"/></ChannelComponents></OtherConfig></other></list>')

def descriptor(model, firmware, serial, size=2048):
    """A storage device descriptor: the offsets of product id, revision and serial at 16,
    20 and 24, the strings after the header."""
    data = bytearray(max(size, 64 + len(model) + len(firmware) + len(serial) + 3))
    at = 64
    for field, text in ((16, model), (20, firmware), (24, serial)):
        struct.pack_into("<I", data, field, at)
        data[at:at + len(text)] = text
        at += len(text) + 1
    return bytes(data)


LIST_KEY = ("-----BEGIN PUBLIC KEY-----\n"
            "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE+Mn2ov9kx6p4OmNMO8dtr+ww4vXb\n"
            "Cv7t5Ce0xlQUY+O0WyUKzpjiKHgVJ07t/cMpgwzFFPKYdjs9vV0mFBb3SQ==\n"
            "-----END PUBLIC KEY-----\n")

LIST_PRIVATE_KEY = ("-----BEGIN PRIVATE KEY-----\n"
                    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgVvHVGlz+ZvZ9qHSO\n"
                    "JiQWSDL65RPePbuYzMC65q6sHcOhRANCAAT4yfai/2THqng6Y0w7x22v7DDi9dsK\n"
                    "/u3kJ7TGVBRj47RbJQrOmOIoeBUnTu39wymDDMUU8ph2Oz29XSYUFvdJ\n"
                    "-----END PRIVATE KEY-----\n")

HEADERS = ("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: 1234\r\n"
           "Set-Cookie: a=1; path=/\r\nSet-Cookie:\tb=2\r\nLocation: 123\r\n\r\n")


def small():
    return {
        "fuzz_channel_blocks": [pe_image(block(CHANNEL)), block('{"supplyid":1}') + block('{"title":"x"}'),
                                block("[1,2]"), b"x" * 8 + struct.pack("<HI", 0x0EF4, 0xFFFFFFF0) + b"0" * 34],
        "fuzz_channel_json": [CHANNEL.encode(), b'{"supplyid":"1"}', b'{"silentMode":2.9,"buildid":1e300}', b"[]"],
        "fuzz_component_list": [struct.pack("<IB", 2500, 0) + LIST.encode(), struct.pack("<IB", 7, 1) + b"<a><Item id=\"x\"/></a>"],
        "fuzz_queue_version": [struct.pack("<i", 7) + SEP.join(u16(t) for t in [
            "https://h/s.exe", "s.exe", "0123456789abcdef0123456789ABCDEF", "Software\\K", "Shoplet", "3.1.20.7"])],
        "fuzz_channel_range": [struct.pack("<I", 2500) + u16("1000-1999,2500,3000-3100"),
                               struct.pack("<I", 3) + u16("5-3 1-2-3")],
        "fuzz_number_text": [u16(" +1234"), u16("1.2.3.4"), u16("18446744073709551616")],
        "fuzz_response_fields": [u16("200") + SEP + u16(HEADERS), u16(" 404 ") + SEP + u16("<HTML><body>")],
        "fuzz_url": [u16("https://cdn.example:8443/pkg/a b.exe?x=1&y={2}"), u16("ftp://[::1]:21/x"), u16("http://h:0/")],
        "fuzz_partial_download": [u16("bytes 100-999/1000") + SEP + u16(
            'MirelPartial 1\nurl=https://h/p.exe\nlength=1000\netag="e"\nlast-modified=\n'),
            u16("bytes */1000") + SEP + u16("MirelPartial 1\r\nurl=\r\nlength=0\r\n"),
            u16("bytes 0-99/5000000") + SEP + u16('MirelPartial 1\nurl=u\nlength=5000000\netag="e"\nlast-modified=\n'
                                                  "segments=0-2000000-7,2000000-4000000-0,4000000-5000000-1000000\n")],
        "fuzz_language_drive": [struct.pack("<IIHi", 0x1C, 0x0C, 0x0804, 1) + SEP.join(
            [u16("ko"), u16("pt"), u16("pt_BR"), b"COM.DALVO.ARENAFIELD", u16("D:\\Temp\\a\\b\\")])],
        "fuzz_stamp_image": [pe_image(), pe_image(block(CHANNEL))],
        "fuzz_disk_strings": [descriptor(b"Samsung SSD 860", b"2B6Q", b"S3Z9NB0K123456      "),
                              descriptor(b"  ST1000DM003  ", b"CC43", b"5734442d57434334" * 2 + b"20202020"),
                              struct.pack("<IIII", 0, 0, 0, 0xFFFFFF00) + bytes(496)],
        "fuzz_public_key_pem": [LIST_KEY.encode(), LIST_KEY.replace("\n", "\r\n").encode(), b"TWE=\nTQ==",
                                LIST_PRIVATE_KEY.encode()],
    }


def long_inputs():
    big_value = "v" * 90000
    items = "".join('<Item id="%d" name="n%d" DL_ID="1" filesize="1" version="1.2.3.%d"/>' % (i % 11, i, i)
                    for i in range(1500))
    return {
        "fuzz_channel_blocks": [block('{"title":"%s"}' % big_value), block("[" * 600 + "]" * 600)],
        "fuzz_channel_json": [('{"pkgName":"%s"}' % big_value).encode(), b"[" * 90000],
        "fuzz_component_list": [struct.pack("<IB", 5, 1) + ("<l>%s</l>" % items).encode(),
                                struct.pack("<IB", 5, 0) + b"<a>" * 15000 + b"</a>" * 15000],
        "fuzz_queue_version": [struct.pack("<i", 7) + SEP * 5 + u16("1." * 24000),
                               struct.pack("<i", 7) + SEP * 5 + u16("..\\" * 16000)],
        "fuzz_channel_range": [struct.pack("<I", 2) + u16("1-2," * 12000), struct.pack("<I", 2) + u16("9" * 49000)],
        "fuzz_number_text": [u16("9" * 49000), u16("1" + "." * 49000)],
        "fuzz_response_fields": [u16("200") + SEP + u16("Set-Cookie: " + "c" * 48000 + "\r\n"),
                                 u16("200") + SEP + u16("Set-Cookie:" * 4300)],
        "fuzz_url": [u16("https://" + "h" * 20000 + "/" + "p" * 28000), u16("http://[" * 7000)],
        "fuzz_partial_download": [u16("bytes " + "1" * 20000 + "-" + "2" * 20000 + "/*") + SEP + u16(
            "MirelPartial 1\nurl=" + "u" * 40000 + "\nlength=1\netag=\nlast-modified=\n"),
            u16("bytes " + "-" * 24000) + SEP + u16("MirelPartial 1\n" + "url=\n" * 8000)],
        "fuzz_language_drive": [struct.pack("<IIHi", 0x3FFFFFF, 0x3FFFFFF, 1, 1) + SEP * 4 + u16("a\\" * 24000),
                                struct.pack("<IIHi", 0, 0, 0, 0) + SEP * 4 + u16("\\\\" * 24000)],
        "fuzz_stamp_image": [pe_image(block('{"title":"%s"}' % ("t" * 80000))),
                             pe_image(b"".join(block('{"supplyid":%d}' % i) for i in range(1500)))],
        # Strings that run to the end of the answer, unterminated.
        "fuzz_disk_strings": [descriptor(b"m", b"f", b"41" * 50000, size=0)[:-1],
                              descriptor(b"A" * 50000, b" " * 50000, b"", size=0)],
        "fuzz_public_key_pem": [("-----BEGIN PUBLIC KEY-----\n" + "QUJD\n" * 20000 + "-----END PUBLIC KEY-----\n").encode(),
                                b"-----BEGIN PUBLIC KEY-----" * 4000],
    }


def write(root, inputs):
    for target, seeds in inputs.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for i, seed in enumerate(seeds):
            with open(os.path.join(folder, "seed-%d" % i), "wb") as f:
                f.write(seed)


def main(argv):
    if len(argv) == 3 and argv[1] == "--long":
        write(argv[2], long_inputs())
    elif len(argv) == 2:
        write(argv[1], small())
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
