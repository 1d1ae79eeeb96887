# The editor and Propdesk together, both real programs under one Xvfb: F5 on
# the credits enters the welcome screen; L opens Propdesk's "Load File" prompt
# (ESC there changes nothing, a typed name and ENTER loads the area and shows
# the sprite mode); F3 opens the "Save File" prompt (ESC writes nothing, a new
# name writes data/<name>, which reads back like the area loaded); ESC asks
# "Are you sure you want to exit?" (Cancel keeps editing, OK ends the program
# with status 1, and no exchange object is left in /dev/shm).
#
# Run as: bash editor_propdesk_test.sh TREE_DIR GAME_BINARY
# The screenshots go to <build>/realwindow-shots/editor_propdesk/ (RW_SHOTS
# overrides the folder).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk
trap 'pd_cleanup' EXIT

SAVE_NAME=e2e_saved.1

rw_enter_editor || rw_fail "window title is '$(rw_window_name)' after F5 on the credits"
pd_objects_present || rw_fail "the game holds no exchange objects in /dev/shm"
sleep 0.3
pd_game_shot 01-welcome || rw_fail "F12 wrote no screenshot on the welcome screen"
welcome_lit="$(rw_bmp_nonblack "$PD_LAST_SHOT")"
[ "$welcome_lit" -gt 300 ] || rw_fail "the welcome screen shows no text ($welcome_lit lit pixels)"
data_before="$(pd_data_digest)"

# ---- Load prompt, cancelled: nothing changes.
rw_key l
pd_wait_form "Load File" 10 || rw_fail "L on the welcome screen showed no 'Load File' prompt"
pd_root_shot 02-load-prompt
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "ESC did not close the 'Load File' prompt"
pd_refocus_game
[ "$(rw_window_name)" = "Orba Editor" ] || rw_fail "a cancelled load changed the title to '$(rw_window_name)'"
pd_game_shot 03-welcome-after-cancel || rw_fail "no screenshot after the cancelled load"
cmp -s "$PD_SHOTS/01-welcome.bmp" "$PD_LAST_SHOT" || rw_fail "the welcome screen changed after a cancelled load"
[ "$(pd_data_digest)" = "$data_before" ] || rw_fail "a cancelled load changed data/"

# ---- Load prompt answered: 101.lvl, ENTER.
rw_key l
pd_wait_form "Load File" 10 || rw_fail "the second L showed no 'Load File' prompt"
pd_form_keys "type:101.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load File' prompt"
pd_refocus_game
pd_wait_title "Orba Editor - 101.lvl" 5 || rw_fail "after loading 101.lvl the title is '$(rw_window_name)'"
# Mode 1 is the sprite mode (it is also the mode a load lands in).
rw_key 1
sleep 0.3
pd_game_shot 04-sprite-mode || rw_fail "F12 wrote no screenshot in the sprite mode"
sprite_lit="$(rw_bmp_nonblack "$PD_LAST_SHOT")"
rw_log "sprite mode: $sprite_lit lit pixels (welcome: $welcome_lit)"
[ "$sprite_lit" -gt $((welcome_lit * 10)) ] || rw_fail "the sprite mode does not show the area ($sprite_lit lit pixels)"
pd_legend_shown "$PD_LAST_SHOT" || rw_fail "the sprite mode's cell-kind legend is missing"

# ---- Save prompt, cancelled: no file, same title.
rw_key F3
pd_wait_form "Save File" 10 || rw_fail "F3 showed no 'Save File' prompt"
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "ESC did not close the 'Save File' prompt"
pd_refocus_game
[ "$(rw_window_name)" = "Orba Editor - 101.lvl" ] || rw_fail "a cancelled save changed the title to '$(rw_window_name)'"
[ "$(pd_data_digest)" = "$data_before" ] || rw_fail "a cancelled save changed data/"

# ---- Save prompt answered with a new name.
rw_key F3
pd_wait_form "Save File" 10 || rw_fail "the second F3 showed no 'Save File' prompt"
pd_root_shot 05-save-prompt
pd_form_keys "type:$SAVE_NAME" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Save File' prompt"
pd_refocus_game
pd_wait_title "Orba Editor - $SAVE_NAME" 5 || rw_fail "after the save the title is '$(rw_window_name)'"
rw_wait_file "data/$SAVE_NAME" 5 || rw_fail "the save wrote no data/$SAVE_NAME"
cp "$RW_DIR/data/$SAVE_NAME" "$PD_SHOTS/$SAVE_NAME"
pd_check_area "$RW_DIR/data/$SAVE_NAME" "$RW_DIR/data/101.lvl" || rw_fail "data/$SAVE_NAME does not read like 101.lvl"
cmp -s "$RW_DIR/data/101.lvl" "$1/data/101.lvl" || rw_fail "saving under a new name changed data/101.lvl"
ls "$RW_DIR/data/" | grep -v -x -e "$SAVE_NAME" > "$RW_DIR/.names_after"
(cd "$1/data" && ls) > "$RW_DIR/.names_before"
cmp -s "$RW_DIR/.names_before" "$RW_DIR/.names_after" || rw_fail "the save left other files in data/: $(diff "$RW_DIR/.names_before" "$RW_DIR/.names_after" | tr '\n' ' ')"
pd_game_shot 06-after-save || rw_fail "no screenshot after the save"
cmp -s "$PD_SHOTS/04-sprite-mode.bmp" "$PD_LAST_SHOT" || rw_log "note: the frame after the save differs from the one before it"

# ---- Exit question, cancelled: editing goes on.
rw_key Escape
pd_wait_form "Close Editor" 10 || rw_fail "ESC in the sprite mode showed no 'Close Editor' question"
pd_root_shot 07-exit-question
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "ESC did not close the exit question"
pd_refocus_game
sleep 0.5
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended after the exit question was cancelled"
pd_game_shot 08-after-exit-cancel || rw_fail "no screenshot after the cancelled exit question"

# ---- Exit question answered OK: the program ends with status 1.
pd_quit_editor "the second ESC"
pd_no_stray_propdesk || rw_fail "a Propdesk process outlived the game"
rw_pass "editor and Propdesk"
