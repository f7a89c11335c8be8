# Every DOT graph the tests make, rendered with `dot -Tsvg`: the graphs of the DOT unit tests,
# the expected outputs of the end-to-end cases that ask for --format=dot, and zekra's graph of
# examples/. Any warning or error of Graphviz fails the test.
# Usage: graphviz.sh ZEKRA ZEKRA_TESTS CASES_DIR EXAMPLES_DIR
. "$(dirname "$0")/lib.sh"
zekra=$1 unit_tests=$2 cases=$3 examples=$4
need dot

mkdir "$work/dot"
ZEKRA_DOT_DIR="$work/dot" "$unit_tests" --gtest_filter='DotView*' >"$work/unit.log" 2>&1 ||
  fail "the DOT unit tests failed:"$'\n'"$(cat "$work/unit.log")"
for case_dir in "$cases"/*/; do
  awk '$0 == "--format=dot" || (prev == "--format" && $0 == "dot") { dot = 1 } { prev = $0 }
       END { exit !dot }' "$case_dir/args" 2>/dev/null || continue
  [ -f "$case_dir/console" ] || continue
  cp "$case_dir/console" "$work/dot/case_$(basename "$case_dir").dot"
done
"$zekra" --format=dot "$examples" >"$work/dot/examples.dot" || fail "zekra --format=dot exited with $?"

count=0
for graph in "$work"/dot/*.dot; do
  if ! dot -Tsvg "$graph" >/dev/null 2>"$work/dot.err" || [ -s "$work/dot.err" ]; then
    fail "dot -Tsvg $(basename "$graph"):"$'\n'"$(cat "$work/dot.err")"$'\n'"$(cat "$graph")"
  fi
  count=$((count + 1))
done
[ "$count" -gt 1 ] || fail "no DOT graph was made"
echo "graphviz: $count graphs render without a warning"
