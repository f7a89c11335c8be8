#!/usr/bin/env python3
# Faults and interruptions end to end, the ones a case folder cannot hold: signals in the
# middle of a report, a console that is a closed pipe or a full device, and resource limits.
# Each case runs the built zekra in a fresh directory with its expected console, status and
# files; hostile inputs of every other kind are case folders in tests/cases.
"""Usage: hostile_cases.py --zekra PATH [--list] [CASE...]

Runs the named cases (all when none is named). Exit status: 0 every case passed, 1 a case
failed, 77 every case was skipped (none can run with this build).
"""

import argparse
import dataclasses
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402  (tests/harness.py, shared with the end-to-end runner)

TIMEOUT = 60.0

# ---------------------------------------------------------------------------------------
# The fixed texts, in the bytes the console and the reports carry.

BANNER = [
    b"ZEKR(PL1 Source Analyzer) version 1.00" + b" " * 7
    + b"(C) 2026 The ZEKRA developers".ljust(34),
    (b" " * 36 + b"E-Mail    : zekra@example.org").ljust(79),
    (b" " * 36 + b"Home page : https://example.org/zekra/").ljust(79),
]
LAST = "└─".encode("cp932")
BRANCH = "├─".encode("cp932")


def report_error(path, reason):
    return b">>>>> Report File Error : " + path + b" (" + reason + b")"


def used(n):
    return b"======= Used number of LINK-TBL =%04d/1000" % n


def heading(name, n):
    return name + b" ====== Used number of LINK-TBL =%04d/1000" % n


def shown(line):
    """A root or tree line as the console shows it: all 150 bytes."""
    assert len(line) <= 150
    return line.ljust(150)


def report(name, n, lines):
    """A report file: the heading, then the lines, each without trailing spaces, CR LF."""
    return b"".join(l.rstrip(b" ") + b"\r\n" for l in [heading(name, n)] + lines)


# ---------------------------------------------------------------------------------------
# Sources.

SMALL = b" A: PROC;\n CALL B;\n"  # A calls B: two records, one root with one leaf


def small_lines(root=b"A", leaf=b"B"):
    return [root, LAST + leaf]


# 90 roots R00..R89, each calling S; S calls L000..L799: 981 records and 72180 tree lines,
# about 10 MB of console and 1 MB of report, so that a run is still busy when it is
# interrupted or its report grows past a file-size limit.
WIDE = (b"".join(b" R%02d: PROC;\n CALL S;\n" % k for k in range(90)) + b" S: PROC;\n"
        + b"".join(b" CALL L%03d;\n" % j for j in range(800)))


def wide_lines():
    lines = []
    for k in range(90):
        lines += [b"R%02d" % k, LAST + b"S"]
        lines += [b" " * 5 + (BRANCH if j < 799 else LAST) + b"L%03d" % j for j in range(800)]
    return lines


# ---------------------------------------------------------------------------------------
# The table.

@dataclasses.dataclass
class Case:
    name: str                     # the CTest name, after "hostile."
    files: dict                   # path -> bytes
    args: list                    # the arguments after the command name
    console: list = None          # the whole console after the banner, line by line
    status: int = 0               # exit status; minus the signal number when killed by one
    created: dict = dataclasses.field(default_factory=dict)  # new files and their bytes
    nofile: int = None            # RLIMIT_NOFILE
    fsize: int = None             # RLIMIT_FSIZE
    memory: int = None            # RLIMIT_AS
    stack: int = None             # RLIMIT_STACK, the size of each thread's stack too
    stopped_in: list = None       # the run stops part-way through these console lines
    send: int = None              # signal sent while the report is being written
    head: bool = False            # the console is a pipe closed after its first line
    ignore_sigpipe: bool = False  # the run starts with SIGPIPE ignored
    to_full: bool = False         # the console is /dev/full: nothing shown can be written
    stderr: bytes = b""           # what standard error must hold
    closed: tuple = ()            # standard descriptors closed before the run starts
    fail_call: tuple = None       # (call, name): that call fails with EIO there (see harness)


CASES = [
    # Every cycle closes what it opened: 200 sources under a limit of 32 descriptors.
    Case("more_sources_than_descriptors", {"S%03d.PLI" % i: SMALL for i in range(200)},
         ["*.PLI"], nofile=32,
         console=[l for i in range(200) for l in (used(2), shown(b"A"), shown(LAST + b"B"))],
         created={"S%03d.ZKT" % i: report(b"S%03d.PLI" % i, 2, small_lines())
                  for i in range(200)}),
    # A replaced report's old file is closed on a thread of the run's own. Where the system
    # gives no thread (here no thread's stack fits in the address space), the run closes it
    # itself and goes on.
    Case("no_thread_to_close_replaced_reports",
         {"A.PLI": SMALL, "A.ZKT": b"OLD\r\n", "B.PLI": SMALL, "B.ZKT": b"OLDER\r\n"},
         ["*.PLI"], memory=48 << 20, stack=64 << 20,
         console=[l for _ in range(2) for l in (used(2), shown(b"A"), shown(LAST + b"B"))],
         created={"%s.ZKT" % n: report(b"%s.PLI" % n.encode(), 2, small_lines())
                  for n in ("A", "B")}),
    Case("write_fails_mid_report", {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n", "X.PLI": SMALL},
         ["*.PLI"], fsize=100000, status=2,
         stopped_in=[used(981)] + [shown(l) for l in wide_lines()],
         console=[report_error(b"W.ZKT", b"File too large")]),
] + [
    Case("interrupted_by_" + name, {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n"}, ["W.PLI", "/T"],
         send=sig, status=-sig)
    for name, sig in (("sigint", signal.SIGINT), ("sigterm", signal.SIGTERM),
                      ("sighup", signal.SIGHUP))
] + [
    Case("console_pipe_closed_early", {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n"}, ["W.PLI"],
         head=True, status=-signal.SIGPIPE),
    # With SIGPIPE ignored the closed pipe is a write error: the run ends with status 2, says
    # why on standard error and leaves the earlier report and no temporary file.
    Case("console_pipe_closed_early_sigpipe_ignored",
         {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n", "X.PLI": SMALL}, ["*.PLI"], head=True,
         ignore_sigpipe=True, status=2, stderr=b"zekra: write error: Broken pipe\n"),
    # A full disk under the console: the same, found when the console's buffer is written out
    # in the middle of the first report.
    Case("console_on_full_device", {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n", "X.PLI": SMALL},
         ["*.PLI"], to_full=True, status=2,
         stderr=b"zekra: write error: No space left on device\n"),
    # Standard input and output closed: the next files opened would take their numbers, and
    # the console's lines would go into the report written then. Writing the console fails
    # instead, as on any closed descriptor, and the earlier report stays as it was.
    Case("console_and_input_closed", {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n", "X.PLI": SMALL},
         ["*.PLI"], closed=(0, 1), status=2,
         stderr=b"zekra: write error: Bad file descriptor\n"),
    # A directory whose reading fails part-way, as on a failing disk: the search cannot be
    # made, where the sources after the failure were left out without a word, status 0.
    Case("directory_read_fails_part_way", {"A.PLI": SMALL, "B.PLI": SMALL, "C.PLI": SMALL},
         ["*.PLI"], fail_call=("readdir", "B.PLI"), status=1,
         console=[b">>>>> Tirget File not Found"]),
    # A report whose close fails is not put in place, and the run stops there.
    Case("report_close_fails", {"A.PLI": SMALL, "B.PLI": b" C: PROC;\n CALL D;\n"},
         ["*.PLI"], fail_call=("close", ".zekra-"), status=2,
         console=[used(2), shown(b"A"), shown(LAST + b"B"),
                  report_error(b"A.ZKT", b"Input/output error")]),
    # Also when everything else was done: the reports stay, the status is 2.
    Case("console_on_full_device_after_the_reports", {"A.PLI": SMALL}, ["A.PLI"],
         to_full=True, status=2, stderr=b"zekra: write error: No space left on device\n",
         created={"A.ZKT": report(b"A.PLI", 2, small_lines())}),
]

# ---------------------------------------------------------------------------------------
# Running a case.


def lay_out(case, root):
    for path, content in case.files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content)


def run(case, zekra, root):
    """Runs zekra for the case; returns (console bytes, exit status)."""
    full = open("/dev/full", "wb") if case.to_full else None
    try:
        limits = harness.child_setup(nofile=case.nofile, fsize=case.fsize,
                                     ignore_sigpipe=case.ignore_sigpipe, memory=case.memory,
                                     stack=case.stack)

        def setup():
            if limits:
                limits()
            for fd in case.closed:
                os.close(fd)
        env = None
        if case.fail_call is not None:
            env = harness.failing_calls_env(zekra, *case.fail_call)
            if env is None:
                raise Skip("no C compiler to build the failing calls with, or a sanitizer build")
        proc = subprocess.Popen([zekra] + case.args, cwd=root, stdin=subprocess.DEVNULL,
                                stdout=full if full else subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=setup, env=env)
    finally:
        if full:
            full.close()
    try:
        if case.send is not None:
            # The console pipe is not read, so the run stalls with its report half-written.
            deadline = time.monotonic() + TIMEOUT
            while not harness.leftovers(harness.snapshot(root)):
                if proc.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError("no temporary report appeared while the run went on")
                time.sleep(0.01)
            time.sleep(0.3)
            proc.send_signal(case.send)
            out, err = proc.communicate(timeout=TIMEOUT)
        elif case.head:
            first = proc.stdout.readline()
            proc.stdout.close()
            err = proc.stderr.read()
            proc.wait(timeout=TIMEOUT)
            out = first
        else:
            out, err = proc.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError("no end within %d s" % TIMEOUT)
    if err != case.stderr:
        raise AssertionError("standard error: %r, want %r" % (err[:200], case.stderr))
    return out or b"", proc.returncode


def check_console(case, out):
    if case.to_full or 1 in case.closed:
        return
    banner = b"".join(l + b"\n" for l in BANNER)
    if not out.startswith(banner if not case.head else BANNER[0] + b"\n"):
        raise AssertionError("the console does not begin with the banner: %r" % out[:240])
    if case.console is None:
        return
    rest = out[len(banner):]
    want = b"".join(l + b"\n" for l in case.console)
    if case.stopped_in is not None:
        # Some of the lines, then the stop: a true prefix of the whole run's console.
        if not rest.endswith(want):
            raise AssertionError("the console does not end with %r: %r" % (want, rest[-300:]))
        got = rest[:len(rest) - len(want)]
        full = b"".join(l + b"\n" for l in case.stopped_in)
        if not full.startswith(got) or not got.endswith(b"\n") or len(got) >= len(full):
            raise AssertionError("the run did not stop part-way through its lines")
        return
    if rest != want:
        for i, (g, w) in enumerate(zip(rest.split(b"\n"), want.split(b"\n"))):
            if g != w:
                raise AssertionError("console line %d after the banner:\n  got  %r\n  want %r"
                                     % (i + 1, g, w))
        raise AssertionError("console has %d lines after the banner, want %d"
                             % (rest.count(b"\n"), want.count(b"\n")))


def check_files(before, after, case):
    created = {path: ("file", content, harness.NEW_FILE_MODE)
               for path, content in case.created.items()}
    harness.check_tree(before, after, created=created)


class Skip(Exception):
    """A case that cannot be run with this build."""


def run_case(case, zekra):
    if case.memory is not None and not harness.starts_within(zekra, case.memory, case.stack):
        raise Skip("zekra does not start in %d MiB of address space" % (case.memory >> 20))
    with harness.work_dir("zekra-hostile-") as root:
        lay_out(case, root)
        before = harness.snapshot(root)
        out, status = run(case, zekra, root)
        if status != case.status:
            raise AssertionError("exit status %d, want %d" % (status, case.status))
        check_console(case, out)
        check_files(before, harness.snapshot(root), case)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--zekra", required=True)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    if a.list:
        print(";".join(c.name for c in CASES), end="")
        return 0
    by_name = {c.name: c for c in CASES}
    unknown = [n for n in a.cases if n not in by_name]
    if unknown:
        print("unknown case: " + ", ".join(unknown))
        return 1
    chosen = [by_name[n] for n in a.cases] if a.cases else CASES
    zekra = os.path.abspath(a.zekra)
    failed = 0
    skipped = 0
    for case in chosen:
        try:
            run_case(case, zekra)
            print("ok       " + case.name)
        except Skip as e:
            skipped += 1
            print("skipped  %s: %s" % (case.name, e))
        except Exception as e:  # a failed check, or a run that could not be made at all
            failed += 1
            print("FAILED   %s: %s: %s" % (case.name, type(e).__name__, e))
    if failed:
        return 1
    return 77 if skipped == len(chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
