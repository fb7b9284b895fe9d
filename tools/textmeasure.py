#!/usr/bin/env python3
"""textmeasure.py - how often text reads back as it was written, measured on word lists.

usage: textmeasure.py [--check] DLL CLIENTSIM [CORECLI]

For each code page, words and two- and three-word titles from Debian's word lists (and
single characters, in the scripts of the two-byte code pages) are
played through tavisk.dll under wine in that code page (and through the native core,
with its built-in 1252, when CORECLI is given). For each text it reports the share that
- a Windows tagger's field (the code page's bytes) shows right,
- a UTF-8 tagger's field (UTF-8 bytes) shows right,
- a 7.x client's mp3set reads back exactly as sent (the set reply and mp3read), and
- a 7.x client's mp3set stores in the code page, which other players can show; and
- the fields 1.2.0 showed right (by its rule, in texttest.py) that show right now.
Only texts that fit a title both ways (30 bytes) and that the code page can hold count.
Short and mixed titles (one letter or sign, a Latin name with one character of another
script) are made for each code page from the letters and signs of SIGNS and LETTERS and
the code page's own words.

With --check, the table is not printed: the exit status is 1 where a field 1.2.0 showed
right shows otherwise, or a text that a form of it holds whole (its Windows or UTF-8
field shows right) does not read back whole after mp3set; a word list that is not
installed is left out (tools/setup.sh text installs them all). TAVISK_TEXT_SHOW=1 prints
each field shown wrong and each text not read back to stderr; TAVISK_TEXT_ONLY=cp1252,...
plays those code pages alone; TAVISK_TEXT_SAMPLES sets the texts of each kind.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

import winedll

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "wine"))
from texttest import beforejudge, common, decode, madeofownwords, ownwordsof  # noqa: E402

SAMPLES = int(os.environ.get("TAVISK_TEXT_SAMPLES", "400"))
# each field shown otherwise than written: (code page, whose, its bytes, meant, shown)
MISSES = []

# Signs that titles hold alone or beside a word, and letters of the alphabets UTF-8
# taggers write whatever the code page
SIGNS = "€♥♪♫©®™°±²³µ½¼×÷§¶•…–—‘’“”«»¡¿★☆ⅡⅢⅣ№∞√←→♂♀☺✝¥£¢"
LETTERS = ("ÀÉÈÊËÎÏÔÛÜÇàéèêëîïôûüçñÑßøØåÅæÆłŁąęśźżćńőűşğıİčřžšůý"
           "ЯЖЁЙЩЫЮЭяжёйщыюэїієґ"
           "ΩΣΔΦΨλμπωαβγ" "אבגשת" "بعحكم" "กขคไ" "一群版台业號曲あいアイ가한")
# Latin names that take one character of another script, as Chinese, Japanese and
# Korean playlists have them
NAMES = ["QQ%s", "MV%s", "Remix%s", "%s (Live)", "T%s", "IT%s", "%sC", "Vol.%s", "DJ %s",
         "%s Mix", "Love %s", "%s 2"]


def lines(path, encoding="utf-8"):
    if not os.path.exists(path):
        print("no %s: its list is left out" % path, file=sys.stderr)
        return []
    with open(path, encoding=encoding, errors="ignore") as f:
        return [l.strip() for l in f if l.strip()]


def hunspell(path):
    # hunspell-ko spells Hangul as its jamo: composed, as text is typed
    return [unicodedata.normalize("NFC", l.split("/")[0]) for l in lines(path)[1:]]


def french():
    return lines("/usr/share/dict/french")


def german():
    return lines("/usr/share/dict/ngerman")


def russian():
    return hunspell("/usr/share/hunspell/ru_RU.dic")


def ukrainian():
    return lines("/usr/share/dict/ukrainian")


def japanese():
    return [l.split(",")[0] for l in lines("/usr/share/mecab/dic/ipadic/Noun.csv", "euc_jp")]


def chinese():
    return [l.split("/")[0] for l in lines("/usr/share/friso/dict/UTF-8/lex-main.lex")]


def chinesemore(name):
    """Another of friso's word lists, independent of the main one: single characters,
    words mixed with Latin letters (Latin as a tagger writes it, some in capitals),
    place names."""
    words = [l.split("/")[0] for l in lines("/usr/share/friso/dict/UTF-8/lex-%s.lex" % name)
             if not l.startswith("#")]
    if name in ("cemixed", "ecmixed"):
        r = random.Random(name)
        words = [w.upper() if r.random() < 0.5 else w for w in words]
    return words


def traditional(words):
    if not words or not shutil.which("opencc"):
        return []
    out = subprocess.run(["opencc", "-c", "s2tw.json"], input="\n".join(words), text=True,
                         capture_output=True, check=True).stdout
    return out.split("\n")


def korean():
    return hunspell("/usr/share/hunspell/ko.dic")


def dictionary(name, encoding="utf-8"):
    """The stems of a hunspell dictionary, without its flags."""
    return [unicodedata.normalize("NFC", l.split("/")[0].split("\t")[0])
            for l in lines("/usr/share/hunspell/%s.dic" % name, encoding)[1:]]


def aspell(name):
    """The words of an aspell dictionary, which the hunspell ones do not share."""
    if not shutil.which("aspell"):
        print("no aspell: the %s list is left out" % name, file=sys.stderr)
        return []
    out = subprocess.run(["aspell", "-d", name, "dump", "master"], capture_output=True)
    if out.returncode:
        print("no aspell dictionary %s: its list is left out" % name, file=sys.stderr)
        return []
    return [unicodedata.normalize("NFC", l.split("/")[0])
            for l in out.stdout.decode("utf-8", "ignore").splitlines() if l.strip()]


def fortunes(folder):
    """The words of the fortune files in folder (text written to be read, not a
    dictionary's stems): their sentences, not their attributions."""
    if not os.path.isdir(folder):
        print("no %s: its list is left out" % folder, file=sys.stderr)
        return []
    words = []
    for name in sorted(os.listdir(folder)):
        if name.endswith((".dat", ".u8")):
            continue
        for l in lines(os.path.join(folder, name)):
            if l != "%" and not l.startswith("--"):
                words += re.findall(r"\w+", l)
    return words


def hanziruns(paths):
    """Chinese text cut into runs of two to four hanzi, the length of a title: the fortune
    files' sentences and the Tang and Song poems' lines."""
    out = []
    for path in paths:
        for l in lines(path):
            for run in re.findall(r"[\u4e00-\u9fff]+", l):
                out += [run[i:i + 4] for i in range(0, len(run) - 1, 4) if len(run[i:i + 4]) >= 2]
    return out


def ownchars(codepage):
    """Every character past ASCII that the code page's bytes stand for, by Python's codec
    (wine's own tables decide what the code page holds): letters, signs and all."""
    out = set()
    for lead in range(0x80, 0x100):
        for b in ([bytes([lead])] + [bytes([lead, t]) for t in range(0x40, 0x100)]):
            try:
                text = b.decode(codepage)
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and unicodedata.category(text)[0] in "LNPS":
                out.add(text)
    return sorted(out)


def charsalone(codepage):
    """Single characters of the code page, and titles of two of its letters of one script
    (a word of two letters, as short titles are; of a two-byte code page, letters of its
    everyday set): drawn at random, the same each run."""
    chars = ownchars(codepage)
    r = random.Random(codepage + " characters")
    alone = r.sample(chars, min(SAMPLES, len(chars)))

    def everyday(ch):
        b = ch.encode(codepage)
        return len(b) == 1 or common(b, codepage)
    # a word is of one script: two hangul or two hanja, two Greek letters
    scripts = {}
    for ch in chars:
        if unicodedata.category(ch)[0] == "L" and everyday(ch):
            scripts.setdefault(unicodedata.name(ch, "?").split(" ")[0], []).append(ch)
    pairs = [ls for ls in scripts.values() if len(ls) >= 2]
    weights = [len(ls) for ls in pairs]
    return alone + ["".join(r.sample(r.choices(pairs, weights)[0], 2)) for _ in range(SAMPLES)]


def capitals(words):
    return [w.upper() for w in words]


def halfwidth():
    """Japanese words in katakana, as half-width katakana: the readings of the nouns."""
    full = {}
    for code in range(0xFF61, 0xFFA0):
        ch = chr(code)
        full[unicodedata.normalize("NFKC", ch)] = ch
        for mark in ("\uff9e", "\uff9f"):
            full.setdefault(unicodedata.normalize("NFKC", ch + mark), ch + mark)
    out = []
    for l in lines("/usr/share/mecab/dic/ipadic/Noun.csv", "euc_jp"):
        reading = l.split(",")[-2] if l.count(",") > 10 else ""
        if reading and all(c in full for c in reading):
            out.append("".join(full[c] for c in reading))
    return out


def mixed(latin, other):
    """Titles of a Latin word and a word of another alphabet, as a mixed playlist has."""
    r = random.Random("mixed")
    latin = [w for w in latin if w.isalpha()]
    other = [w for w in other if w.isalpha()]
    if not latin or not other:
        return []
    return [r.choice(latin) + " " + r.choice(other) for _ in range(4 * SAMPLES)]


def shorttitles(words, seed):
    """Titles as they often are: one letter or sign, a word of one or two letters, digits
    with one accented letter, a Latin name with one character of another script."""
    r = random.Random(seed)
    out = list(SIGNS) + list(LETTERS)
    short = sorted({w for w in words if 1 <= len(w) <= 2 and not re.search(r"[\d\s]", w)})
    out += r.sample(short, min(SAMPLES // 2, len(short)))
    letters = sorted({ch for w in words for ch in w if ch >= "\x80" and ch.isalpha()})
    out += r.sample(letters, min(SAMPLES // 4, len(letters)))
    for ch in r.sample(list(LETTERS + SIGNS), min(SAMPLES // 4, len(LETTERS + SIGNS))):
        out.append("%d %s" % (r.randrange(1, 100), ch))
    for ch in LETTERS[-14:] + "".join(r.sample(letters, min(12, len(letters)))):
        out.append(r.choice(NAMES) % ch)
    return out


def titles(words, joiner, seed):
    """Single words, and two- and three-word titles, drawn at random but repeatably; in
    the scripts of two-byte code pages single characters too, which are titles there."""
    words = [w for w in words if w and not re.search(r"[\d\s]", w)]
    r = random.Random(seed)
    out = r.sample(words, min(SAMPLES, len(words)))
    if seed in ("Japanese", "Chinese, simplified", "Chinese, traditional", "Korean"):
        chars = sorted({ch for w in words for ch in w if ord(ch) >= 0x800})
        out += r.sample(chars, min(SAMPLES, len(chars)))
    for n in (2, 3):
        if len(words) >= n:
            out += [joiner.join(r.sample(words, n)) for _ in range(SAMPLES)]
    return out


def oldshown(field, codepage, forms):
    """What 1.2.0 showed a UTF-8 client of a field: valid UTF-8 as UTF-8, but in a code
    page of two-byte characters as code page text by the rule TEXT.md keeps last."""
    try:
        text = field.decode("utf-8")
    except UnicodeDecodeError:
        return decode(field, codepage, forms).encode("utf-8")
    if text.isascii() or beforejudge(field, codepage, forms) == "utf8":
        return field
    return decode(field, codepage, forms).encode("utf-8")


def measure(texts, forms, runner, workdir, codepage, worse, unread):
    """Plays texts through runner; returns the five shares (None where no text of the
    row applies) and the count. A text the code page cannot hold counts for the UTF-8
    tagger's field and for a 7.x client's write (stored as UTF-8), not for the other two.
    The fifth share is of the fields 1.2.0 showed right that show right now; each that
    does not goes into worse, as (code page, text, whose field, and whether the field is
    made of the code page's own words, which win a tie by the rule); each text a form holds whole that
    does not read back whole after mp3set, into unread."""
    cases = []
    for t in texts:
        if len(t.encode("utf-8")) > 30:
            continue
        cp = [forms.get(ch) if ch >= "\x80" else ch.encode() for ch in t]
        cp = None if None in cp else b"".join(cp)
        if cp is not None and len(cp) > 30:
            continue
        cases.append((t, cp))
    calls = []
    files = []
    for i, (t, cp) in enumerate(cases):
        a, b, c = (os.path.join(workdir, "%s%d.mp3" % (k, i)) for k in "abc")
        for path, title in ((a, cp or b"x"), (b, t.encode("utf-8")), (c, None)):
            with open(path, "wb") as f:
                f.write(b"\xff" * 64 + (winedll.tagblock(title, b"x", b"", b"1", b"x", 1, 1)
                                        if title is not None else b""))
        files.append(c)
        calls += ["mp3read " + runner.path(a), "mp3read " + runner.path(b),
                  "mp3set title " + winedll.escape(t), "mp3set set " + runner.path(c),
                  "mp3read " + runner.path(c)]
    got = runner.run(["mp3set artist x", "mp3set year 1", "mp3set comment x",
                      "mp3set track 1", "mp3set genre 1"] + calls)[5:]
    assert len(got) == 5 * len(cases), (len(got), len(cases))
    counts, totals = [0] * 5, [0] * 5
    for i, (t, cp) in enumerate(cases):
        want = t.encode("utf-8")
        ra, rb, kept, done, rc = got[5 * i:5 * i + 5]
        held = cp is not None
        totals = [totals[0] + held, totals[1] + 1, totals[2] + 1, totals[3] + held, totals[4]]
        counts[0] += held and ra.fields()[0] == want
        counts[1] += rb.fields()[0] == want
        for right, whose, r, field in ((not held or ra.fields()[0] == want, "Windows", ra, cp),
                                       (rb.fields()[0] == want, "UTF-8", rb, want)):
            if right:
                continue
            shown = r.fields()[0].decode("utf-8", "replace")
            MISSES.append((codepage, whose, field, t, shown))
            if os.environ.get("TAVISK_TEXT_SHOW"):
                print("%s field of %r shown %r" % (whose, t, shown), file=sys.stderr)
        back = kept.data == want and done.data == b"S:DONE" and rc.fields()[0] == want
        counts[2] += back
        # a form holds it whole where one of the taggers' fields shows right
        if not back and (rb.fields()[0] == want or (held and ra.fields()[0] == want)):
            unread.append(t)
        if not back and os.environ.get("TAVISK_TEXT_SHOW"):
            print("not back: %r -> %r" % (t, rc.fields()[0].decode("utf-8", "replace")), file=sys.stderr)
        with open(files[i], "rb") as f:
            counts[3] += held and winedll.fieldof(f.read()[-128:], "title") == cp
        # the fields of either tagger that 1.2.0 showed right
        for field, reply, whose in ((cp, ra, "Windows"), (want, rb, "UTF-8")):
            if field is None or oldshown(field, codepage, forms) != want:
                continue
            totals[4] += 1
            if reply.fields()[0] == want:
                counts[4] += 1
            else:
                worse.append((codepage, t, whose,
                              madeofownwords(field, ownwordsof(codepage))))
    shares = [100.0 * c / n if n else None for c, n in zip(counts, totals)]
    return shares, len(cases), counts, totals


class winerunner:
    def __init__(self, lcall):
        self.env = dict(os.environ, LC_ALL=lcall)

    def path(self, p):
        return winedll.winpath(p)

    def run(self, calls):
        return winedll.replies(winedll.run([":loaddll 7.64"] + calls, env=self.env,
                                           timeout=1800))

    def forms(self, texts):
        return winedll.codepageforms(texts, self.env)


class nativerunner:
    def __init__(self, corecli):
        self.corecli = corecli

    def path(self, p):
        return p

    def run(self, calls):
        out = subprocess.run([self.corecli], input="".join(c + "\n" for c in calls).encode(),
                             capture_output=True, check=True).stdout
        return winedll.replies(out.decode("ascii", "replace").splitlines())

    def forms(self, texts):
        forms = {}
        for ch in {ch for t in texts for ch in t if ch >= "\x80"}:
            try:
                forms[ch] = ch.encode("cp1252")
            except UnicodeEncodeError:
                forms[ch] = None
        return forms


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    args = args[1:] if check else args
    winedll.DLL, winedll.CLIENT = args[0], args[1]
    corecli = args[2] if len(args) > 2 else None
    zh, fr = chinese(), french()
    chars, places = chinesemore("chars"), chinesemore("cn-place")
    mixedzh = chinesemore("cemixed") + chinesemore("ecmixed")
    # French in the two-byte code pages too: what the read rule costs UTF-8 Latin text there
    latin = ("French", fr, " ")
    ru, uk = russian(), ukrainian()
    pl, cs, sk = dictionary("pl_PL", "iso8859-2"), dictionary("cs_CZ"), dictionary("sk_SK")
    el, tr = dictionary("el_GR", "iso8859-7"), dictionary("tr_TR")
    lt, lv, th = dictionary("lt_LT", "iso8859-13"), dictionary("lv_LV"), dictionary("th_TH")
    he, ar, vi = dictionary("he_IL"), dictionary("ar"), dictionary("vi_VN")
    # 1258 writes Vietnamese's tones as marks after the letter, as NFD does
    vi1258 = [unicodedata.normalize("NFD", w) for w in vi]
    # UTF-8 fields of other alphabets, which UTF-8 taggers write whatever the code page
    others = [("Russian as UTF-8", ru, " "), ("Greek as UTF-8", el, " "),
              ("Hebrew as UTF-8", he, " "),
              ("Arabic as UTF-8", ar, " "),
              ("Vietnamese as UTF-8", vi, " "),
              ("French decomposed (NFD)", [unicodedata.normalize("NFD", w) for w in fr], " ")]
    # lists the rules were not made on: Debian's other word lists, aspell's dictionaries,
    # the fortune files' text, the Tang and Song poems
    zhtext = hanziruns(["/usr/share/games/fortunes/%s" % n for n in ("chinese", "tang300",
                                                                     "song100")])
    plan = [("cp1252", "C.UTF-8", [latin, ("German", german(), " "),
                                   ("Spanish", lines("/usr/share/dict/spanish"), " "),
                                   ("Italian", lines("/usr/share/dict/italian"), " "),
                                   ("Portuguese", lines("/usr/share/dict/portuguese"), " ")]),
            ("cp1250", "pl_PL.UTF-8", [("Polish", pl, " "), ("Polish in capitals", capitals(pl), " "),
                                       ("Czech", cs, " "), ("Czech in capitals", capitals(cs), " "),
                                       ("Slovak", sk, " "), ("Slovak in capitals", capitals(sk), " "),
                                       ("Polish, wpolish", lines("/usr/share/dict/polish"), " "),
                                       ("Hungarian, aspell", aspell("hu"), " ")]),
            ("cp1251", "ru_RU.UTF-8", [("Russian", ru, " "), ("Ukrainian", uk, " "),
                                       ("Ukrainian in capitals", capitals(uk), " "),
                                       ("Ukrainian and French", mixed(fr, uk), None),
                                       ("Bulgarian", lines("/usr/share/dict/bulgarian"), " "),
                                       ("Russian fortunes", fortunes("/usr/share/games/fortunes/ru"),
                                        " ")]),
            ("cp1253", "el_GR.UTF-8", [("Greek", el, " "), ("Greek in capitals", capitals(el), " "),
                                       ("Greek, aspell", aspell("el"), " ")]),
            ("cp1254", "tr_TR.UTF-8", [("Turkish", tr, " ")]),
            ("cp1257", "lt_LT.UTF-8", [("Lithuanian", lt, " "), ("Latvian", lv, " ")]),
            ("cp874", "th_TH.UTF-8", [("Thai", th, "")]),
            ("cp1255", "he_IL.UTF-8", [("Hebrew", he, " "), ("Hebrew, aspell", aspell("he"), " ")]),
            ("cp1256", "ar_SA.UTF-8", [("Arabic", ar, " "), ("Arabic, aspell", aspell("ar"), " ")]),
            ("cp1258", "vi_VN.UTF-8", [("Vietnamese", vi1258, " ")]),
            ("cp932", "ja_JP.UTF-8", [("Japanese", japanese(), ""),
                                      ("Half-width katakana", halfwidth(), ""), latin] + others),
            ("cp936", "zh_CN.UTF-8", [("Chinese, simplified", zh, ""), latin] + others + [
                ("Chinese characters", chars, None), ("Chinese mixed with Latin", mixedzh, None),
                ("Chinese place names", places, None),
                ("Chinese fortunes and poems", zhtext, None)]),
            ("cp950", "zh_TW.UTF-8", [("Chinese, traditional", None, ""), latin] + others + [
                ("Chinese characters, traditional", traditional(chars), None),
                ("Chinese mixed with Latin, traditional", traditional(mixedzh), None),
                ("Chinese place names, traditional", traditional(places), None),
                ("Chinese fortunes and poems, traditional", traditional(zhtext), None)]),
            ("cp949", "ko_KR.UTF-8", [("Korean", korean(), " "), latin] + others)]
    only = os.environ.get("TAVISK_TEXT_ONLY")
    if only:
        plan = [p for p in plan if p[0] in only.split(",")]
    rows, worse, unread, sums = [], [], [], {}
    winedll.start()
    work = tempfile.mkdtemp(prefix="tavisk-text-")
    try:
        for codepage, lcall, languages in plan:
            # the short and mixed titles of the code page's own languages
            mine = [w for name, words, joiner in languages[:2]
                    if words is not None and not name.endswith("UTF-8") for w in words]
            languages = languages + [("Short and mixed titles", shorttitles(mine, codepage), None),
                                     ("The code page's characters, one and two", None, None)]
            for name, words, joiner in languages:
                # joiner None: the texts are titles already
                if name == "Short and mixed titles":
                    texts = words
                elif name.startswith("The code page's characters"):
                    texts = charsalone(codepage)
                elif joiner is None:
                    texts = random.Random(name).sample(words, min(len(words), 4 * SAMPLES))
                else:
                    texts = titles(words if words is not None else zh, joiner, name)
                if words is None and joiner is not None:
                    texts = traditional(texts)
                runners = [("wine", winerunner(lcall))]
                if corecli and codepage == "cp1252":
                    runners.append(("native", nativerunner(corecli)))
                for where, runner in runners:
                    d = tempfile.mkdtemp(dir=work)
                    if not texts:
                        continue
                    shares, n, counts, totals = measure(texts, runner.forms(texts), runner, d,
                                                        codepage, worse, unread)
                    shutil.rmtree(d)
                    rows.append((codepage, name, where, n, shares))
                    c, t = sums.setdefault((codepage, where), ([0] * 5, [0] * 5))
                    for i in range(5):
                        c[i] += counts[i]
                        t[i] += totals[i]
                    print("%s %s %s: %d texts %s" % (codepage, name, where, n, " ".join(
                        "-" if x is None else "%.1f" % x for x in shares)), file=sys.stderr)
    finally:
        winedll.stop()
        shutil.rmtree(work, ignore_errors=True)
    if check:
        for cp, t, whose, own in sorted(set(worse)):
            print("shown right by 1.2.0 and not now%s: %s %r (%s)" % (
                ", its bytes the code page's own words" if own else "", cp, t, whose))
        for t in sorted(set(unread)):
            print("a form holds it whole, but it does not read back: %r" % t)
        # the fields made of the code page's own words read so by the rule (TEXT.md lists
        # them); any other is a regression
        sys.exit(1 if any(not w[3] for w in worse) or unread else 0)
    print("| code page | texts | run | count | Windows tagger's field shown right | UTF-8 "
          "tagger's field shown right | sent by a 7.x client, read back as sent | stored "
          "in the code page | no worse than 1.2.0 |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|")
    for codepage, name, where, n, s in rows:
        print("| %s | %s | %s | %d | %s |" % (codepage[2:], name, where, n, " | ".join(
            "n/a" if x is None else "%.1f%%" % x for x in s)))
    print()
    # each code page over all its lists: own writes over every text measured (each fits the
    # field in one form at least), and the fields 1.2.0 showed right
    print("| code page | run | texts | sent by a 7.x client, read back as sent | fields 1.2.0 "
          "showed right | of them shown right now |")
    print("|---|---|---:|---:|---:|---:|")
    for (codepage, where), (c, t) in sums.items():
        print("| %s | %s | %d | %.1f%% | %d | %s |" % (
            codepage[2:], where, t[2], 100.0 * c[2] / t[2] if t[2] else 0, t[4],
            "%.1f%%" % (100.0 * c[4] / t[4]) if t[4] else "n/a"))
    print()
    print("A form holds it whole, but it does not read back: %s" % (
        ", ".join("`%s`" % t for t in sorted(set(unread))) or "none"))
    print()
    print("Shown right by 1.2.0 and not now: %s" % (
        ", ".join("`%s` (%s, %s)" % (w[1], w[0][2:], w[2]) for w in sorted(set(worse))
                  if not w[3]) or "none"))
    print()
    print("Shown right by 1.2.0 and now read as the code page's own words, by the rule: %s" % (
        ", ".join("`%s` (%s, %s)" % (w[1], w[0][2:], w[2]) for w in sorted(set(worse))
                  if w[3]) or "none"))
    print()
    print("Every field shown otherwise than it was written, by code page: whose field, its "
          "bytes, the text meant and the text shown.")
    for codepage in dict.fromkeys(m[0] for m in MISSES):
        misses = sorted({m[1:] for m in MISSES if m[0] == codepage}, key=lambda m: (m[0], m[1]))
        print()
        print("- %s (%d): %s" % (codepage[2:], len(misses), "; ".join(
            "%s `%s` `%s` as `%s`" % (whose, field.hex(" ").upper(), meant, shown)
            for whose, field, meant, shown in misses)))


if __name__ == "__main__":
    main()
