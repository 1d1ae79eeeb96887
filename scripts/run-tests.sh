#!/usr/bin/env bash
# Sets everything up and runs every test: the headless ones and the real-window
# ones under Xvfb; the real-window ones again with the frame check (every frame
# drawn with the caches compared with the plain drawing, build-check/); the
# headless ones again built with AddressSanitizer and UndefinedBehaviorSanitizer
# and the frame check; then the fuzz targets (scripts/run-fuzz.sh); it
# fails when any of them fails, and ends with a summary: each pass, how many
# it ran and passed, and the names of those that failed. Everything but the
# installation of missing packages runs as the user who called the script
# (see scripts/setup.sh). The tests run on build/test-tree, never on
# build/tree, the tree the game is played in.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_caller.sh
bash scripts/setup.sh
jobs=$(nproc)

status=0
step() { echo "== $1 ($SECONDS s since the start)"; }

# The summary, one line per pass: record PASS RAN PASSED [FAILED_NAME...].
summary=()
record()
{
  local pass="$1" ran="$2" passed="$3" line
  shift 3
  line="$(printf '%-28s %s of %s passed' "$pass" "$passed" "$ran")"
  [ $# -gt 0 ] && line+="; failed: $*"
  summary+=("$line")
}
# ctest_record LOG PASS [PATTERN PASS]...: records a ctest run from its log,
# the tests whose names match PATTERN (an extended regular expression) as a
# pass of their own, the others as the first PASS.
ctest_record()
{
  local log="$1" rest="$2" pass i
  shift 2
  declare -A ran=() passed=() failed=()
  local names=("$rest") patterns=() passes=() line name result
  while [ $# -ge 2 ]; do
    patterns+=("$1")
    passes+=("$2")
    names+=("$2")
    shift 2
  done
  # Result lines: "  12/670 Test  #31: Name ....   Passed    0.12 sec"
  while IFS= read -r line; do
    [[ "$line" =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+:\ ([^ ]+)\ (.*)$ ]] || continue
    name="${BASH_REMATCH[1]}"
    result="${BASH_REMATCH[2]}"
    pass="$rest"
    for i in "${!patterns[@]}"; do
      [[ "$name" =~ ${patterns[$i]} ]] && { pass="${passes[$i]}"; break; }
    done
    ran[$pass]=$((${ran[$pass]:-0} + 1))
    if [[ "$result" =~ \ Passed\  ]]; then
      passed[$pass]=$((${passed[$pass]:-0} + 1))
    else
      failed[$pass]+=" $name"
    fi
  done < "$log"
  for pass in "${names[@]}"; do
    # shellcheck disable=SC2086
    record "$pass" "${ran[$pass]:-0}" "${passed[$pass]:-0}" ${failed[$pass]:-}
  done
}

step "the tests"
as_caller ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300 2>&1 |
  as_caller tee build/ctest.log || status=1
ctest_record build/ctest.log "headless tests" '^realwindow\.' "real-window tests"

# The real-window tests with the frame check: only the game, Propdesk and the
# tests' tree are built for them.
step "the real-window tests with the frame check"
as_caller cmake -S . -B build-check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_BENCH=OFF -DFRAME_CHECK=ON >/dev/null
if as_caller cmake --build build-check -j"$jobs" --target game Propdesk test_tree >build-check/build.log 2>&1; then
  as_caller ctest --test-dir build-check --output-on-failure -j"$jobs" --timeout 600 -R '^realwindow\.' 2>&1 |
    as_caller tee build-check/ctest.log || status=1
  ctest_record build-check/ctest.log "test tree (frame check)" '^realwindow\.' "real-window, frame check"
else
  tail -n 40 build-check/build.log >&2
  echo "run-tests: the frame-check build failed" >&2
  status=1
  summary+=("$(printf '%-28s %s' "real-window, frame check" "not run: the build failed (build-check/build.log)")")
fi

# Allegro's inline fixed-point functions shift negative values left (defined
# behaviour for this compiler, and in C++20); that one check is left out.
step "the tests under AddressSanitizer and UndefinedBehaviorSanitizer, with the frame check"
as_caller cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_BENCH=OFF -DFRAME_CHECK=ON \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  >/dev/null
if as_caller cmake --build build-sanitize -j"$jobs" >build-sanitize/build.log 2>&1; then
  as_caller env ASAN_OPTIONS=abort_on_error=0:detect_leaks=1 \
    LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 300 -E '^realwindow\.' 2>&1 |
    as_caller tee build-sanitize/ctest.log || status=1
  ctest_record build-sanitize/ctest.log "sanitizers, frame check"
else
  tail -n 40 build-sanitize/build.log >&2
  echo "run-tests: the sanitizer build failed" >&2
  status=1
  summary+=("$(printf '%-28s %s' "sanitizers, frame check" "not run: the build failed (build-sanitize/build.log)")")
fi

# Every reader of outside input under libFuzzer, about 20 s per target.
step "the fuzz targets"
as_caller bash scripts/run-fuzz.sh 2>&1 | as_caller tee build/fuzz.log || status=1
fuzz_passed=$(grep -c '^fuzz: .* passed (' build/fuzz.log || true)
mapfile -t fuzz_failed < <(sed -n 's/^FUZZ FAILED: \([^ ]*\).*/\1/p' build/fuzz.log)
if grep -q '^run-fuzz: ' build/fuzz.log; then
  summary+=("$(printf '%-28s %s' "fuzz targets" "not run: $(sed -n 's/^run-fuzz: //p' build/fuzz.log | head -n1)")")
else
  record "fuzz targets" $((fuzz_passed + ${#fuzz_failed[@]})) "$fuzz_passed" "${fuzz_failed[@]}"
fi

step "summary"
printf '%s\n' "${summary[@]}"
[ "$status" = 0 ] && echo "everything passed" || echo "run-tests: something failed (see above)"
step "done"
exit "$status"
