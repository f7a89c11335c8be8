# Helpers shared by the documentation and packaging tests: a scratch directory, tool checks
# and the failure report. Sourced by the test scripts beside it.
set -euo pipefail

# A missing tool skips the test (status 77) on a developer's machine; under CI, whose script
# installs every tool these tests use, it is a failure, so that a lost install step shows.
need() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null 2>&1 && continue
    if [ -n "${CI:-}" ]; then
      echo "FAIL: $tool is not installed, and .ci/run should have installed it"
      exit 1
    fi
    echo "SKIP: $tool is not installed"
    exit 77
  done
}

fail() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
