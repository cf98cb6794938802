#!/usr/bin/env python3
"""Where the bytes of a mingw-w64 program go: the file's sections, then the largest
contributors by library, by object file and by kind of code, read from the GNU ld map of
the link (-Wl,-Map). The map also lists what --gc-sections kept, so the figures are
what the file holds, before the file alignment of each section.

    bench/exe_size.py EXE MAP [--top N]
    bench/exe_size.py build/win32/bin/MirelDownloader.exe build/win32/app/MirelDownloader.map
    bench/exe_size.py --sizes EXE...     only the files' sizes, as bench/run.sh's rows

The build writes the map beside the program's objects (bench/CMakeLists.txt), and the
target `exe_size` runs this script on it.
"""

import argparse
import collections
import os
import re
import shutil
import struct
import subprocess
import sys

# Output sections the program file carries, in the order the linker lays them out.
LOADED = (".text", ".data", ".rdata", ".eh_frame", ".pdata", ".xdata", ".idata",
          ".CRT", ".tls", ".rsrc", ".reloc")

# Kinds of code, by the demangled name of the function or data a section holds (with
# -ffunction-sections each one is a section of its own). The first pattern that
# matches wins, so the narrow ones come first.
KINDS = (
    ("std::regex", re.compile(r"std::__detail::(_Compiler|_Scanner|_NFA|_Executor|_BracketMatcher|_State)|std::(__cxx11::)?(basic_regex|regex_traits|match_results|sub_match)")),
    ("nlohmann json", re.compile(r"nlohmann::")),
    ("pugixml", re.compile(r"pugi::|pugi_impl")),
    ("iostreams / sstream", re.compile(r"std::(__cxx11::)?basic_(i|o)?(string)?stream|std::basic_(ios|streambuf|filebuf|[io]?fstream)|std::ios_base|std::basic_ostream|std::basic_istream")),
    ("locale facets", re.compile(r"std::(__cxx11::)?(locale|num_put|num_get|numpunct|moneypunct|money_put|money_get|time_put|time_get|ctype|codecvt|collate|messages|__timepunct|__moneypunct|__numpunct|use_facet|has_facet)|std::__facet_shims")),
    ("std::format / to_chars", re.compile(r"std::__format::|std::(vformat|format_to|__to_chars|to_chars|__detail::__to_chars|__from_chars|from_chars)")),
    ("std::string / wstring", re.compile(r"std::(__cxx11::)?basic_string")),
    ("std containers", re.compile(r"std::(__cxx11::)?(vector|map|_Rb_tree|unordered_|_Hashtable|deque|list|_List|function|_Function|__detail::_Map_base)")),
    ("std threads / sync", re.compile(r"std::(thread|mutex|condition_variable|__future|future|promise|shared_ptr|_Sp_counted|__shared_count)")),
)

# Libraries of the toolchain, by archive name.
TOOLCHAIN = {
    "libstdc++.a": "libstdc++",
    "libsupc++.a": "libstdc++",
    "libgcc.a": "libgcc",
    "libgcc_eh.a": "libgcc (unwinder)",
    "libmingwex.a": "mingw C runtime",
    "libmingw32.a": "mingw C runtime",
    "libmsvcrt.a": "mingw C runtime",
    "libmoldname.a": "mingw C runtime",
    "libwinpthread.a": "winpthreads",
    "libpthread.a": "winpthreads",
}

INPUT_LINE = re.compile(r"^ (\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(.+?)\s*$")
INPUT_NAME = re.compile(r"^ (\S+)\s*$")
INPUT_REST = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(.+?)\s*$")
OUTPUT_LINE = re.compile(r"^(\.\S+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")
SYMBOL_LINE = re.compile(r"^\s{10,}0x([0-9a-fA-F]+)\s+(?!0x)(\S.*?)\s*$")
FILL_LINE = re.compile(r"^ \*fill\*\s+0x[0-9a-fA-F]+\s+0x([0-9a-fA-F]+)")


def pe_sections(path):
    """(name, raw size in the file, size in memory) of each section of a PE file."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    count, _, strtab, nsyms, opt_size = struct.unpack_from("<HIIIH", data, pe + 6)
    table = pe + 24 + opt_size
    result = []
    for i in range(count):
        raw_name, vsize, _, raw_size = struct.unpack_from("<8sIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and strtab:  # long name in the string table
            offset = strtab + 18 * nsyms + int(name[1:])
            name = data[offset:data.index(b"\0", offset)].decode("ascii", "replace")
        result.append((name, raw_size, vsize))
    return result, len(data)


def read_map(path):
    """Input sections the link placed in a loaded output section, padding included:
    dicts of out (output section), name, address, size, file and symbols (address and
    demangled name of each global symbol the map lists inside the section)."""
    out = None
    pending = None
    started = False
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            m = OUTPUT_LINE.match(line)
            if m or (line and not line[0].isspace()):
                name = m.group(1) if m else line.split()[0]
                out = name if name in LOADED else None
                pending = current = None
                continue
            if out is None:
                continue
            m = FILL_LINE.match(line)
            if m:
                current = None
                yield dict(out=out, name="*fill*", address=0, size=int(m.group(1), 16),
                           file="(alignment padding)", symbols=[])
                continue
            if pending is not None:
                m = INPUT_REST.match(line)
                name, pending = pending, None
                if m:
                    current = dict(out=out, name=name, address=int(m.group(1), 16),
                                   size=int(m.group(2), 16), file=m.group(3), symbols=[])
                    yield current
                    continue
            m = INPUT_LINE.match(line)
            if m and not m.group(1).startswith("*"):
                current = dict(out=out, name=m.group(1), address=int(m.group(2), 16),
                               size=int(m.group(3), 16), file=m.group(4), symbols=[])
                yield current
                continue
            m = SYMBOL_LINE.match(line)
            if m and current is not None and "=" not in m.group(2):
                current["symbols"].append((int(m.group(1), 16), m.group(2)))
                continue
            m = INPUT_NAME.match(line)
            if m and not m.group(1).startswith("*") and not m.group(1).startswith("0x"):
                pending = m.group(1)
                current = None


def pieces(entry, names):
    """(size, symbol) pieces of an input section: the bytes from each listed symbol to
    the next; bytes before the first go to the function the section is named after."""
    own = ""
    if "$" in entry["name"]:
        own = names.get(entry["name"].split("$", 1)[1], "")
    start, end = entry["address"], entry["address"] + entry["size"]
    marks = sorted({a for a, _ in entry["symbols"] if start <= a < end})
    label = {}
    for a, n in entry["symbols"]:
        label.setdefault(a, n)
    if not marks or entry["out"] != ".text":
        return [(entry["size"], own)]
    result = []
    if marks[0] > start:
        result.append((marks[0] - start, own))
    for i, a in enumerate(marks):
        stop = marks[i + 1] if i + 1 < len(marks) else end
        result.append((stop - a, label[a]))
    return result


def split_file(path):
    """(library, object) of a contributing file: archive(member) or a plain object."""
    m = re.match(r"^(.*?)\((.*)\)$", path)
    if m:
        return os.path.basename(m.group(1)), m.group(2)
    if path.startswith("(") or path == "dll stuff":
        return "(linker)", "(linker)"
    return os.path.dirname(path) or path, os.path.basename(path)


def library_group(lib, obj):
    if lib in TOOLCHAIN:
        return TOOLCHAIN[lib]
    if lib.startswith("lib") and lib.endswith(".a") and "/" not in lib:
        # The project's own archives, and the system DLLs' import libraries.
        return lib
    if obj.endswith((".o", ".obj", ".res")) and ("crt" in obj or lib.startswith("/usr")):
        return "mingw C runtime"
    return lib


def demangle(names):
    """Demangled forms of section-embedded symbol names (c++filt of the toolchain)."""
    tool = None
    for candidate in ("i686-w64-mingw32-c++filt", "x86_64-w64-mingw32-c++filt", "c++filt"):
        tool = shutil.which(candidate)
        if tool:
            break
    if not tool or not names:
        return {n: n for n in names}
    proc = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True,
                          check=False)
    lines = proc.stdout.split("\n")
    return {n: (lines[i] if i < len(lines) else n) for i, n in enumerate(names)}


def kind_of(section, symbol, lib, obj, out):
    """The kind of code an input section holds."""
    if out == ".rsrc":
        return "resources (skin archive, icon, manifest)"
    if out in (".eh_frame", ".pdata", ".xdata") or section.startswith(".gcc_except_table"):
        return "unwind / exception tables"
    if out == ".reloc":
        return "base relocations"
    if out in (".idata", ".CRT", ".tls"):
        return "imports, CRT and TLS tables"
    if symbol:
        for name, pattern in KINDS:
            if pattern.search(symbol):
                return name
    if lib == "libpugixml.a":
        return "pugixml"
    if lib == "libzlib.a":
        return "zlib + minizip"
    group = TOOLCHAIN.get(lib)
    if group:
        return group + " (other)"
    if obj.startswith("lib") and "_a-" in obj:
        return "mingw C runtime"
    if section == "*fill*":
        return "alignment padding"
    return "program code and data (other)"


def table(title, rows, total, top):
    print(f"\n{title}")
    print(f"  {'bytes':>10}  {'share':>6}  name")
    for name, size in rows[:top]:
        print(f"  {size:>10,}  {100.0 * size / total:5.1f}%  {name}")
    rest = sum(size for _, size in rows[top:])
    if rest:
        print(f"  {rest:>10,}  {100.0 * rest / total:5.1f}%  ({len(rows) - top} more)")


def pe_machine(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return {0x14C: "i686", 0x8664: "x86_64"}.get(struct.unpack_from("<H", data, pe + 4)[0], "other")


def size_rows(paths):
    """The shipped i686 exe has its goal; the x86_64 one is reported beside it."""
    import result_line
    rows = []
    for path in paths:
        machine = pe_machine(path)
        rows.append(result_line.row(f"exe size ({machine})", os.path.getsize(path) / 1e6, "MB",
                                    "<=1.2" if machine == "i686" else ""))
    result_line.emit("exe-size", rows)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--sizes":
        size_rows(sys.argv[2:])
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe")
    parser.add_argument("map")
    parser.add_argument("--top", type=int, default=15, help="rows of each table (15)")
    args = parser.parse_args()

    sections, file_size = pe_sections(args.exe)
    print(f"{args.exe}: {file_size:,} bytes ({file_size / 1024 / 1024:.2f} MiB)")
    print(f"\n  {'section':<10} {'in file':>10} {'in memory':>10}")
    for name, raw, vsize in sections:
        print(f"  {name:<10} {raw:>10,} {vsize:>10,}")

    entries = list(read_map(args.map))
    mangled = sorted({e["name"].split("$", 1)[1] for e in entries
                      if "$" in e["name"] and e["name"].split("$", 1)[1].startswith("_Z")})
    names = demangle(mangled)
    by_lib = collections.Counter()
    by_obj = collections.Counter()
    by_kind = collections.Counter()
    by_out = collections.Counter()
    for e in entries:
        lib, obj = split_file(e["file"])
        by_lib[library_group(lib, obj)] += e["size"]
        by_obj[f"{lib}({obj})" if lib != obj else obj] += e["size"]
        by_out[e["out"]] += e["size"]
        for size, symbol in pieces(e, names):
            by_kind[kind_of(e["name"], symbol, lib, obj, e["out"])] += size
    for name, _ in KINDS:  # the usual suspects are listed even when absent
        by_kind.setdefault(name, 0)
    total = sum(by_out.values())
    print(f"\nMapped into the loaded sections: {total:,} bytes")
    table("By library (the project's archives by name):", by_lib.most_common(), total, args.top)
    table("By object file:", by_obj.most_common(), total, args.top)
    table("By kind of code (by the demangled names of the functions and data):",
          by_kind.most_common(), total, max(args.top, len(by_kind)))


if __name__ == "__main__":
    main()
