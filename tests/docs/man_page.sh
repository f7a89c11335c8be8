# The manual page renders without a single troff warning, through groff directly and through
# man(1) on a UTF-8 and on a plain ASCII terminal, narrow and wide.
# Usage: man_page.sh PAGE
. "$(dirname "$0")/lib.sh"
page=$1
need groff man

groff -man -Tutf8 -ww -z "$page" 2>"$work/groff.err" || fail "groff exited with $?"
[ -s "$work/groff.err" ] && fail "groff warns:"$'\n'"$(cat "$work/groff.err")"

# man(1) of man-db passes its warnings through; other man programs have no such switch.
man_help=$(man --help 2>&1 || true)
case $man_help in
  *--warnings*) ;;
  *) echo "groff renders cleanly; this man(1) cannot report warnings" && exit 0 ;;
esac

# The ASCII terminal needs stand-ins for the tree characters; a missing one is a warning.
for locale in C.UTF-8 C; do
  for width in 60 80 132; do
    LC_ALL=$locale MANWIDTH=$width man --warnings=all -l "$page" >"$work/page.txt" 2>"$work/man.err" ||
      fail "man -l exited with $? ($locale, $width columns)"
    [ -s "$work/man.err" ] && fail "man -l warns ($locale, $width columns):"$'\n'"$(cat "$work/man.err")"
    grep -q '^NAME' "$work/page.txt" || fail "man -l rendered no NAME section ($locale, $width columns)"
    if [ "$width" = 80 ]; then  # the examples are set unfilled: they must fit a terminal
      cols=$(LC_ALL=C.UTF-8 wc -L <"$work/page.txt")
      [ "$cols" -le 80 ] || fail "a line of $cols columns on an 80-column terminal ($locale)"
    fi
  done
done
echo "manual page renders cleanly"
