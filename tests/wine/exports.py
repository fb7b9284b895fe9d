#!/usr/bin/env python3
"""exports.py - checks a tavisk DLL's export and import tables against the expected list.

usage: exports.py <objdump> <dll> <module name> <expected>

The expected list is one for both DLLs: the 32-bit and the 64-bit one export
the same names at the same ordinals and differ only in the module's name,
which stands as @DLL@ there.
"""
import re
import subprocess
import sys


def tables(objdump, dll):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    found = []
    name = re.search(r"^Name\s+[0-9a-f]+\s+(\S+)$", text, re.M)
    found.append("name " + (name.group(1) if name else "?"))
    base = int(re.search(r"Ordinal Base\s+(\d+)", text).group(1))
    names = text.split("[Ordinal/Name Pointer] Table", 1)[1].split("\n\n", 1)[0]
    rvas = dict(re.findall(r"\[\s*(\d+)\] \+base\[\s*\d+\]\s+([0-9a-f]+) Export RVA", text))
    exports = re.findall(r"\[\s*(\d+)\] (\S+)", names)
    found += ["export %d %s" % (int(i) + base, n) for i, n in exports]
    found += ["import " + d for d in re.findall(r"DLL Name: (\S+)", text)]
    return found, {n: rvas[i] for i, n in exports}


def main():
    objdump, dll, module, expectedfile = sys.argv[1:5]
    with open(expectedfile) as f:
        expected = [l.strip().replace("@DLL@", module) for l in f
                    if l.strip() and not l.startswith("#")]
    found, rva = tables(objdump, dll)
    ok = True
    if sorted(found) != sorted(expected):
        ok = False
        print("expected:\n  " + "\n  ".join(expected))
        print("found:\n  " + "\n  ".join(found))
    info = {rva.get(n) for n in ("About", "DLLInfo", "about", "dllinfo")}
    if len(info) != 1:
        ok = False
        print("the four information exports are not one function:", info)
    print("exports and imports as expected" if ok else "MISMATCH")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
