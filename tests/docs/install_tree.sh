# `cmake --install` puts the program into bin/ and the manual page into share/man/man1/, where
# man(1) finds it, and the installed program runs.
# Usage: install_tree.sh BUILD-DIR PAGE
. "$(dirname "$0")/lib.sh"
build=$1 page=$2
need cmake

cmake --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1 ||
  fail "cmake --install exited with $?:"$'\n'"$(cat "$work/install.log")"
[ -x "$work/usr/bin/zekra" ] || fail "bin/zekra was not installed as a program"
cmp -s "$page" "$work/usr/share/man/man1/zekra.1" || fail "share/man/man1/zekra.1 differs from $page"

"$work/usr/bin/zekra" --version >"$work/version.out" || fail "the installed zekra exited with $?"
grep -q '^ZEKR(PL1 Source Analyzer) version ' "$work/version.out" ||
  fail "the installed zekra did not show its banner"

if command -v man >/dev/null 2>&1; then
  found=$(man -M "$work/usr/share/man" -w zekra) || fail "man does not find zekra under share/man"
  [ "$found" = "$work/usr/share/man/man1/zekra.1" ] || fail "man found $found"
fi
echo "install tree holds bin/zekra and share/man/man1/zekra.1"
