# The JSON example of README.md is what zekra writes for examples/billing/ today.
# Usage: readme_json.sh ZEKRA README SOURCE_DIR
. "$(dirname "$0")/lib.sh"
zekra=$1 readme=$2 top=$3

# The one ```json block of the README, without its fences.
awk '/^```json$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$readme" >"$work/expected.json"
[ -s "$work/expected.json" ] || fail "README.md has no \`\`\`json block"
(cd "$top" && "$zekra" --format=json examples/billing/) >"$work/actual.json" ||
  fail "zekra --format=json examples/billing/ exited with $?"
diff -u "$work/expected.json" "$work/actual.json" >"$work/diff" ||
  fail "the README's JSON is not what zekra writes:"$'\n'"$(cat "$work/diff")"
echo "the README's JSON example is current"
