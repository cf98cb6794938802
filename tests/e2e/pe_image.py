"""Reading the few PE header fields the tests need, for PE32 and PE32+ images alike."""
_PE32, _PE32_PLUS = 0x10B, 0x20B


def _optional_header(image: bytes) -> int:
    pe = int.from_bytes(image[0x3C:0x40], "little")
    assert image[pe:pe + 4] == b"PE\0\0", "not a PE image"
    return pe + 24


def certificate_table(image: bytes):
    """(entry offset, table offset, table size) of the certificate-table directory entry."""
    optional = _optional_header(image)
    magic = int.from_bytes(image[optional:optional + 2], "little")
    directories = optional + {_PE32: 96, _PE32_PLUS: 112}[magic]
    entry = directories + 4 * 8
    return entry, int.from_bytes(image[entry:entry + 4], "little"), \
        int.from_bytes(image[entry + 4:entry + 8], "little")
