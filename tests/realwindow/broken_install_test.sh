# A broken install in a real window, one case after another: each screen or
# area whose datafile cannot be loaded shows the error screen (its lines at
# y 200 and 212, naming the file and the folder it was looked for in) and
# the game ends by itself with status 1; standard error names the file with
# that folder. A missing sprite animation is named on standard error while
# the area plays on. Typos in cfg/game.1 are named the same way. Started
# from another folder, the game says on standard error that it found no
# configuration there.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"
TREE="$1"

# rw_band FILE Y0 Y1: "INSIDE OUTSIDE", the lit pixels in rows Y0..Y1 and
# elsewhere (8-bit screenshot).
rw_band()
{
    local all inside
    all="$(rw_bmp_nonblack "$1")" || return 1
    inside="$(rw_bmp_nonblack "$1" 0 "$2" 100000 "$3")" || return 1
    echo "$inside $((all - inside))"
}

# The error screen: two lines of text, nothing else lit.
band="0 0"
error_lines() { band="$(rw_band "$1" 196 220)" && [ "${band%% *}" -gt 100 ] && [ "${band##* }" = 0 ]; }

# The copied tree as the build ships it again.
fresh()
{
    rm -rf "$RW_DIR/data" "$RW_DIR/cfg"
    cp -a "$TREE/data" "$TREE/cfg" "$RW_DIR/" || rw_fail "cannot copy the tree again"
    rm -f "$RW_DIR/cfg/screenshot.bmp"
}

half()
{
    local f="$RW_DIR/data/$1" size
    size=$(stat -c %s "$f")
    truncate -s $((size / 2)) "$f"
}

# expect_error_end CASE PATH: the error screen has shown; the game ends by
# itself with status 1, and standard error named PATH with the folder.
expect_error_end()
{
    rw_log "$1: error screen ($band)"
    rw_wait_exit 20 || rw_fail "$1: the error screen did not end by itself"
    [ "$RW_EXIT" = 1 ] || rw_fail "$1: exit status $RW_EXIT, expected 1"
    grep -qF "game: cannot load datafile $2 (looked for in $RW_DIR)" "$RW_DIR/game.log" ||
        rw_fail "$1: standard error does not name $2 with its folder"
    grep -q "signal" "$RW_DIR/game.log" && rw_fail "$1: the game reported a signal"
    return 0
}

# ---- the title's datafile: cut, deleted, misnamed in cfg/game.1. The
# credits lead to the title by themselves.
for c in cut deleted typo; do
    fresh
    case $c in
    cut) half title.dat; want=data/title.dat ;;
    deleted) rm "$RW_DIR/data/title.dat"; want=data/title.dat ;;
    typo) sed -i 's/^TITLE_DAT=title.dat/TITLE_DAT=titel.dat/' "$RW_DIR/cfg/game.1"; want=data/titel.dat ;;
    esac
    rw_launch
    rw_screenshot_when "$RW_DIR/error.bmp" 30 error_lines || rw_fail "title.dat $c: no error screen ($band)"
    expect_error_end "title.dat $c" "$want"
done

# ---- typos in cfg/game.1: a misspelt palette name (the title used to show
# black) and a misspelt key (the credits named no datafile). The error
# screen's lines (three and two) name the configuration, the key and the
# name not found; so does standard error, and the game ends by itself.
error_lines3() { band="$(rw_band "$1" 196 232)" && [ "${band%% *}" -gt 100 ] && [ "${band##* }" = 0 ]; }
for c in palette key; do
    fresh
    case $c in
    palette)
        sed -i 's/^TITLE_PAL=TITLE_PAL$/TITLE_PAL=TITLE_PALL/' "$RW_DIR/cfg/game.1"
        lines=error_lines3
        said="game: cannot find the palette TITLE_PALL (TITLE_PAL in cfg/game.1) in data/title.dat (looked for in $RW_DIR): no palette of that name" ;;
    key)
        sed -i 's/^INTRO_MENU_DAT=/INTRO_MENU_DATA=/' "$RW_DIR/cfg/game.1"
        lines=error_lines
        said="game: cannot find the key INTRO_MENU_DAT in cfg/game.1 (looked for in $RW_DIR): no such key" ;;
    esac
    rw_launch
    rw_screenshot_when "$RW_DIR/error.bmp" 30 $lines || rw_fail "$c typo: no error screen ($band)"
    rw_log "$c typo: error screen ($band)"
    rw_wait_exit 20 || rw_fail "$c typo: the error screen did not end by itself"
    [ "$RW_EXIT" = 1 ] || rw_fail "$c typo: exit status $RW_EXIT, expected 1"
    grep -qF "$said" "$RW_DIR/game.log" || rw_fail "$c typo: standard error does not say: $said"
done

# to_world_map: ENTER through the credits, the title and the save slots
# until slot 1 has been chosen (a new game writes it); the world map follows.
slot_chosen() { [ -e "$RW_DIR/cfg/game_1.sav" ]; }
to_world_map() { RW_PRESS_WAIT=1 rw_press_until Return 60 slot_chosen || rw_fail "$1: slot 1 was never chosen"; }

# ---- the areas' datafile, deleted or cut: on the world map ENTER chooses
# world 1, pressed again only while the map has not taken it: the game names
# the datafile on standard error as it turns to the error screen, which a
# further ENTER would end. Then the error screen is looked for without keys.
game_dat_named() { grep -qF "game: cannot load datafile data/game.dat" "$RW_DIR/game.log"; }
for c in deleted cut; do
    fresh
    if [ $c = deleted ]; then rm "$RW_DIR/data/game.dat"; else half game.dat; fi
    rw_start_game
    to_world_map "game.dat $c"
    RW_PRESS_WAIT=4 rw_press_until Return 40 game_dat_named || rw_fail "game.dat $c: world 1 was never chosen"
    rw_screenshot_when "$RW_DIR/error.bmp" 30 error_lines || rw_fail "game.dat $c: no error screen ($band)"
    expect_error_end "game.dat $c" data/game.dat
done

# ---- the hero's animation deleted: area 101 plays on (with an invisible
# hero) and standard error names the file.
fresh
rm "$RW_DIR/data/hero.ani"
rw_start_game
hero_named() { grep -qF "game: cannot load the animation data/hero.ani (looked for in $RW_DIR): No such file or directory" "$RW_DIR/game.log"; }
to_world_map "hero.ani missing"
RW_PRESS_WAIT=2 rw_press_until Return 40 hero_named || rw_fail "hero.ani missing: not named on standard error"
sleep 0.5
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "hero.ani missing: the game ended"
rw_close_window
rw_wait_exit 20 || rw_fail "hero.ani missing: the close button did not end the game"
[ "$RW_EXIT" = 1 ] || rw_fail "hero.ani missing: exit status $RW_EXIT, expected 1"

# ---- started from another folder (with a cfg/ of its own for the
# screenshots): no configuration, no datafile; the error screen, and
# standard error says where the game looked.
fresh
home="$RW_DIR"
other="$RW_DIR/elsewhere"
mkdir -p "$other/cfg"
(cd "$other" && exec "$home/game" >"$home/game.log" 2>&1) &
RW_GAME_PID=$!
rw_wait_window "$RW_TITLE" 30 || rw_fail "another folder: no window"
rw_focus
RW_DIR="$other"
rw_screenshot_when "$other/error.bmp" 30 error_lines
shown=$?
RW_DIR="$home"
[ "$shown" = 0 ] || rw_fail "another folder: no error screen ($band)"
rw_wait_exit 20 || rw_fail "another folder: the error screen did not end by itself"
[ "$RW_EXIT" = 1 ] || rw_fail "another folder: exit status $RW_EXIT, expected 1"
grep -qF "game: cannot read the configuration cfg/game.1 (looked for in $other): No such file or directory" \
    "$RW_DIR/game.log" || rw_fail "another folder: the missing configuration is not named with the folder"

rw_pass "broken install"
