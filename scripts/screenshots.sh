#!/usr/bin/env bash
# Takes the README's screenshots from the real game: the title screen, area
# 101 in play with its dialogue box, and the level editor with area 101
# loaded. The game runs from a copy of the runnable tree in a private Xvfb
# (the real-window tests' helpers, tests/realwindow/lib.sh), is driven with
# xdotool and saves its own frames (D+F10 in the game, F12 in the editor);
# every step waits until what it needs shows on a frame, never for a fixed
# time. The frames are converted to PNG by scripts/bmp2png.c.
#
# usage: bash scripts/screenshots.sh [TREE_DIR] [OUT_DIR]
#   TREE_DIR  the runnable tree (default build/tree)
#   OUT_DIR   where title.png, area.png and editor.png go (default docs)
# Needs Xvfb, xdotool and a C compiler (scripts/setup.sh installs them) and
# zlib's header, which this script installs when it is missing.

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TREE="$(cd "${1:-$ROOT/build/tree}" 2>/dev/null && pwd)" || { echo "no tree at '${1:-$ROOT/build/tree}'" >&2; exit 1; }
OUT="${2:-$ROOT/docs}"
mkdir -p "$OUT" && OUT="$(cd "$OUT" && pwd)" || { echo "cannot create '$OUT'" >&2; exit 1; }

if ! printf '#include <zlib.h>\n' | cc -E - >/dev/null 2>&1; then
    [ "$(id -u)" = 0 ] || { echo "zlib's header is missing: apt-get install zlib1g-dev (as root)" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq zlib1g-dev >/dev/null ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq zlib1g-dev >/dev/null; } ||
        { echo "cannot install zlib1g-dev" >&2; exit 1; }
fi

# Runs this script again in a mount namespace with a private /dev/shm.
source "$ROOT/tests/realwindow/lib.sh"
source "$ROOT/tests/realwindow/propdesk_lib.sh"

pd_preflight
rw_setup "$TREE" "$TREE/game"
trap 'pd_cleanup' EXIT

CONVERT="$RW_DIR/.bmp2png"
cc -O2 -o "$CONVERT" "$ROOT/scripts/bmp2png.c" -lz || rw_fail "cannot build bmp2png (a C compiler and zlib are needed)"

FRAME="$RW_DIR/frame.bmp"

# keep NAME: the last frame as OUT/NAME.png.
keep()
{
    "$CONVERT" "$FRAME" "$OUT/$1.png" || rw_fail "cannot convert the $1 frame"
    rw_log "wrote $OUT/$1.png"
}

# frame_shows CHECK...: takes a frame (D+F10) and runs the check on it.
frame_shows()
{
    rw_screenshot "$FRAME" || return 1
    "$@"
}

# ---- the title, once the hero's mosaic has come together again after its
#      burst, with the logo, the blinking sign and both frames showing.
title_settled()
{
    [ "$(rw_bmp_colours "$FRAME" 87 200 552 255)" -ge 5 ] || return 1   # the logo
    [ "$(rw_bmp_colours "$FRAME" 140 350 499 389)" -ge 2 ] || return 1  # PRESS ENTER
    [ "$(rw_bmp_nonblack "$FRAME" 0 0 3 479)" -eq 1920 ] || return 1    # the brown frame
    # Every tile back near its place in the hero (x 200-441, y 30-159):
    # around it only the background's one colour, and in the band of
    # "Pell and the" only the background, the text and its shadow.
    [ "$(rw_bmp_colours "$FRAME" 10 10 190 160)" -le 1 ] || return 1
    [ "$(rw_bmp_colours "$FRAME" 450 10 630 160)" -le 1 ] || return 1
    [ "$(rw_bmp_colours "$FRAME" 190 10 450 23)" -le 1 ] || return 1
    [ "$(rw_bmp_colours "$FRAME" 10 165 630 183)" -le 3 ] || return 1
    [ "$(rw_bmp_colours "$FRAME" 200 30 438 156)" -ge 8 ]             # the hero
}

rw_start_game
rw_wait_for 60 frame_shows title_settled || rw_fail "the title never settled"
keep title

# ---- ENTER through the title, slot 1 (a new game in the copied tree) and
#      world 1, each pressed again until its screen has moved on.
slots_shown() { [ "$(rw_bmp_nonblack "$FRAME" 140 145 500 168)" -gt 200 ] && [ "$(rw_bmp_colours "$FRAME" 85 200 165 280)" -ge 3 ]; }
map_shown() { [ "$(rw_bmp_colours "$FRAME" 70 41 569 430)" -ge 10 ]; }
RW_PRESS_WAIT=3 rw_press_until Return 30 frame_shows slots_shown || rw_fail "the save slots never showed"
RW_PRESS_WAIT=3 rw_press_until Return 30 frame_shows map_shown || rw_fail "the world map never showed"
area_loaded() { [ -s "$RW_DIR/data/output.txt" ]; }
RW_PRESS_WAIT=4 rw_press_until Return 30 area_loaded || rw_fail "area 101 was not loaded"

# ---- area 101 with its dialogue box, once the first page is typed: the mark
#      that a key may be pressed fills its square in one colour.
page_typed()
{
    [ "$(rw_bmp_colours "$FRAME" 612 92 628 108)" -eq 1 ] || return 1
    [ "$(rw_bmp_colours "$FRAME" 140 30 600 110)" -ge 3 ]
}
rw_wait_for 30 frame_shows page_typed || rw_fail "the dialogue's first page was never typed out"
keep area

# ---- the editor: the game again, F5 on the credits, L and "101.lvl" in
#      Propdesk's load prompt, the sprite mode.
rw_close_window
rw_wait_exit 10 || rw_fail "the game did not end on the close button"
rw_enter_editor || rw_fail "F5 never led from the credits into the editor"
RW_PRESS_WAIT=0 rw_press_until l 30 pd_wait_form "Load File" 4 || rw_fail "L showed no 'Load File' prompt"
pd_form_keys "type:101.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load File' prompt"
pd_refocus_game
pd_wait_title "Orba Editor - 101.lvl" 10 || rw_fail "after loading 101.lvl the title is '$(rw_window_name)'"
rw_key 1
editor_frame()
{
    local shot="$RW_DIR/cfg/screenshot.bmp"
    rm -f "$shot"
    RW_PRESS_WAIT=2 rw_press_until F12 20 rw_bmp_complete "$shot" || return 1
    cp "$shot" "$FRAME"
}
area_in_editor() { editor_frame && [ "$(rw_bmp_colours "$FRAME" 0 20 639 479)" -ge 20 ]; }
rw_wait_for 20 area_in_editor || rw_fail "the editor never showed area 101"
keep editor
rw_pass "screenshots in $OUT"
