# A level designer's first road through the editor with the real Propdesk,
# in the runnable tree as shipped: F5 on the credits, N and the new-area form
# with its offered datafile, palette and font (only the two file names
# typed), a readable editor (not black, the legend in its colours), the hero
# moved through the sprite form, a block placed from a fresh record (its
# shipped animation drawn), door cells by right clicks, a texture built and
# placed, an animated texture loaded from its file and placed with the mouse,
# the flags and dialogue forms answered OK, F3, test play and back,
# the area loaded again, and the saved file played in the game: the hero
# walks onto the door and the area is finished.
#
# Run as: bash editor_road_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_road
trap 'pd_cleanup' EXIT

AREA=101.lvl   # the game's first area, so that the road plays it next

alive() { kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended $1"; }

# cell_click COL ROW BUTTON: a click in the middle of a grid cell, the button
# held for a few of the game's ticks so that its mouse poll sees it.
cell_click()
{
    xdotool mousemove --window "$RW_WINDOW" $((20 * $1 + 30)) $((18 * $2 + 24))
    sleep 0.1
    xdotool mousedown "$3"
    sleep 0.1
    xdotool mouseup "$3"
    sleep 0.1
}

lit() { rw_bmp_nonblack "$1"; }

# F5 on the credits; the game is started again when no F5 landed on them.
rw_enter_editor || rw_fail "window title is '$(rw_window_name)' after F5 on the credits"

# ---- N: the offered defaults, only the file names typed.
rw_key n
pd_wait_form "New Area" 10 || rw_fail "N showed no 'New Area' form"
pd_form_keys "type:$AREA" Tab "type:102.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'New Area' form"
pd_refocus_game
pd_wait_title "Orba Editor - $AREA" 5 || rw_fail "after the new area the title is '$(rw_window_name)'"
pd_game_shot 02-new-area || rw_fail "no screenshot of the new area"
[ "$(lit "$PD_LAST_SHOT")" -gt 1000 ] || rw_fail "the new area's editor is black ($(lit "$PD_LAST_SHOT") lit pixels)"
# The cell-kind legend (top right): four words in four colours.
[ "$(rw_bmp_colours "$PD_LAST_SHOT" 470 0 639 9)" -ge 4 ] || rw_fail "the cell-kind legend is not drawn in its colours"

# ---- The hero to cell 5,5 through the sprite form (TAB selects it).
rw_key Tab
rw_key e
pd_wait_form "Edit Sprite" 10 || rw_fail "TAB and E showed no 'Edit Sprite' form for the hero"
pd_form_keys Tab ctrl+a "type:5" Tab ctrl+a "type:5" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the hero's form"
pd_refocus_game

# ---- A block from a fresh record: SPACE, a click on cell 5,12, ENTER.
rw_key space
cell_click 5 12 1
rw_key Return
rw_key space
pd_game_shot 03-hero-and-block || rw_fail "no screenshot after the block"
# The block's animation is drawn where the block stands (its box aside).
[ "$(rw_bmp_nonblack "$PD_LAST_SHOT" 120 231 159 266)" -gt 200 ] || rw_fail "the placed block shows nothing"

# ---- Door cells right of the hero: four right clicks each (free, no-go,
# hero, blocks, door).
for cell in "9 5" "10 5" "9 6" "10 6"; do
    for i in 1 2 3 4; do cell_click $cell 3; done
done

# ---- A texture: SPACE, a click starts it, another fixes its base, a right
# click adds a piece that a left click drops, ENTER places it.
rw_key 2
rw_key space
cell_click 14 3 1
cell_click 14 3 1
cell_click 15 4 3
rw_key p         # the piece takes the datafile's first picture
cell_click 15 4 1
rw_key Return
rw_key space
pd_game_shot 04-texture || rw_fail "no screenshot after the texture"

# ---- An animated texture: key 3, F4 and the shipped torch.txa typed into the
# prompt, the torch carried by the mouse to pixel ANI_X,ANI_Y, a left click
# places it. The mode's line (top left) reaches x 380 to 440 only in its view
# mode ("ANI TEXTURE VIEW MODE  (Hit F4 to load an ANI texture)"); the
# texture mode's and the add mode's lines end before x 370.
ANI_X=200 ANI_Y=330
ani_line_lit() { rw_bmp_nonblack "$PD_LAST_SHOT" 380 0 440 9; }
ani_view_shown() { pd_game_shot "$1" && [ "$(ani_line_lit)" -gt 20 ]; }
[ "$(ani_line_lit)" -le 20 ] || rw_fail "the texture mode's line reaches where the animated-texture mode's is told"
RW_PRESS_WAIT=0.5 rw_press_until 3 30 ani_view_shown 07-ani-view ||
    rw_fail "key 3 did not show the animated-texture mode"
rw_key F4
pd_wait_form "Load AniTexture" 10 || rw_fail "F4 showed no 'Load AniTexture' prompt"
pd_form_keys "type:torch.txa" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load AniTexture' prompt"
pd_refocus_game
xdotool mousemove --window "$RW_WINDOW" "$ANI_X" "$ANI_Y"
pd_game_shot 08-ani-carried || rw_fail "no screenshot while the torch is carried"
[ "$(ani_line_lit)" -le 20 ] || rw_fail "torch.txa was not loaded: the mode stayed in its view"
# The torch's flame and handle (20 x 36 pixels) follow the mouse.
[ "$(rw_bmp_nonblack "$PD_LAST_SHOT" $((ANI_X + 5)) $((ANI_Y + 3)) $((ANI_X + 14)) $((ANI_Y + 33)))" -gt 100 ] ||
    rw_fail "the carried torch is not drawn under the mouse"
# A left click places it and the mode returns to its view.
place_click()
{
    xdotool mousemove --window "$RW_WINDOW" "$ANI_X" "$ANI_Y"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
    sleep 0.1
}
placed=""
for try in 1 2 3 4 5; do
    place_click
    ani_view_shown 09-ani-placed && { placed=1; break; }
done
[ -n "$placed" ] || rw_fail "five left clicks did not place the carried torch"

# ---- Flags and dialogue, OK as shown.
rw_key 4
pd_wait_form "Edit Flags and Triggers" 10 || rw_fail "key 4 showed no flags form"
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the flags form"
pd_refocus_game
rw_key 5
pd_wait_form "Edit Flags and Triggers" 10 || rw_fail "key 5 showed no dialogue form"
pd_click_control 227 253 50 14
pd_wait_form_gone 10 || rw_fail "OK did not close the dialogue form"
pd_refocus_game
rw_key 1

# ---- F3 over the offered name.
rw_key F3
pd_wait_form "Save File" 10 || rw_fail "F3 showed no 'Save File' prompt"
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Save File' prompt"
pd_refocus_game
saved="$RW_DIR/data/$AREA"
rw_wait_for 5 grep -q '^DATAFILE= game.dat PAL= GAME_PAL' "$saved" || rw_fail "F3 did not write the new area: $(head -n2 "$saved")"
cp "$saved" "$PD_SHOTS/$AREA"
grep -q '^NEXT_FILE= 102.lvl' "$saved" || rw_fail "the saved area does not lead to 102.lvl"
grep -q '^ *HERO --> hero.ani 5 5 ' "$saved" || rw_fail "the hero is not on cell 5,5 in the saved area"
grep -q '^ *SLIDEBLOCK --> slide.ani 5 12 ' "$saved" || rw_fail "the block is not in the saved area"
grep -q '^TEXTURECOUNT= 1' "$saved" || rw_fail "the texture is not in the saved area"
# The new area had no animated texture: now its section holds the torch, a
# reference to its file at the place of the click on layer 5, and nothing else.
ani_section="$(sed -n '/^ANI_COUNT=/,/^DIALOGUE=/p' "$saved")"
grep -qx 'ANI_COUNT= 1' <<<"$ani_section" || rw_fail "the saved area does not count one animated texture: $(head -n1 <<<"$ani_section")"
[ "$(grep -cE '^ *(@@@@|####)' <<<"$ani_section")" = 1 ] || rw_fail "the saved area holds other animated textures: $ani_section"
grep -qE "^ *@@@@ +$ANI_X $ANI_Y 5 -1 torch\.txa *\$" <<<"$ani_section" ||
    rw_fail "the placed torch is not in the saved area: $ani_section"
grep -q '^SOUND_MIDI= NONE' "$saved" || rw_fail "the new area kept music of an earlier one"
[ "$(sed -n '/^AREA_GRID=/,/^FLAGS=/p' "$saved" | tr -s ' \t' '\n\n' | grep -cx D)" = 4 ] || rw_fail "the four door cells are not in the saved grid"

# ---- Test play and back. D+F10 is answered only by the play loop (the
# editor takes F12 for its screenshot), F12 only by the editor again. F5
# goes from one to the other; on a busy machine a press can fall while the
# editor still takes in the answer of the form just closed, so it is pressed
# again until the other side answers (a press seen whose answer came late
# is made up for by the next two).
toggle_until() {
    local press
    for press in 1 2 3 4 5; do
        rw_focus
        rw_key F5
        "$@" && return 0
        alive "while F5 was pressed"
    done
    return 1
}
in_test_play() { RW_SHOT_TRIES=3 rw_screenshot "$PD_SHOTS/05-test-play.bmp"; }
in_editor() { PD_SHOT_SECONDS=6 pd_game_shot 05-back-in-editor; }
toggle_until in_test_play || rw_fail "F5 started no test play (D+F10 took no screenshot)"
[ "$(lit "$PD_SHOTS/05-test-play.bmp")" -gt 1000 ] || rw_fail "the test play is black"
toggle_until in_editor || rw_fail "F5 in the test play did not return to the editor"
alive "after test play"

# ---- The area loaded again.
rw_key F2
pd_wait_form "Load File" 10 || rw_fail "F2 showed no 'Load File' prompt"
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load File' prompt"
pd_refocus_game
pd_wait_title "Orba Editor - $AREA" 5 || rw_fail "after the reload the title is '$(rw_window_name)'"
pd_game_shot 06-reloaded || rw_fail "no screenshot after the reload"
[ "$(lit "$PD_LAST_SHOT")" -gt 1000 ] || rw_fail "the reloaded area is black"
# The torch read back from its reference is drawn where it was placed.
torch_lit() { rw_bmp_nonblack "$1" $((ANI_X + 5)) $((ANI_Y + 3)) $((ANI_X + 14)) $((ANI_Y + 33)); }
[ "$(torch_lit "$PD_LAST_SHOT")" -gt $(( $(torch_lit "$PD_SHOTS/02-new-area.bmp") + 100 )) ] ||
    rw_fail "the reloaded area does not show the placed torch"

rw_key Escape
pd_wait_form "Close Editor" 10 || rw_fail "ESC showed no 'Close Editor' question"
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the exit question"
rw_wait_exit 10 || rw_fail "the game did not end after the exit was confirmed"

# ---- The saved file in the game: credits, title, slot 1, world 1, area 101.
area_101_finished() { head -c1 "$RW_DIR/cfg/game_1.sav" 2>/dev/null | grep -q T; }
rm -f "$RW_DIR/cfg/game_1.sav" "$RW_DIR/data/output.txt"
rw_start_game
# ENTER on the credits or the title (taken once its mosaic has come
# together), on slot 1 and on world 1, pressed again until area 101 has been
# written back: each screen takes ENTER only once it is ready for it.
RW_PRESS_WAIT=2 rw_press_until Return 90 test -s "$RW_DIR/data/output.txt" ||
    rw_fail "the saved area was not played"
rw_wait_file cfg/game_1.sav 5 || rw_fail "slot 1 was not chosen"
sleep 1
alive "in the saved area"
rw_walk_onto_doors Right 30 area_101_finished || rw_fail "the hero did not finish the saved area at its door: $(cat "$RW_DIR/cfg/game_1.sav" 2>/dev/null)"
rw_pass "the designer's road through the editor"
