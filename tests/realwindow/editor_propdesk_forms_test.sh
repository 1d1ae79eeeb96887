# The flags-and-triggers and dialogue forms on the real road: an area with
# triggers and a dialogue is loaded through Propdesk's prompt, key 4 and key 5
# show their forms with the area's data, OK without a change applies it back,
# and the area saved under a new name holds the same words as the one loaded.
# N on the welcome screen shows the "New Area" form; Cancel keeps the welcome
# screen.
#
# Run as: bash editor_propdesk_forms_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk_forms
trap 'pd_cleanup' EXIT

AREA=204.lvl
SAVE_NAME=e2e_forms.1

rw_enter_editor || rw_fail "window title is '$(rw_window_name)' after F5 on the credits"
sleep 0.3
pd_game_shot 01-welcome || rw_fail "F12 wrote no screenshot on the welcome screen"

# N, then Cancel: still the welcome screen, frame unchanged.
rw_key n
pd_wait_form "New Area" 10 || rw_fail "N on the welcome screen showed no 'New Area' form"
pd_root_shot 02-new-area-form
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "ESC did not close the 'New Area' form"
pd_refocus_game
[ "$(rw_window_name)" = "Orba Editor" ] || rw_fail "a cancelled new area changed the title to '$(rw_window_name)'"
pd_game_shot 03-welcome-after-cancel || rw_fail "no screenshot after the cancelled new area"
cmp -s "$PD_SHOTS/01-welcome.bmp" "$PD_LAST_SHOT" || rw_fail "a cancelled new area changed the welcome screen"

pd_load_area "$AREA"

# Key 4: the flags and triggers, answered OK as shown (ENTER is its OK).
rw_key 4
pd_wait_form "Edit Flags and Triggers" 10 || rw_fail "key 4 showed no flags-and-triggers form"
pd_root_shot 04-flags-form
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the flags-and-triggers form"
pd_refocus_game

# Key 5: the dialogue, its OK button clicked (ENTER belongs to the script).
rw_key 5
pd_wait_form "Edit Flags and Triggers" 10 || rw_fail "key 5 showed no dialogue form"
pd_root_shot 05-dialogue-form
pd_click_control 227 253 50 14
pd_wait_form_gone 10 || rw_fail "OK did not close the dialogue form"
pd_refocus_game
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended after the forms"

pd_save_area "$SAVE_NAME"
cp "$RW_DIR/data/$SAVE_NAME" "$PD_SHOTS/$SAVE_NAME"
pd_check_area "$RW_DIR/data/$SAVE_NAME" "$RW_DIR/data/$AREA" || rw_fail "forms answered OK unchanged altered the area (data/$SAVE_NAME against $AREA)"

pd_quit_editor
rw_pass "editor forms through Propdesk"
