# The editor recipes of README.md, run headless on a real /T report made from a fixture source
# in a subdirectory: every jump must land on the source line that the report line names.
# The recipe is the first fenced block of README.md marked "vim" or "elisp", taken as it stands.
# Usage: tag_jump.sh vim|emacs ZEKRA README
. "$(dirname "$0")/lib.sh"
editor=$1 zekra=$2 readme=$3
here=$(cd "$(dirname "$0")/tag_jump" && pwd)

recipe() {
  awk -v lang="$1" '
    !inside && $0 == "```" lang { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }' "$readme"
}

mkdir "$work/src"
cp "$here/TAGJUMP.PLI" "$work/src/"
(cd "$work" && "$zekra" 'src/TAGJUMP.PLI' /T >/dev/null) || fail "zekra exited with $?"
[ -s "$work/src/TAGJUMP.ZKT" ] || fail "zekra wrote no report src/TAGJUMP.ZKT"

case $editor in
  vim)
    need vim
    recipe vim >"$work/recipe.vim"
    [ -s "$work/recipe.vim" ] || fail "README.md has no vim block"
    # The user's Vim on a UTF-8 terminal has 'encoding' utf-8; -u NONE alone would give latin1.
    (cd "$work" && timeout 60 vim -N -u NONE -i NONE -n -es --cmd 'set encoding=utf-8' \
      -S recipe.vim -S "$here/check.vim" </dev/null) || fail "vim exited with $?"
    ;;
  emacs)
    need emacs
    recipe elisp >"$work/recipe.el"
    [ -s "$work/recipe.el" ] || fail "README.md has no elisp block"
    (cd "$work" && timeout 60 emacs -Q --batch -l ./recipe.el -l "$here/check.el" \
      </dev/null >"$work/emacs.log" 2>&1) || fail "emacs exited with $?:"$'\n'"$(cat "$work/emacs.log")"
    ;;
  *) fail "unknown editor $editor" ;;
esac

[ -f "$work/jumps.out" ] || fail "$editor followed no jump"
diff -u "$here/jumps.txt" "$work/jumps.out" || fail "$editor jumped elsewhere (- expected, + actual)"
echo "$editor: every report line jumps to its source line"
