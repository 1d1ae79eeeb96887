# The whole road in a real window, as a new player takes it: credits, title,
# save slot 1 (a new game), world 1, area 101; D+0 opens the doors, the hero
# walks onto the door and slot 1 records area 101 as finished; in the next
# area the pause menu's CHANGE LEVEL leads back to the world map, where ESC
# shows the end screen, and ESC there ends the game with status 1.
# Each step's screenshot (D+F10) must show something, the screens differ from
# one another, and the shots are kept in the build folder (realwindow-shots).
source "$(dirname "$0")/lib.sh"
rw_setup "$@"
SHOTS="${RW_SHOTS:-$(dirname "$1")/realwindow-shots}"
mkdir -p "$SHOTS"

# shot NAME: takes a screenshot into NAME.bmp and keeps a copy; fails when it
# is all black.
shot()
{
    rw_screenshot "$RW_DIR/$1.bmp" || rw_fail "no screenshot on the $1 screen"
    cp "$RW_DIR/$1.bmp" "$SHOTS/screens_$1.bmp"
    local lit
    lit="$(rw_bmp_nonblack "$RW_DIR/$1.bmp")"
    rw_log "$1: $lit lit pixels"
    [ "$lit" -gt 1000 ] || rw_fail "the $1 screen is black ($lit lit pixels)"
}

alive() { kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended $1"; }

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
cp "$RW_DIR/credits.bmp" "$SHOTS/screens_credits.bmp"

# Title: the hero's mosaic, the burst after 1.2 s, the logo and the frames.
sleep 3
shot title

# ENTER disperses the mosaic; the save slots follow.
rw_key Return
sleep 2
shot slots

# ENTER on slot 1 (a new game); the boxes disperse and the world map follows.
rw_key Return
rw_wait_file cfg/game_1.sav 10 || rw_fail "slot 1 was not written"
grep -q '^F' "$RW_DIR/cfg/game_1.sav" || rw_fail "a new slot 1 already records area 101"
sleep 2.5
shot map

for a in credits title slots map; do
    for b in credits title slots map; do
        [ "$a" \< "$b" ] || continue
        if cmp -s "$RW_DIR/$a.bmp" "$RW_DIR/$b.bmp"; then
            rw_fail "the $a and $b screenshots are the same"
        fi
    done
done

# ENTER on world 1: its first area is loaded and written back at once.
rw_key Return
rw_wait_file data/output.txt 10 || rw_fail "area 101 was not loaded (no write-back)"
head -n2 "$RW_DIR/data/output.txt" | grep -q '^NEXT_FILE= 102.lvl' ||
    rw_fail "the write-back is not area 101"
sleep 1
shot area
rw_close_dialogue_box || rw_fail "ESC did not close area 101's dialogue box"
alive "in area 101"

# D+0 opens the doors; the hero walks right onto them.
area_101_finished() { grep -q '^T' "$RW_DIR/cfg/game_1.sav" 2>/dev/null; }
if ! rw_walk_onto_doors Right 40 area_101_finished; then
    shot walk-failed
    rw_fail "slot 1 does not record area 101 as finished"
fi

# The next area is loaded (and written back in its turn).
next="$(sed -n 's/^NEXT_FILE= //p' "$RW_DIR/data/101.lvl" | tr -d '\r')"
[ -f "$RW_DIR/data/$next" ] || rw_fail "area 101's next area '$next' is not in the tree"
for i in $(seq 1 100); do
    head -n2 "$RW_DIR/data/output.txt" 2>/dev/null | grep -q '^NEXT_FILE= 102.lvl' || break
    sleep 0.1
done
head -n2 "$RW_DIR/data/output.txt" | grep -q '^NEXT_FILE= 102.lvl' && rw_fail "the next area was not loaded"
sleep 1
alive "after area 101"
if grep -q '^DIALOGUE= YES' "$RW_DIR/data/output.txt"; then
    rw_close_dialogue_box || rw_fail "ESC did not close the next area's dialogue box"
fi

# ESC pauses; DOWN, DOWN, ENTER chooses CHANGE LEVEL: the world map again.
rw_key Escape
sleep 0.5
shot pause
rw_key Down
rw_key Down
rw_key Return
sleep 2.5
alive "on CHANGE LEVEL"
shot map_again
cmp -s "$RW_DIR/pause.bmp" "$RW_DIR/map_again.bmp" && rw_fail "the pause menu did not lead to the map"

# ESC on the map shows the end screen; ESC there ends the game.
# The end screen ends the game by itself after 3 s: it is taken as soon as a
# screenshot differs from the map, not after a fixed wait.
rm -f "$RW_DIR/data/output.txt"
rw_key Escape
differs_from_map() { ! cmp -s "$RW_DIR/map_again.bmp" "$1"; }
rw_screenshot_when "$RW_DIR/end.bmp" 5 differs_from_map || rw_fail "no screenshot of the end screen that differs from the map"
cp "$RW_DIR/end.bmp" "$SHOTS/screens_end.bmp"
lit="$(rw_bmp_nonblack "$RW_DIR/end.bmp")"
rw_log "end: $lit lit pixels"
[ "$lit" -gt 1000 ] || rw_fail "the end screen is black ($lit lit pixels)"
[ -e "$RW_DIR/data/output.txt" ] && rw_fail "an area was loaded instead of the end screen"
rw_key Escape
rw_wait_exit 10 || rw_fail "the end screen did not end the game"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
rw_pass "screens"
