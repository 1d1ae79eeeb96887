# The screens in a real window: credits -> title -> save slots -> world map ->
# end screen. Each screen's own screenshot (D+F10) shows something, and the
# screens differ from one another; ESC on the map and on the end screen ends
# the game.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

# shot NAME: takes a screenshot into NAME.bmp; fails when it is all black.
shot()
{
    rw_screenshot "$RW_DIR/$1.bmp" || rw_fail "no screenshot on the $1 screen"
    local lit
    lit="$(rw_bmp_nonblack "$RW_DIR/$1.bmp")"
    rw_log "$1: $lit lit pixels"
    [ "$lit" -gt 1000 ] || rw_fail "the $1 screen is black ($lit lit pixels)"
}

rw_start_game

# Credits: the texts show from 0.7 s to 1.6 s after the screen starts. Look
# until they appear (the title follows on its own and is lit as well).
lit=0
for i in $(seq 1 20); do
    rw_screenshot "$RW_DIR/credits.bmp" || rw_fail "no screenshot on the credits"
    lit="$(rw_bmp_nonblack "$RW_DIR/credits.bmp")"
    [ "$lit" -gt 1000 ] && break
    sleep 0.1
done
[ "$lit" -gt 1000 ] || rw_fail "the credits stayed black"

# Title: the hero's mosaic, the burst after 1.2 s, the logo and the frames.
sleep 3
shot title

# ENTER disperses the mosaic; the save slots follow.
rw_key Return
sleep 2
shot slots

# ENTER on slot 1 (a new game); the boxes disperse and the world map follows.
rw_key Return
sleep 2.5
shot map
[ -s "$RW_DIR/cfg/game_1.sav" ] || rw_fail "slot 1 was not written"

for a in credits title slots map; do
    for b in credits title slots map; do
        [ "$a" \< "$b" ] || continue
        if cmp -s "$RW_DIR/$a.bmp" "$RW_DIR/$b.bmp"; then
            rw_fail "the $a and $b screenshots are the same"
        fi
    done
done

# ESC on the map shows the end screen; ESC there ends the game.
rw_key Escape
sleep 1.5
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended on the world map's ESC"
shot end
rw_key Escape
rw_wait_exit 10 || rw_fail "the end screen did not end the game"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
rw_pass "screens"
