# The area with every block and floor-tile kind, played in a real window: it
# is entered as the first area of world 1, its sprites are drawn, and the hero
# kicks, smashes and walks for a while without the game ending.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"
cp "$RW_DIR/data/blocks_01.lvl" "$RW_DIR/data/101.lvl" || rw_fail "no block area in the tree"

rw_start_game
sleep 3          # credits, then the title
rw_key Return    # title -> save slots
sleep 2
rw_key Return    # slot 1 -> world map
rw_wait_file cfg/game_1.sav 10 || rw_fail "slot 1 was not chosen"
sleep 2
rw_key Return    # world 1 -> its first area
rw_wait_file data/output.txt 10 || rw_fail "the block area was not loaded"
grep -q '^SPRITECOUNT=' "$RW_DIR/data/output.txt" || rw_fail "the write-back has no sprites"
sleep 1
rw_key Escape    # closes the dialogue box, if any
sleep 1

rw_screenshot "$RW_DIR/blocks.bmp" || rw_fail "no screenshot in the area"
shots="$(dirname "$1")/realwindow-shots"
mkdir -p "$shots" && cp "$RW_DIR/blocks.bmp" "$shots/blocks_area.bmp"
lit="$(rw_bmp_nonblack "$RW_DIR/blocks.bmp")"
rw_log "block area: $lit lit pixels"
[ "$lit" -gt 5000 ] || rw_fail "the block area's sprites are not drawn ($lit lit pixels)"

# Walk about, kick and smash.
for k in Right Down Left Up; do
    xdotool keydown "$k"; sleep 0.6; xdotool keyup "$k"
    rw_key space
    rw_key Shift_L
    sleep 0.3
    kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended while playing the block area"
done

rw_close_window
rw_wait_exit 10 || rw_fail "the game did not end after its window was closed"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
rw_pass "blocks area"
