# The editor when an exchange with Propdesk goes wrong, with the real
# programs: a load of a name that does not exist keeps the welcome screen and
# shows the load error at y 310, which the next L prompt clears; a Propdesk
# that is killed while its form is open, and a Propdesk that is missing, end
# the request as cancelled and are told on that line, and the game goes on
# (no hang). ESC then ends the
# program with status 1 and leaves nothing in /dev/shm.
#
# Run as: bash editor_propdesk_failures_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk_failures
trap 'pd_cleanup' EXIT

# message_lit BMP: lit pixels on the welcome screen's message line.
message_lit() { pd_bmp_row_lit "$1" 308 320; }
# menu_as_before BMP: the welcome menu as the first screenshot shows it.
menu_as_before() { [ "$(pd_bmp_row_lit "$1" 218 268)" = "$(pd_bmp_row_lit "$PD_SHOTS/01-welcome.bmp" 218 268)" ]; }

to_editor
sleep 0.3
pd_game_shot 01-welcome || rw_fail "F12 wrote no screenshot on the welcome screen"
[ "$(message_lit "$PD_LAST_SHOT")" = 0 ] || rw_fail "the welcome screen shows a message before any load"

# ---- A name that does not exist under data/.
open_load_prompt l L
pd_form_keys "type:no_such_area.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load File' prompt"
pd_refocus_game
sleep 0.3
pd_game_shot 02-load-error || rw_fail "no screenshot after the failed load"
lit="$(message_lit "$PD_LAST_SHOT")"
rw_log "load error line: $lit lit pixels"
[ "$lit" -gt 50 ] || rw_fail "no 'ERROR: Could not load file.' under the menu after a failed load"
menu_as_before "$PD_LAST_SHOT" || rw_fail "the welcome menu changed after a failed load"
# The open operation names the window before it reads the file.
[ "$(rw_window_name)" = "Orba Editor - no_such_area.lvl" ] || rw_fail "after the failed load the title is '$(rw_window_name)'"

# The next L clears the message as it asks; ESC cancels.
open_load_prompt l "the second L"
pd_root_shot 03-load-prompt-again
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "ESC did not close the 'Load File' prompt"
pd_refocus_game
pd_game_shot 04-after-cancel || rw_fail "no screenshot after the cancelled load"
[ "$(message_lit "$PD_LAST_SHOT")" = 0 ] || rw_fail "the load prompt did not clear the error message"

# ---- Propdesk killed while its prompt is open: the game must go on.
open_load_prompt l "the third L"
pids="$(pd_propdesk_pids)"
[ -n "$pids" ] || rw_fail "no Propdesk process behind the prompt"
for p in $pids; do kill -9 "$p"; done
pd_wait_form_gone 10 || rw_fail "the killed Propdesk's window stayed"
pd_refocus_game
pd_game_shot 05-after-kill || rw_fail "the game does not answer F12 after Propdesk was killed (hangs in the exchange?)"
# The message line says that the form program ended without an answer; the
# menu stays as it was.
[ "$(message_lit "$PD_LAST_SHOT")" -gt 50 ] || rw_fail "a killed Propdesk was not told on the message line"
menu_as_before "$PD_LAST_SHOT" || rw_fail "a killed Propdesk changed the welcome menu"
[ "$(rw_window_name)" = "Orba Editor - no_such_area.lvl" ] || rw_fail "a killed Propdesk changed the title to '$(rw_window_name)'"

# ---- Propdesk missing: L must not block the editor.
mv "$RW_DIR/data/Propdesk" "$RW_DIR/data/Propdesk.away" || rw_fail "cannot move Propdesk away"
rw_key l
sleep 0.5
pd_game_shot 06-no-propdesk || rw_fail "the game does not answer F12 after L without Propdesk"
# Another sentence on the message line: Propdesk could not be started.
[ "$(message_lit "$PD_LAST_SHOT")" -gt 50 ] || rw_fail "a missing Propdesk was not told on the message line"
[ "$(rw_bmp_diff "$PD_SHOTS/05-after-kill.bmp" "$PD_LAST_SHOT" 0 308 639 320)" -gt 0 ] ||
    rw_fail "a missing Propdesk was told as a killed one"
menu_as_before "$PD_LAST_SHOT" || rw_fail "L without Propdesk changed the welcome menu"
mv "$RW_DIR/data/Propdesk.away" "$RW_DIR/data/Propdesk"

# ---- A second game starts and ends while the editor runs: the exchange's
# objects (fixed names) must stay for the editor.
(cd "$RW_DIR" && exec ./game > game2.log 2>&1) &
second=$!
second_win=""
for i in $(seq 1 100); do
    second_win="$(xdotool search --name "^$RW_TITLE" 2>/dev/null | head -n1)"
    [ -n "$second_win" ] && break
    sleep 0.1
done
[ -n "$second_win" ] || { kill "$second" 2>/dev/null; rw_fail "the second game showed no window"; }
sleep 1
editor_win="$RW_WINDOW"; RW_WINDOW="$second_win"; rw_close_window; RW_WINDOW="$editor_win"
for i in $(seq 1 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && { kill "$second"; rw_fail "the second game did not end on its close button"; }
wait "$second"
pd_objects_present || rw_fail "the second game took the exchange's objects away from the running editor"
pd_refocus_game

# ---- And the exchange still works afterwards.
open_load_prompt l "L after the failed exchanges"
pd_form_keys "type:101.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load File' prompt"
pd_refocus_game
pd_wait_title "Orba Editor - 101.lvl" 5 || rw_fail "after loading 101.lvl the title is '$(rw_window_name)'"
pd_game_shot 07-loaded || rw_fail "no screenshot after the load"
pd_legend_shown "$PD_LAST_SHOT" || rw_fail "no editing mode after the load"

pd_quit_editor
pd_no_stray_propdesk || rw_fail "a Propdesk process outlived the game"
rw_pass "editor with failing exchanges"
