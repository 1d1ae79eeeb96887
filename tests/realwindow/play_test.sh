# An area played in a real window: the road from the credits to the world map
# loads the test area as the first area of world 1; its dialogue shows, F1
# restarts it, ESC pauses it and the menu's first entry goes on with it, the
# hero walks onto the door the trigger has opened, the area is marked finished
# in the save slot, and its next area (missing) ends the game on the error
# screen with status 1.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

cp "$RW_DIR/data/test_01.lvl" "$RW_DIR/data/101.lvl" || rw_fail "no test area in the tree"

rw_start_game
# ENTER on the credits or the title (taken once its mosaic has come
# together), on slot 1 and on world 1, pressed again until the area has been
# written back: each screen takes ENTER only once it is ready for it. Each
# press waits long enough for the area to load, so that none lands on its
# dialogue.
RW_PRESS_WAIT=3 rw_press_until Return 90 test -s "$RW_DIR/data/output.txt" ||
    rw_fail "the loaded area was not written back"
rw_wait_file cfg/game_1.sav 5 || rw_fail "slot 1 was not chosen"
sleep 1
head -n1 "$RW_DIR/data/output.txt" | grep -q '^DATAFILE= game.dat PAL= GAME_PAL' ||
    rw_fail "the write-back does not begin with the header"

rw_screenshot "$RW_DIR/dialogue.bmp" || rw_fail "no screenshot in the area"
lit="$(rw_bmp_nonblack "$RW_DIR/dialogue.bmp")"
rw_log "area with its dialogue: $lit lit pixels"
[ "$lit" -gt 20000 ] || rw_fail "the dialogue box is not shown ($lit lit pixels)"

rw_key Escape    # closes the dialogue box
sleep 1
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended in the area"

# F1 restarts the area: after a step or two the picture is the first one
# again. Short presses, one at a time until the hero has moved, so that he
# never reaches the door (five cells away) however busy the machine.
rw_screenshot "$RW_DIR/start.bmp" || rw_fail "no screenshot at the start"
moved=0
for try in 1 2 3 4; do
    rw_key Right 0.15
    sleep 0.5
    rw_screenshot "$RW_DIR/moved.bmp" || rw_fail "no screenshot after the steps"
    moved="$(rw_bmp_diff "$RW_DIR/start.bmp" "$RW_DIR/moved.bmp")"
    [ "$moved" -gt 100 ] && break
done
rw_key F1
sleep 1.5
rw_screenshot "$RW_DIR/restarted.bmp" || rw_fail "no screenshot after F1"
restarted="$(rw_bmp_diff "$RW_DIR/start.bmp" "$RW_DIR/restarted.bmp")"
rw_log "pixels changed: $moved after the steps, $restarted after the restart"
[ "$moved" -gt 100 ] || rw_fail "the hero did not move ($moved pixels changed)"
[ $((restarted * 4)) -lt "$moved" ] || rw_fail "F1 did not put the area back ($restarted pixels differ)"

# ESC pauses; the first entry of the menu goes on with the area.
rw_key Escape
sleep 1
rw_screenshot "$RW_DIR/paused.bmp" || rw_fail "no screenshot of the pause menu"
paused="$(rw_bmp_diff "$RW_DIR/restarted.bmp" "$RW_DIR/paused.bmp")"
[ "$paused" -gt 2000 ] || rw_fail "the pause menu is not shown ($paused pixels changed)"
rw_key Return
sleep 1
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended leaving the pause menu"

# Five cells to the door.
xdotool keydown Right
for i in $(seq 1 300); do
    grep -q '^T' "$RW_DIR/cfg/game_1.sav" 2>/dev/null && break
    sleep 0.1
done
xdotool keyup Right
grep -q '^T' "$RW_DIR/cfg/game_1.sav" || rw_fail "area 1 of world 1 is not marked finished"

# The next area does not exist: the error screen ends the game within 5 s.
rw_wait_exit 12 || rw_fail "the game did not end on the error screen"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
rw_pass "play"
