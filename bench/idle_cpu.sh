#!/bin/bash
# Idle play in a real window beside a bare Allegro program with the same
# window and timer that draws nothing, in one run on one private Xvfb:
#   bash bench/idle_cpu.sh BUILD_DIR [SECONDS]
# The game goes from the credits to area 101 and closes its dialogue box; the
# bare program starts beside it; then the CPU time (user + system, every
# thread) of both is read from /proc over the same SECONDS (default 20) of
# idle, so that a machine that changes speed meanwhile weighs on both alike,
# and the ratio is printed.
build="$(cd "${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS]}" && pwd)"
seconds="${2:-20}"
bare="$build/bench/bare_allegro"
[ -x "$bare" ] || { echo "no $bare (build the target bare_allegro)" >&2; exit 2; }
source "$(dirname "$0")/../tests/realwindow/lib.sh"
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
rw_start_game
sleep 3
rw_key Return    # title -> save slots
sleep 2
rw_key Return    # slot 1 -> world map
rw_wait_file cfg/game_1.sav 10 || rw_fail "slot 1 was not chosen"
sleep 2
rw_key Return    # world 1 -> area 101
rw_wait_file data/output.txt 10 || rw_fail "area 101 was not loaded"
sleep 2
rw_close_dialogue_box || rw_fail "ESC did not close the dialogue box"
sleep 2
"$bare" >"$RW_DIR/bare.log" 2>&1 &
bare_pid=$!
bare_window() { xdotool search --name "^Bare Allegro$" >/dev/null; }
rw_wait_for 10 bare_window || rw_fail "the bare program shows no window"
sleep 2
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended"
{ read -r game_cpu; read -r bare_cpu; } < <(measure "$RW_GAME_PID" "$bare_pid")
rw_end_pid "$bare_pid"
rw_end_pid "$RW_GAME_PID"
RW_GAME_PID=""
echo "idle play, area 101: game $game_cpu % of a core, bare Allegro $bare_cpu % (over the same $seconds s)"
awk -v g="$game_cpu" -v b="$bare_cpu" 'BEGIN { if (b > 0) printf "ratio game / bare: %.2fx\n", g / b }'
