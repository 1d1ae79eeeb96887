#!/usr/bin/env bash
# Sets everything up and runs every test: the headless ones and the real-window
# ones under Xvfb, then the headless ones again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets (scripts/run-fuzz.sh); it
# fails when any of them fails. Everything but the installation of missing
# packages runs as the user who called the script (see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_caller.sh
bash scripts/setup.sh
jobs=$(nproc)

status=0
step() { echo "== $1 ($SECONDS s since the start)"; }

step "the tests"
as_caller ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300 || status=1

# Allegro's inline fixed-point functions shift negative values left (defined
# behaviour for this compiler, and in C++20); that one check is left out.
step "the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
as_caller cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  >/dev/null
if as_caller cmake --build build-sanitize -j"$jobs" >build-sanitize/build.log 2>&1; then
  as_caller env ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300 -E '^realwindow\.' || status=1
else
  tail -n 40 build-sanitize/build.log >&2
  echo "run-tests: the sanitizer build failed" >&2
  status=1
fi

# Every reader of outside input under libFuzzer, about 20 s per target.
step "the fuzz targets"
as_caller bash scripts/run-fuzz.sh || status=1
step "done"
exit "$status"
