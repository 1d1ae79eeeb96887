#!/bin/bash
# Idle play in a real window beside a bare Allegro program with the same
# window and timer that draws nothing, in one run on one private Xvfb:
#   bash bench/idle_cpu.sh BUILD_DIR [SECONDS] [AREA...]
# For each area (default: every area of the tree) the game goes from the
# credits to it, played as the first area of world 1; the CPU time (user +
# system, every thread) of the game and of the bare program is read from /proc
# over the same SECONDS (default 10) of idle: on the world map (the first area's
# road only), in the area with its dialogue box open, and with it closed. A
# machine that changes speed meanwhile weighs on both alike; each ratio is
# printed, then a table of them all.
build="$(cd "${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS] [AREA...]}" && pwd)"
seconds="${2:-10}"
bare="$build/bench/bare_allegro"
[ -x "$bare" ] || { echo "no $bare (build the target bare_allegro)" >&2; exit 2; }
# (lib.sh starts the script again in a mount namespace of its own, with
# every argument.)
source "$(dirname "$0")/../tests/realwindow/lib.sh"
shift 2 2>/dev/null || shift $#
rw_setup "$build/tree" "$build/tree/game"

# cpu_ticks PID: user + system clock ticks the process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure PID...: each one's CPU share of one core over the same $seconds, in per cent.
measure()
{
    local pid t0=() t1=() w0 w1 hz i=0
    hz="$(getconf CLK_TCK)"
    for pid in "$@"; do t0+=("$(cpu_ticks "$pid")"); done
    w0="$(date +%s.%N)"
    sleep "$seconds"
    for pid in "$@"; do t1+=("$(cpu_ticks "$pid")"); done
    w1="$(date +%s.%N)"
    for pid in "$@"; do
        awk -v a="${t0[$i]}" -v b="${t1[$i]}" -v s="$w0" -v e="$w1" -v hz="$hz" \
            'BEGIN { printf "%.2f\n", 100 * (b - a) / hz / (e - s) }'
        i=$((i + 1))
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
# idle WHAT: measures the game and the bare program; one line of the table.
idle()
{
    local game_cpu bare_cpu ratio
    kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended ($1)"
    { read -r game_cpu; read -r bare_cpu; } < <(measure "$RW_GAME_PID" "$bare_pid")
    ratio="$(awk -v g="$game_cpu" -v b="$bare_cpu" 'BEGIN { if (b > 0) printf "%.2f", g / b; else print "-" }')"
    echo "idle $1: game $game_cpu % of a core, bare Allegro $bare_cpu % (over the same $seconds s): ${ratio}x"
    results+=("$(printf '  %-28s %6s %% %6s %%  %6sx' "$1" "$game_cpu" "$bare_cpu" "$ratio")")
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
rw_end_pid "$bare_pid"
echo
echo "CPU of a core, game and bare Allegro, and their ratio:"
printf '%s\n' "${results[@]}"
