# The whole road in a real window: credits, title, save slot 1, world 1 and its
# first area 101, written back to data/output.txt. D+0 opens the doors, the
# hero walks onto the door, slot 1 records area 101 as finished and area 102
# follows. The pause menu's CHANGE LEVEL leads back to the world map, ESC
# there to the end screen, and the game ends with status 1. Each step's own
# screenshot (D+F10) is kept in <build>/realwindow-shots/.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

SHOTS="${RW_SHOTS:-$(cd "$(dirname "$1")" && pwd)/realwindow-shots}"
mkdir -p "$SHOTS" || rw_fail "cannot make $SHOTS"
rm -f "$SHOTS"/road_*.bmp

# road_shot NAME: D+F10, checked as a 640x480 picture and kept.
road_shot()
{
    local out="$RW_DIR/road_$1.bmp"
    rw_screenshot "$out" || rw_fail "no screenshot at step '$1'"
    set -- "$1" $(rw_bmp_size "$out")
    [ "$2" = 640 ] && [ "$3" = 480 ] || rw_fail "screenshot '$1' is $2x$3"
    cp "$out" "$SHOTS/road_$1.bmp"
    rw_log "step '$1': $(rw_bmp_nonblack "$out") lit pixels"
}

# The first cell of slot 1 is area 1 of world 1.
area_101_finished() { head -c1 "$RW_DIR/cfg/game_1.sav" 2>/dev/null | grep -q T; }

alive() { kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended $1"; }

[ -f "$RW_DIR/data/101.lvl" ] || rw_fail "no area 101 in the tree"
rm -f "$RW_DIR/cfg/game_1.sav" "$RW_DIR/data/output.txt"

rw_start_game
sleep 0.5
road_shot 01_credits
sleep 2.5        # the credits give way to the title on their own
alive "on the credits"
road_shot 02_title

rw_key Return    # title -> save slots
sleep 2
road_shot 03_save_slots
rw_key Return    # slot 1 -> world map
rw_wait_file cfg/game_1.sav 10 || rw_fail "slot 1 was not chosen"
area_101_finished && rw_fail "a new slot 1 already holds area 101 as finished"
sleep 2
road_shot 04_world_map

rw_key Return    # world 1 -> area 101
rw_wait_file data/output.txt 10 || rw_fail "area 101 was not written back to data/output.txt"
sleep 0.5
head -n2 "$RW_DIR/data/output.txt" | tr '\n' '|' |
    grep -q '^DATAFILE= [^ ]* PAL= [^ ]*|NEXT_FILE= 102.lvl|$' ||
    rw_fail "data/output.txt does not hold area 101: $(head -n2 "$RW_DIR/data/output.txt")"
sleep 1.5        # the dialogue box assembles
road_shot 05_area_101_dialogue
rw_close_dialogue_box || rw_fail "ESC did not close area 101's dialogue box"
alive "in area 101"
road_shot 05_area_101_box_closed
[ "$(rw_bmp_diff "$RW_DIR/road_05_area_101_dialogue.bmp" "$RW_DIR/road_05_area_101_box_closed.bmp" 0 0 639 100)" -gt 5000 ] ||
    rw_fail "ESC did not close the dialogue box"

# The debug key opens the doors (columns 26 and 27 of rows 11 and 12), which
# are then drawn open.
rw_open_doors || rw_fail "D+0 did not set flag 0"
road_shot 06_area_101_doors_open
[ "$(rw_bmp_diff "$RW_DIR/road_05_area_101_box_closed.bmp" "$RW_DIR/road_06_area_101_doors_open.bmp" 540 213 579 248)" -gt 100 ] ||
    rw_fail "the doors are not drawn open"

# Area 101: the hero starts at column 14, row 12; the door takes columns 26
# and 27 of rows 11 and 12, and row 12 is open floor from column 1 to 28 with
# nothing standing on it: twelve cells to the right.
xdotool keydown Right
for i in $(seq 1 300); do
    area_101_finished && break
    kill -0 "$RW_GAME_PID" 2>/dev/null || break
    sleep 0.1
done
xdotool keyup Right
area_101_finished || rw_fail "slot 1 does not record area 101 as finished: $(cat "$RW_DIR/cfg/game_1.sav" 2>/dev/null)"
alive "when area 101 was finished"

# Its next area follows, written back in its place.
for i in $(seq 1 50); do
    grep -q '^NEXT_FILE= 103.lvl' "$RW_DIR/data/output.txt" 2>/dev/null && break
    sleep 0.1
done
grep -q '^NEXT_FILE= 103.lvl' "$RW_DIR/data/output.txt" || rw_fail "area 102 did not follow area 101"
sleep 2
road_shot 07_area_102
rw_close_dialogue_box || rw_fail "ESC did not close area 102's dialogue box"
rw_key Escape    # the pause menu
sleep 1
road_shot 08_pause
rw_key Down
rw_key Down
rw_key Return    # CHANGE LEVEL
sleep 2.5
alive "after CHANGE LEVEL"
road_shot 09_world_map_again

rw_key Escape    # the end screen, which ends the game by itself after 3 s
differs_from_map() { ! cmp -s "$RW_DIR/road_09_world_map_again.bmp" "$1"; }
rw_screenshot_when "$RW_DIR/road_10_end_screen.bmp" 5 differs_from_map || rw_fail "no screenshot of the end screen"
cp "$RW_DIR/road_10_end_screen.bmp" "$SHOTS/"
rw_log "step '10_end_screen': $(rw_bmp_nonblack "$RW_DIR/road_10_end_screen.bmp") lit pixels"
rw_wait_exit 10 || rw_fail "the game did not end after the end screen"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
area_101_finished || rw_fail "slot 1 lost area 101"
rw_pass "road"
