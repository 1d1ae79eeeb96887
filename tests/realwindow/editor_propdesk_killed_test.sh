# A game killed with kill -9 while Propdesk shows its load prompt: the prompt
# closes and its Propdesk ends by itself, answering nothing; the exchange
# objects the game could not remove are left behind with nobody holding them.
# The next game finds them stale, makes them afresh, and both its load prompt
# and a form work; at its end it removes them.
#
# Run as: bash editor_propdesk_killed_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk_killed
trap 'pd_cleanup' EXIT

RES=/dev/shm/65707D5E-E957-47db-AC39-3C90BBDA0DF5

# ---- The first game, killed while its prompt is open.
to_editor_form
pd_root_shot 01-first-prompt
form="$(pd_propdesk_pids)"
[ -n "$form" ] || rw_fail "no Propdesk behind the prompt"
answer_before="$(md5sum < "$RES")"
kill_game
rw_wait_for 2 pd_no_stray_propdesk || rw_fail "Propdesk outlived its killed game: $(pd_tree_processes)"
rw_wait_for 2 eval '! xdotool getwindowgeometry "$PD_WIN" >/dev/null 2>&1' ||
    rw_fail "the killed game's prompt stayed on the screen"
[ "$(md5sum < "$RES")" = "$answer_before" ] || rw_fail "the orphaned prompt wrote an answer"
[ "$(pd_objects_list | wc -w)" = 4 ] || rw_fail "the killed game's objects are not all left: $(pd_objects_list)"
# Nobody holds them: the kernel let go of every lock when the holders died.
for o in $PD_OBJECTS; do
    flock -n -x "/dev/shm/$o" true || rw_fail "a process still holds /dev/shm/$o"
done
old_inode="$(stat -c %i "$RES")"

# ---- The next game: the stale objects are made afresh; the prompt and a
# form work.
to_editor
[ "$(pd_objects_list | wc -w)" = 4 ] || rw_fail "the next game holds no exchange objects"
[ "$(stat -c %i "$RES")" != "$old_inode" ] || rw_fail "the next game kept the stale result mapping"
open_load_prompt l "the next game's L"
pd_root_shot 02-next-prompt
[ "$(xdotool search --name '^Load File$' 2>/dev/null | wc -l)" = 1 ] || rw_fail "more than one 'Load File' window"
pd_form_keys "type:101.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the next game's prompt"
pd_refocus_game
pd_wait_title "Orba Editor - 101.lvl" 5 || rw_fail "after loading 101.lvl the title is '$(rw_window_name)'"

rw_key 4
pd_wait_form "Edit Flags and Triggers" 10 || rw_fail "key 4 showed no flags-and-triggers form"
pd_root_shot 03-flags-form
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the flags-and-triggers form"
pd_refocus_game
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended after the form"
pd_game_shot 04-after-form || rw_fail "the game does not answer F12 after the form"
# The editing mode's cell-kind legend (four words in four colours, top right).
[ "$(rw_bmp_colours "$PD_LAST_SHOT" 470 0 639 9)" -ge 4 ] || rw_fail "no editing mode after the form"

pd_quit_editor
pd_no_stray_propdesk || rw_fail "a Propdesk process outlived the game"
rw_pass "a game killed during a form, then the next game"
