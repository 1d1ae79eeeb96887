# A Propdesk that outlives its game, against a new game. The first game opens
# its load prompt; a second Propdesk is started beside it on the same request
# (as one left over from a crash would hold it); the game is killed. Its own
# Propdesk ends with it at once, answering nothing. The one left over keeps the
# exchange objects, so the next game shares them; its request is answered only
# by its own Propdesk: an answer typed into the left-over prompt (written for
# the dead game's request) is ignored, and the new game loads what its own
# prompt is given.
#
# Run as: bash editor_propdesk_orphan_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk_orphan
ORPHAN=""
trap '[ -n "$ORPHAN" ] && kill "$ORPHAN" 2>/dev/null; pd_cleanup' EXIT

REQ=/dev/shm/283A968E-5B66-42b7-9763-9BCB350A244A
RES=/dev/shm/65707D5E-E957-47db-AC39-3C90BBDA0DF5
sequence_of() { od -An -t d4 -N 4 "$1" | tr -d ' '; }

load_windows() { xdotool search --name '^Load File$' 2>/dev/null | sort; }
load_window_count() { load_windows | wc -l; }

# ---- The first game's prompt, and a second Propdesk on the same request.
to_editor_form
first_form="$(pd_propdesk_pids)"
first_request="$(sequence_of "$REQ")"
rw_log "first game's request: $first_request"
[ "$first_request" -gt 0 ] || rw_fail "no request in the request view"

game_prompt="$(load_windows)"
(cd "$RW_DIR" && exec data/Propdesk -is > orphan.log 2>&1) &
ORPHAN=$!
rw_wait_for 10 eval '[ "$(load_window_count)" = 2 ]' || rw_fail "the left-over Propdesk showed no prompt"
# Its window is the one that was not there before it started.
orphan_win="$(load_windows | grep -vxF "$game_prompt" | head -n1)"
[ -n "$orphan_win" ] || rw_fail "cannot find the left-over prompt's window"
# Out of the way of the next game's prompt, which opens where this one is.
xdotool windowmove "$orphan_win" 0 0 2>/dev/null

# ---- The game dies.
kill_game
for p in $first_form; do
    rw_wait_for 2 eval "! kill -0 $p 2>/dev/null" || rw_fail "the killed game's own Propdesk $p outlived it"
done
rw_wait_for 2 eval '[ "$(load_window_count)" = 1 ]' || rw_fail "the killed game's prompt stayed on the screen"
kill -0 "$ORPHAN" 2>/dev/null || rw_fail "the left-over Propdesk ended too early"
[ "$(sequence_of "$RES")" = 0 ] || rw_fail "an answer was written for the dead game"
pd_root_shot 01-orphan-left

# ---- The next game shares the objects the left-over Propdesk holds.
to_editor
rw_key l
rw_wait_for 10 eval '[ "$(load_window_count)" = 2 ]' || rw_fail "the next game's L showed no prompt of its own"
own_win="$(load_windows | grep -vxF "$orphan_win" | head -n1)"
[ -n "$own_win" ] || rw_fail "cannot find the next game's prompt"
second_request="$(sequence_of "$REQ")"
rw_log "next game's request: $second_request"
[ "$second_request" != "$first_request" ] || rw_fail "the next game's request has the dead game's number $first_request"
pd_root_shot 02-two-prompts

# The left-over prompt is answered: its answer carries the dead game's number
# and the next game must not take it.
PD_WIN="$orphan_win"
pd_click_control 7 7 222 14
xdotool windowfocus --sync "$PD_WIN" >/dev/null 2>&1 || xdotool windowfocus "$PD_WIN" 2>/dev/null
sleep 0.3
pd_form_keys ctrl+a "type:102.lvl" Return
rw_wait_for 10 eval '! kill -0 "$ORPHAN" 2>/dev/null' || rw_fail "the left-over Propdesk did not end after its answer"
wait "$ORPHAN" 2>/dev/null
ORPHAN=""
[ "$(sequence_of "$RES")" = "$first_request" ] ||
    rw_fail "the left-over answer carries $(sequence_of "$RES"), not the dead game's $first_request"
sleep 1
rw_title_is "Orba Editor" || rw_fail "the next game took the left-over answer: title '$(rw_window_name)'"
xdotool getwindowgeometry "$own_win" >/dev/null 2>&1 || rw_fail "the next game's prompt went away with the left-over answer"

# Its own prompt answers it.
PD_WIN="$own_win"
pd_click_control 7 7 222 14
xdotool windowfocus --sync "$PD_WIN" >/dev/null 2>&1 || xdotool windowfocus "$PD_WIN" 2>/dev/null
sleep 0.3
pd_form_keys ctrl+a "type:101.lvl" Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the next game's prompt"
pd_refocus_game
pd_wait_title "Orba Editor - 101.lvl" 5 || rw_fail "after its own answer the title is '$(rw_window_name)'"
pd_game_shot 03-loaded || rw_fail "no screenshot after the load"

pd_quit_editor
pd_no_stray_propdesk || rw_fail "a Propdesk process outlived the game"
rw_pass "a left-over Propdesk against the next game"
