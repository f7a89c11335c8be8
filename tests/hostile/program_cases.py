#!/usr/bin/env python3
# Hostile input for the program form, end to end: binary files, huge lines, deep nesting,
# stray ENDs, long names, many sources, link loops, a full standard output, and the same
# JSON for every number of jobs. Each case runs zekra in a fresh directory.
"""Usage: program_cases.py --zekra PATH [--list] [CASE...]

Runs the named cases (all when none is named). Exit status: 0 every case passed, 1 a case
failed.
"""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

TIMEOUT = 120.0


def write(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


def run(zekra, root, args, stdout=subprocess.PIPE):
    proc = subprocess.run([zekra] + args, cwd=root, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=TIMEOUT)
    for line in proc.stderr.split(b"\n")[:-1]:
        if not line.startswith(b"zekra: "):
            raise AssertionError("standard error line without 'zekra: ': %r" % line[:200])
    if proc.stderr and not proc.stderr.endswith(b"\n"):
        raise AssertionError("standard error does not end with a line end")
    return proc


def view(proc, status=0):
    """The JSON of a run that must end with status and write a well-formed view."""
    if proc.returncode != status:
        raise AssertionError("exit status %d, want %d; standard error: %r"
                             % (proc.returncode, status, proc.stderr[:400]))
    doc = json.loads(proc.stdout.decode("utf-8"))
    ids = {n["id"] for n in doc["nodes"]}
    for c in doc["calls"]:
        if c["from"] not in ids or c["to"] not in ids:
            raise AssertionError("call site with an id that is no node: %r" % c)
    for r in doc["roots"]:
        if r not in ids:
            raise AssertionError("root that is no node: %r" % r)
    return doc


def names(doc):
    return [n["name"] for n in doc["nodes"]]


def calls(doc):
    """Call sites as (caller name, callee name, line)."""
    by_id = {n["id"]: n["name"] for n in doc["nodes"]}
    return [(by_id[c["from"]], by_id[c["to"]], c["line"]) for c in doc["calls"]]


def expect(what, got, want):
    if got != want:
        raise AssertionError("%s: got %r, want %r" % (what, got, want))


# ---------------------------------------------------------------------------------------
# The cases: each lays out its inputs under root, runs zekra and checks what it gave.

def binary_files(zekra, root):
    rnd = random.Random(16)
    for i in range(4):
        write(root, "bin/b%d.pli" % i, bytes(rnd.randrange(256) for _ in range(200000)))
    write(root, "bin/nul.pli", b"P: PROC;\0CALL \0Q;\x1a CALL R; END;\n\x1a\x1a\r\n")
    doc = view(run(zekra, root, ["--format=json", "bin"]))
    expect("sources", len(doc["sources"]), 5)


def line_of_50_mib(zekra, root):
    body = b"A + " * (50 * 1024 * 1024 // 4)
    write(root, "long.pli", b"P: PROC; X = " + body + b"1; CALL Q; END P;\n R: PROC; END;\n")
    doc = view(run(zekra, root, ["--format=json", "long.pli"]))
    expect("nodes", names(doc), ["P", "R", "Q"])
    expect("calls", calls(doc), [("P", "Q", 1)])


def nested_do_100000(zekra, root):
    n = 100000
    src = (b"P: PROC;\n" + b"DO;\n" * n + b"CALL Q;\n" + b"END;\n" * n + b"END P;\n"
           + b"R: PROC; CALL Q; END R;\n")
    write(root, "deep.pli", src)
    doc = view(run(zekra, root, ["--format=json", "deep.pli"]))
    expect("nodes", names(doc), ["P", "R", "Q"])
    expect("calls", calls(doc), [("P", "Q", n + 2), ("R", "Q", 2 * n + 4)])
    expect("parent of R", doc["nodes"][1]["parent"], None)


def nested_procedures_100000(zekra, root):
    n = 100000
    src = b"".join(b"P%d: PROC;\n" % i for i in range(n)) + b"CALL P0;\n"
    write(root, "nest.pli", src)
    doc = view(run(zekra, root, ["--format=json", "nest.pli"]))
    expect("nodes", len(doc["nodes"]), n)
    expect("calls", calls(doc), [("P%d" % (n - 1), "P0", n + 1)])
    expect("innermost's parent", doc["nodes"][-1]["parent"], n - 1)


def extra_ends_100000(zekra, root):
    n = 100000
    write(root, "ends.pli", b"P: PROC; CALL Q; END;\n" + b"END;\n" * n + b"R: PROC; CALL S; END;\n")
    proc = run(zekra, root, ["--format=json", "ends.pli"])
    doc = view(proc)
    expect("nodes", names(doc), ["P", "R", "Q", "S"])
    expect("warnings", proc.stderr.count(b"\n"), n)


def name_of_10000_bytes(zekra, root):
    long_name = b"N" * 10000
    callee = b"c$" * 5000
    write(root, "name.pli", long_name + b": PROC; CALL " + callee + b"; END;\n")
    doc = view(run(zekra, root, ["--format=json", "name.pli"]))
    expect("names", names(doc), [long_name.decode(), callee.decode()])


def sources_20000(zekra, root):
    n = 20000
    for i in range(n):
        write(root, "many/d%02d/s%05d.pli" % (i % 50, i),
              b" P%d: PROC;\n CALL P%d;\n END;\n" % (i, (i + 1) % n))
    doc = view(run(zekra, root, ["--format=json", "many"]))
    expect("sources", len(doc["sources"]), n)
    expect("first source", doc["sources"][0]["path"], "many/d00/s00000.pli")
    expect("nodes", len(doc["nodes"]), n)
    expect("calls", len(doc["calls"]), n)


def symlink_loop(zekra, root):
    write(root, "top/a/x.pli", b"X: PROC; CALL Y; END;\n")
    os.symlink(".", os.path.join(root, "top/loop"))
    os.symlink("..", os.path.join(root, "top/a/up"))
    os.symlink("../top", os.path.join(root, "top/a/again.pli"))
    doc = view(run(zekra, root, ["--format=json", "top"]))
    expect("sources", [s["path"] for s in doc["sources"]], ["top/a/x.pli"])


def fifo_operand(zekra, root):
    os.mkfifo(os.path.join(root, "f.pli"))
    write(root, "g.pli", b"G: PROC; END;\n")
    proc = run(zekra, root, ["--format=json", "f.pli", "g.pli", "."])
    doc = view(proc, 2)
    expect("sources", [s["path"] for s in doc["sources"]], ["g.pli"])
    expect("standard error", proc.stderr, b"zekra: f.pli: not a regular file\n")


def unterminated_comment_and_string(zekra, root):
    write(root, "c.pli", b"C: PROC; CALL D; /* never closed\n CALL E;\n")
    write(root, "s.pli", b"S: PROC; CALL T; X = 'never closed;\n CALL U;\n")
    proc = run(zekra, root, ["--format=json", "c.pli", "s.pli"])
    doc = view(proc)
    expect("calls", calls(doc), [("C", "D", 1), ("S", "T", 1)])
    expect("warnings", proc.stderr.count(b"\n"), 2)


def standard_output_full(zekra, root):
    write(root, "a.pli", b"A: PROC; CALL B; END;\n")
    with open("/dev/full", "wb") as full:
        proc = run(zekra, root, ["--format=json", "a.pli"], stdout=full)
    expect("status", proc.returncode, 2)
    expect("standard error", proc.stderr, b"zekra: write error: No space left on device\n")


def same_output_for_every_job_count(zekra, root):
    """A generated program over many folders: calls, functions and entries across sources,
    external names, duplicates; the view is the same bytes for every -j."""
    rnd = random.Random(18)
    n = 400
    for i in range(n):
        lines = [b"p%d: proc options(main);" % i if i % 97 == 0 else b"P%d: PROCEDURE;" % i,
                 b"  dcl F%d entry;" % rnd.randrange(n)]
        for _ in range(rnd.randrange(1, 8)):
            k = rnd.randrange(n + 40)
            name = b"P%d" % k if k < n else b"EXT%d" % k
            lines.append(b"  if x then call %s; else y = F%d(1);" % (name, rnd.randrange(n)))
        lines.append(b"  inner%d: proc; call P%d; end;" % (i, rnd.randrange(n)))
        lines.append(b"  e%d: entry;" % i)
        lines.append(b"end;")
        write(root, "gen/f%02d/s%03d.pli" % (i % 17, i), b"\n".join(lines) + b"\n")
    write(root, "gen/dup.pli", b"P1: PROC; CALL P2; END;\n")
    outs = {}
    for jobs in ("1", "2", "7", "64"):
        proc = run(zekra, root, ["--format=json", "gen", "-j", jobs])
        view(proc)
        outs[jobs] = (proc.stdout, proc.stderr)
    proc = run(zekra, root, ["--format=json", "gen"])
    outs["default"] = (proc.stdout, proc.stderr)
    for jobs, out in outs.items():
        if out != outs["1"]:
            raise AssertionError("-j %s gives other bytes than -j 1" % jobs)


CASES = [binary_files, line_of_50_mib, nested_do_100000, nested_procedures_100000,
         extra_ends_100000, name_of_10000_bytes, sources_20000, symlink_loop, fifo_operand,
         unterminated_comment_and_string, standard_output_full, same_output_for_every_job_count]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--zekra", required=True)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    by_name = {c.__name__: c for c in CASES}
    if a.list:
        print(";".join(by_name), end="")
        return 0
    unknown = [n for n in a.cases if n not in by_name]
    if unknown:
        print("unknown case: " + ", ".join(unknown))
        return 1
    zekra = os.path.abspath(a.zekra)
    failed = 0
    for name in a.cases or list(by_name):
        with tempfile.TemporaryDirectory(prefix="zekra-program-") as root:
            try:
                by_name[name](zekra, root)
                print("ok       " + name)
            except Exception as e:  # a failed check, or a run that could not be made
                failed += 1
                print("FAILED   %s: %s: %s" % (name, type(e).__name__, e))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
