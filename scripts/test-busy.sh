#!/usr/bin/env bash
# Runs the whole suite of an existing build several times with one busy loop per core beside
# it, as a loaded machine would: a test that counts on timing fails here. Run by hand; it
# builds nothing. Usage: bash scripts/test-busy.sh [runs, default 3] [ctest arguments...]
# e.g. bash scripts/test-busy.sh 1 -R RecordingWriter --repeat until-fail:40
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-3}
[ $# -gt 0 ] && shift
case "$runs" in '' | *[!0-9]*) echo "runs must be a number: $runs" >&2; exit 2 ;; esac
[ -f "$build/CTestTestfile.cmake" ] || { echo "no build in $build (run scripts/build.sh)" >&2; exit 2; }

source "$root/scripts/private-xvfb.sh"
busy_pids=()
cleanup() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_private_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_private_xvfb

cores=$(nproc)
for _ in $(seq 1 "$cores"); do
  bash -c 'while :; do :; done' &
  busy_pids+=($!)
done
echo "$cores busy loops running; $runs run(s) of ctest in $build"

cd "$build"
failed=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs"
  if ! ctest --output-on-failure -j"$cores" "$@"; then
    failed=$((failed + 1))
  fi
done
echo "== $failed of $runs run(s) failed"
[ "$failed" -eq 0 ]
