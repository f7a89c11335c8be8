#!/usr/bin/env python3
"""Compares the program form of two zekra binaries: standard output, standard error and exit
status of the JSON, text and DOT views, over whole directories, over every PL/I-like file of
this tree alone (in six option sets) and over random PL/I-like programs. For speed work, where
every output byte must stay as it was.

  python3 bench/compare_program.py REFERENCE NEW [DIR ...]

N (default 1500) sets the number of random programs, SEED (default 1) their seed, ROOT the
tree whose files are taken (default: this checkout). Prints each difference and their count.
"""
import os, random, subprocess, sys, glob, tempfile, shutil
ref, new = sys.argv[1], sys.argv[2]
bad = 0
def run(b, args, cwd):
    p = subprocess.run([b] + args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr
def cmp(args, cwd, what):
    global bad
    a = run(ref, args, cwd); b = run(new, args, cwd)
    if a != b:
        bad += 1
        print("DIFF", what, args, cwd, a[0], b[0], len(a[1]), len(b[1]))
OPTS = [["--format=json", "-j", "1"], ["--format=text", "-j", "1"], ["--format=dot", "-j", "1"],
        ["--format=json", "--margins=2,72"], ["--format=json", "--margins=1,0"], ["--format=json", "--margins=3,40"]]
# 1. big corpora
for d in sys.argv[3:]:
    cmp(["--format=json", "-j", "1", "."], d, d)
    cmp(["--format=json", "."], d, d)
# 2. fixtures: every .pli/.PLI file found in the tree, each alone and with all options
root = os.environ.get("ROOT", os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
allf = [os.path.join(d, n) for d, _, ns in os.walk(root) for n in ns]
files = [f for f in allf if os.path.isfile(f) and not os.path.islink(f) and
         (f.lower().endswith(".pli") or "/seeds/" in f or "/cases/" in f) and "/build" not in f and os.path.getsize(f) < 5_000_000]
print("fixture files", len(files))
tmp = tempfile.mkdtemp()
for i, f in enumerate(files):
    d = os.path.join(tmp, "f%d" % i); os.makedirs(d)
    shutil.copy(f, os.path.join(d, "A.PLI"))
    for o in OPTS: cmp(o + ["."], d, f)
# 3. random PL/I-ish sources
rnd = random.Random(int(os.environ.get("SEED", "1")))
WORDS = ["CALL", "call", "Proc", "PROCEDURE", "proc", "END", "end", "DO", "do", "BEGIN", "IF", "THEN", "ELSE", "ON", "SNAP", "SYSTEM",
         "WHEN", "OTHERWISE", "OTHER", "SELECT", "DCL", "DECLARE", "ENTRY", "GO", "TO", "GOTO", "OPTIONS", "MAIN", "PACKAGE", "X", "Y", "F", "G", "A$B", "x_1",
         "ERROR", "ENDFILE", "RETURNS", "%", ";", ":", ",", "(", ")", "=", ".", "-", ">", "->", "/*", "*/", "*", "/", "'", "''", '"', "'1'B", "12", "3.5E2", "1B",
         "\t", "\r", "\n", "\r\n", " ", "  ", "\x1a", "\x00", "\xff", "@", "#", "*PROCESS MARGINS(2,72);", "%PROCESS;", "%END;", "%DCL;", "ABCDEFGHIJKLMN", "abcdefgh", "abcdefghi"]
def gen():
    out = []
    n = rnd.randint(1, 400)
    for _ in range(n):
        w = rnd.choice(WORDS)
        out.append(w)
        out.append(rnd.choice([" ", " ", "", "\n"]))
    s = "".join(out)
    if rnd.random() < 0.3:  # fixed form with sequence numbers
        lines = s.split("\n")
        s = "\n".join((" " + l[:71]).ljust(72) + "%08d" % (k * 100) for k, l in enumerate(lines))
    if rnd.random() < 0.1:
        s = s.replace("\n", "\r\n")
    if rnd.random() < 0.1:
        s += "\x1a\r\n"
    return s.encode("latin-1")
N = int(os.environ.get("N", "1500"))
for k in range(N):
    d = os.path.join(tmp, "r%d" % k); os.makedirs(d)
    nf = rnd.randint(1, 3)
    for j in range(nf):
        open(os.path.join(d, "S%d.PLI" % j), "wb").write(gen())
    cmp(rnd.choice(OPTS) + ["."], d, "random %d" % k)
    if k % 5 == 0: cmp(["--format=json", "-j", "1", "."], d, "random %d" % k)
shutil.rmtree(tmp)
print("differences:", bad)
