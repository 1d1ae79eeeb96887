#!/usr/bin/env bash
# Sets everything up and runs every test: the headless ones and the real-window
# ones under Xvfb, then the headless ones again built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

# Allegro's inline fixed-point functions shift negative values left (defined
# behaviour for this compiler, and in C++20); that one check is left out.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  >/dev/null
cmake --build build-sanitize -j"$jobs"
export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1
(cd build-sanitize && ctest --output-on-failure -j"$jobs" --timeout 300 -E '^realwindow\.')
