#!/usr/bin/env python3
"""Speed and memory benchmark of zekra: builds Release in a directory of its own, generates
the corpora, times every figure against its floor on the same files, and prints one table.

  python3 bench/run.py [--runs N] [--work DIR] [--build DIR] [--scale F] [--keep]
                       [--compare ZEKRA]

Each figure is the median of N runs (7 by default, 5 at least) of zekra and of its floor,
taken in turns after one warm-up run of each, so that both read from the page cache. The
ratio is that of the wall-clock medians; the CPU ratio, that of the medians of user and
system time, is less moved by other work on the machine. Before each run the files that the
previous run wrote are removed (untimed), so that zekra creates its reports as cp and cat
create their copies, instead of replacing files of the same names (replacing is slower: on
ext4 a rename onto an existing file starts writing the new file's data out at once, and the
old file's blocks are freed, which with discard waits for the disk; so is a first run in a
directory that never held reports, which has to grow). Only figure 6 keeps
them: a re-run over the reports of the run before, with every source unchanged or with one
in a hundred changed (untimed) before each run. Then everything written so far is synced to
the disk (untimed), so that no timed run pays for an earlier one's writeback. Figure 7 is
the program form: its text view against its own JSON view of the same sources, in one run.
Figure 8 is the program form's JSON view of a whole program, with one job and with the
default jobs, over the corpus, over a lower-case free-form corpus of about its size and
over 7,000 small free-form sources of about 80 MB in all, against grep -c -F over the same
files; beside them, as the floor of the one-job rows, scan_floor (bench/scan_floor.cc): the
same files read and split into tokens with every name numbered, and nothing more.
Peak resident memory is the largest ru_maxrss of the zekra runs of a row. The
corpora go to a temporary directory (or --work DIR, where they are kept and reused); nothing
is written into the repository.
With --compare ZEKRA (another build's binary, an earlier one say) figures 1 and 6 are also
timed for that binary in turns with this build's, and a second table gives their ratios.
A benchmark is not a test: it prints its figures and always exits 0 once it has run.
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
GEN = os.path.join(HERE, "gen_corpus.py")


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DZEKRA_BUILD_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "zekra", "scan_floor"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "zekra"), os.path.join(build_dir, "bench", "scan_floor")


def generate(work, name, *args):
    """Generates a corpus once; a directory with a complete stamp is reused."""
    path = os.path.join(work, name)
    stamp = os.path.join(path, ".complete")
    if not os.path.exists(stamp):
        shutil.rmtree(path, ignore_errors=True)
        subprocess.run([sys.executable, GEN, args[0], path] + [str(a) for a in args[1:]],
                       check=True)
        open(stamp, "w").close()
    return path


def sources(path):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(path, "*.PLI")) +
                  glob.glob(os.path.join(path, "*.pli")))


def input_size(path):
    names = sources(path)
    total = sum(os.path.getsize(os.path.join(path, n)) for n in names)
    return len(names), total


# A process started from Python inherits the interpreter's resident size in its ru_maxrss,
# so the peak is taken by /usr/bin/time, whose own child starts small.
TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
RSS_FILE = os.path.join(tempfile.gettempdir(), "zekra-bench-rss.%d" % os.getpid())


def run_once(cmd, cwd, stdout_path=os.devnull):
    """Runs one command; returns (wall seconds, CPU seconds, peak RSS in KB)."""
    full = [TIME, "-f", "%M", "-o", RSS_FILE] + cmd if TIME else cmd
    with open(stdout_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(full, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
    rss = usage.ru_maxrss
    if TIME:
        with open(RSS_FILE) as fh:
            rss = int(fh.read().split()[-1])
    # The CPU time of the command and of what it waited for (time's own share is tiny).
    return elapsed, usage.ru_utime + usage.ru_stime, rss


class Step:
    """One timed command, with what has to be done before it (untimed)."""

    def __init__(self, cmd, cwd, stdout=os.devnull, before=None):
        self.cmd, self.cwd, self.stdout, self.before = cmd, cwd, stdout, before

    def run(self):
        if self.before:
            self.before()
        # What earlier runs wrote goes to the disk now, untimed, rather than by the kernel's
        # writeback in the middle of a timed run.
        os.sync()
        return run_once(self.cmd, self.cwd, self.stdout)


class Result:
    """Medians of one figure: wall and CPU seconds of zekra and of its floor, the input, and
    zekra's peak RSS in KB over all runs."""

    def __init__(self, size, zekra_wall, zekra_cpu, floor_wall, floor_cpu, rss):
        self.files, self.bytes = size
        self.zw, self.zc, self.fw, self.fc, self.rss = (zekra_wall, zekra_cpu, floor_wall,
                                                         floor_cpu, rss)


def measure(size, zekra_steps, floor_steps, runs):
    """Runs zekra and the floor (each a sequence of commands whose times add up) in turns."""
    def once(steps):
        wall, cpu, rss = 0.0, 0.0, 0
        for s in steps:
            w, c, m = s.run()
            wall, cpu, rss = wall + w, cpu + c, max(rss, m)
        return wall, cpu, rss

    once(zekra_steps)
    once(floor_steps)
    z, f = [], []
    for _ in range(runs):
        z.append(once(zekra_steps))
        f.append(once(floor_steps))
    med = lambda xs, i: statistics.median(x[i] for x in xs)
    return Result(size, med(z, 0), med(z, 1), med(f, 0), med(f, 1), max(x[2] for x in z))


def remove_reports(path):
    def clean():
        for p in glob.glob(os.path.join(path, "*.ZKT")):
            os.unlink(p)
    return clean


class Changes:
    """Changes a few sources of a corpus before each run (untimed), so that each run finds
    their reports out of date: a procedure is added to each and taken away in turns."""

    EXTRA = b"\n BENCHX: PROC;\n CALL BENCHY;\n"

    def __init__(self, path, count):
        names = sources(path)
        step = max(1, len(names) // count)
        self.paths = [os.path.join(path, n) for n in names[::step][:count]]
        self.added = False

    def __call__(self):
        self.added = not self.added
        for p in self.paths:
            with open(p, "rb") as fh:
                data = fh.read()
            if not self.added:
                data = data[:len(data) - len(self.EXTRA)]
            else:
                data += self.EXTRA
            with open(p, "wb") as fh:
                fh.write(data)

    def undo(self):
        if self.added:
            self()


def fresh_dir(path):
    def make():
        shutil.rmtree(path, ignore_errors=True)
        os.mkdir(path)
    return make


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--work", help="where the corpora are made and kept (default: a temporary directory)")
    ap.add_argument("--build", default=os.path.join(tempfile.gettempdir(), "zekra-bench-build"))
    ap.add_argument("--scale", type=float, default=1.0,
                    help="fraction of the corpus sizes, for a quick look (default 1)")
    ap.add_argument("--keep", action="store_true", help="keep the temporary directory")
    ap.add_argument("--compare", metavar="ZEKRA",
                    help="another zekra binary to time against this build in figures 1 and 6")
    opt = ap.parse_args()
    runs = max(5, opt.runs) if opt.scale >= 1 else max(1, opt.runs)

    zekra, scan_floor = build(opt.build)
    work = opt.work or tempfile.mkdtemp(prefix="zekra-bench-")
    os.makedirs(work, exist_ok=True)
    sc = lambda n: max(1, int(n * opt.scale))
    try:
        rows = []

        # Figures 1 and 5: the corpus at half, whole and double size.
        corpus = {}
        for n in (sc(1000), sc(2000), sc(4000)):
            path = generate(work, "corpus-%d" % n, "corpus", n)
            counts = os.path.join(work, "grep-counts.txt")
            z = [Step([zekra, "*.PLI", "/T"], path, before=remove_reports(path))]
            f = [Step(["grep", "-c", "-F", " CALL "] + sources(path), path, stdout=counts)]
            corpus[n] = measure(input_size(path), z, f, runs)

        # Figure 6: re-runs over the whole corpus, whose reports the last run of figure 1
        # left: every source unchanged, and one in a hundred changed before each run.
        path = corpus_path = generate(work, "corpus-%d" % sc(2000), "corpus", sc(2000))
        grep = [Step(["grep", "-c", "-F", " CALL "] + sources(path), path,
                     stdout=os.path.join(work, "grep-counts.txt"))]
        rerun = measure(input_size(path), [Step([zekra, "*.PLI", "/T"], path)], grep, runs)
        changes = Changes(path, max(1, sc(2000) // 100))
        try:
            changed = measure(input_size(path), [Step([zekra, "*.PLI", "/T"], path,
                                                      before=changes)], grep, runs)
        finally:
            changes.undo()

        # The same figures, this build in turns with the one to compare with.
        compared = []
        if opt.compare:
            other = os.path.abspath(opt.compare)
            size = input_size(path)
            for what, before in (("corpus, /T", remove_reports(path)), ("re-run, unchanged", None),
                                 ("re-run, %d changed" % len(changes.paths), changes)):
                try:
                    compared.append((what, measure(
                        size, [Step([zekra, "*.PLI", "/T"], path, before=before)],
                        [Step([other, "*.PLI", "/T"], path, before=before)], runs)))
                finally:
                    changes.undo()
            # The last of them leaves reports of this build for the figures after.
            run_once([zekra, "*.PLI", "/T"], path)

        # Figure 2: many small sources, against cp of the same files into an empty directory.
        small = generate(work, "small-%d" % sc(10000), "small", sc(10000))
        copy = os.path.join(work, "small-copy")
        z = [Step([zekra, "*.PLI", "/T"], small, before=remove_reports(small))]
        f = [Step(["cp", "--"] + sources(small) + [copy], small, before=fresh_dir(copy))]
        small_res = measure(input_size(small), z, f, runs)

        # Figure 3: one source with a tree of 2^20 - 1 lines, against cat of the same bytes.
        deep = generate(work, "deep", "deep")
        console = os.path.join(work, "deep-console.txt")
        report = os.path.join(deep, "DEEP.ZKT")
        run_once([zekra, "DEEP.PLI", "/T"], deep, console)
        with open(report, "rb") as fh:
            tree_lines = sum(1 for _ in fh) - 2  # less the heading and the root line
        out_mb = (os.path.getsize(console) / 1e6, os.path.getsize(report) / 1e6)
        copy = os.path.join(work, "deep-copy.ZKT")
        z = [Step([zekra, "DEEP.PLI", "/T"], deep, before=remove_reports(deep))]
        f = [Step(["cat", console], deep),
             Step(["cat", report], deep, stdout=copy,
                  before=lambda: os.path.exists(copy) and os.unlink(copy))]
        deep_res = measure(input_size(deep), z, f, runs)

        # Figure 4: sources whose link table is full, per byte against figure 1.
        full = generate(work, "full-%d" % sc(10), "full", sc(10))
        z = [Step([zekra, "*.PLI", "/T"], full, before=remove_reports(full))]
        f = [Step(["grep", "-c", "-F", " CALL "] + sources(full), full,
                  stdout=os.path.join(work, "grep-counts.txt"))]
        full_res = measure(input_size(full), z, f, runs)

        # Figure 7: the program form's text view against its JSON view of the same sources,
        # one job each, both written to a file: the call trees of the whole corpus, and the
        # deep source of figure 3, whose full tree has 2^20 - 1 lines, drawn with --brief and
        # in full.
        view_out = os.path.join(work, "program-view.txt")
        program = []
        for what, path, view in (("corpus, text --tree", corpus_path, ["--tree"]),
                                 ("deep, text --brief", deep, ["--brief"]),
                                 ("deep, text --tree", deep, ["--tree"])):
            run_once([zekra, "-j", "1"] + view + ["."], path, view_out)
            with open(view_out, "rb") as fh:
                lines = sum(1 for _ in fh)
            z = [Step([zekra, "-j", "1"] + view + ["."], path, stdout=view_out)]
            f = [Step([zekra, "-j", "1", "--format=json", "."], path, stdout=view_out)]
            program.append((what, lines, measure(input_size(path), z, f, runs)))

        # Figure 8: the program form's JSON view of a whole program, with one job and with the
        # default jobs, over the corpus of figure 1, over a lower-case free-form corpus of
        # about the same size (it has no sequence numbers, so it takes more files), and over
        # the many small free-form sources of a large system (7,000 files, about 80 MB), each
        # against grep -c -F over the same files. The default jobs are one per processor,
        # stated in the row.
        free = generate(work, "free-%d" % sc(2430), "free", sc(2430))
        multics = generate(work, "multics-%d" % sc(7000), "multics", sc(7000))
        json_out = os.path.join(work, "program.json")
        default_jobs = os.cpu_count() or 0
        whole_program = []
        for what, path, word in (("corpus", corpus_path, " CALL "), ("free form", free, " call "),
                                 ("multics-sized", multics, " call ")):
            grep = [Step(["grep", "-c", "-F", word] + sources(path), path,
                         stdout=os.path.join(work, "grep-counts.txt"))]
            for jobs in (["-j", "1"], []):
                z = [Step([zekra, "--format=json"] + jobs + ["."], path, stdout=json_out)]
                how = "-j 1" if jobs else "default jobs (%d)" % default_jobs
                whole_program.append(("%s, json, %s" % (what, how),
                                      measure(input_size(path), z, grep, runs)))
            # The floor of the one-job row: the same files only read and split into tokens,
            # every name numbered, on one thread, nothing analysed or written.
            z = [Step([scan_floor] + sources(path), path, stdout=json_out)]
            whole_program.append(("%s, tokens and names alone" % what,
                                  measure(input_size(path), z, grep, runs)))

        mb = lambda r: r.bytes / 1e6
        half, base, double = (corpus[n] for n in (sc(1000), sc(2000), sc(4000)))

        def row(fig, what, size, r, floor_name, fw, fc, target, speed):
            rows.append((fig, what, size, "%.3f" % r.zw, floor_name, "%.3f" % fw,
                         "%.2f" % (r.zw / fw), "%.2f" % (r.zc / fc), target, speed,
                         "%.1f" % (r.rss / 1024)))

        def files_mb(r):
            return "%d files, %.0f MB" % (r.files, mb(r))

        row("1", "corpus, /T", files_mb(base), base, "grep -c", base.fw, base.fc, "<= 2.5",
            "%.0f MB/s" % (mb(base) / base.zw))
        row("2", "small sources", "%d files, %.1f MB" % (small_res.files, mb(small_res)),
            small_res, "cp", small_res.fw, small_res.fc, "<= 1.5",
            "%.0f files/s" % (small_res.files / small_res.zw))
        row("3", "deep tree, /T", "%d tree lines, %.0f+%.0f MB out" % ((tree_lines,) + out_mb),
            deep_res, "cat", deep_res.fw, deep_res.fc, "<= 2",
            "%.2f M lines/s" % (tree_lines / deep_res.zw / 1e6))
        # The floor of figure 4 is figure 1's time per byte, for figure 4's bytes.
        per_byte = lambda t: t / base.bytes * full_res.bytes
        row("4", "full table, /T", files_mb(full_res), full_res, "fig 1 per byte",
            per_byte(base.zw), per_byte(base.zc), "<= 2", "%.0f MB/s" % (mb(full_res) / full_res.zw))
        for label, a, b in (("half to whole", half, base), ("whole to double", base, double)):
            row("5", "scaling, " + label, files_mb(b), b, "%.0f MB run" % mb(a), a.zw, a.zc,
                "<= 2.2", "%.0f MB/s" % (mb(b) / b.zw))
        # Figure 1 at the other two sizes, for comparison; its target is set at 100 MB.
        for label, r in (("corpus half, /T", half), ("corpus double, /T", double)):
            row("5", label, files_mb(r), r, "grep -c", r.fw, r.fc, "-",
                "%.0f MB/s" % (mb(r) / r.zw))
        row("6", "re-run, unchanged", files_mb(rerun), rerun, "grep -c", rerun.fw, rerun.fc,
            "<= 1.5", "%.0f MB/s" % (mb(rerun) / rerun.zw))
        row("6", "re-run, %d changed" % len(changes.paths), files_mb(changed), changed,
            "grep -c", changed.fw, changed.fc, "<= 1.6", "%.0f MB/s" % (mb(changed) / changed.zw))

        for what, lines, r in program:
            row("7", what, "%s, %d lines" % (files_mb(r), lines), r, "same, json", r.fw, r.fc,
                "-" if what == "deep, text --tree" else "<= 1.5",
                "%.2f M lines/s" % (lines / r.zw / 1e6))

        for what, r in whole_program:
            row("8", what, files_mb(r), r, "grep -c", r.fw, r.fc,
                "<= 2.5" if "-j 1" in what else "-" if "alone" in what else "<= 1.0",
                "%.0f MB/s" % (mb(r) / r.zw))

        head = ("fig", "what", "input", "zekra s", "floor", "floor s", "ratio", "cpu ratio",
                "target", "throughput", "peak RSS MB")
        widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
        line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
        load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
        print("zekra benchmark: median of %d runs, RSS target <= 8 MB in the report form's rows, "
              "<= 64 MB in figure 8's "
              "(%d processors, load average %.1f at the end)" % (runs, os.cpu_count() or 0, load))
        print(line(head))
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for r in rows:
            print(line(r))
        if compared:
            head = ("fig", "what", "this s", "compared s", "ratio", "cpu ratio")
            rows = [("1" if w.startswith("corpus") else "6", w, "%.3f" % r.zw, "%.3f" % r.fw,
                     "%.2f" % (r.zw / r.fw), "%.2f" % (r.zc / r.fc)) for w, r in compared]
            widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
            print("\nthis build against %s, in turns over the same files:" % opt.compare)
            print(line(head))
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
            for r in rows:
                print(line(r))
    finally:
        if os.path.exists(RSS_FILE):
            os.unlink(RSS_FILE)
        if not opt.work and not opt.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
