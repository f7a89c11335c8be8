#!/usr/bin/env python3
"""Deterministic generator of PL/I-like sources for the benchmark.

The same arguments always give the same bytes: every choice comes from random.Random
seeded per file, and only its random() method is used, whose sequence is fixed for a seed.

  gen_corpus.py corpus DIR COUNT   COUNT sources of realistic shape, about 50 KB each
  gen_corpus.py small  DIR COUNT   COUNT sources of 20 lines each
  gen_corpus.py deep   DIR         one source whose call tree has 1,048,575 lines
  gen_corpus.py full   DIR COUNT   COUNT sources of 1,000 records and 20,000 CALL lines each
  gen_corpus.py free   DIR COUNT   COUNT sources of the corpus's shape and size written as
                                   today's code is: lower case, free form, several statements
                                   on a line, $ in names, function references
  gen_corpus.py multics DIR COUNT  COUNT sources of the free kind's shape, about 11 KB each:
                                   7,000 come to about 80 MB, the size of a large system
                                   written in PL/I

Every source of a kind is a function of its number alone, so the first 1,000 sources of a
corpus of 4,000 are the sources of a corpus of 1,000.
"""

import os
import sys
from random import Random

VERBS = [
    "READ", "WRITE", "CALC", "EDIT", "CHECK", "PRINT", "LOAD", "SAVE", "SORT", "MERGE",
    "POST", "SCAN", "FIND", "INIT", "TERM", "FMT", "CONV", "VALID", "UPDT", "BUILD",
]
NOUNS = [
    "REC", "CUST", "ACCT", "INV", "PAY", "TAX", "ORD", "ITEM", "HDR", "LINE", "TOT",
    "DATE", "RATE", "BAL", "EMP", "PART", "STK", "MSG", "ERR", "RPT",
]
EXT_PREFIX = ["DB", "LOG", "SQL", "MSG", "ERR", "IO", "DT", "STR", "CV", "RPT", "SYS", "TBL"]
EXT_SUFFIX = ["READ", "WRITE", "OPEN", "CLOSE", "FMT", "CHK", "GET", "PUT", "INIT", "TERM"]
# External procedures shared by the whole codebase, as a library's entry points are.
EXTERNALS = [p + s for p in EXT_PREFIX for s in EXT_SUFFIX] + [
    "X%s%02d" % (p, n) for p in EXT_PREFIX for n in range(20)
]
VARS = [n + s for n in NOUNS for s in ("", "_NO", "_AMT", "_CNT", "_IX", "_SW", "_WK")]
TYPES = ["FIXED BIN(31)", "FIXED DEC(9,2)", "CHAR(20)", "CHAR(8)", "BIT(1)", "FLOAT DEC(6)",
         "CHAR(80) VAR", "PTR", "FIXED BIN(15) INIT(0)", "PIC'99999'"]
WORDS = ["THE", "RECORD", "IS", "READ", "FROM", "MASTER", "FILE", "AND", "TOTALS", "ARE",
         "KEPT", "PER", "BRANCH", "SEE", "SPECS", "FOR", "LAYOUT", "CHANGED", "BY", "JOB",
         "LOOP", "UNTIL", "END", "OF", "INPUT", "CHECK", "DIGIT", "VALID", "RANGE", "ONLY"]


def columns(text):
    """The width of text with its tabs expanded to the next multiple of eight."""
    return len(text.expandtabs(8))


class Source:
    """Lines of one source being written, with the file's habits of layout."""

    def __init__(self, rng):
        self.r = rng
        self.out = []
        self.size = 0
        self.tabs = rng.random() < 0.25       # indents with tabs
        self.seq = rng.random() < 0.15        # card sequence numbers in columns 73 to 80
        self.crlf = rng.random() < 0.2        # CR LF line ends
        self.seq_no = 0
        self.depth = 0                        # open DO groups
        self.label_no = 0

    def below(self, n):
        return int(self.r.random() * n)

    def pick(self, seq):
        return seq[int(self.r.random() * len(seq))]

    def chance(self, p):
        return self.r.random() < p

    def indent(self):
        level = 1 + self.depth
        if self.tabs:
            return "\t" * level
        return " " + "  " * level

    def put(self, text):
        width = columns(text)
        if self.seq and width <= 72:
            self.seq_no += 100
            text = text + " " * (72 - width) + "%08d" % self.seq_no
        line = text + ("\r\n" if self.crlf else "\n")
        self.out.append(line)
        self.size += len(line)

    def words(self, lo, hi):
        return " ".join(self.pick(WORDS) for _ in range(lo + self.below(hi - lo + 1)))

    def label(self):
        self.label_no += 10
        return "L%04d: " % self.label_no

    def trailing_comment(self, text):
        if self.chance(0.12):
            width = columns(text)
            note = " " * max(1, 40 + self.below(4) - width) + "/* " + self.words(1, 3) + " */"
            if width + len(note) <= 72:
                return text + note
        return text

    def statement(self):
        """One line that is not a CALL: assignments, tests, groups, comments, blanks."""
        k = self.r.random()
        ind = self.indent()
        v = self.pick
        if k < 0.05:
            self.put("")
        elif k < 0.12:
            self.put(ind + "/* " + self.words(2, 8) + " */")
        elif k < 0.13:
            self.put(ind + "/*")
            for _ in range(2 + self.below(4)):
                self.put(ind + "   " + self.words(3, 9))
            self.put(ind + "*/")
        elif k < 0.45:
            lab = self.label() if self.chance(0.04) else ""
            rhs = v(VARS) + " " + v("+-*") + " " + (v(VARS) if self.chance(0.6) else str(self.below(1000)))
            self.put(self.trailing_comment(ind + lab + v(VARS) + " = " + rhs + ";"))
        elif k < 0.60:
            self.put(self.trailing_comment(
                ind + "IF " + v(VARS) + " " + v(["=", ">", "<", "^="]) + " " + v(VARS) +
                " THEN " + v(VARS) + " = " + str(self.below(100)) + ";"))
        elif k < 0.68:
            if self.depth < 4:
                self.put(ind + "DO " + v(["WHILE(^", "UNTIL("]) + v(VARS) + ");")
                self.depth += 1
            else:
                self.put(ind + v(VARS) + " = 0;")
        elif k < 0.76:
            if self.depth > 0:
                self.depth -= 1
                self.put(self.indent() + "END;")
            else:
                self.put(ind + v(VARS) + " = " + v(VARS) + ";")
        elif k < 0.84:
            self.put(ind + "PUT SKIP EDIT(" + v(VARS) + ", " + v(VARS) + ")(A(8), X(2), F(9,2));")
        elif k < 0.90:
            self.put(ind + v(["READ FILE(", "WRITE FILE(", "REWRITE FILE("]) + v(NOUNS) +
                     "FILE) INTO(" + v(VARS) + ");")
        elif k < 0.95:
            self.put(ind + "SUBSTR(" + v(VARS) + "," + str(1 + self.below(40)) + ",8) = '" +
                     self.words(1, 2) + "';")
        else:
            self.put(ind + "ON ENDFILE(" + v(NOUNS) + "FILE) " + v(VARS) + " = '1'B;")

    def call(self, callee):
        k = self.r.random()
        ind = self.indent()
        args = "(" + ", ".join(self.pick(VARS) for _ in range(1 + self.below(3))) + ")"
        if k < 0.45:
            text = ind + "CALL " + callee + args + ";"
        elif k < 0.70:
            text = ind + "CALL " + callee + ";"
        elif k < 0.85:
            text = ind + "IF " + self.pick(VARS) + " > 0 THEN CALL " + callee + args + ";"
        elif k < 0.95:
            text = ind + self.label() + "CALL " + callee + ";"
        else:
            text = ind + "ON ERROR CALL " + callee + ";"
        if columns(text) > 72:  # code stays within the columns that are analysed
            text = ind + "CALL " + callee + ";"
        self.put(self.trailing_comment(text))

    def procedure(self, name, main, calls, density):
        """A heading, declarations, a body holding the calls one statement in density,
        and the END."""
        opts = " OPTIONS(MAIN)" if main else ("(" + self.pick(VARS) + ")" if self.chance(0.5) else "")
        self.put((" " if self.tabs else " ") + name + ": PROC" + opts + ";")
        self.put(self.indent() + "/* " + name + ": " + self.words(3, 8) + " */")
        for _ in range(2 + self.below(8)):
            self.put(self.indent() + "DCL " + self.pick(VARS) + " " + self.pick(TYPES) + ";")
        for callee in calls:
            for _ in range(self.below(2 * density - 1)):
                self.statement()
            self.call(callee)
        for _ in range(self.below(density)):
            self.statement()
        while self.depth > 0:
            self.depth -= 1
            self.put(self.indent() + "END;")
        if not main:
            self.put(" END " + name + ";")

    def data(self):
        return "".join(self.out).encode("ascii")


def plan_calls(s, names, n_calls, distinct, cap):
    """The CALL sequence of every procedure. Procedure i calls later procedures and
    externals only, so the call graph has no cycle; a call of a later procedure is kept only
    while the tree below i stays within cap lines, as in code whose subtrees are shared."""
    count = len(names)
    lines = [0] * count       # tree lines below each procedure
    plans = [None] * count
    for i in range(count - 1, -1, -1):
        chosen = []
        while len(chosen) < distinct[i]:
            if i + 1 < count and s.chance(0.35):
                j = i + 1 + s.below(min(count - i - 1, 8))
                if names[j] not in chosen and lines[i] + 1 + lines[j] <= cap:
                    chosen.append(names[j])
                    lines[i] += 1 + lines[j]
                    continue
            e = s.pick(EXTERNALS)
            if e not in chosen:
                chosen.append(e)
                lines[i] += 1
        seq = list(chosen)
        while len(seq) < n_calls[i]:
            seq.append(s.pick(chosen))
        # First occurrences stay in the order chosen; the repeats are spread among them.
        head, rest = seq[:len(chosen)], seq[len(chosen):]
        order = []
        for c in head:
            order.append(c)
            for _ in range(s.below(3)):
                if rest:
                    order.append(rest.pop())
        order.extend(rest)
        plans[i] = order
    return plans


def module_source(index, free=False, scale=1):
    """A source of the corpus: a main procedure and internal ones, about 50 KB on average,
    now and then a long one; scale sizes it. In free form it has no sequence numbers."""
    s = Source(Random(1000003 * index + 17))
    if free:
        s.seq = False
    u = s.r.random()
    target = 4000 + int(120000 * u * u)
    if s.chance(0.01):
        target = 300000 + s.below(400000)
    if scale != 1:
        target = int(target * scale)
    nprocs = max(2, round(target / 15000))
    lines_total = target / 44
    # At least ten calls a procedure, fewer in the smaller sources of a scaled corpus.
    calls_total = max(nprocs * min(10, max(3, int(25 * scale))), int(lines_total / 20))
    names = ["%s%s%02d" % (s.pick(VERBS), s.pick(NOUNS), k) for k in range(nprocs)]
    n_calls = [max(3, int(calls_total / nprocs * (0.5 + s.r.random()))) for _ in range(nprocs)]
    distinct = [max(1, int(n * (0.35 + 0.4 * s.r.random()))) for n in n_calls]
    plans = plan_calls(s, names, n_calls, distinct, cap=300)
    s.put("/* MODULE %05d -- %s */" % (index, s.words(3, 7)))
    for k, name in enumerate(names):
        s.procedure(name, k == 0, plans[k], 20)
    s.put(" END " + names[0] + ";")
    return s.data()


def free_source(index, scale=1):
    """The corpus source of that number as today's code is written: lower case, free form,
    "procedure" spelt out now and then, several statements on a line, "$" for "_" in the
    names of half the files, headings in column 1 in half of them, and a call in four a
    function reference."""
    r = Random(4099 * index + 11)
    dollar = r.random() < 0.5
    column1 = r.random() < 0.5
    text = module_source(index, free=True, scale=scale).decode("ascii").lower()
    if dollar:
        text = text.replace("_", "$")
    out = []
    for line in text.splitlines(keepends=True):
        body = line.rstrip("\r\n")
        end = line[len(body):]
        stripped = body.strip()
        if ": proc" in body and not stripped.startswith("/*"):
            if r.random() < 0.3:
                body = body.replace(": proc", ": procedure", 1)
            if column1:
                body = body.lstrip()
        elif stripped.startswith("call ") and "(" in stripped and r.random() < 0.25:
            body = body.replace("call ", "rc = ", 1)
        if out and stripped.endswith(";") and len(out[-1][0]) + len(stripped) < 100 and \
                out[-1][0].rstrip().endswith(";") and r.random() < 0.3:
            out[-1] = (out[-1][0] + " " + stripped, out[-1][1])
        else:
            out.append((body, end))
    return "".join(b + e for b, e in out).encode("ascii")


# The size of a multics source against a free one: 7,000 of them come to about 80 MB.
MULTICS_SCALE = 0.23


def multics_source(index):
    """A free-form source of a large system's many small ones."""
    return free_source(index, scale=MULTICS_SCALE)


def small_source(index):
    """A source of exactly 20 lines: a heading, declarations, two calls, the END."""
    s = Source(Random(7919 * index + 5))
    s.seq = False
    name = "%s%s%02d" % (s.pick(VERBS), s.pick(NOUNS), index % 100)
    s.put(" " + name + ": PROC OPTIONS(MAIN);")
    s.put("   /* " + s.words(3, 6) + " */")
    for _ in range(3):
        s.put("   DCL " + s.pick(VARS) + " " + s.pick(TYPES) + ";")
    body = []
    for _ in range(13):
        body.append(None)
    body[3] = s.pick(EXTERNALS)
    body[9] = s.pick(EXTERNALS)
    for item in body:
        if item is None:
            s.put("   " + s.pick(VARS) + " = " + s.pick(VARS) + " + 1;")
        else:
            s.put("   CALL " + item + "(" + s.pick(VARS) + ");")
    s.put("   RETURN;")
    s.put(" END " + name + ";")
    assert len(s.out) == 20
    return s.data()


def deep_source():
    """MAIN calls LV01A; at levels 2 to 19 LVnnA and LVnnB each call both procedures of
    the next level; LV20A and LV20B are external. The tree has 2^20 - 1 lines."""
    s = Source(Random(424242))
    s.seq = s.tabs = s.crlf = False
    s.put(" MAIN: PROC OPTIONS(MAIN);")
    s.put("   CALL LV01A;")
    s.put("   RETURN;")
    for level in range(1, 20):
        for half in ("A", "B") if level > 1 else ("A",):
            name = "LV%02d%s" % (level, half)
            s.put(" " + name + ": PROC;")
            s.put("   /* level %d of the tree */" % level)
            s.put("   CALL LV%02dA(X);" % (level + 1))
            s.put("   X = X + 1;")
            s.put("   CALL LV%02dB(X);" % (level + 1))
            s.put(" END " + name + ";")
    s.put(" END MAIN;")
    return s.data()


def full_source(index):
    """50 procedures of 19 distinct callees each, 1,000 records in all, and 400 CALL lines
    per procedure (20,000 in the source), one statement in ten a CALL."""
    s = Source(Random(104729 * index + 3))
    nprocs = 50
    names = ["P%02d%s%s" % (k, s.pick(VERBS), s.pick(NOUNS)) for k in range(nprocs)]
    plans = plan_calls(s, names, [400] * nprocs, [19] * nprocs, cap=60)
    s.put("/* FULL TABLE SOURCE %02d */" % index)
    for k, name in enumerate(names):
        s.procedure(name, k == 0, plans[k], 10)
    s.put(" END " + names[0] + ";")
    return s.data()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) < 3 or argv[1] not in ("corpus", "small", "deep", "full", "free", "multics"):
        sys.stderr.write(__doc__)
        return 2
    kind, out = argv[1], argv[2]
    count = int(argv[3]) if len(argv) > 3 else 1
    os.makedirs(out, exist_ok=True)
    if kind == "deep":
        write(os.path.join(out, "DEEP.PLI"), deep_source())
        return 0
    make = {"corpus": (module_source, "PGM%05d.PLI"), "small": (small_source, "S%05d.PLI"),
            "full": (full_source, "FULL%02d.PLI"), "free": (free_source, "pgm%05d.pli"),
            "multics": (multics_source, "seg%05d.pli")}[kind]
    for i in range(count):
        write(os.path.join(out, make[1] % i), make[0](i))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
