"""Component lists far larger than any real one: many items, or values of a megabyte. Used
by test_install_errors.py (the code a run ends with) and bench/list_bench.py (its time and
memory)."""
from install_site import list_xml

CASES = ["100,000 items", "100,000 attributes on one item", "1 MB values nothing reads", "1 MB hash and url"]


def make(site, case):
    """(list text, (stage, code, text id) the run ends with) for one of CASES; the
    launcher's package is written to the site."""
    entry = site.component(7)
    if case == "100,000 items":
        fillers = (dict(entry, id=100 + i, name=f"filler{i}.exe", localaddpath=f"Filler{i}") for i in range(99_999))
        return list_xml([entry, *fillers]), (10, 0, "success")
    if case == "100,000 attributes on one item":
        entry.update({f"x{i}": "1" for i in range(100_000)})
        return list_xml([entry]), (10, 0, "success")
    megabyte = "7" * (1 << 20)
    if case == "1 MB values nothing reads":
        entry.update(version=megabyte, note=megabyte, installInX86=megabyte)
        return list_xml([entry]), (10, 0, "success")
    assert case == "1 MB hash and url"
    entry.update(hash=megabyte, url="https://localhost/" + megabyte)
    return list_xml([entry]), (11, 3, "error_xml_parse")
