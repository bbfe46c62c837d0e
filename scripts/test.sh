#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: headless ones on Qt's offscreen
# platform, X11 ones on an Xvfb server started here and stopped at the end; then the whole
# suite once more on a sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}

# A private X server on the first free display number, and a private temporary folder.
source "$root/scripts/private-xvfb.sh"
trap stop_private_xvfb EXIT
start_private_xvfb

# The file readers' fuzz targets, a short while each, with AddressSanitizer (clang only).
if command -v clang++ >/dev/null 2>&1 && [ -z "${WELKMOOR_SKIP_FUZZ:-}" ]; then
  fuzz_build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
  if [ ! -f "$fuzz_build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DWELKMOOR_FUZZ=ON \
      -DWELKMOOR_BENCH=OFF >/dev/null
  fi
  cmake --build "$fuzz_build" -j"$(nproc)" --target fuzz_targets
  for target in "$fuzz_build"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    corpus="$TMPDIR/corpus-$(basename "$target")"
    mkdir -p "$corpus"
    # Committed seed inputs, when the target has them, are read but never written.
    seeds="$root/fuzz/corpus/$(basename "$target" _fuzz)"
    [ -d "$seeds" ] || seeds=
    echo "fuzzing $(basename "$target") for ${FUZZ_SECONDS:-20} s"
    "$target" "$corpus" ${seeds:+"$seeds"} -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
      -print_final_stats=0 >"$TMPDIR/$(basename "$target").log" 2>&1 \
      || { tail -n 40 "$TMPDIR/$(basename "$target").log"; exit 1; }
  done
fi

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# folder of its own. Leaks inside system libraries are suppressed by library (the file names
# them); Qt runs without GLib's event loop there, so that none of our code runs under GLib's
# frames. Set WELKMOOR_SKIP_SANITIZE to leave it out while iterating.
if [ -z "${WELKMOOR_SKIP_SANITIZE:-}" ]; then
  sanitize_build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
  if [ ! -f "$sanitize_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DWELKMOOR_SANITIZE=ON -DWELKMOOR_BENCH=OFF >/dev/null
  fi
  cmake --build "$sanitize_build" -j"$(nproc)"
  cd "$sanitize_build"
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_NO_GLIB=1 \
    ctest --output-on-failure -j"$(nproc)" "$@"
fi
