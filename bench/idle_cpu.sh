#!/bin/bash
# Idle play in a real window beside a bare Allegro program with the same
# window and timer that draws nothing, in one run on one private Xvfb:
#   bash bench/idle_cpu.sh BUILD_DIR [SECONDS] [AREA...]
# For each area (default: every area of the tree) the game goes from the
# credits to it, played as the first area of world 1; the CPU time of the
# game and of the bare program (every thread's run time, in nanoseconds, from
# /proc) is read over the same SECONDS (default 10) of idle, in 5 windows one
# after the other: on the world map (the first area's road only), in the area
# with its dialogue box open, and with it closed. Each window gives a ratio;
# each state is told as the median of its windows' ratios with the lowest and
# the highest, then a table of them all. A machine that changes speed
# meanwhile weighs on both alike, and shows as spread.
# Last, the same for drawing_floor (the rain alone and the dialogue box
# alone, drawn the plain way by a program that does nothing else): how far
# above the bare program any game that shows them must be.
build="$(cd "${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS] [AREA...]}" && pwd)"
seconds="${2:-10}"
bare="$build/bench/bare_allegro"
floor="$build/bench/drawing_floor"
[ -x "$bare" ] || { echo "no $bare (build the target bare_allegro)" >&2; exit 2; }
[ -x "$floor" ] || { echo "no $floor (build the target drawing_floor)" >&2; exit 2; }
# (lib.sh starts the script again in a mount namespace of its own, with
# every argument.)
source "$(dirname "$0")/../tests/realwindow/lib.sh"
shift 2 2>/dev/null || shift $#
rw_setup "$build/tree" "$build/tree/game"

windows=5

# cpu_ns PID: nanoseconds its threads have run so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'; }

# measure GAME BARE: one line a window: the game's and the bare program's
# share of one core over the same stretch, in per cent, and their ratio.
measure()
{
    local k g0 b0 g1 b1 w0 w1
    for ((k = 0; k < windows; k++)); do
        g0="$(cpu_ns "$1")"; b0="$(cpu_ns "$2")"; w0="$(date +%s%N)"
        sleep "$(awk -v s="$seconds" -v n="$windows" 'BEGIN { print s / n }')"
        g1="$(cpu_ns "$1")"; b1="$(cpu_ns "$2")"; w1="$(date +%s%N)"
        awk -v g="$((g1 - g0))" -v b="$((b1 - b0))" -v w="$((w1 - w0))" \
            'BEGIN { printf "%.2f %.2f %s\n", 100 * g / w, 100 * b / w, (b > 0 ? sprintf("%.3f", g / b) : "-") }'
    done
}

areas=("$@")
if [ ${#areas[@]} = 0 ]; then
    for f in "$RW_DIR"/data/*.lvl; do areas+=("$(basename "$f")"); done
fi
mkdir -p "$RW_DIR/areas"
cp "$RW_DIR"/data/*.lvl "$RW_DIR/areas/"

"$bare" >"$RW_DIR/bare.log" 2>&1 &
bare_pid=$!
bare_window() { xdotool search --name "^Bare Allegro$" >/dev/null; }
rw_wait_for 10 bare_window || rw_fail "the bare program shows no window"

results=()
# idle WHAT [PID]: measures the game (or the program PID) and the bare
# program; one line of the table.
idle()
{
    local lines summary pid="${2:-$RW_GAME_PID}"
    kill -0 "$pid" 2>/dev/null || rw_fail "the game ended ($1)"
    lines="$(measure "$pid" "$bare_pid")"
    # The median window's shares, the median ratio, the lowest and the highest.
    summary="$(sort -n -k3 <<<"$lines" | awk '{ g[NR] = $1; b[NR] = $2; r[NR] = $3 }
        END { m = int((NR + 1) / 2); printf "%s %s %.2f %.2f %.2f\n", g[m], b[m], r[m], r[1], r[NR] }')"
    read -r game_cpu bare_cpu ratio low high <<<"$summary"
    echo "idle $1: game $game_cpu % of a core, bare Allegro $bare_cpu % (median of $windows windows over $seconds s): ${ratio}x ($low-$high)"
    results+=("$(printf '  %-28s %6s %% %6s %%  %6sx  (%s-%s)' "$1" "$game_cpu" "$bare_cpu" "$ratio" "$low" "$high")")
}

first=1
for area in "${areas[@]}"; do
    cp "$RW_DIR/areas/$area" "$RW_DIR/data/101.lvl" || rw_fail "no area $area"
    rm -f "$RW_DIR/data/output.txt" "$RW_DIR/cfg/game_1.sav"
    rw_start_game
    # ENTER on the credits, the title and slot 1 until the world map shows
    # (slot 1 chosen), then on world 1 until the area is written back.
    RW_PRESS_WAIT=2 rw_press_until Return 60 test -s "$RW_DIR/cfg/game_1.sav" || rw_fail "slot 1 was not chosen"
    sleep 2
    if [ "$first" = 1 ]; then
        idle "world map"
        first=0
    fi
    RW_PRESS_WAIT=3 rw_press_until Return 30 test -s "$RW_DIR/data/output.txt" || rw_fail "$area was not loaded"
    sleep 3
    idle "$area, box open"
    rw_close_dialogue_box || echo "($area: no dialogue box closed; its figures are of the area as it shows)"
    sleep 2
    idle "$area, box closed"
    rw_end_pid "$RW_GAME_PID"
    RW_GAME_PID=""
done
for what in rain box; do
    "$floor" "$what" >"$RW_DIR/floor.log" 2>&1 &
    floor_pid=$!
    floor_window() { xdotool search --name "^Drawing floor: $what$" >/dev/null; }
    rw_wait_for 10 floor_window || rw_fail "drawing_floor $what shows no window"
    sleep 2
    idle "the $what alone, drawn plain" "$floor_pid"
    rw_end_pid "$floor_pid"
done
rw_end_pid "$bare_pid"
echo
echo "CPU of a core, game (or drawing_floor) and bare Allegro, and their ratio (median of the windows, lowest-highest):"
printf '%s\n' "${results[@]}"
