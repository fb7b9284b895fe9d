#!/usr/bin/env python3
"""scripttraps.py - the sample script kept clear of the client's known traps.

usage: scripttraps.py SCRIPT.mrc

Nothing here can run mIRC script, so the traps a seasoned script writer knows are
checked over the text:
- a literal comma on a /var line (outside an identifier's parentheses), which /var
  takes as the start of another variable;
- a /var assignment of an outside value (an identifier or a variable), which /var
  evaluates as arithmetic when it looks like "4 + 20";
- a $dll or $tavisk call whose data holds a comma written inline, which the client
  takes as the start of another parameter;
- an identifier other than $1- in the command of $findfile, which the client may
  evaluate once before the search begins rather than for each file (written $!ident,
  it waits).
The checks run on known bad lines first, so that a checker that finds nothing fails.
"""
import re
import sys


def toplevelcommas(text, start):
    """The commas of the call whose '(' is at start, outside nested parentheses."""
    depth, commas = 0, 0
    for ch in text[start:]:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0:
                return commas
        elif ch == "," and depth == 1:
            commas += 1
    return commas


def loosecommas(text):
    """Commas outside parentheses that do not begin another "%name =" of /var."""
    depth, found = 0, False
    for i, ch in enumerate(text):
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0 and not re.match(r"\s*%[\w.]+\s*=", text[i + 1:]):
            found = True
    return found


def findfilecommand(text, start):
    """The command argument (the fifth) of the $findfile call whose '(' is at start."""
    depth, args, begin = 0, 0, None
    for i in range(start, len(text)):
        ch = text[i]
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0:
                return text[begin:i] if begin is not None else ""
        elif ch == "," and depth == 1:
            args += 1
            if args == 4:
                begin = i + 1
    return ""


def traps(line):
    code = line
    found = []
    m = re.match(r"\s*var\b(.*)$", code)
    if m:
        if loosecommas(m.group(1)):
            found.append("a comma on a /var line")
        if re.search(r"=\s*.*[$%]", m.group(1)):
            found.append("/var assigns an outside value, which it may evaluate")
    for call, commas in (("$dll(", 2), ("$tavisk(", 1)):
        for m in re.finditer(re.escape(call), code):
            if toplevelcommas(code, m.end() - 1) != commas:
                found.append("%s with a comma written inline" % call)
    for m in re.finditer(re.escape("$findfile("), code):
        if re.search(r"\$(?!1-|!)[a-z]", findfilecommand(code, m.end() - 1), re.I):
            found.append("$findfile's command holds an identifier that runs only once")
    return found


BAD = ["  noop $findfile(%d,*.mp3,0,1,echo -a $nopath($1-))","  var %line = %line $+ , $tavfield(%tag,4)", "  var %x = $gettok($1,2,124)",
       "  set -ln %r $tavisk(mp3read,C:\\one, two.mp3)", "  return $dll(x.dll,mp3read,a,b)"]


def main():
    missed = [b for b in BAD if not traps(b)]
    if missed:
        sys.exit("the checker finds no trap in: %s" % missed)
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    bad = [(n, l, t) for n, l in enumerate(lines, 1) if not l.lstrip().startswith(";")
           for t in traps(l)]
    for n, line, trap in bad:
        print("%s:%d: %s: %s" % (sys.argv[1], n, trap, line.strip()))
    print("1 passed, 0 failed" if not bad else "0 passed, 1 failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
