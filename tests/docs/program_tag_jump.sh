# The program form's call tree with -T as an editor's list of places, run headless on a small
# program of two files: Vim loads it with -q under its default 'errorformat' (from the command's
# output and from the file -o writes), Emacs runs the command with M-x compile and no init file.
# Every jump must land on the line that the tree line names.
# Usage: program_tag_jump.sh vim|emacs ZEKRA
. "$(dirname "$0")/lib.sh"
editor=$1 zekra=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")/program_jump" && pwd)

cp -R "$here/src" "$work/src"
mkdir "$work/bin"
ln -s "$zekra" "$work/bin/zekra"
export PATH="$work/bin:$PATH"

check_jumps() {
  [ -f "$work/jumps.out" ] || fail "$editor ($1) followed no jump"
  diff -u "$here/jumps.txt" "$work/jumps.out" ||
    fail "$editor ($1) jumped elsewhere (- expected, + actual)"
  rm "$work/jumps.out"
}

case $editor in
  vim)
    need vim
    vim_q() {
      (cd "$work" && timeout 60 vim -N -u NONE -i NONE -n -es --cmd 'set encoding=utf-8' \
        -q "$1" -S "$here/check.vim" </dev/null) || fail "vim exited with $?"
    }
    (cd "$work" && vim_q <(zekra --tree -T src/))
    check_jumps "vim -q <(zekra --tree -T src/)"
    (cd "$work" && zekra --tree -T src/ -o tree.txt) || fail "zekra -o exited with $?"
    vim_q tree.txt
    check_jumps "vim -q tree.txt"
    ;;
  emacs)
    need emacs
    (cd "$work" && ZEKRA_COMMAND="zekra --tree -T src/" timeout 60 emacs -Q --batch \
      -l "$here/check.el" </dev/null >"$work/emacs.log" 2>&1) ||
      fail "emacs exited with $?:"$'\n'"$(cat "$work/emacs.log")"
    check_jumps "M-x compile"
    ;;
  *) fail "unknown editor $editor" ;;
esac
echo "$editor: every tree line jumps to its source line"
