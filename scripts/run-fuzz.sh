#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz), seeds each target's corpus from the
# shipped files and runs every target for a fixed time, several at once.
# Fails when a target finds a crash, a hang, a leak or a broken property; the
# input that did it is kept in build-fuzz/artifacts/<target>/.
# usage: scripts/run-fuzz.sh [--build-only | --run-only] [SECONDS_PER_TARGET]
#        (default 20 s; --build-only builds and stops, --run-only runs what an
#        earlier --build-only built)
#        FUZZ_BUILD_DIR=... to build elsewhere than build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
mode=all
case "${1:-}" in
    --build-only) mode=build; shift ;;
    --run-only) mode=run; shift ;;
esac
seconds=${1:-20}
out=$(realpath -m "${FUZZ_BUILD_DIR:-build-fuzz}")
jobs=$(nproc)
start=$(date +%s)

if ! command -v clang++ >/dev/null; then
    echo "run-fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2
    exit 1
fi

# The build runs the asset generator under the sanitizers too; its leaks at
# exit do not matter.
export ASAN_OPTIONS=detect_leaks=0
targets=()
for src in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
if [ "$mode" != run ]; then
    # The data and seeds come from the main build's tests' tree when there is
    # one (never from build/tree, where a player's files would become seeds),
    # else from this build's own tree.
    tree=(-DFUZZ_TREE_DIR="$out/tree")
    [ -f build/test-tree/data/game.dat ] && tree=(-DFUZZ_TREE_DIR="$PWD/build/test-tree")
    cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DBUILD_TESTING=OFF -DBUILD_BENCH=OFF -DBUILD_FUZZ=ON "${tree[@]}" \
      -DCMAKE_CXX_FLAGS="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=shift-base -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
      >/dev/null
    mkdir -p "$out"
    cmake --build "$out" -j"$jobs" --target "${targets[@]}" >"$out/build.log" 2>&1 ||
        { tail -n 40 "$out/build.log" >&2; echo "run-fuzz: the build failed" >&2; exit 1; }
fi
built=$(date +%s)
if [ "$mode" = build ]; then
    echo "fuzz: built ${#targets[@]} targets in $((built - start)) s"
    exit 0
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs=$out/logs
rm -rf "$logs"
mkdir -p "$logs"

# One target: a fresh corpus with its seeds, then the timed run.
run_one()
{
    local t=$1 bin=$out/fuzz/$1
    local corpus=$out/corpus/$t artifacts=$out/artifacts/$t
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    FUZZ_SEED_DIR=$corpus "$bin" -runs=0 "$corpus" >"$logs/$t.seed.log" 2>&1 || return 1
    "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=131072 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$logs/$t.log" 2>&1
}

pids=()
names=()
failed=0
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        sleep 0.5
    done
    run_one "$t" &
    pids+=($!)
    names+=("$t")
done
for i in "${!pids[@]}"; do
    t=${names[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$' || echo "?")
        cov=$(grep -o 'cov: [0-9]*' "$logs/$t.log" | tail -n1 || true)
        echo "fuzz: $t passed ($runs inputs, $cov)"
    else
        failed=1
        echo "FUZZ FAILED: $t (log $logs/$t.log, input in $out/artifacts/$t/)" >&2
        tail -n 40 "$logs/$t.log" "$logs/$t.seed.log" 2>/dev/null >&2 || true
    fi
done
end=$(date +%s)
echo "fuzz: build $((built - start)) s, runs $((end - built)) s, ${#targets[@]} targets"
exit "$failed"
