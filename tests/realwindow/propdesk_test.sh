# Propdesk under Xvfb: a form shows, keys answer it, the answer lands in the
# result mapping. Run as: bash propdesk_test.sh TREE_DIR GAME_BINARY
#
# Propdesk always uses the exchange's standard object names; lib.sh runs the
# test with a private /dev/shm, so a game started by another test at the same
# time never meets it.
export LC_ALL=C

source "$(dirname "$0")/lib.sh"
rw_setup "$@"

REQ=/dev/shm/283A968E-5B66-42b7-9763-9BCB350A244A
RES=/dev/shm/65707D5E-E957-47db-AC39-3C90BBDA0DF5
MUTEXES="/dev/shm/2E97CDC9-2492-4ccc-82AE-9B8D4523AB7C /dev/shm/E73FEB54-71A5-4f9f-922E-8A1E0586B864"
for f in $REQ $RES $MUTEXES; do
    [ -e "$f" ] && rw_fail "the private /dev/shm already holds $f"
done
cleanup_objects() { rm -f $REQ $RES $MUTEXES; rw_cleanup; }
trap cleanup_objects EXIT

fail()
{
    [ -f "$RW_DIR/propdesk.log" ] && { echo "---- Propdesk output" >&2; tail -n 20 "$RW_DIR/propdesk.log" >&2; }
    rw_fail "$@"
}

PROPDESK="$RW_DIR/data/Propdesk"
[ -x "$PROPDESK" ] || fail "no Propdesk at $PROPDESK"

# text TEXT SIZE: a char[SIZE] field.
text() { printf '%s' "$1"; head -c $(($2 - ${#1})) /dev/zero; }
# int32 N: little-endian.
int32()
{
    local v=$(($1 & 0xFFFFFFFF))
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))"
}

# write_request SEQUENCE FIELDS...: a zeroed 4096-byte view holding one request
# whose payload is FIELDS (made with text and int32).
write_request()
{
    local seq="$1"; shift
    { int32 "$seq"; head -c 4 /dev/zero; "$@"; } > "$REQ.new" || fail "cannot write the request"
    truncate -s 4096 "$REQ.new" && mv "$REQ.new" "$REQ" || fail "cannot write the request"
}
area_request() { text "New Area" 100; text "" 100; text "" 100; text shooter.dat 100; text GAME_PAL 100; text GAME_FONT 100; }
dialogue_request() { text "Edit Dialogue Test" 100; head -c 1 /dev/zero; text "Hello;" 3000; }
prompt_request() { text "Load Area" 100; text "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||" 100; text "$PROMPT_TEXT" 1000; }

# run_form OPTION TITLE KEYS...: starts Propdesk, waits for its window to have
# the focus, sends keys and waits for Propdesk to end. Keys sent while a busy
# machine has not yet given the new window the focus are lost; a form still
# open after its keys is ended and shown again (at most 3 times).
run_form()
{
    local option="$1" title="$2" attempt pid win
    shift 2
    for attempt in 1 2 3; do
        (cd "$RW_DIR" && exec "$PROPDESK" "$option") > "$RW_DIR/propdesk.log" 2>&1 &
        pid=$!
        win=""
        for _ in $(seq 1 300); do
            win="$(xdotool search --name "^$title\$" 2>/dev/null | head -n1)"
            [ -n "$win" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$win" ] || { rw_end_pid "$pid"; fail "no window '$title'"; }
        for _ in $(seq 1 50); do
            xdotool windowfocus --sync "$win" >/dev/null 2>&1
            [ "$(xdotool getwindowfocus 2>/dev/null)" = "$win" ] && break
            sleep 0.1
        done
        sleep 0.3
        for k in "$@"; do
            case "$k" in
                type:*) LC_ALL=C.UTF-8 xdotool type --delay 30 "${k#type:}" ;;
                *) xdotool key "$k" ;;
            esac
            sleep 0.2
        done
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || { wait "$pid"; return 0; }
            sleep 0.1
        done
        rw_log "Propdesk did not end after '$*' (attempt $attempt): showing the form again"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    fail "Propdesk did not end after '$*'"
}

# The answer: its sequence, its result byte, a text field of the payload, and
# the number of payload bytes that are not zero.
answer_sequence() { od -An -t d4 -N 4 "$RES" | tr -d ' '; }
answer_result() { od -An -t u1 -j 4 -N 1 "$RES" | tr -d ' '; }
answer_text() { dd if="$RES" bs=1 skip=$((8 + $1)) count="$2" 2>/dev/null | { IFS= read -r -d '' t; printf '%s' "$t"; }; }
answer_nonzero() { dd if="$RES" bs=1 skip=8 count=3344 2>/dev/null | tr -d '\0' | wc -c; }

# The area settings: type the file names into "Current File" and "Next File"
# (an empty name is refused on the form), ENTER presses OK.
write_request 77 area_request
run_form -op "New Area" "type:305.lvl" Tab "type:306.lvl" Return
[ "$(answer_sequence)" = 77 ] || fail "answer sequence $(answer_sequence)"
[ "$(answer_result)" = 1 ] || fail "the form was not answered OK"
[ "$(answer_text 100 100)" = 305.lvl ] || fail "current file '$(answer_text 100 100)'"
[ "$(answer_text 200 100)" = 306.lvl ] || fail "next file '$(answer_text 200 100)'"
[ "$(answer_text 300 100)" = shooter.dat ] || fail "datafile '$(answer_text 300 100)'"
[ "$(answer_text 0 100)" = "" ] || fail "the title came back"

# The dialogue form: ESC cancels; the answer is all zero but its sequence.
write_request 78 dialogue_request
run_form -d "Edit Dialogue Test" Escape
[ "$(answer_sequence)" = 78 ] || fail "answer sequence $(answer_sequence)"
[ "$(answer_result)" = 0 ] || fail "ESC did not cancel"
[ "$(answer_nonzero)" = 0 ] || fail "a cancelled answer carried data"

# The file-name prompt opens with the offered text selected: typing replaces it.
PROMPT_TEXT="101.lvl"
write_request 1000 prompt_request
run_form -is "Load Area" "type:202.lvl" Return
[ "$(answer_sequence)" = 1000 ] || fail "answer sequence $(answer_sequence)"
[ "$(answer_result)" = 1 ] || fail "the prompt was not answered OK"
[ "$(answer_text 200 1000)" = 202.lvl ] || fail "prompt answered '$(answer_text 200 1000)'"
[ "$(answer_text 0 100)" = "" ] || fail "the prompt's title came back"

# 8-bit text goes through the widgets unchanged, and what is typed comes back
# as 8-bit text too.
# xdotool types a letter that the keyboard map lacks by mapping it for a moment
# on a spare key; a program that reads the key after the mapping was put back
# sees another letter. The letter gets a key of its own for good instead.
spare="$(xmodmap -pke | awk '$1 == "keycode" && NF == 3 { k = $2 } END { print k }')"
[ -n "$spare" ] || fail "no spare key code for the letter"
xmodmap -e "keycode $spare = egrave Egrave" || fail "cannot map the letter on key code $spare"
PROMPT_TEXT=$'caf\xe9'
write_request 1001 prompt_request
run_form -is "Load Area" End "type:$(printf '\xc3\xa8').lvl" Return
[ "$(answer_text 200 1000)" = $'caf\xe9\xe8.lvl' ] || fail "8-bit text came back as '$(answer_text 200 1000 | od -c)'"

rw_pass
