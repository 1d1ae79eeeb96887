#!/bin/bash
# The work of a play tick in the large areas, as instructions counted by
# callgrind, beside the time that large_area_bench measures:
#   bash bench/large_area_work.sh BUILD_DIR [TICKS] [KIND...]
# For each kind (default: sprites textures pieces ani_textures) and each count
# n = 500, 5,000 and 50,000, large_area_bench plays TICKS ticks (default 10)
# after the area's first under callgrind, which counts the instructions of
# those ticks alone (the function measuredPlayTick). The table gives the
# instructions a tick at each count and work(10n) / work(n). An instruction
# count does not change with the machine's pace or with other programs, and
# does not see the caches: where the time grows faster than the work, the
# difference is memory (a larger area's things no longer fit the caches and
# the address translation buffers), not more steps for each thing.
set -euo pipefail
build="$(cd "${1:?usage: large_area_work.sh BUILD_DIR [TICKS] [KIND...]}" && pwd)"
ticks="${2:-10}"
shift 2 2>/dev/null || shift $#
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(sprites textures pieces ani_textures)
bench="$build/bench/large_area_bench"
[ -x "$bench" ] || { echo "no $bench (build the target large_area_bench)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "large_area_work: needs valgrind" >&2; exit 2; }
counts=(500 5000 50000)

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One callgrind run for each kind and count, as many at once as there are cores.
for kind in "${kinds[@]}"; do
    for n in "${counts[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
        valgrind --tool=callgrind --callgrind-out-file="$out/$kind-$n.cg" --collect-atstart=no \
            --toggle-collect='*measuredPlayTick*' \
            "$bench" --counts="$n" --kinds="$kind" --rounds=1 --ticks="$ticks" \
            --benchmark_filter='^PlayTick/' >"$out/$kind-$n.log" 2>&1 &
    done
done
wait

# instructions FILE: the instructions the run counted; empty when it failed.
instructions() { awk '/^(summary|totals):/ { print $2; exit }' "$1" 2>/dev/null || true; }

printf 'Instructions a play tick (%s ticks after the first), and work(10n) / work(n):\n' "$ticks"
printf '  %-13s %14s %14s %14s %10s %10s\n' kind n=500 n=5000 n=50000 5000/500 50000/5000
status=0
for kind in "${kinds[@]}"; do
    row=()
    for n in "${counts[@]}"; do
        i="$(instructions "$out/$kind-$n.cg")"
        if [ -z "$i" ]; then
            echo "large_area_work: the run for $kind at $n failed:" >&2
            tail -n 5 "$out/$kind-$n.log" >&2
            status=1
            i=0
        fi
        row+=("$i")
    done
    awk -v k="$kind" -v a="${row[0]}" -v b="${row[1]}" -v c="${row[2]}" -v t="$ticks" 'BEGIN {
        printf "  %-13s %14.0f %14.0f %14.0f %9.2fx %9.2fx\n", k, a / t, b / t, c / t,
               (a > 0 ? b / a : 0), (b > 0 ? c / b : 0) }'
done
exit "$status"
