#!/usr/bin/env bash
# Sets everything up and runs every test: the headless ones and the real-window
# ones under Xvfb, then the headless ones again built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Everything but the installation of missing
# packages runs as the user who called the script (see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_caller.sh
bash scripts/setup.sh
jobs=$(nproc)

as_caller ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

# Allegro's inline fixed-point functions shift negative values left (defined
# behaviour for this compiler, and in C++20); that one check is left out.
as_caller cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  >/dev/null
as_caller cmake --build build-sanitize -j"$jobs"
as_caller env ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300 -E '^realwindow\.'

# Every reader of outside input under libFuzzer, about 20 s per target.
as_caller bash scripts/run-fuzz.sh
