# The game starts, shows its window with its title, says once that it runs
# without sound (no ALSA messages), writes its own 640x480 screenshot on
# D+F10, and ends with status 1 when its window is closed.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

rw_start_game
name="$(rw_window_name)"
[ "$name" = "Pell and the Orba Varns - Demo" ] || rw_fail "window title is '$name'"

# No sound device here: the game says so once, and the ALSA library's own
# probe messages stay quiet.
grep -q "ALSA lib" "$RW_DIR/game.log" && rw_fail "the sound library's messages reached stderr"
[ "$(grep -c "runs without sound" "$RW_DIR/game.log")" = 1 ] ||
    rw_fail "not one line saying that the game runs without sound"

rw_screenshot "$RW_DIR/shot.bmp" || rw_fail "D+F10 wrote no cfg/screenshot.bmp"
size="$(rw_bmp_size "$RW_DIR/shot.bmp")"
set -- $size
[ "$1" = 640 ] && [ "$2" = 480 ] || rw_fail "screenshot is $1x$2, not 640x480"

# F10 without D takes no screenshot.
rm -f "$RW_DIR/cfg/screenshot.bmp"
rw_key F10
sleep 0.5
[ ! -e "$RW_DIR/cfg/screenshot.bmp" ] || rw_fail "F10 without D wrote a screenshot"

kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended on its own"
rw_close_window
rw_wait_exit 10 || rw_fail "the game did not end after its window was closed"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
rw_pass "startup"
