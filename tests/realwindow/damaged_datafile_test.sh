# A cut intro.dat in a real window: the credits show "Error: Could not load
# datafile data/intro.dat" and the folder it was looked for in (two lines of
# white text at y 200 and 212 on black) and the game ends by
# itself with status 1, no crash. Then a cut patch set: the game starts as
# usual (without music, the refused set named on standard error) and ESC on
# the credits ends it.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

# rw_band FILE Y0 Y1: prints "INSIDE OUTSIDE", the lit pixels in rows Y0..Y1
# and elsewhere (8-bit screenshot).
rw_band()
{
    local all inside
    all="$(rw_bmp_nonblack "$1")" || return 1
    inside="$(rw_bmp_nonblack "$1" 0 "$2" 100000 "$3")" || return 1
    echo "$inside $((all - inside))"
}

half()
{
    local f="$RW_DIR/data/$1" size
    size=$(stat -c %s "$f")
    truncate -s $((size / 2)) "$f"
}

half intro.dat
# The error screen ends by itself after about 8 s: D+F10 is pressed every
# 0.1 s from the start (a busy machine may take a while to show the window)
# until a screenshot shows the text (over 100 lit pixels in its rows).
rw_launch
# error_text leaves the band it read in $band.
error_text() { band="$(rw_band "$1" 196 220)" && [ "${band%% *}" -gt 100 ]; }
band="0 0"
rw_screenshot_when "$RW_DIR/error.bmp" 20 error_text || rw_fail "no error text at y 200 on any screenshot ($band)"
rw_log "error screen: lit pixels in the text rows and elsewhere: $band"
[ "${band##* }" = 0 ] || rw_fail "more than the error lines are drawn ($band)"
rw_wait_exit 20 || rw_fail "the error screen did not end by itself"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
grep -q "signal" "$RW_DIR/game.log" && rw_fail "the game reported a signal"
grep -qF "game: cannot load datafile data/intro.dat (looked for in $RW_DIR): refused: " "$RW_DIR/game.log" ||
    rw_fail "standard error does not name data/intro.dat with its folder"

# The patch set cut in half: no MIDI, everything else as usual.
cp "$1/data/intro.dat" "$RW_DIR/data/intro.dat"
half patches.dat
rw_start_game
lit=0
for i in $(seq 1 40); do
    rw_screenshot "$RW_DIR/credits.bmp" || rw_fail "no screenshot on the credits"
    lit="$(rw_bmp_nonblack "$RW_DIR/credits.bmp")"
    [ "$lit" -gt 1000 ] && break
    sleep 0.1
done
[ "$lit" -gt 1000 ] || rw_fail "the credits stayed black with a cut patch set ($lit)"
rw_press_until_exit Escape 10 || rw_fail "ESC on the credits did not end the game"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
grep -qF "game: cannot load the MIDI patch set data/patches.dat (looked for in $RW_DIR): refused: " "$RW_DIR/game.log" ||
    rw_fail "standard error does not name the refused patch set"
rw_pass "damaged datafile"
