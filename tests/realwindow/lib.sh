# Shared helpers for the real-window tests: each test script is run as
#   bash script TREE_DIR GAME_BINARY
# and starts with
#   source "$(dirname "$0")/lib.sh"
#   rw_setup "$@"
# which copies the runnable tree into a temporary folder, starts a private
# Xvfb server and arranges for everything to be cleaned up on exit.
# Then: rw_start_game, rw_key, rw_hold_key, rw_screenshot, rw_close_window,
# rw_wait_exit, and rw_fail / rw_pass for the verdict.

RW_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
RW_TITLE="Pell and the Orba Varns"
RW_DIR=""
RW_XVFB_PID=""
RW_GAME_PID=""
RW_WINDOW=""
RW_EXIT=""

rw_log() { echo "[$(date +%T)] $*" >&2; }

rw_fail()
{
    echo "FAIL: $*" >&2
    if [ -n "$RW_DIR" ] && [ -f "$RW_DIR/game.log" ]; then
        echo "---- game output" >&2
        tail -n 40 "$RW_DIR/game.log" >&2
    fi
    exit 1
}

rw_pass() { echo "PASS: ${1:-$(basename "$0")}"; exit 0; }

rw_cleanup()
{
    if [ -n "$RW_GAME_PID" ] && kill -0 "$RW_GAME_PID" 2>/dev/null; then
        kill "$RW_GAME_PID" 2>/dev/null
        sleep 0.5
        kill -9 "$RW_GAME_PID" 2>/dev/null
    fi
    if [ -n "$RW_XVFB_PID" ] && kill -0 "$RW_XVFB_PID" 2>/dev/null; then
        kill "$RW_XVFB_PID" 2>/dev/null
        wait "$RW_XVFB_PID" 2>/dev/null
    fi
    if [ -n "$RW_DIR" ] && [ -z "${RW_KEEP:-}" ]; then
        rm -rf "$RW_DIR"
    fi
}

# rw_setup TREE_DIR GAME_BINARY
rw_setup()
{
    local tree="$1" game="$2"
    [ -d "$tree" ] || rw_fail "no tree at '$tree'"
    [ -x "$game" ] || rw_fail "no game binary at '$game'"
    RW_DIR="$(mktemp -d /tmp/pell-rw.XXXXXX)" || rw_fail "mktemp"
    trap rw_cleanup EXIT
    cp -a "$tree/." "$RW_DIR/" || rw_fail "cannot copy the tree"
    cp "$game" "$RW_DIR/game" || rw_fail "cannot copy the game"
    rm -f "$RW_DIR/cfg/screenshot.bmp"
    rw_start_xvfb
}

# Starts Xvfb on a display it chooses itself (-displayfd), so tests running
# side by side never collide.
rw_start_xvfb()
{
    local fdfile="$RW_DIR/.display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >"$RW_DIR/xvfb.log" 2>&1 &
    RW_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        if [ -s "$fdfile" ]; then
            export DISPLAY=":$(head -n1 "$fdfile" | tr -d '[:space:]')"
            if xdotool getmouselocation >/dev/null 2>&1; then
                rw_log "Xvfb on $DISPLAY"
                return 0
            fi
        fi
        kill -0 "$RW_XVFB_PID" 2>/dev/null || rw_fail "Xvfb did not start: $(cat "$RW_DIR/xvfb.log")"
        sleep 0.1
    done
    rw_fail "Xvfb did not come up"
}

# Starts ./game inside the copied tree and waits for its window.
rw_start_game()
{
    (cd "$RW_DIR" && exec ./game "$@" >game.log 2>&1) &
    RW_GAME_PID=$!
    rw_wait_window "$RW_TITLE" 20 || rw_fail "no window named '$RW_TITLE'"
    xdotool windowfocus --sync "$RW_WINDOW" >/dev/null 2>&1 || xdotool windowfocus "$RW_WINDOW"
    sleep 0.5
}

# rw_wait_window NAME SECONDS: sets RW_WINDOW to the first window whose name
# contains NAME.
rw_wait_window()
{
    local name="$1" seconds="${2:-20}" i id
    for i in $(seq 1 $((seconds * 10))); do
        id="$(xdotool search --name "$name" 2>/dev/null | head -n1)"
        if [ -n "$id" ]; then
            RW_WINDOW="$id"
            return 0
        fi
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

rw_window_name() { xdotool getwindowname "$RW_WINDOW" 2>/dev/null; }

# rw_key KEY [SECONDS]: presses and releases a key, holding it long enough for
# the game's 10 ms ticks to see it (default 0.1 s).
rw_key()
{
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
    sleep 0.05
}

# rw_hold_key HOLD KEY: presses KEY while HOLD is down (the debug keys: rw_hold_key d F10).
rw_hold_key()
{
    xdotool keydown "$1"
    sleep 0.1
    rw_key "$2"
    xdotool keyup "$1"
    sleep 0.05
}

# rw_screenshot OUT: the game's own screenshot (D+F10) copied to OUT.
rw_screenshot()
{
    local out="$1" shot="$RW_DIR/cfg/screenshot.bmp" i
    rm -f "$shot"
    rw_hold_key d F10
    for i in $(seq 1 50); do
        [ -s "$shot" ] && break
        sleep 0.1
    done
    [ -s "$shot" ] || return 1
    sleep 0.2
    cp "$shot" "$out"
}

# rw_bmp_size FILE: prints "WIDTH HEIGHT BITS" of a BMP file.
rw_bmp_size()
{
    python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
if d[:2] != b'BM' or len(d) < 30:
    print("0 0 0"); sys.exit()
w, h = struct.unpack('<ii', d[18:26])
bits = struct.unpack('<H', d[28:30])[0]
print(w, abs(h), bits)
PY
}

# rw_bmp_nonblack FILE: prints how many pixels are not black.
rw_bmp_nonblack()
{
    python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
off = struct.unpack('<I', d[10:14])[0]
w, h = struct.unpack('<ii', d[18:26]); h = abs(h)
bits = struct.unpack('<H', d[28:30])[0]
count = 0
if bits == 8:
    hdr = struct.unpack('<I', d[14:18])[0]
    ncol = struct.unpack('<I', d[46:50])[0] or 256
    pal = d[14 + hdr:14 + hdr + 4 * ncol]
    black = [pal[4*i:4*i+3] == b'\0\0\0' for i in range(ncol)]
    stride = (w + 3) & ~3
    for y in range(h):
        row = d[off + y * stride: off + y * stride + w]
        count += sum(1 for p in row if p >= ncol or not black[p])
elif bits == 24:
    stride = (w * 3 + 3) & ~3
    for y in range(h):
        row = d[off + y * stride: off + y * stride + 3 * w]
        count += sum(1 for x in range(w) if row[3*x:3*x+3] != b'\0\0\0')
print(count)
PY
}

# rw_close_window: the window manager's close button (WM_DELETE_WINDOW).
rw_close_window()
{
    local helper="$RW_DIR/.wm_delete"
    if [ ! -x "$helper" ]; then
        cc -O1 -o "$helper" "$RW_HERE/wm_delete.c" -lX11 || rw_fail "cannot build wm_delete"
    fi
    "$helper" "$RW_WINDOW"
}

# rw_wait_exit SECONDS: waits for the game to end; sets RW_EXIT to its status.
rw_wait_exit()
{
    local seconds="${1:-10}" i
    for i in $(seq 1 $((seconds * 10))); do
        if ! kill -0 "$RW_GAME_PID" 2>/dev/null; then
            wait "$RW_GAME_PID"
            RW_EXIT=$?
            RW_GAME_PID=""
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# rw_wait_file PATH SECONDS: waits until PATH (relative to the copied tree)
# exists and is not empty.
rw_wait_file()
{
    local path="$RW_DIR/$1" seconds="${2:-10}" i
    for i in $(seq 1 $((seconds * 10))); do
        [ -s "$path" ] && return 0
        sleep 0.1
    done
    return 1
}
