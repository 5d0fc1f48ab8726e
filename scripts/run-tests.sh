#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# Usage: scripts/run-tests.sh [--sanitize]   (BUILD_DIR overrides the build folder)
# The tests of lists of tens of thousands of tasks (label "large", minutes against a Baikal-like
# server of their own) run too; QUORVEL_LARGE_TESTS=0 leaves them out.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUORVEL_LARGE_TESTS="${QUORVEL_LARGE_TESTS:-1}"

sanitize=OFF
build_dir=${BUILD_DIR:-build}
if [ "${1:-}" = "--sanitize" ]; then sanitize=ON; build_dir=${BUILD_DIR:-build-sanitize}; fi

# Each stage prints one line with its wall time (build.sh prints its own), so a slow stage shows in
# every run; after the tests, where their time went.
started=$SECONDS
bash scripts/install-deps.sh
echo "stage: install-deps $((SECONDS - started)) s"
bash scripts/build.sh "$build_dir" -DQUORVEL_SANITIZE=$sanitize

# Services some tests talk to (a private D-Bus session with a keyring) are started by this wrapper
# when it exists; the test servers themselves are CTest fixtures.
run_ctest() {
  if [ -x scripts/with-test-session.sh ]; then
    scripts/with-test-session.sh ctest --test-dir "$build_dir" --output-on-failure "$@"
  else
    ctest --test-dir "$build_dir" --output-on-failure "$@"
  fi
}
# A test that fails fails the run: a fault that shows only on a loaded machine is still a fault.
started=$SECONDS
status=0
ctest_log=$(mktemp)
trap 'rm -f "$ctest_log"' EXIT
run_ctest -j "$(nproc)" 2>&1 | tee "$ctest_log" || status=$?
echo "stage: tests $((SECONDS - started)) s ($(nproc) cores)"
python3 scripts/stage-times.py tests "$build_dir" "$ctest_log" || true
# CTest's own summary once more as the run's last line, below the times.
summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\? failed out of \([0-9]*\).*/\1 \2/p' "$ctest_log" | tail -n 1)
if [ -n "$summary" ]; then
  read -r failed total <<<"$summary"
  echo "tests: $((total - failed)) passed, $failed failed"
fi
exit $status
