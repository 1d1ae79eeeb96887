# Progress that cannot be saved, in a real window: cfg/ read-only (a
# read-only bind mount) and cfg/ on a full disk (a small tmpfs filled to its
# last byte), each in this test's own mount namespace. Choosing a new game in
# slot 1 writes the slot at once: the world map then shows a line saying the
# progress could not be saved (a dark blue band at the foot of the screen)
# for five seconds, and standard error names the slot with the reason. No
# slot and no temporary file is left in cfg/, and the game ends as usual.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"
TREE="$1"

# The screenshots go to a file of the outside, bound over
# cfg/screenshot.bmp, which the read-only or full cfg/ could not take.
SHOT_FILE="$RW_DIR/.shot.bmp"
export RW_SHOT_FILE="$SHOT_FILE"
shot() { rw_screenshot "$1"; }

# The notice: the screen's last four rows all of one colour that is not
# black (the band), where the world map shows its picture.
notice_in() { [ "$(rw_bmp_colours "$1" 0 476 639 479)" = 1 ] && [ "$(rw_bmp_nonblack "$1" 0 476 639 479)" = 2560 ]; }
notice_shown() { shot "$RW_DIR/map.bmp" && notice_in "$RW_DIR/map.bmp"; }
notice_gone() { shot "$RW_DIR/later.bmp" && ! notice_in "$RW_DIR/later.bmp" && [ "$(rw_bmp_nonblack "$RW_DIR/later.bmp")" -gt 1000 ]; }
said() { grep -qF "game: cannot save the progress to cfg/game_1.sav (looked for in $RW_DIR): $1" "$RW_DIR/game.log"; }

for c in read-only full; do
    rm -rf "$RW_DIR/cfg"
    cp -a "$TREE/cfg" "$RW_DIR/" || rw_fail "cannot copy cfg/"
    rm -f "$RW_DIR/cfg/screenshot.bmp" "$RW_DIR"/cfg/game_*.sav
    if [ $c = read-only ]; then
        reason="Read-only file system"
        : >"$RW_DIR/cfg/screenshot.bmp"
        mount --bind "$RW_DIR/cfg" "$RW_DIR/cfg" && mount -o remount,bind,ro "$RW_DIR/cfg" ||
            rw_fail "cannot make cfg/ read-only"
    else
        reason="No space left on device"
        cp -a "$RW_DIR/cfg" "$RW_DIR/.cfg-files"
        mount -t tmpfs -o size=128k pell-full-cfg "$RW_DIR/cfg" || rw_fail "cannot mount a tmpfs on cfg/"
        cp -a "$RW_DIR/.cfg-files/." "$RW_DIR/cfg/"
        : >"$RW_DIR/cfg/screenshot.bmp"
        head -c 1M /dev/zero >"$RW_DIR/cfg/filler" 2>/dev/null
        while printf x >>"$RW_DIR/cfg/filler" 2>/dev/null; do :; done
    fi
    mount --bind "$SHOT_FILE" "$RW_DIR/cfg/screenshot.bmp" 2>/dev/null ||
        { : >"$SHOT_FILE" && mount --bind "$SHOT_FILE" "$RW_DIR/cfg/screenshot.bmp"; } ||
        rw_fail "$c: cannot bind the screenshot file"

    rw_launch
    shot "$RW_DIR/first.bmp" || rw_fail "$c: the game never took a screenshot"
    # ENTER through the credits, the title and the save slots until slot 1
    # is chosen: its write fails and is said.
    RW_PRESS_WAIT=1 rw_press_until Return 60 said "$reason" || rw_fail "$c: the failed write of slot 1 was not said"
    rw_wait_for 20 notice_shown || rw_fail "$c: no notice on the world map"
    rw_log "$c: the notice shows"
    rw_wait_for 20 notice_gone || rw_fail "$c: the notice stayed"
    for f in "$RW_DIR"/cfg/game_1.sav*; do
        [ -e "$f" ] && rw_fail "$c: left in cfg/: $f"
    done
    rw_close_window
    rw_wait_exit 20 || rw_fail "$c: the close button did not end the game"
    [ "$RW_EXIT" = 1 ] || rw_fail "$c: exit status $RW_EXIT, expected 1"
    umount "$RW_DIR/cfg/screenshot.bmp"
    umount "$RW_DIR/cfg" || rw_fail "$c: cannot unmount cfg/"
done

rw_pass "progress not saved"
