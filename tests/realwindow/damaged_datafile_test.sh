# A cut intro.dat in a real window: the credits show "Error: Could not load
# datafile" (one line of white text at y 200 on black) and the game ends by
# itself with status 1, no crash. Then a cut patch set: the game starts as
# usual (without music) and ESC on the credits ends it.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

# rw_band FILE Y0 Y1: prints "INSIDE OUTSIDE", the lit pixels in rows Y0..Y1
# and elsewhere (8-bit screenshot).
rw_band()
{
    python3 - "$@" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
y0, y1 = int(sys.argv[2]), int(sys.argv[3])
off = struct.unpack('<I', d[10:14])[0]
w, h = struct.unpack('<ii', d[18:26]); top_down = h < 0; h = abs(h)
hdr = struct.unpack('<I', d[14:18])[0]
ncol = struct.unpack('<I', d[46:50])[0] or 256
pal = d[14 + hdr:14 + hdr + 4 * ncol]
black = [pal[4*i:4*i+3] == b'\0\0\0' for i in range(ncol)]
stride = (w + 3) & ~3
inside = outside = 0
for row in range(h):
    y = row if top_down else h - 1 - row
    px = d[off + row * stride: off + row * stride + w]
    lit = sum(1 for p in px if p >= ncol or not black[p])
    if y0 <= y <= y1:
        inside += lit
    else:
        outside += lit
print(inside, outside)
PY
}

half()
{
    local f="$RW_DIR/data/$1" size
    size=$(stat -c %s "$f")
    truncate -s $((size / 2)) "$f"
}

half intro.dat
rw_start_game
band="0 0"
for i in $(seq 1 40); do
    rw_screenshot "$RW_DIR/error.bmp" || rw_fail "no screenshot on the error screen"
    band="$(rw_band "$RW_DIR/error.bmp" 196 212)"
    [ "${band%% *}" -gt 100 ] && break
    sleep 0.1
done
rw_log "error screen: lit pixels in the text row and elsewhere: $band"
[ "${band%% *}" -gt 100 ] || rw_fail "no error text at y 200 ($band)"
[ "${band##* }" = 0 ] || rw_fail "more than the error line is drawn ($band)"
rw_wait_exit 20 || rw_fail "the error screen did not end by itself"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
grep -q "signal" "$RW_DIR/game.log" && rw_fail "the game reported a signal"

# The patch set cut in half: no MIDI, everything else as usual.
cp "$1/data/intro.dat" "$RW_DIR/data/intro.dat"
half patches.dat
rw_start_game
lit=0
for i in $(seq 1 40); do
    rw_screenshot "$RW_DIR/credits.bmp" || rw_fail "no screenshot on the credits"
    lit="$(rw_bmp_nonblack "$RW_DIR/credits.bmp")"
    [ "$lit" -gt 1000 ] && break
    sleep 0.1
done
[ "$lit" -gt 1000 ] || rw_fail "the credits stayed black with a cut patch set ($lit)"
rw_key Escape
rw_wait_exit 10 || rw_fail "ESC on the credits did not end the game"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
rw_pass "damaged datafile"
