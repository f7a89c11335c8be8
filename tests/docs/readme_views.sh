# The program form's outputs that README.md shows are what zekra prints today: each fenced
# block right after a paragraph that names a command `zekra --... examples/` must equal that
# command's output, run in the repository's top folder.
# Usage: readme_views.sh ZEKRA README
. "$(dirname "$0")/lib.sh"
zekra=$1 readme=$2
top=$(cd "$(dirname "$readme")" && pwd)

# Writes each command and its block to $work/view.N.cmd and $work/view.N.txt.
awk -v dir="$work" '
  !inside && match($0, /`zekra --[^`]* examples\/`/) { cmd = substr($0, RSTART + 1, RLENGTH - 2) }
  !inside && $0 == "```" && cmd != "" { inside = 1; n++; print cmd > (dir "/view." n ".cmd"); next }
  inside && $0 == "```" { inside = 0; cmd = ""; next }
  inside { print > (dir "/view." n ".txt") }' "$readme"

count=0
for want in "$work"/view.*.txt; do
  [ -e "$want" ] || break
  cmd=$(cat "${want%.txt}.cmd")
  read -r -a words <<<"${cmd#zekra }"
  (cd "$top" && "$zekra" "${words[@]}") >"$work/got.txt" || fail "$cmd exited with $?"
  diff -u "$want" "$work/got.txt" || fail "README.md shows another output of $cmd (- README, + now)"
  count=$((count + 1))
done
[ "$count" -ge 2 ] || fail "README.md shows $count program-form outputs of examples/, expected 2"
echo "README.md: $count program-form outputs are current"
