"""Reading the few PE header fields the tests need, for PE32 and PE32+ images alike."""
import re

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


def _rva_to_offset(image: bytes, rva: int) -> int:
    pe = int.from_bytes(image[0x3C:0x40], "little")
    sections = int.from_bytes(image[pe + 6:pe + 8], "little")
    optional_size = int.from_bytes(image[pe + 20:pe + 22], "little")
    table = pe + 24 + optional_size
    for i in range(sections):
        header = table + 40 * i
        size = int.from_bytes(image[header + 8:header + 12], "little")
        address = int.from_bytes(image[header + 12:header + 16], "little")
        raw = int.from_bytes(image[header + 20:header + 24], "little")
        if address <= rva < address + max(size, int.from_bytes(image[header + 16:header + 20], "little")):
            return raw + rva - address
    raise AssertionError(f"RVA {rva:#x} is in no section")


def imported_dlls(image: bytes):
    """Names of the DLLs in the import table (not the delay-import table), as written."""
    optional = _optional_header(image)
    magic = int.from_bytes(image[optional:optional + 2], "little")
    entry = optional + {_PE32: 96, _PE32_PLUS: 112}[magic] + 8 * 1
    rva = int.from_bytes(image[entry:entry + 4], "little")
    names = []
    at = _rva_to_offset(image, rva) if rva else None
    while at is not None:
        descriptor = image[at:at + 20]
        if descriptor == bytes(20):
            break
        name_at = _rva_to_offset(image, int.from_bytes(descriptor[12:16], "little"))
        names.append(image[name_at:image.index(b"\0", name_at)].decode("ascii"))
        at += 20
    return names


def section_names(image: bytes):
    """The names of the image's sections, in header order."""
    pe = int.from_bytes(image[0x3C:0x40], "little")
    sections = int.from_bytes(image[pe + 6:pe + 8], "little")
    optional_size = int.from_bytes(image[pe + 20:pe + 22], "little")
    table = pe + 24 + optional_size
    return [image[table + 40 * i:table + 40 * i + 8].rstrip(b"\0") for i in range(sections)]


def names_dll(image: bytes, name: str) -> bool:
    """True when the image holds `name` as a string of its own (ignoring case): how a
    delay-loaded DLL shows, since GNU ld leaves the delay-import directory empty."""
    return re.search(b"\\0" + re.escape(name.encode("ascii")) + b"\\0", image, re.IGNORECASE) is not None
