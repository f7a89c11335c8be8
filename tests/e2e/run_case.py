#!/usr/bin/env python3
# End-to-end runner: lays a case folder's inputs into a fresh directory, runs zekra there
# and compares console, exit status and the whole directory tree byte for byte.
"""Usage: run_case.py --zekra PATH [--console-crlf] CASE_DIR...

The case folder format is described in README.md beside this file.
Exit status: 0 all cases passed, 1 a case failed, 77 every case was skipped.
"""

import argparse
import json
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402  (tests/harness.py, shared with the hostile tables)

SKIP = 77
PAD = re.compile("«([0-9]+)»$")
RAW = re.compile(r"\\x\{([0-9A-Fa-f]{2})\}")
INCLUDE = re.compile("«include ([A-Za-z0-9_-]+)»$")
TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "texts")


class CaseError(Exception):
    """A fault in the case folder itself (not in the program under test)."""


def encode_text_line(line, where):
    """One line of a UTF-8 text form to Shift-JIS bytes: \\x{HH} escapes, «N» padding."""
    width = None
    m = PAD.search(line)
    if m:
        width = int(m.group(1))
        line = line[: m.start()]
    out = bytearray()
    pos = 0
    for esc in RAW.finditer(line):
        out += line[pos : esc.start()].encode("cp932")
        out.append(int(esc.group(1), 16))
        pos = esc.end()
    out += line[pos:].encode("cp932")
    if width is not None:
        if len(out) > width:
            raise CaseError(f"{where}: line is {len(out)} bytes, longer than «{width}»")
        out += b" " * (width - len(out))
    return bytes(out)


def read_text_form(path):
    """The lines of a UTF-8 text form as Shift-JIS byte strings."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text and not text.endswith("\n"):
        raise CaseError(f"{path}: text form must end with a line end")
    lines = text.split("\n")[:-1] if text else []
    out = []
    for i, line in enumerate(lines):
        inc = INCLUDE.match(line)
        if inc:
            out += read_text_form(os.path.join(TEXTS, inc.group(1) + ".txt"))
        else:
            out.append(encode_text_line(line, f"{path}:{i + 1}"))
    return out


def read_config(case):
    cfg = {"status": 0, "posix_only": False, "user": None, "chmod": [], "mkdir": [],
           "fsize": None, "cwd": ".", "timeout": 30.0, "mode": []}
    path = os.path.join(case, "case.cfg")
    if not os.path.exists(path):
        return cfg
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            key, args = words[0], words[1:]
            if key == "status" and len(args) == 1:
                cfg["status"] = int(args[0])
            elif key == "posix-only" and not args:
                cfg["posix_only"] = True
            elif key == "user" and len(args) == 1:
                cfg["user"] = args[0]
            elif key == "chmod" and len(args) == 2:
                cfg["chmod"].append((int(args[0], 8), args[1]))
            elif key == "mode" and len(args) == 2:
                cfg["mode"].append((int(args[0], 8), args[1]))
            elif key == "mkdir" and len(args) == 1:
                cfg["mkdir"].append(args[0])
            elif key == "fsize" and len(args) == 1:
                cfg["fsize"] = int(args[0])
            elif key == "cwd" and len(args) == 1:
                cfg["cwd"] = args[0]
            elif key == "timeout" and len(args) == 1:
                cfg["timeout"] = float(args[0])
            else:
                raise CaseError(f"{path}:{n}: unknown setting {raw.strip()!r}")
    return cfg


def read_args(case):
    """The runs of a case: a list of (arguments as bytes, POSIX only), from args (one run)
    or args.table (one run a line)."""
    path = os.path.join(case, "args")
    table = os.path.join(case, "args.table")
    if os.path.exists(path) == os.path.exists(table):
        raise CaseError(f"{case}: needs exactly one of args, args.table")
    if os.path.exists(table):
        return read_args_table(table)
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return [([], False)]
    if not data.endswith(b"\n"):
        raise CaseError(f"{path}: must end with a line end")
    return [(data[:-1].split(b"\n"), False)]


def read_args_table(path):
    runs = []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            posix_only = line.startswith("posix-only ")
            if posix_only:
                line = line[len("posix-only "):]
            try:
                args = json.loads(line)
            except ValueError as e:
                raise CaseError(f"{path}:{n}: not a JSON list of strings: {e}")
            if not isinstance(args, list) or not all(isinstance(a, str) for a in args):
                raise CaseError(f"{path}:{n}: not a JSON list of strings")
            runs.append(([os.fsencode(a) for a in args], posix_only))
    if not runs:
        raise CaseError(f"{path}: no runs")
    return runs


def tree_of(root):
    """Every file and directory below root: {relative path: bytes or None for a directory,
    or a description for anything else}."""
    found = {}
    for rel, entry in harness.snapshot(root).items():
        if entry[0] == "dir":
            found[rel + "/"] = None
        elif entry[0] == "symlink":
            found[rel] = f"<symbolic link to {entry[1]}>"
        elif entry[0] == "special":
            found[rel] = "<special file>"
        else:
            found[rel] = entry[1]
    return found


def add_parents(tree, rel):
    parts = rel.rstrip("/").split("/")[:-1]
    for i in range(1, len(parts) + 1):
        tree["/".join(parts[:i]) + "/"] = None


def expected_tree(case, laid):
    """The inputs as laid out before the run, overlaid by the expected outputs."""
    tree = dict(laid)
    for form in ("out", "out.txt"):
        top = os.path.join(case, form)
        if not os.path.isdir(top):
            continue
        for key, val in tree_of(top).items():
            if val is not None and form == "out.txt":
                val = b"".join(l + b"\r\n" for l in read_text_form(os.path.join(top, key)))
            tree[key] = val
            add_parents(tree, key)
    lines_top = os.path.join(case, "out.lines")
    chosen = {}
    if os.path.isdir(lines_top):
        for key, val in tree_of(lines_top).items():
            if val is not None:
                chosen[key] = os.path.join(lines_top, key)
                tree[key] = "<chosen lines>"
                add_parents(tree, key)
    return tree, chosen


def describe(entry):
    return entry if isinstance(entry, str) else f"a regular file of {len(entry)} bytes"


def show(b):
    """Bytes for the eye: Shift-JIS decoded, trailing spaces counted instead of shown."""
    body = b.rstrip(b" ")
    text = repr(body.decode("cp932", errors="backslashreplace"))
    return text + (f" + {len(b) - len(body)} spaces" if len(body) < len(b) else "")


def hexbytes(b):
    return " ".join(f"{c:02X}" for c in b)


def describe_line_diff(what, n, exp, act):
    """A readable account of line n (1-based) that differs: text and bytes from the first
    byte that differs."""
    if exp is None:
        return f"{what}: line {n}: unexpected extra line\n  actual:   {show(act)}"
    if act is None:
        return f"{what}: line {n}: missing\n  expected: {show(exp)}"
    col = next((i for i in range(min(len(exp), len(act))) if exp[i] != act[i]),
               min(len(exp), len(act)))
    return (f"{what}: line {n} differs at byte {col + 1}"
            f" (expected {len(exp)} bytes, actual {len(act)})\n"
            f"  expected: {show(exp)}\n"
            f"  actual:   {show(act)}\n"
            f"  expected bytes from {col + 1}: {hexbytes(exp[col:col + 24])}\n"
            f"  actual bytes from {col + 1}:   {hexbytes(act[col:col + 24])}")


def split_lines(data, end):
    """Lines of data ended by end; a last piece without an end is a line of its own with
    the marker False."""
    parts = data.split(end)
    lines = [(p, True) for p in parts[:-1]]
    if parts[-1]:
        lines.append((parts[-1], False))
    return lines


def compare_bytes(what, exp, act, end):
    if exp == act:
        return None
    el, al = split_lines(exp, end), split_lines(act, end)
    for i in range(max(len(el), len(al))):
        e = el[i] if i < len(el) else None
        a = al[i] if i < len(al) else None
        if e != a:
            msg = describe_line_diff(what, i + 1, e and e[0], a and a[0])
            if e and a and e[0] == a[0]:
                msg += f"\n  (the line end differs: expected {'' if e[1] else 'no '}line end)"
            return msg
    return f"{what}: bytes differ"


def compare_chosen(what, checks_path, act, end):
    """Checks the chosen lines of a large file: 'count N' and 'N: text' lines."""
    with open(checks_path, encoding="utf-8") as f:
        checks = f.read().split("\n")
    lines = split_lines(act, end)
    if lines and not lines[-1][1]:
        return f"{what}: the last line has no line end"
    acts = [l for l, _ in lines]
    checked = False
    for n, raw in enumerate(checks, 1):
        if not raw:
            continue
        m = re.match(r"count ([0-9]+)$", raw)
        if m:
            checked = True
            if len(acts) != int(m.group(1)):
                return f"{what}: {len(acts)} lines, expected {m.group(1)}"
            continue
        m = re.match(r"(-?[0-9]+): (.*)$", raw)
        if not m:
            raise CaseError(f"{checks_path}:{n}: expected 'count N' or 'N: text'")
        checked = True
        k = int(m.group(1))
        if k == 0:
            raise CaseError(f"{checks_path}:{n}: lines count from 1 (or from -1 at the end)")
        exp = encode_text_line(m.group(2), f"{checks_path}:{n}")
        idx = k - 1 if k > 0 else len(acts) + k
        a = acts[idx] if 0 <= idx < len(acts) else None
        if a != exp:
            return describe_line_diff(what, idx + 1, exp, a)
    if not checked:
        raise CaseError(f"{checks_path}: checks nothing")
    return None


def expected_console(case, crlf):
    forms = [f for f in ("console", "console.txt", "console.lines")
             if os.path.exists(os.path.join(case, f))]
    if len(forms) != 1:
        raise CaseError(f"{case}: needs exactly one of console, console.txt, console.lines")
    path = os.path.join(case, forms[0])
    end = b"\r\n" if crlf else b"\n"
    if forms[0] == "console":
        with open(path, "rb") as f:
            data = f.read()
        return (data.replace(b"\n", b"\r\n") if crlf else data), None, end
    if forms[0] == "console.txt":
        return b"".join(l + end for l in read_text_form(path)), None, end
    return None, path, end


def expected_stderr(case, crlf):
    """The expected standard error, raw bytes, or None when it must stay empty."""
    path = os.path.join(case, "stderr")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    return data.replace(b"\n", b"\r\n") if crlf else data


def lay_inputs(case, cfg, work):
    src = os.path.join(case, "in")
    if os.path.isdir(src):
        shutil.copytree(src, work, dirs_exist_ok=True, symlinks=True)
    for d in cfg["mkdir"]:
        os.makedirs(os.path.join(work, d), exist_ok=True)
    gen = os.path.join(case, "make_inputs.py")
    if os.path.exists(gen):
        subprocess.run([sys.executable, gen], cwd=work, check=True, timeout=60)


def run_case(case, zekra, launcher, crlf):
    """Returns (result, message) with result 'pass', 'fail' or 'skip': every run of the case
    in a directory of its own."""
    cfg = read_config(case)
    if launcher and cfg["posix_only"]:
        return "skip", "POSIX-only case under a launcher"
    runs = read_args(case)
    results = []
    for args, posix_only in runs:
        if launcher and posix_only:
            results.append(("skip", ""))
            continue
        result, msg = run_once(case, cfg, args, zekra, launcher, crlf)
        if len(runs) > 1 and msg:
            msg = f"arguments {[os.fsdecode(a) for a in args]}:\n  " + msg.replace("\n", "\n  ")
        results.append((result, msg))
    msgs = "\n".join(m for _, m in results if m)
    if any(r == "fail" for r, _ in results):
        return "fail", msgs
    if all(r == "skip" for r, _ in results):
        return "skip", "POSIX-only runs under a launcher"
    return "pass", msgs


def run_once(case, cfg, args, zekra, launcher, crlf):
    """One run of zekra with args in a fresh directory; returns (result, message)."""
    exp_console, console_lines, end = expected_console(case, crlf)

    # An unprivileged user must reach the directory.
    as_user = cfg["user"] is not None and os.geteuid() == 0
    with harness.work_dir("zekra-e2e-", for_user=as_user) as work:
        lay_inputs(case, cfg, work)
        exp_tree, chosen = expected_tree(case, tree_of(work))
        pw = harness.prepare_user(cfg["user"], work)
        for mode, rel in cfg["chmod"]:
            os.chmod(os.path.join(work, rel), mode)

        args = [a.replace(b"@DIR@", os.fsencode(work)) for a in args]
        cmd = launcher + [zekra] + [os.fsdecode(a) for a in args]
        try:
            proc = subprocess.run(cmd, cwd=os.path.join(work, cfg["cwd"]),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=cfg["timeout"],
                                  preexec_fn=harness.child_setup(fsize=cfg["fsize"], user=pw))
        except subprocess.TimeoutExpired:
            return "fail", f"timed out after {cfg['timeout']} s"
        faults = []
        for mode, rel in cfg["mode"] if not launcher else []:
            p = os.path.join(work, rel)
            got = stat.S_IMODE(os.lstat(p).st_mode) if os.path.lexists(p) else None
            if got != mode:
                faults.append(f"{rel}: mode {got and oct(got)}, expected {oct(mode)}")
        harness.restore_modes(work)

        if proc.returncode != cfg["status"]:
            faults.append(f"exit status {proc.returncode}, expected {cfg['status']}")
        exp_stderr = expected_stderr(case, crlf)
        if exp_stderr is None and proc.stderr:
            faults.append(f"standard error is not empty: {show(proc.stderr[:300])}")
        elif exp_stderr is not None:
            msg = compare_bytes("standard error", exp_stderr, proc.stderr, end)
            if msg:
                faults.append(msg)
        if console_lines is not None:
            msg = compare_chosen("console", console_lines, proc.stdout, end)
        else:
            msg = compare_bytes("console", exp_console, proc.stdout, end)
        if msg:
            faults.append(msg)

        act_tree = tree_of(work)
        for left in harness.leftovers(act_tree):
            faults.append(f"{left}: a temporary report file left behind")
        for key in sorted(set(exp_tree) | set(act_tree)):
            e, a = exp_tree.get(key, False), act_tree.get(key, False)
            if e is False:
                faults.append(f"{key}: exists, but is not expected")
            elif a is False:
                faults.append(f"{key}: missing")
            elif (e is None) != (a is None):
                faults.append(f"{key}: expected a {'directory' if e is None else 'file'}")
            elif e == "<chosen lines>" and isinstance(a, bytes):
                msg = compare_chosen(key, chosen[key], a, b"\r\n")
                if msg:
                    faults.append(msg)
            elif isinstance(e, str) or isinstance(a, str):
                if e != a:
                    faults.append(f"{key}: {describe(a)}, expected {describe(e)}")
            elif e != a:
                faults.append(compare_bytes(key, e, a, b"\r\n"))
        if faults:
            return "fail", "\n".join(faults)
        return "pass", ""


def main():
    ap = argparse.ArgumentParser(description="Run zekra end-to-end cases.")
    ap.add_argument("--zekra", required=True, help="the zekra executable")
    ap.add_argument("--console-crlf", action="store_true",
                    help="the console ends its lines with CR LF (Windows build)")
    ap.add_argument("cases", nargs="+")
    opts = ap.parse_args()
    launcher = shlex.split(os.environ.get("ZEKRA_E2E_LAUNCHER", ""))
    zekra = os.path.abspath(opts.zekra)
    results = []
    for case in opts.cases:
        name = os.path.basename(os.path.normpath(case))
        try:
            result, msg = run_case(os.path.abspath(case), zekra, launcher, opts.console_crlf)
        except (CaseError, KeyError, ValueError, OSError, subprocess.SubprocessError) as e:
            result, msg = "fail", f"cannot run the case: {e}"
        results.append(result)
        print(f"{result.upper()}: {name}")
        if msg:
            print("  " + msg.replace("\n", "\n  "))
    if "fail" in results:
        return 1
    if all(r == "skip" for r in results):
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
