#!/usr/bin/env python3
# Hostile input, end to end: one table of bad inputs, faults and interruptions, each run
# against the built zekra in a fresh directory with its expected console, status and files.
"""Usage: hostile_cases.py --zekra PATH [--list] [CASE...]

Runs the named cases (all when none is named). Exit status: 0 every case passed, 1 a case
failed, 77 every case that was asked for had to be skipped.
"""

import argparse
import dataclasses
import os
import pwd
import resource
import signal
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77
TIMEOUT = 60.0
UMASK = 0o027  # the runs' umask: a new report gets 0666 less it, as a plain create gives

# ---------------------------------------------------------------------------------------
# The fixed texts, in the bytes the console and the reports carry.

BANNER = [
    b"ZEKR(PL1 Source Analyzer) version 1.00" + b" " * 7
    + b"(C) 2026 The ZEKRA developers".ljust(34),
    (b" " * 36 + b"E-Mail    : zekra@example.org").ljust(79),
    (b" " * 36 + b"Home page : https://example.org/zekra/").ljust(79),
]
NOT_STRUCTURE = b"-- NOT STRACTURE SOURCE --"
NOT_FOUND = b">>>>> Tirget File not Found"
MAIN_ONLY = "メインのみ（ＣＡＬＬ無し）".encode("cp932")
LAST = "└─".encode("cp932")
BRANCH = "├─".encode("cp932")


def not_open(status):
    return b" >>> Terget File is not OPEN (" + status + b")-"


def replaces_source(path):
    return b" >>> Report File would replace its source (" + path + b")-"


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


# A chain P00 -> P01 -> ... -> P19 -> a leaf at depth 20, with /T and a 32-byte source name:
# the leaf's name starts at byte 140, so its two-byte character is cut after its first byte.
CUT_NAME = b"C" * 28 + b".PLI"
CUT_LEAF = b"ABCDEFGHIJ\x82\xa0"
CUT_SOURCE = b"".join(
    b" P%02d: PROC;\n CALL %s;\n" % (k, b"P%02d" % (k + 1) if k < 19 else CUT_LEAF)
    for k in range(20))


def cut_lines():
    prefix = lambda line: CUT_NAME + b" %05d  " % line
    lines = [prefix(1) + b"P00"]
    lines += [prefix(2 * k + 1) + b" " * 5 * (k - 1) + LAST + b"P%02d" % k for k in range(1, 20)]
    lines.append(prefix(40) + b" " * 95 + LAST + b"ABCDEFGHIJ\x82")  # exactly 150 bytes
    return lines


MIB10 = 10 * 1024 * 1024  # one line of 131072 records of 80 bytes, then one more line
BIG_LINE = b" CALL SUB;".ljust(80) * (MIB10 // 80) + b"\n CALL LAST;\n"

# ---------------------------------------------------------------------------------------
# The table.

DIR = "dir"    # a directory
FIFO = "fifo"  # a named pipe


@dataclasses.dataclass
class Case:
    name: str                     # the CTest name, after "hostile."
    files: dict                   # path -> bytes, DIR, FIFO, ("link" or "symlink", target)
    args: list                    # the arguments after the command name
    console: list = None          # the whole console after the banner, line by line
    status: int = 0               # exit status; minus the signal number when killed by one
    created: dict = dataclasses.field(default_factory=dict)  # new files and their bytes
    cwd: str = "."
    modes: dict = dataclasses.field(default_factory=dict)    # path -> mode, set last
    as_user: bool = False         # run as an unprivileged user (needed for permissions)
    nofile: int = None            # RLIMIT_NOFILE
    fsize: int = None             # RLIMIT_FSIZE
    stopped_in: list = None       # the run stops part-way through these console lines
    send: int = None              # signal sent while the report is being written
    head: bool = False            # the console is a pipe closed after its first line
    ignore_sigpipe: bool = False  # the run starts with SIGPIPE ignored
    to_full: bool = False         # the console is /dev/full: nothing shown can be written
    stderr: bytes = b""           # what standard error must hold


CASES = [
    Case("empty_source", {"EMPTY.PLI": b""}, ["EMPTY.PLI"],
         console=[NOT_STRUCTURE], created={"EMPTY.ZKT": b""}),
    # NUL bytes are taken like any other byte, also inside names.
    Case("nul_bytes", {"BIN.PLI": b"\0" * 8 + b"\n CALL \0\0B(X);\n \0P: PROC;\n\0\xff\0"},
         ["BIN.PLI"],
         console=[used(3), shown(b"MAIN"), shown(LAST + b"\0\0B"), shown(b"\0P"), MAIN_ONLY],
         created={"BIN.ZKT": report(b"BIN.PLI", 3, [b"MAIN", LAST + b"\0\0B", b"\0P"])}),
    # One line of 10 MiB is 131072 records; the repeat count stops at 99 and the next line's
    # number keeps its last five digits.
    Case("line_of_10_mib", {"BIG.PLI": BIG_LINE}, ["BIG.PLI", "/T"],
         console=[used(3), shown(b"BIG.PLI 00001  MAIN"),
                  shown(b"BIG.PLI 00001  " + BRANCH + b"SUB(+*)"),
                  shown(b"BIG.PLI 31073  " + LAST + b"LAST")],
         created={"BIG.ZKT": report(b"BIG.PLI", 3, [
             b"BIG.PLI 00001  MAIN", b"BIG.PLI 00001  " + BRANCH + b"SUB(+*)",
             b"BIG.PLI 31073  " + LAST + b"LAST"])}),
    Case("eof_byte_mid_line", {"EOF.PLI": b" MAIN1: PROC;\n CALL A; \x1a CALL B;\n CALL C;\n"},
         ["EOF.PLI"], console=[used(2), shown(b"MAIN1"), shown(LAST + b"A")],
         created={"EOF.ZKT": report(b"EOF.PLI", 2, small_lines(b"MAIN1", b"A"))}),
    # Without line feeds the whole file is one line: its first " CALL " decides it.
    Case("cr_only_line_ends", {"CR.PLI": b" P1: PROC;\r CALL Q;\r CALL R;\r"}, ["CR.PLI"],
         console=[used(2), shown(b"MAIN"), shown(LAST + b"Q")],
         created={"CR.ZKT": report(b"CR.PLI", 2, small_lines(b"MAIN", b"Q"))}),
    Case("bad_shift_jis_at_line_ends",
         {"SJ.PLI": b" TOP: PROC;\n CALL AB\x82\n CALL \x82\n CALL Z\x81"}, ["SJ.PLI"],
         console=[used(4), shown(b"TOP"), shown(BRANCH + b"AB\x82"), shown(BRANCH + b"\x82"),
                  shown(LAST + b"Z\x81")],
         created={"SJ.ZKT": report(b"SJ.PLI", 4, [b"TOP", BRANCH + b"AB\x82", BRANCH + b"\x82",
                                                   LAST + b"Z\x81"])}),
    Case("two_byte_char_cut_at_byte_150", {CUT_NAME.decode(): CUT_SOURCE},
         [CUT_NAME.decode(), "/T"],
         console=[used(40)] + [shown(l) for l in cut_lines()],
         created={"C" * 28 + ".ZKT": report(CUT_NAME, 40, cut_lines())}),
    # Only the first 128 bytes of the command-line text count, so the target ends after 96
    # of the B's; the 127-byte name found is opened whole and the heading keeps 32 bytes.
    Case("argument_of_300_bytes", {"A" * 31 + "B" * 96: SMALL}, ["A" * 31 + "*" + "B" * 268],
         console=[used(2), shown(b"A"), shown(LAST + b"B")],
         created={"A" * 31 + "B" * 96 + ".ZKT": report(b"A" * 31 + b"B", 2, small_lines())}),
    Case("pattern_with_dot_dot", {"SRC/A.PLI": SMALL, "RUN": DIR}, ["..\\SRC\\*.PLI"],
         cwd="RUN", console=[used(2), shown(b"A"), shown(LAST + b"B")],
         created={"SRC/A.ZKT": report(b"A.PLI", 2, small_lines())}),
    Case("pattern_dot_dot_alone", {"A.PLI": SMALL}, [".."], console=[NOT_FOUND], status=1),
    Case("directory_fifo_and_links_passed_over",
         {"D.PLI": DIR, "D.PLI/X.PLI": SMALL, "F.PLI": FIFO, "L.PLI": ("symlink", "NONE"),
          "M.PLI": ("symlink", "D.PLI"), "R.PLI": SMALL, "Z.PLI": ("symlink", "/dev/zero")},
         ["*.PLI"],
         console=[used(2), shown(b"A"), shown(LAST + b"B")],
         created={"R.ZKT": report(b"R.PLI", 2, small_lines())}),
    Case("fifo_named_alone", {"F.PLI": FIFO}, ["F.PLI"], console=[NOT_FOUND], status=1),
    Case("unreadable_source", {"U.PLI": SMALL, "V.PLI": SMALL}, ["*.PLI"], modes={"U.PLI": 0},
         as_user=True, status=2,
         console=[not_open(b"37"), used(2), shown(b"A"), shown(LAST + b"B")],
         created={"V.ZKT": report(b"V.PLI", 2, small_lines())}),
    # Every cycle closes what it opened: 200 sources under a limit of 32 descriptors.
    Case("more_sources_than_descriptors", {"S%03d.PLI" % i: SMALL for i in range(200)},
         ["*.PLI"], nofile=32,
         console=[l for i in range(200) for l in (used(2), shown(b"A"), shown(LAST + b"B"))],
         created={"S%03d.ZKT" % i: report(b"S%03d.PLI" % i, 2, small_lines())
                  for i in range(200)}),
    Case("report_cannot_be_created", {"SRC/A.PLI": SMALL, "SRC/B.PLI": SMALL}, ["SRC/*.PLI"],
         modes={"SRC": 0o555}, as_user=True, status=2,
         console=[report_error(b"SRC/A.ZKT", b"Permission denied")]),
    # An unchanged report is not replaced, but a directory that takes no new file fails the
    # run as for any report, before anything of the source is shown.
    Case("unchanged_report_in_directory_that_takes_no_file",
         {"SRC/A.PLI": SMALL, "SRC/A.ZKT": report(b"A.PLI", 2, small_lines())}, ["SRC/*.PLI"],
         modes={"SRC": 0o555}, as_user=True, status=2,
         console=[report_error(b"SRC/A.ZKT", b"Permission denied")]),
    Case("report_name_is_a_directory",
         {"A.PLI": SMALL, "A.ZKT": DIR, "A.ZKT/keep": b"x", "B.PLI": SMALL}, ["*.PLI"], status=2,
         console=[used(2), shown(b"A"), shown(LAST + b"B"),
                  report_error(b"A.ZKT", b"Is a directory")]),
    Case("write_fails_mid_report", {"W.PLI": WIDE, "W.ZKT": b"OLD\r\n", "X.PLI": SMALL},
         ["*.PLI"], fsize=100000, status=2,
         stopped_in=[used(981)] + [shown(l) for l in wide_lines()],
         console=[report_error(b"W.ZKT", b"File too large")]),
    Case("report_would_replace_source_hard_link", {"X.PLI": SMALL, "X.ZKT": ("link", "X.PLI")},
         ["X.PLI"], status=2, console=[replaces_source(b"X.PLI")]),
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
    # Also when everything else was done: the reports stay, the status is 2.
    Case("console_on_full_device_after_the_reports", {"A.PLI": SMALL}, ["A.PLI"],
         to_full=True, status=2, stderr=b"zekra: write error: No space left on device\n",
         created={"A.ZKT": report(b"A.PLI", 2, small_lines())}),
]

# ---------------------------------------------------------------------------------------
# Running a case.


class Skip(Exception):
    pass


def lay_out(case, root, uid):
    for path, content in case.files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if content == DIR:
            os.makedirs(full, exist_ok=True)
        elif content == FIFO:
            os.mkfifo(full)
        elif isinstance(content, tuple) and content[0] == "symlink":
            os.symlink(content[1], full)
        elif isinstance(content, tuple) and content[0] == "link":
            os.link(os.path.join(root, content[1]), full)
        else:
            with open(full, "wb") as f:
                f.write(content)
    os.makedirs(os.path.join(root, case.cwd), exist_ok=True)
    if uid is not None:
        for top, dirs, names in os.walk(root):
            for n in [top] + [os.path.join(top, x) for x in dirs + names]:
                os.lchown(n, uid, -1)
    for path, mode in case.modes.items():
        os.chmod(os.path.join(root, path), mode)


def snapshot(root):
    """Every entry below root: its type and, for a regular file, its bytes and mode."""
    seen = {}
    for top, dirs, names in os.walk(root):
        for n in dirs + names:
            full = os.path.join(top, n)
            rel = os.path.relpath(full, root)
            st = os.lstat(full)
            if stat.S_ISREG(st.st_mode):
                with open(full, "rb") as f:
                    seen[rel] = ("file", f.read(), stat.S_IMODE(st.st_mode))
            elif stat.S_ISLNK(st.st_mode):
                seen[rel] = ("symlink", os.readlink(full))
            else:
                seen[rel] = (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode))
    return seen


def child_setup(case, uid, gid):
    def setup():
        os.umask(UMASK)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
            signal.signal(sig, signal.SIG_DFL)
        if case.ignore_sigpipe:
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        if case.nofile is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (case.nofile, case.nofile))
        if case.fsize is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (case.fsize, case.fsize))
        if uid is not None:
            os.setgroups([])
            os.setgid(gid)
            os.setuid(uid)
    return setup


def temp_files(root):
    return [os.path.join(t, n) for t, d, ns in os.walk(root) for n in ns + d
            if n.startswith(".zekra-")]


def run(case, zekra, root, uid, gid):
    """Runs zekra for the case; returns (console bytes, exit status)."""
    full = open("/dev/full", "wb") if case.to_full else None
    try:
        proc = subprocess.Popen([zekra] + case.args, cwd=os.path.join(root, case.cwd),
                                stdin=subprocess.DEVNULL,
                                stdout=full if full else subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=child_setup(case, uid, gid))
    except (subprocess.SubprocessError, PermissionError) as e:
        if uid is None:
            raise
        raise Skip("cannot run as nobody: %s" % e)
    finally:
        if full:
            full.close()
    try:
        if case.send is not None:
            # The console pipe is not read, so the run stalls with its report half-written.
            deadline = time.monotonic() + TIMEOUT
            while not temp_files(root):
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
    if case.to_full:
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
    want = dict(before)
    for path, content in case.created.items():
        want[path] = ("file", content)
    for path in sorted(set(want) | set(after)):
        if os.path.basename(path).startswith(".zekra-"):
            raise AssertionError("temporary file left behind: " + path)
        if path not in after:
            raise AssertionError("file removed: " + path)
        if path not in want:
            raise AssertionError("file created: " + path)
        got, exp = after[path], want[path]
        if path in case.created:
            if got[:2] != exp:
                raise AssertionError("%s:\n  got  %r\n  want %r" % (path, got[1][:300], exp[1][:300]))
            if got[2] != 0o666 & ~UMASK:
                raise AssertionError("%s has mode %o, want %o" % (path, got[2], 0o666 & ~UMASK))
        elif got != exp:
            raise AssertionError("file changed: " + path)


def run_case(case, zekra):
    uid = gid = None
    if case.as_user and os.geteuid() == 0:
        try:
            pw = pwd.getpwnam("nobody")
        except KeyError:
            raise Skip("running as root and there is no user nobody")
        uid, gid = pw.pw_uid, pw.pw_gid
    with tempfile.TemporaryDirectory(prefix="zekra-hostile-") as top:
        os.chmod(top, 0o755)
        root = os.path.join(top, "d")
        os.mkdir(root)
        lay_out(case, root, uid)
        before = snapshot(root)
        try:
            out, status = run(case, zekra, root, uid, gid)
            if status != case.status:
                raise AssertionError("exit status %d, want %d" % (status, case.status))
            check_console(case, out)
            check_files(before, snapshot(root), case)
        finally:
            for path, mode in case.modes.items():  # so that the directory can be removed
                os.chmod(os.path.join(root, path), 0o755)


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
    failed = skipped = 0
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
    return SKIP if skipped == len(chosen) else 0


if __name__ == "__main__":
    sys.exit(main())
