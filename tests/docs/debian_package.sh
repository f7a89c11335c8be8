# `cpack -G DEB` builds a package that holds the program and its manual page, under /usr, with
# the page unchanged and the program runnable from the unpacked tree.
# Usage: debian_package.sh BUILD-DIR PAGE
. "$(dirname "$0")/lib.sh"
build=$1 page=$2
need cpack dpkg-deb

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack exited with $?:"$'\n'"$(cat "$work/cpack.log")"
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb:"$'\n'"$(ls "$work/out")"
deb=${debs[0]}

dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/zekra ./usr/share/man/man1/zekra.1; do
  grep -q " $path\$" "$work/contents" || fail "dpkg-deb -c does not list $path:"$'\n'"$(cat "$work/contents")"
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/zekra$' "$work/contents" ||
  fail "usr/bin/zekra is not an executable owned by root"

[ "$(dpkg-deb -f "$deb" Package)" = zekra ] || fail "the package is not named zekra"
dpkg-deb -x "$deb" "$work/root"
cmp -s "$page" "$work/root/usr/share/man/man1/zekra.1" || fail "the packaged manual page differs from $page"
"$work/root/usr/bin/zekra" --version >/dev/null || fail "the packaged zekra exited with $?"
echo "$(basename "$deb") holds usr/bin/zekra and usr/share/man/man1/zekra.1"
