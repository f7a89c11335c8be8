# What the end-to-end runner and the hostile tables share: how zekra is started (umask,
# limits, signals, another user), a case's directory, its snapshots and the check of them.
"""Shared machinery of tests/e2e/run_case.py and the tables of tests/hostile/."""

import atexit
import contextlib
import os
import pwd
import resource
import shutil
import signal
import stat
import subprocess
import tempfile

UMASK = 0o022  # every run's umask: a new report gets 0666 less it, as a plain create gives
NEW_FILE_MODE = 0o666 & ~UMASK  # the mode of a file a run creates
TEMP_PREFIX = ".zekra-"  # the name of a temporary report or view file begins so


def child_setup(nofile=None, fsize=None, ignore_sigpipe=False, user=None, memory=None,
                stack=None):
    """The set-up of the zekra process between fork and exec: the umask, the signals the
    program looks at in their default state (SIGPIPE ignored on request), the descriptor,
    file-size, address-space (memory) and stack limits (SIGXFSZ ignored with the file size;
    the stack limit is also the size of each thread's stack), and the user to run as."""
    def setup():
        os.umask(UMASK)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
            signal.signal(sig, signal.SIG_DFL)
        if ignore_sigpipe:
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        if nofile is not None:
            resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
        if fsize is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
        if memory is not None:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
        if stack is not None:
            resource.setrlimit(resource.RLIMIT_STACK, (stack, stack))
        if user is not None:
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
    return setup


def starts_within(zekra, memory, stack=None):
    """Whether zekra starts at all in memory bytes of address space (and the stack limit):
    a sanitizer build needs far more room than that just to start."""
    probe = subprocess.run([zekra, "--version"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60,
                           preexec_fn=child_setup(memory=memory, stack=stack))
    return probe.returncode == 0


def prepare_user(name, root):
    """Under root, the passwd entry of the user a case runs as, who then owns everything
    below root; None when the tests do not run as root (they run as whoever runs them)."""
    if name is None or os.geteuid() != 0:
        return None
    pw = pwd.getpwnam(name)
    os.chmod(root, 0o755)
    for top, dirs, names in os.walk(root):
        os.lchown(top, pw.pw_uid, pw.pw_gid)
        for n in dirs + names:
            os.lchown(os.path.join(top, n), pw.pw_uid, pw.pw_gid)
    return pw


def snapshot(root):
    """Every entry below root by its path relative to root: ("dir",), ("file", bytes,
    mode), ("symlink", target) or ("special",)."""
    seen = {}
    for top, dirs, names in os.walk(root):
        for n in dirs + names:
            full = os.path.join(top, n)
            rel = os.path.relpath(full, root)
            st = os.lstat(full)
            if stat.S_ISLNK(st.st_mode):
                seen[rel] = ("symlink", os.readlink(full))
            elif stat.S_ISDIR(st.st_mode):
                seen[rel] = ("dir",)
            elif stat.S_ISREG(st.st_mode):
                with open(full, "rb") as f:
                    seen[rel] = ("file", f.read(), stat.S_IMODE(st.st_mode))
            else:
                seen[rel] = ("special",)
    return seen


def leftovers(tree):
    """The temporary report files in a snapshot."""
    return sorted(p for p in tree if os.path.basename(p).startswith(TEMP_PREFIX))


def shown(entry):
    """A snapshot entry for a message: a file's first bytes, a link's target, or its kind."""
    if entry[0] == "file":
        return repr(entry[1][:300]) + (" ..." if len(entry[1]) > 300 else "")
    if entry[0] == "symlink":
        return "a symbolic link to %r" % entry[1]
    return "a directory" if entry[0] == "dir" else "a special file"


def tree_faults(before, after, created=None, may_change=()):
    """What is wrong with the tree a run left (after, a snapshot), one line a fault: a
    temporary file left, and every entry removed, added or changed against before with
    created laid over it (path -> ("file", bytes, mode)). The paths of may_change may be
    written as the run likes, so long as what is there afterwards is a regular file."""
    left = leftovers(after)
    faults = ["%s: a temporary file left behind" % p for p in left]
    want = dict(before)
    want.update(created or {})
    for path in sorted((set(want) | set(after)) - set(left)):
        got, exp = after.get(path), want.get(path)
        if path in may_change:
            if got is not None and got[0] != "file":
                faults.append("%s: %s, expected a regular file" % (path, shown(got)))
        elif got is None:
            faults.append("%s: removed" % path)
        elif exp is None:
            faults.append("%s: created" % path)
        elif got[:2] != exp[:2]:
            what = "new file" if path in (created or {}) else "changed"
            faults.append("%s: %s\n  got  %s\n  want %s" % (path, what, shown(got), shown(exp)))
        elif got != exp:
            faults.append("%s: mode %o, expected %o" % (path, got[2], exp[2]))
    return faults


def check_tree(before, after, created=None, may_change=()):
    """Raises AssertionError naming every fault tree_faults finds."""
    faults = tree_faults(before, after, created, may_change)
    if faults:
        raise AssertionError("the run's directory afterwards:\n  "
                             + "\n  ".join(f.replace("\n", "\n    ") for f in faults))


@contextlib.contextmanager
def work_dir(prefix, for_user=False):
    """A fresh directory for a case, removed afterwards whatever modes the case left in it;
    under /tmp, whatever TMPDIR says, when another user must reach it."""
    root = tempfile.mkdtemp(prefix=prefix, dir="/tmp" if for_user else None)
    try:
        yield root
    finally:
        restore_modes(root)
        shutil.rmtree(root, ignore_errors=True)


def restore_modes(root):
    """Modes under which everything below root can be read and removed again."""
    for top, dirs, names in os.walk(root):
        os.chmod(top, 0o755)
        for n in names:
            p = os.path.join(top, n)
            if not os.path.islink(p):
                os.chmod(p, 0o644)


_FAILING_CALLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile",
                              "failing_calls.c")


def failing_calls_env(zekra, call, name):
    """The environment that makes zekra's call fail with EIO: readdir or fstatat for the
    directory entry called name, close for a file opened under a path that holds name;
    through a library built from hostile/failing_calls.c and loaded with it. None where that
    cannot be done (no C compiler, or a sanitizer build, whose run-time library must be
    loaded first)."""
    out = _failing_calls_library(zekra)
    if out is None:
        return None
    env = dict(os.environ)
    env.update(LD_PRELOAD=out, ZEKRA_FAIL_CALL=call, ZEKRA_FAIL_NAME=name)
    return env


_built_libraries = {}  # zekra -> the library built for it, or None


def _failing_calls_library(zekra):
    """The library of failing calls, built once per run of the cases."""
    if zekra in _built_libraries:
        return _built_libraries[zekra]
    out = None
    linked = subprocess.run(["ldd", zekra], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    cc = shutil.which("cc") or shutil.which("gcc")
    if cc is not None and b"libasan" not in linked.stdout and b"libtsan" not in linked.stdout:
        built = tempfile.mkdtemp(prefix="zekra-failing-calls-")
        atexit.register(shutil.rmtree, built, True)
        out = os.path.join(built, "failing_calls.so")
        if subprocess.run([cc, "-shared", "-fPIC", "-o", out, _FAILING_CALLS, "-ldl"],
                          stderr=subprocess.DEVNULL).returncode != 0:
            out = None
    _built_libraries[zekra] = out
    return out
