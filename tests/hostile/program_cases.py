#!/usr/bin/env python3
# Hostile input for the program form, end to end: binary files, huge lines, deep nesting,
# stray ENDs, long names, many sources, a FIFO, a full standard output, too little memory,
# and the same JSON for every number of jobs. Each case runs zekra in a fresh directory,
# started as the end-to-end runner starts it, and every run must leave that directory as it
# found it but for the file it was told to write. Hostile inputs that need no generated
# bytes, devices or several runs are case folders in tests/cases.
"""Usage: program_cases.py --zekra PATH [--list] [CASE...]

Runs the named cases (all when none is named). Exit status: 0 every case passed, 1 a case
failed, 77 every case was skipped (none can run with this build).
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402  (tests/harness.py, shared with the end-to-end runner)

TIMEOUT = 120.0


def write(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


class Zekra:
    """The zekra under test and the directory of one case: every run checks its standard
    error's form and that the directory holds afterwards what it held before, with no
    temporary file, but for output, the file the run writes its view to (-o)."""

    def __init__(self, path, root):
        self.path = path  # the zekra executable
        self.root = root  # the case's directory, where zekra runs

    def run(self, args, stdout=subprocess.PIPE, output=None, memory=None, nofile=None,
            env=None):
        before = harness.snapshot(self.root)
        proc = subprocess.run([self.path] + args, cwd=self.root, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT, env=env,
                              preexec_fn=harness.child_setup(memory=memory, nofile=nofile))
        for line in proc.stderr.split(b"\n")[:-1]:
            if not line.startswith(b"zekra: "):
                raise AssertionError("standard error line without 'zekra: ': %r" % line[:200])
        if proc.stderr and not proc.stderr.endswith(b"\n"):
            raise AssertionError("standard error does not end with a line end")
        harness.check_tree(before, harness.snapshot(self.root),
                           may_change=[output] if output else [])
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


class Skip(Exception):
    """A case that cannot be run with this build or on this system."""


def expect(what, got, want):
    if got != want:
        raise AssertionError("%s: got %r, want %r" % (what, got, want))


# ---------------------------------------------------------------------------------------
# The cases: each lays out its inputs in zk.root, runs zekra and checks what it gave.

def binary_files(zk):
    rnd = random.Random(16)
    for i in range(4):
        write(zk.root, "bin/b%d.pli" % i, bytes(rnd.randrange(256) for _ in range(200000)))
    write(zk.root, "bin/nul.pli", b"P: PROC;\0CALL \0Q;\x1a CALL R; END;\n\x1a\x1a\r\n")
    doc = view(zk.run(["--format=json", "bin"]))
    expect("sources", len(doc["sources"]), 5)


def line_of_50_mib(zk):
    body = b"A + " * (50 * 1024 * 1024 // 4)
    write(zk.root, "long.pli", b"P: PROC; X = " + body + b"1; CALL Q; END P;\n R: PROC; END;\n")
    doc = view(zk.run(["--format=json", "long.pli"]))
    expect("nodes", names(doc), ["P", "R", "Q"])
    expect("calls", calls(doc), [("P", "Q", 1)])


def nested_do_100000(zk):
    n = 100000
    src = (b"P: PROC;\n" + b"DO;\n" * n + b"CALL Q;\n" + b"END;\n" * n + b"END P;\n"
           + b"R: PROC; CALL Q; END R;\n")
    write(zk.root, "deep.pli", src)
    doc = view(zk.run(["--format=json", "deep.pli"]))
    expect("nodes", names(doc), ["P", "R", "Q"])
    expect("calls", calls(doc), [("P", "Q", n + 2), ("R", "Q", 2 * n + 4)])
    expect("parent of R", doc["nodes"][1]["parent"], None)


def nested_procedures_100000(zk):
    n = 100000
    src = b"".join(b"P%d: PROC;\n" % i for i in range(n)) + b"CALL P0;\n"
    write(zk.root, "nest.pli", src)
    doc = view(zk.run(["--format=json", "nest.pli"]))
    expect("nodes", len(doc["nodes"]), n)
    expect("calls", calls(doc), [("P%d" % (n - 1), "P0", n + 1)])
    expect("innermost's parent", doc["nodes"][-1]["parent"], n - 1)


def extra_ends_100000(zk):
    n = 100000
    write(zk.root, "ends.pli",
          b"P: PROC; CALL Q; END;\n" + b"END;\n" * n + b"R: PROC; CALL S; END;\n")
    proc = zk.run(["--format=json", "ends.pli"])
    doc = view(proc)
    expect("nodes", names(doc), ["P", "R", "Q", "S"])
    expect("warnings", proc.stderr.count(b"\n"), n)


def name_of_10000_bytes(zk):
    long_name = b"N" * 10000
    callee = b"c$" * 5000
    write(zk.root, "name.pli", long_name + b": PROC; CALL " + callee + b"; END;\n")
    doc = view(zk.run(["--format=json", "name.pli"]))
    expect("names", names(doc), [long_name.decode(), callee.decode()])


def sources_20000(zk):
    n = 20000
    for i in range(n):
        write(zk.root, "many/d%02d/s%05d.pli" % (i % 50, i),
              b" P%d: PROC;\n CALL P%d;\n END;\n" % (i, (i + 1) % n))
    doc = view(zk.run(["--format=json", "many"]))
    expect("sources", len(doc["sources"]), n)
    expect("first source", doc["sources"][0]["path"], "many/d00/s00000.pli")
    expect("nodes", len(doc["nodes"]), n)
    expect("calls", len(doc["calls"]), n)


def same_name_declared_in_400000_blocks(zk):
    # Every internal procedure declares and uses I, and the outer one uses its own I between
    # them: each use's declaration is found once, not by going over all the blocks before.
    n = 400000
    write(zk.root, "blocks.pli",
          b"M: PROC; DCL I FIXED;\n"
          + b"Q: PROC; DCL I FIXED BIN; DO I = 1 TO F(I); END; END Q; I = I + F(1);\n" * n
          + b"END M;\nF: PROC(X); END;\n")
    doc = view(zk.run(["--format=json", "blocks.pli"]))
    expect("nodes", len(doc["nodes"]), n + 2)
    expect("calls", len(doc["calls"]), 2 * n)
    expect("last call", calls(doc)[-1], ("M", "F", n + 1))


def many_names_to_look_up(zk):
    # --root, --callers and --hide with tens of thousands of names (or one name as many
    # times) over a large program: each is looked up once, not by going over every node.
    n, k = 1000000, 50000
    write(zk.root, "chain.pli",
          b"".join(b"P%d: PROC; CALL P%d; END;\n" % (i, i + 1) for i in range(n)))
    roots = ["--root=P%d" % i for i in range(k)]
    doc = view(zk.run(["--format=json", "--depth=1"] + roots + ["chain.pli"]))
    expect("roots", doc["roots"], list(range(1, k + 1)))
    callers = ["--callers=P%d" % (n - 1)] * k  # one name many times: one root
    doc = view(zk.run(["--format=json", "--depth=1"] + callers + ["chain.pli"]))
    expect("roots of --callers", doc["roots"], [n])
    expect("nodes of --callers", names(doc), ["P%d" % (n - 2), "P%d" % (n - 1)])
    hide = ["--hide=" + ",".join("N%d" % j for j in range(i, i + 1000)) for i in range(0, k, 1000)]
    proc = zk.run(["--format=json", "--root=P%d" % (n - 3), "--depth=3"] + hide
                  + ["--hide=P%d" % (n - 1), "chain.pli"])
    doc = view(proc)
    expect("nodes after --hide", names(doc), ["P%d" % (n - 3), "P%d" % (n - 2)])
    expect("warnings", proc.stderr.count(b"no procedure or external name"), k)


def failing_disk(zk):
    # A directory whose reading fails part-way, and an entry that cannot be looked at (as
    # -o's walk looks at each), as on a failing disk: each is named on standard error with
    # the system's reason and the status is 2, where the sources not reached were left out
    # without a word and the status was 0.
    for name in ("a", "b", "c"):
        write(zk.root, "src/%s.pli" % name, b"%s: PROC; CALL X%s; END;\n" % (name.encode(),
                                                                              name.encode()))
    for call, args, said in (
            ("readdir", ["--tree", "src"], b"zekra: src: cannot read the directory: "),
            ("fstatat", ["--format=json", "-o", "view.json", "src"], b"zekra: src/b.pli: ")):
        env = harness.failing_calls_env(zk.path, call, "b.pli")
        if env is None:
            raise Skip("no C compiler to build the failing calls with, or a sanitizer build")
        proc = zk.run(args, env=env, output="view.json")
        expect("status when %s fails" % call, proc.returncode, 2)
        if said + b"Input/output error\n" not in proc.stderr:
            raise AssertionError("standard error when %s fails: %r" % (call, proc.stderr))


def fifo_operand(zk):
    os.mkfifo(os.path.join(zk.root, "f.pli"))
    write(zk.root, "g.pli", b"G: PROC; END;\n")
    proc = zk.run(["--format=json", "f.pli", "g.pli", "."])
    doc = view(proc, 2)
    expect("sources", [s["path"] for s in doc["sources"]], ["g.pli"])
    expect("standard error", proc.stderr, b"zekra: f.pli: not a regular file\n")


def files_the_system_makes(zk):
    # Files whose size says 0 hold what they hold until a read gives nothing, and one whose
    # read fails is named with the reason.
    if not os.path.exists("/proc/self/environ"):
        raise Skip("no /proc")
    proc = zk.run(["--format=json", "/proc/self/environ"],
                  env={"X": ";A: PROC; CALL B; END;"})
    expect("calls", calls(view(proc)), [("A", "B", 1)])
    proc = zk.run(["--format=json", "/proc/self/mem"])
    expect("sources", view(proc, 2)["sources"], [])
    expect("standard error", proc.stderr, b"zekra: /proc/self/mem: Input/output error\n")


def backslash_in_walked_names(zk):
    # Paths take every '\\' for '/', so a file or folder below a directory operand whose name
    # holds one cannot be read by its path: each is named, the rest make the view, status 2.
    write(zk.root, "src/ok.pli", b"B: PROC; CALL A; END;\n")
    write(zk.root, "src/x\\y.pli", b"A: PROC; END;\n")
    write(zk.root, "src/b\\s/c.pli", b"C: PROC; END;\n")
    write(zk.root, "src/n\\o.txt", b"not a source\n")
    for ids in ([], ["-o", "view.json"]):
        proc = zk.run(["--format=json", "src"] + ids, output="view.json" if ids else None)
        expect("status", proc.returncode, 2)
        expect("standard error", sorted(proc.stderr.splitlines()),
               [b"zekra: src/b\\s: cannot read the directory: its name holds '\\', which paths "
                b"take for '/'",
                b"zekra: src/x\\y.pli: its name holds '\\', which paths take for '/'"])
        if ids:
            with open(os.path.join(zk.root, "view.json"), "rb") as f:
                doc = json.loads(f.read().decode("utf-8"))
        else:
            doc = json.loads(proc.stdout.decode("utf-8"))
        expect("sources", [x["path"] for x in doc["sources"]], ["src/ok.pli"])


def dot_view_laid_out(zk):
    # Calls between the clusters of three sources, which Graphviz's older ranking cannot lay
    # out (it crashed on this one): the view must be drawn, with no complaint.
    if not shutil.which("dot"):
        raise Skip("no Graphviz dot to lay the view out")
    write(zk.root, "d.pli", b"beta: En1: PROC;\n  V = EPS(1);\nEND;\nalpha: PROC;\nEps: PROC;\n"
          b"GAM: PROC;\nDelt: PROC;\nEND Delt;\nBETA: PROC;\nEND;\n  V = Eps(1);\nEND GAM;\n"
          b"gam: PROC;\n  CALL gam;\n  V = ext3(1); CALL alpha;\nEND;\n  CALL EN1;\nEND Eps;\n"
          b"  V = En1(1); CALL Ext1;\n  V = EN1(1);")
    write(zk.root, "c.pli", b"  CALL EXT3(1, 2);\nEps: PROC;\n  V = gam(1);")
    write(zk.root, "b.pli", b"DCL (EXT2, EXT3) ENTRY;\nGAM: PROC;\n  CALL BETA; V = EXT3(1);\n"
          b"Beta: PROC OPTIONS(MAIN);\n  CALL ALPHA;\n  CALL Ext1(1, 2);")
    proc = zk.run(["--format=dot", "d.pli", "c.pli", "b.pli"])
    expect("status", proc.returncode, 0)
    drawn = subprocess.run(["dot", "-Tsvg"], input=proc.stdout, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=TIMEOUT)
    expect("dot's status", drawn.returncode, 0)
    expect("dot's complaints", drawn.stderr, b"")


def standard_output_full(zk):
    write(zk.root, "a.pli", b"A: PROC; CALL B; END;\n")
    with open("/dev/full", "wb") as full:
        proc = zk.run(["--format=json", "a.pli"], stdout=full)
    expect("status", proc.returncode, 2)
    expect("standard error", proc.stderr, b"zekra: write error: No space left on device\n")


def same_output_for_every_job_count(zk):
    """A generated program over many folders: calls, functions and entries across sources,
    external names, duplicates; the view is the same bytes for every -j, and the same again
    when written to a file."""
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
        write(zk.root, "gen/f%02d/s%03d.pli" % (i % 17, i), b"\n".join(lines) + b"\n")
    write(zk.root, "gen/dup.pli", b"P1: PROC; CALL P2; END;\n")
    outs = {}
    for jobs in ("1", "2", "7", "64"):
        proc = zk.run(["--format=json", "gen", "-j", jobs])
        view(proc)
        outs["-j " + jobs] = (proc.stdout, proc.stderr)
    proc = zk.run(["--format=json", "gen"])
    outs["the default jobs"] = (proc.stdout, proc.stderr)
    # The view written to a file instead, with the default jobs: the same bytes again.
    proc = zk.run(["--format=json", "-o", "view.json", "gen"], output="view.json")
    with open(os.path.join(zk.root, "view.json"), "rb") as f:
        outs["-o view.json"] = (f.read(), proc.stderr)
    for how, out in outs.items():
        if out != outs["-j 1"]:
            raise AssertionError("%s gives other bytes than -j 1" % how)


MEMORY = 512 * 1024 * 1024  # the address space a run is given in the cases of too little memory


def small_sources(zk):
    """Three small sources, and what their view holds (as names and calls give them)."""
    for name in (b"b", b"c", b"d"):
        write(zk.root, "%s.pli" % name.decode(), b"%s: PROC; CALL X%s; END;\n" % (name, name))
    return (["b", "c", "d", "Xb", "Xc", "Xd"], [("b", "Xb", 1), ("c", "Xc", 1), ("d", "Xd", 1)])


def require_room(zk, memory):
    """Skips the case where zekra cannot even start in memory bytes of address space."""
    if not harness.starts_within(zk.path, memory):
        raise Skip("zekra does not start in %d MiB of address space (a sanitizer build)"
                   % (memory >> 20))


def with_too_little_memory(zk, big, jobs_list):
    """Runs big and three small sources under MEMORY with each -j of jobs_list, the view
    written with -o: big (read first) is left out with a warning, the rest make the view,
    status 2."""
    require_room(zk, MEMORY)
    want_names, want_calls = small_sources(zk)
    for jobs in jobs_list:
        proc = zk.run(["--format=json", "-j", jobs, "-o", "view.json", big, "."],
                      output="view.json", memory=MEMORY)
        expect("status with -j " + jobs, proc.returncode, 2)
        expect("standard error with -j " + jobs, proc.stderr,
               b"zekra: %s: not enough memory to read it\n" % big.encode())
        with open(os.path.join(zk.root, "view.json"), "rb") as f:
            doc = json.loads(f.read().decode("utf-8"))
        expect("sources with -j " + jobs, [s["path"] for s in doc["sources"]],
               ["./b.pli", "./c.pli", "./d.pli"])
        expect("nodes with -j " + jobs, names(doc), want_names)
        expect("calls with -j " + jobs, calls(doc), want_calls)


def source_larger_than_memory(zk):
    # A file of 1 GiB (sparse: it takes no room on the disk) cannot be held in 512 MiB. It lies
    # beside the case's directory, whose every file each run's check reads.
    with tempfile.TemporaryDirectory(prefix="zekra-big-") as beside:
        big = os.path.join(beside, "a.pli")
        with open(big, "wb") as f:
            f.truncate(1 << 30)
        with_too_little_memory(zk, big, ["1", "3"])


def statement_larger_than_memory(zk):
    # One DCL of 8 million names, 24 MB: its tokens, held until the statement ends, run out of
    # room part-way; the worker's memory kept for its next source must still serve it.
    write(zk.root, "a.pli", b"P: PROC; DCL (" + b"A, " * (8 * 1024 * 1024) + b"B) FIXED; END;\n")
    with_too_little_memory(zk, "a.pli", ["1"])


def many_jobs_under_limits(zk):
    # Every thread sets aside far more address space than it uses (its stack, its part of
    # the heap), and every job holds a source open. A program that needs a few MB and files
    # must still give its whole view, the same as with one job, when many jobs are asked
    # for under a limit of 24 open files, or of 1 GiB of address space.
    for i in range(300):
        write(zk.root, "src/s%03d.pli" % i,
              b"S%d: PROC; DCL X(10) FIXED; CALL S%d; X(1) = F%d(2);\n"
              b"  IN%d: PROC; CALL S%d; END;\nEND;\n" % (i, (i + 1) % 300, i % 7, i, i // 2))
    want = zk.run(["--format=json", "-j", "1", "src"])
    view(want)
    # The address space last: a build that cannot start in it (a sanitizer build) skips it.
    for limit, setting in (("24 open files", {"nofile": 24}),
                           ("1 GiB of address space", {"memory": 1 << 30})):
        if "memory" in setting:
            require_room(zk, setting["memory"])
        for jobs in (["-j", "64"], []):
            how = "%s under %s" % (" ".join(jobs) or "the default jobs", limit)
            proc = zk.run(["--format=json"] + jobs + ["src"], **setting)
            expect("status with " + how, proc.returncode, 0)
            expect("standard error with " + how, proc.stderr, want.stderr)
            if proc.stdout != want.stdout:
                raise AssertionError("the view with %s differs from that of -j 1" % how)


CASES = [binary_files, line_of_50_mib, nested_do_100000, nested_procedures_100000,
         extra_ends_100000, name_of_10000_bytes, sources_20000, fifo_operand,
         files_the_system_makes,
         same_name_declared_in_400000_blocks, many_names_to_look_up, failing_disk,
         backslash_in_walked_names, dot_view_laid_out, standard_output_full,
         same_output_for_every_job_count, source_larger_than_memory,
         statement_larger_than_memory, many_jobs_under_limits]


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
    skipped = 0
    chosen = a.cases or list(by_name)
    for name in chosen:
        with harness.work_dir("zekra-program-") as root:
            try:
                by_name[name](Zekra(zekra, root))
                print("ok       " + name)
            except Skip as e:
                skipped += 1
                print("skipped  %s: %s" % (name, e))
            except Exception as e:  # a failed check, or a run that could not be made
                failed += 1
                print("FAILED   %s: %s: %s" % (name, type(e).__name__, e))
    if failed:
        return 1
    return 77 if skipped == len(chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
