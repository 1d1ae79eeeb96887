# The exchange with Propdesk damaged by another local program, against the
# real editor and Propdesk: Propdesk killed behind an open form, a forged
# answer written into the result view, the result view or the request view
# cut to nothing (truncate -s 0), and random bytes over both mutex objects.
# Each time the game keeps running and says on the editor's message line
# what went wrong; the editor still answers F2 (with its prompt, or with the
# message again where no form can be had) and ESC (Propdesk's question, or
# the editor's own when Propdesk cannot ask), the game ends with status 1 and
# no file under data/ or cfg/ changed.
#
# Run as: bash editor_propdesk_damaged_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk_damaged
trap 'pd_cleanup' EXIT

REQ=/dev/shm/283A968E-5B66-42b7-9763-9BCB350A244A
RES=/dev/shm/65707D5E-E957-47db-AC39-3C90BBDA0DF5
REQ_MUTEX=/dev/shm/2E97CDC9-2492-4ccc-82AE-9B8D4523AB7C
RES_MUTEX=/dev/shm/E73FEB54-71A5-4f9f-922E-8A1E0586B864
BASE=""

# The editing modes' message line (y 456) and the editor's own question
# above it (y 446), as pixels that differ from the frame before any message.
message_shown() { [ "$(rw_bmp_diff "$BASE" "$1" 0 456 639 463)" -gt 20 ]; }
question_shown() { [ "$(rw_bmp_diff "$BASE" "$1" 0 446 639 453)" -gt 20 ]; }
# The sprite mode's status line (y 470).
status_line_of() { rw_bmp_diff "$1" "$2" 0 468 639 479; }

# shot_until NAME CHECK: F12 screenshots until CHECK holds for one (bounded).
shot_until()
{
    local name="$1" i
    shift
    for i in $(seq 1 20); do
        pd_game_shot "$name" || return 1
        "$@" "$PD_LAST_SHOT" && return 0
        sleep 0.2
    done
    return 1
}
message_gone() { ! message_shown "$1"; }
question_gone() { ! question_shown "$1"; }

# editor_on_101: a game in the editor with 101.lvl loaded, its frame kept as
# the picture without any message; what data/ and cfg/ hold is noted.
editor_on_101()
{
    to_editor
    pd_load_area 101.lvl
    pd_game_shot "$1-base" || rw_fail "no screenshot after loading 101.lvl"
    BASE="$PD_LAST_SHOT"
    pd_legend_shown "$BASE" || rw_fail "no editing mode after loading 101.lvl"
    SAVED="$(pd_data_digest) $(cd "$RW_DIR/cfg" && find . -type f ! -name screenshot.bmp | sort | xargs md5sum | md5sum)"
}

# clear_message: key 1 starts the sprite mode afresh, which clears the line;
# pressed again until a screenshot shows the line empty.
clear_message()
{
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        rw_key 1
        pd_game_shot clear || break
        message_gone "$PD_LAST_SHOT" && return 0
    done
    rw_fail "key 1 did not clear the message line"
}

# f2_tells_again WHAT: F2 where no form can be had shows the message again.
f2_tells_again()
{
    clear_message
    rw_key F2
    shot_until "$1" message_shown || rw_fail "$1: F2 did not tell that no form can be had"
    pd_no_stray_propdesk || rw_fail "$1: F2 started a Propdesk"
}

# leave_by_own_question WHAT: ESC asks in the game's window; N keeps the
# editor, ESC and Y leave it with status 1.
leave_by_own_question()
{
    rw_key Escape
    shot_until "$1-question" question_shown || rw_fail "$1: ESC asked nothing where Propdesk cannot ask"
    rw_key n
    shot_until "$1-stays" question_gone || rw_fail "$1: N did not take the question away"
    kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "$1: N ended the game"
    rw_key Escape
    shot_until "$1-question-again" question_shown || rw_fail "$1: the second ESC asked nothing"
    rw_key y
    rw_wait_exit 10 || rw_fail "$1: Y did not end the game"
    [ "$RW_EXIT" = 1 ] || rw_fail "$1: exit status $RW_EXIT, expected 1"
    unchanged_files "$1"
}

unchanged_files()
{
    local now
    now="$(pd_data_digest) $(cd "$RW_DIR/cfg" && find . -type f ! -name screenshot.bmp | sort | xargs md5sum | md5sum)"
    [ "$now" = "$SAVED" ] || rw_fail "$1: files under data/ or cfg/ changed"
}

le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# ---- 1. Propdesk killed behind an open form.
editor_on_101 1
open_load_prompt F2
for p in $(pd_propdesk_pids); do kill -9 "$p"; done
pd_wait_form_gone 10 || rw_fail "killed: the prompt stayed"
pd_refocus_game
shot_until 1-killed message_shown || rw_fail "killed: nothing said on the message line"
rw_title_is "Orba Editor - 101.lvl" || rw_fail "killed: the title became '$(rw_window_name)'"
open_load_prompt F2 "killed: the next F2"
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "killed: ESC did not close the next prompt"
pd_refocus_game
shot_until 1-prompt-cleared message_gone || rw_fail "killed: the next prompt did not clear the message"

# ---- 2. A forged answer to "Add New Sprite": the request's own number, a
# random payload, written by another process.
rw_key space
pd_game_shot 2-add-mode || rw_fail "no screenshot in add mode"
ADD="$PD_LAST_SHOT"
rw_key e
pd_wait_form "Add New Sprite" 10 || rw_fail "E showed no 'Add New Sprite' form"
seq="$(od -An -t d4 -N 4 "$REQ" | tr -d ' ')"
[ "$seq" -gt 0 ] || rw_fail "no request in the request view"
{ printf "$(le32 "$seq")\\x01\\x00\\x00\\x00"; head -c 3344 /dev/urandom; } | dd of="$RES" conv=notrunc status=none ||
    rw_fail "cannot write the forged answer"
pd_wait_form_gone 10 || rw_fail "forged: the form stayed open after its answer was refused"
pd_refocus_game
shot_until 2-forged message_shown || rw_fail "forged: the refusal was not told"
[ "$(status_line_of "$ADD" "$PD_LAST_SHOT")" = 0 ] || rw_fail "forged: the pending sprite took the forged answer"
open_load_prompt F2 "forged: the next F2"
pd_form_keys Escape
pd_wait_form_gone 10 || rw_fail "forged: ESC did not close the next prompt"
pd_refocus_game

# ---- 3. The result view cut to nothing while a prompt is open.
open_load_prompt F2 "cut: F2"
truncate -s 0 "$RES" || rw_fail "cannot cut the result view"
pd_wait_form_gone 10 || rw_fail "cut: the prompt stayed open on a damaged exchange"
pd_refocus_game
shot_until 3-cut message_shown || rw_fail "cut: the damage was not told"
f2_tells_again 3-cut-f2
leave_by_own_question 3-cut

# ---- 4. The request view cut to nothing with no form open.
editor_on_101 4
truncate -s 0 "$REQ" || rw_fail "cannot cut the request view"
f2_tells_again 4-cut-request
leave_by_own_question 4-cut-request

# ---- 5. Random bytes over both mutex objects.
editor_on_101 5
for m in "$REQ_MUTEX" "$RES_MUTEX"; do
    head -c 48 /dev/urandom | dd of="$m" conv=notrunc status=none || rw_fail "cannot write over $m"
done
f2_tells_again 5-mutexes
leave_by_own_question 5-mutexes

pd_no_stray_propdesk || rw_fail "a Propdesk process outlived the game"
rw_pass "a damaged exchange, told and survived"
