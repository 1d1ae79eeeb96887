# Propdesk under Xvfb: a form shows, keys answer it, the answer lands in the
# result mapping. Run as: bash propdesk_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

REQ=/dev/shm/283A968E-5B66-42b7-9763-9BCB350A244A
RES=/dev/shm/65707D5E-E957-47db-AC39-3C90BBDA0DF5
MUTEXES="/dev/shm/2E97CDC9-2492-4ccc-82AE-9B8D4523AB7C /dev/shm/E73FEB54-71A5-4f9f-922E-8A1E0586B864"
for f in $REQ $RES $MUTEXES; do
    # A running game owns these objects: leave it alone.
    [ -e "$f" ] && { echo "SKIP: the exchange's objects exist already ($f)"; rw_pass; }
done
cleanup_objects() { rm -f $REQ $RES $MUTEXES; rw_cleanup; }
trap cleanup_objects EXIT

PROPDESK="$RW_DIR/data/Propdesk"
[ -x "$PROPDESK" ] || rw_fail "no Propdesk at $PROPDESK"

# write_request SEQUENCE OPTION: a zeroed 4096-byte view holding one request.
write_request()
{
    python3 - "$REQ" "$1" "$2" <<'PY' || rw_fail "cannot write the request"
import struct, sys
path, seq, opt = sys.argv[1], int(sys.argv[2]), sys.argv[3]
def text(s, n): return s.encode().ljust(n, b'\0')
if opt == '-op':
    payload = b''.join(text(s, 100) for s in ("New Area", "", "", "shooter.dat", "GAME_PAL", "GAME_FONT"))
else:
    payload = text("Edit Dialogue Test", 100) + b'\0' + text("Hello;", 3000)
pkt = struct.pack('<iB3x', seq, 0) + payload
open(path, 'wb').write(pkt.ljust(4096, b'\0'))
PY
}

# run_form OPTION TITLE KEYS...: starts Propdesk, waits for its window, sends keys.
run_form()
{
    local option="$1" title="$2"; shift 2
    (cd "$RW_DIR" && exec "$PROPDESK" "$option") > "$RW_DIR/propdesk.log" 2>&1 &
    local pid=$!
    local win=""
    for _ in $(seq 1 100); do
        win="$(xdotool search --name "^$title\$" 2>/dev/null | head -n1)"
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { kill "$pid" 2>/dev/null; rw_fail "no window '$title'"; }
    sleep 0.5
    xdotool windowfocus "$win" 2>/dev/null
    for k in "$@"; do
        case "$k" in
            type:*) xdotool type --delay 30 "${k#type:}" ;;
            *) xdotool key "$k" ;;
        esac
        sleep 0.2
    done
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return 0; }
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    rw_fail "Propdesk did not end after '$*'"
}

# result_field EXPR: evaluates EXPR over the result view (seq, res, payload).
result_field()
{
    python3 - "$RES" "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
seq, res = struct.unpack_from('<iB', d, 0)
payload = d[8:8 + 3344]
def text(off, n): return payload[off:off + n].split(b'\0')[0].decode()
print(eval(sys.argv[2]))
PY
}

# The area settings: type the file name into "Current File", ENTER presses OK.
write_request 77 -op
run_form -op "New Area" "type:305.lvl" Return
[ "$(result_field 'seq')" = 77 ] || rw_fail "answer sequence $(result_field 'seq')"
[ "$(result_field 'res')" = 1 ] || rw_fail "the form was not answered OK"
[ "$(result_field 'text(100,100)')" = 305.lvl ] || rw_fail "current file '$(result_field 'text(100,100)')'"
[ "$(result_field 'text(300,100)')" = shooter.dat ] || rw_fail "datafile '$(result_field 'text(300,100)')'"
[ "$(result_field 'text(0,100)')" = "" ] || rw_fail "the title came back"

# The dialogue form: ESC cancels; the answer is all zero but its sequence.
write_request 78 -d
run_form -d "Edit Dialogue Test" Escape
[ "$(result_field 'seq')" = 78 ] || rw_fail "answer sequence $(result_field 'seq')"
[ "$(result_field 'res')" = 0 ] || rw_fail "ESC did not cancel"
[ "$(result_field 'payload.count(0)')" = 3344 ] || rw_fail "a cancelled answer carried data"

rw_pass
