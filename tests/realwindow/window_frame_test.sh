# What the window shows is the game's own frame: in an area with its
# dialogue box closed, while paused and after the pause menu is left, a
# capture of the window itself equals the game's D+F10 frame (the back
# buffer), so no piece of the menu stays behind on the screen.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

# Area 102 as the first area of world 1 (its pause menu left its title
# behind on the screen when only rows seen drawn were copied).
cp "$RW_DIR/data/102.lvl" "$RW_DIR/data/101.lvl" || rw_fail "no area 102 in the tree"

rw_start_game
RW_PRESS_WAIT=3 rw_press_until Return 90 test -s "$RW_DIR/data/output.txt" ||
    rw_fail "the area was not loaded"
rw_close_dialogue_box || rw_fail "the dialogue box did not close"

rw_window_is_frame area || rw_fail "in the area the window differs from the frame ($RW_FRAME_DIFF pixels)"
cp "$RW_DIR/area.frame.bmp" "$RW_DIR/before_pause.bmp"

rw_key Escape
sleep 1
rw_window_is_frame paused || rw_fail "while paused the window differs from the frame ($RW_FRAME_DIFF pixels)"
menu="$(rw_bmp_diff "$RW_DIR/before_pause.bmp" "$RW_DIR/paused.frame.bmp")"
rw_log "the pause menu changed $menu bytes of the frame"
[ "$menu" -gt 2000 ] || rw_fail "the pause menu is not shown ($menu bytes changed)"

rw_key Escape    # continue
sleep 1
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended leaving the pause menu"
rw_window_is_frame continued || rw_fail "after the pause the window differs from the frame ($RW_FRAME_DIFF pixels)"
left="$(rw_bmp_diff "$RW_DIR/paused.frame.bmp" "$RW_DIR/continued.frame.bmp")"
[ "$left" -gt 2000 ] || rw_fail "the pause menu did not go ($left bytes changed)"
rw_pass "window frame"
