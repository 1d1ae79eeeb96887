# Without a display the game cannot set its graphics mode: it says so and ends
# at once with status 1, without entering its loop.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

(cd "$RW_DIR" && env -u DISPLAY timeout 20 ./game >game.log 2>&1)
status=$?
[ "$status" = 1 ] || rw_fail "exit status $status, expected 1"
grep -q "Error setting graphics mode" "$RW_DIR/game.log" || rw_fail "no graphics-mode message"
rw_pass "no display"
