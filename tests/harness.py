# What the end-to-end runner and the hostile table share: how zekra is started (umask,
# limits, signals, another user), the snapshot of a run's directory, and leftover checks.
"""Shared machinery of tests/e2e/run_case.py and tests/hostile/hostile_cases.py."""

import os
import pwd
import resource
import signal
import stat

UMASK = 0o022  # every run's umask: a new report gets 0666 less it, as a plain create gives
TEMP_PREFIX = ".zekra-"  # the name of a report's temporary file begins so


def child_setup(nofile=None, fsize=None, ignore_sigpipe=False, user=None):
    """The set-up of the zekra process between fork and exec: the umask, the signals the
    program looks at in their default state (SIGPIPE ignored on request), the descriptor
    and file-size limits (SIGXFSZ ignored with the latter), and the user to run as."""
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
        if user is not None:
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
    return setup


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


def restore_modes(root):
    """Modes under which everything below root can be read and removed again."""
    for top, dirs, names in os.walk(root):
        os.chmod(top, 0o755)
        for n in names:
            p = os.path.join(top, n)
            if not os.path.islink(p):
                os.chmod(p, 0o644)
