# Shared helpers for the real-window tests: each test script is run as
#   bash script TREE_DIR GAME_BINARY
# (CTest passes the tests' tree, <build>/test-tree, and the built game) and
# starts with
#   source "$(dirname "$0")/lib.sh"
#   rw_setup "$@"
#
# Isolation. Sourcing this file runs the script again in a mount namespace of
# its own with a private /dev/shm (a tmpfs of its own), so the shared-memory
# objects of a game started by another test never meet this test's (their
# names are fixed). As root it uses `unshare -m`, as a normal user
# `unshare -U -r -m` (unprivileged user namespaces). A test that cannot set up
# its isolation fails with a message saying so; it never skips. rw_setup then
# copies the runnable tree into a temporary folder, starts a private Xvfb
# server (a display number of its own, -noreset so that it stays the same
# server between clients) and waits until it answers, and arranges for
# everything to be cleaned up on exit. The game finds no sound device (an
# empty ALSA configuration of the test's own). No helper needs more than bash, the
# coreutils, xdotool and a C compiler (the BMP reader bmp_tool.c and
# wm_delete.c are compiled into the copied tree on first use).
#
# Starting and waiting (every wait is bounded):
#   rw_start_game       starts ./game in the copied tree, waits for its window,
#                       focuses it and waits until the game reads keys
#                       (rw_wait_ready)
#   rw_launch           the same without the readiness wait
#   rw_enter_editor     starts the game and enters the editor (F5 on the
#                       credits), starting the game again if F5 missed them
#   rw_wait_ready [S]   repeats D+F10 until cfg/screenshot.bmp appears: the
#                       loop runs and sees keys; the shot is then removed
#   rw_press_until KEY S CMD...
#                       presses KEY again and again until CMD succeeds (each
#                       press waits up to RW_PRESS_WAIT seconds, default 1, for
#                       CMD), at most S seconds; false if it never does
#   rw_wait_for S CMD...
#                       waits up to S seconds for CMD to succeed
#   rw_title_is NAME    the game's window is named exactly NAME
#   rw_wait_window NAME S, rw_wait_file PATH S, rw_wait_exit S (sets RW_EXIT),
#   rw_press_until_exit KEY S (the key again each second until the game ends),
#   rw_debug_until KEY CMD... (D+KEY until CMD succeeds on a screenshot),
#   rw_flags_overlay 1|0 (D+F12 until the flags overlay shows, or is gone),
#   rw_open_doors (D+0 until the overlay shows flag 0 set),
#   rw_walk_onto_doors KEY S CMD... (the doors opened, then KEY held until CMD succeeds)
# Keys: rw_key KEY [HOLD], rw_hold_key HOLD KEY (D+F10: rw_hold_key d F10).
# Pictures: rw_screenshot OUT (D+F10, repeated until a complete BMP appears),
#   rw_screenshot_when OUT S CMD... (D+F10 every 0.1 s until CMD OUT succeeds),
#   rw_bmp_size FILE ("W H BITS"), rw_bmp_nonblack FILE [X0 Y0 X1 Y1] (pixels
#   not black, rows from the top), rw_bmp_colours FILE X0 Y0 X1 Y1 (palette
#   indices not black), rw_bmp_diff A B [X0 Y0 X1 Y1] (bytes of pixel data, or
#   pixels of the rectangle, that differ),
#   rw_bmp_complete FILE (the whole file has been written).
# Others: rw_close_window (WM_DELETE_WINDOW), rw_window_name, rw_log,
#   rw_fail MESSAGE / rw_pass [NAME] for the verdict.

if [ -z "${RW_PRIVATE_SHM:-}" ]; then
    rw_inner='mount -t tmpfs -o mode=1777 rw-private-shm /dev/shm ||
        { echo "FAIL: $(basename "$1"): cannot mount a private /dev/shm in its mount namespace" >&2; exit 1; }
        exec bash "$@"'
    if unshare -m --propagation private true 2>/dev/null; then
        exec unshare -m --propagation private env RW_PRIVATE_SHM=1 bash -c "$rw_inner" bash "$0" "$@"
    elif unshare -U -r -m --propagation private true 2>/dev/null; then
        exec unshare -U -r -m --propagation private env RW_PRIVATE_SHM=1 bash -c "$rw_inner" bash "$0" "$@"
    fi
    echo "FAIL: $(basename "$0"): cannot run in a mount namespace of its own for a private /dev/shm" \
        "(unshare -m needs root; as a normal user unprivileged user namespaces must be enabled)" >&2
    exit 1
fi

RW_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
RW_TITLE="Pell and the Orba Varns"
RW_DIR=""
RW_XVFB_PID=""
RW_GAME_PID=""
RW_WINDOW=""
RW_EXIT=""

rw_log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }

rw_fail()
{
    echo "FAIL: $*" >&2
    if [ -n "${RW_GAME_PID:-}" ]; then
        if kill -0 "$RW_GAME_PID" 2>/dev/null; then
            echo "(the game is still running: $(rw_window_name 2>/dev/null))" >&2
        else
            wait "$RW_GAME_PID" 2>/dev/null
            echo "(the game has ended, status $?)" >&2
        fi
    fi
    if [ -n "$RW_DIR" ] && [ -f "$RW_DIR/game.log" ]; then
        echo "---- game output" >&2
        tail -n 40 "$RW_DIR/game.log" >&2
    fi
    exit 1
}

rw_pass() { echo "PASS: ${1:-$(basename "$0")}"; exit 0; }

# rw_end_pid PID: asks a process to end (SIGTERM), SIGKILL after a grace period.
rw_end_pid()
{
    local pid="$1" i
    kill "$pid" 2>/dev/null || return 0
    for i in $(seq 1 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

rw_cleanup()
{
    if [ -n "$RW_GAME_PID" ] && kill -0 "$RW_GAME_PID" 2>/dev/null; then
        rw_end_pid "$RW_GAME_PID"
    fi
    if [ -n "$RW_XVFB_PID" ] && kill -0 "$RW_XVFB_PID" 2>/dev/null; then
        rw_end_pid "$RW_XVFB_PID"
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
    # An ALSA configuration without devices: the game runs silent, the same
    # on every machine (and plays nothing on a developer's speakers).
    : > "$RW_DIR/.asound.conf"
    export ALSA_CONFIG_PATH="$RW_DIR/.asound.conf"
    rw_start_xvfb
}

# Starts Xvfb on a display it chooses itself (-displayfd), so tests running
# side by side never collide, and waits until it answers. -noreset keeps the
# server as it is when its last client disconnects (by default it resets
# then, and a client connecting during the reset can be refused).
rw_start_xvfb()
{
    local fdfile="$RW_DIR/.display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fdfile" >"$RW_DIR/xvfb.log" 2>&1 &
    RW_XVFB_PID=$!
    local i
    for i in $(seq 1 300); do
        if [ -s "$fdfile" ] && [ "$(tail -c1 "$fdfile" | od -An -c | tr -d ' ')" = '\n' ]; then
            export DISPLAY=":$(head -n1 "$fdfile" | tr -d '[:space:]')"
            if xdotool getmouselocation >/dev/null 2>&1; then
                rw_log "Xvfb on $DISPLAY"
                return 0
            fi
        fi
        kill -0 "$RW_XVFB_PID" 2>/dev/null || rw_fail "Xvfb did not start: $(cat "$RW_DIR/xvfb.log")"
        sleep 0.1
    done
    rw_fail "Xvfb did not come up within 30 s"
}

# rw_launch [ARGS]: starts ./game inside the copied tree and waits for its
# window (it is not yet reading keys: see rw_wait_ready).
rw_launch()
{
    (cd "$RW_DIR" && exec ./game "$@" >game.log 2>&1) &
    RW_GAME_PID=$!
    rw_wait_window "$RW_TITLE" 30 || rw_fail "no window named '$RW_TITLE'"
    rw_focus
}

rw_focus()
{
    xdotool windowfocus --sync "$RW_WINDOW" >/dev/null 2>&1 || xdotool windowfocus "$RW_WINDOW" >/dev/null 2>&1
}

# rw_start_game [ARGS]: rw_launch, then waits until the game reads keys.
rw_start_game()
{
    rw_launch "$@"
    rw_wait_ready 30 || rw_fail "the game never answered D+F10 (not reading keys)"
}

# rw_wait_ready [SECONDS]: repeats D+F10 until cfg/screenshot.bmp appears.
# While the game still starts (loads its sound and its first datafile) its
# loop does not run and a key pressed then is never seen; once a screenshot
# appears, keys are read. The screenshot is removed again.
rw_wait_ready()
{
    local seconds="${1:-30}" shot="$RW_DIR/cfg/screenshot.bmp" end i
    end=$((SECONDS + seconds))
    rm -f "$shot"
    while [ "$SECONDS" -lt "$end" ]; do
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
        rw_hold_key d F10
        for i in 1 2 3; do
            if [ -s "$shot" ]; then
                rw_wait_for 5 rw_bmp_complete "$shot"
                rm -f "$shot"
                rw_log "the game reads keys"
                return 0
            fi
            sleep 0.1
        done
    done
    return 1
}

# rw_tenths SECONDS: SECONDS (which may have a fraction) in tenths.
rw_tenths() { awk -v s="$1" 'BEGIN { printf "%d", s * 10 + 0.5 }'; }

# rw_wait_for SECONDS CMD...: true as soon as CMD succeeds (SECONDS may have
# a fraction).
rw_wait_for()
{
    local n i
    n="$(rw_tenths "$1")"
    shift
    for ((i = 0; i <= n; i++)); do
        "$@" && return 0
        [ "$i" -lt "$n" ] && sleep 0.1
    done
    return 1
}

# rw_title_is NAME: the game's window is named exactly NAME.
rw_title_is() { [ "$(rw_window_name)" = "$1" ]; }

# rw_press_until KEY SECONDS CMD...: presses KEY until CMD succeeds; after
# each press CMD gets RW_PRESS_WAIT seconds (default 1) to come true.
rw_press_until()
{
    local k="$1" seconds="$2" end
    shift 2
    end=$((SECONDS + seconds))
    while [ "$SECONDS" -lt "$end" ]; do
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
        rw_key "$k"
        rw_wait_for "${RW_PRESS_WAIT:-1}" "$@" && return 0
    done
    return 1
}

# rw_enter_editor: starts the game and enters the editor with F5 on the
# credits, which last 1.6 s of the game's time. On a busy machine the game
# may load its first datafile for longer than that and then run the credits'
# ticks back to back, so that no F5 lands on them: then the game is ended and
# started again (at most 5 starts). False when the editor never showed.
rw_enter_editor()
{
    local start presser landed
    for start in 1 2 3 4 5; do
        rw_launch "$@"
        # One xdotool presses F5 every 0.15 s, without the cost of starting a
        # program per press on a busy machine. Presses that come after the
        # editor has started fall on its welcome screen, which has no F5.
        xdotool key --repeat 70 --repeat-delay 150 F5 &
        presser=$!
        rw_wait_for 11 rw_title_is "Orba Editor"
        landed=$?
        kill "$presser" 2>/dev/null
        wait "$presser" 2>/dev/null
        [ "$landed" = 0 ] && return 0
        rw_log "F5 did not land on the credits (start $start): window '$(rw_window_name)'"
        rw_end_pid "$RW_GAME_PID"
        RW_GAME_PID=""
        rm -f "$RW_DIR/cfg/screenshot.bmp"
    done
    return 1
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
# the game's 10 ms ticks to see it (default 0.1 s). One xdotool does both,
# so that on a busy machine the hold is not stretched by starting another.
rw_key()
{
    xdotool keydown "$1" sleep "${2:-0.1}" keyup "$1"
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

# rw_bmp_complete FILE: the BMP is as long as its header says.
rw_bmp_complete()
{
    local want have
    [ -s "$1" ] || return 1
    want="$(od -An -t u4 -j 2 -N 4 "$1" 2>/dev/null | tr -d ' ')"
    have="$(stat -c %s "$1" 2>/dev/null)"
    [ -n "$want" ] && [ "$want" -gt 54 ] && [ "$have" -ge "$want" ]
}

# rw_screenshot OUT: the game's own screenshot (D+F10) copied to OUT. D+F10 is
# pressed again while no screenshot appears (a key can be missed while the
# game is busy loading), at most 15 times (about 30 s). With RW_SHOT_FILE set
# (a file bound over cfg/screenshot.bmp, which cannot be removed), that file
# is emptied before each try and read instead.
rw_screenshot()
{
    local out="$1" shot="${RW_SHOT_FILE:-$RW_DIR/cfg/screenshot.bmp}" try i
    for try in $(seq 1 "${RW_SHOT_TRIES:-15}"); do
        if [ -n "${RW_SHOT_FILE:-}" ]; then : >"$shot"; else rm -f "$shot"; fi
        rw_hold_key d F10
        for i in $(seq 1 20); do
            [ -s "$shot" ] && break
            sleep 0.1
        done
        if [ -s "$shot" ]; then
            rw_wait_for 5 rw_bmp_complete "$shot" || return 1
            cp "$shot" "$out"
            return 0
        fi
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
    done
    return 1
}

# rw_screenshot_when OUT SECONDS CMD...: for a screen that lasts a few
# seconds only: one xdotool presses D+F10 every 0.1 s (no program started per
# try) while the screenshots are looked at; OUT is the first complete one for
# which CMD OUT succeeds. False when none did within SECONDS.
rw_screenshot_when()
{
    local out="$1" seconds="$2" shot="$RW_DIR/cfg/screenshot.bmp" presser end ok=1
    shift 2
    rm -f "$shot"
    xdotool key --repeat $((seconds * 10)) --repeat-delay 100 --delay 30 d+F10 &
    presser=$!
    end=$((SECONDS + seconds))
    while [ "$SECONDS" -le "$end" ]; do
        if rw_bmp_complete "$shot" && cp "$shot" "$out" 2>/dev/null && rw_bmp_complete "$out" && "$@" "$out"; then
            ok=0
            break
        fi
        kill -0 "$RW_GAME_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill "$presser" 2>/dev/null
    wait "$presser" 2>/dev/null
    return "$ok"
}

# rw_bmp_tool ARGS: the small BMP reader, compiled on first use.
rw_bmp_tool()
{
    local tool="$RW_DIR/.bmp_tool"
    if [ ! -x "$tool" ]; then
        cc -O1 -o "$tool.$$" "$RW_HERE/bmp_tool.c" && mv "$tool.$$" "$tool" || rw_fail "cannot build bmp_tool"
    fi
    "$tool" "$@"
}

# rw_bmp_size FILE: prints "WIDTH HEIGHT BITS" of a BMP file.
rw_bmp_size() { rw_bmp_tool size "$1"; }

# rw_bmp_nonblack FILE [X0 Y0 X1 Y1]: prints how many pixels are not black
# (in the rectangle, both corners included, rows counted from the top).
rw_bmp_nonblack() { rw_bmp_tool lit "$@"; }

# rw_bmp_colours FILE X0 Y0 X1 Y1: how many palette indices that are not
# black show in the rectangle (8-bit pictures).
rw_bmp_colours() { rw_bmp_tool colours "$@"; }

# rw_bmp_index FILE I X0 Y0 X1 Y1: how many pixels of the rectangle hold
# palette index I (8-bit pictures).
rw_bmp_index() { rw_bmp_tool index "$@"; }

# rw_close_dialogue_box: ESC on an area's dialogue box once it has come
# together, pressed again while the box stays whole; true once its tiles
# are gone. The box is told by its tiles' fill (palette index 82, about 36000
# pixels of its rectangle when whole, none once closed). A press on a closed
# box would pause the game: the box is looked at before every press.
rw_box_tiles() { rw_screenshot "$RW_DIR/.box.bmp" && rw_bmp_index "$RW_DIR/.box.bmp" 82 20 20 620 120; }
rw_close_dialogue_box()
{
    local press n end
    end=$((SECONDS + 15))
    until n="$(rw_box_tiles)" && [ "$n" -ge 30000 ]; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
    for press in 1 2 3; do
        rw_key Escape
        # Dispersing takes a second or so; a box still whole after 2 s did
        # not take the press.
        end=$((SECONDS + 2))
        while n="$(rw_box_tiles)"; do
            [ "$n" -lt 1000 ] && return 0
            [ "$n" -ge 30000 ] && [ "$SECONDS" -ge "$end" ] && break
            [ "$SECONDS" -lt $((end + 8)) ] || return 1
            sleep 0.2
        done
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
    done
    return 1
}

# rw_bmp_diff A B [X0 Y0 X1 Y1]: how many bytes of pixel data differ between
# two BMPs, or how many pixels of the rectangle (rows from the top).
rw_bmp_diff() { rw_bmp_tool diff "$@"; }

# rw_close_window: the window manager's close button (WM_DELETE_WINDOW).
rw_close_window()
{
    local helper="$RW_DIR/.wm_delete"
    if [ ! -x "$helper" ]; then
        cc -O1 -o "$helper.$$" "$RW_HERE/wm_delete.c" -lX11 && mv "$helper.$$" "$helper" || rw_fail "cannot build wm_delete"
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

# rw_press_until_exit KEY SECONDS: presses KEY, again every second while the
# game runs (a key pressed while the game fades the screen is not seen),
# until the game ends; sets RW_EXIT as rw_wait_exit does. False when it still
# runs after SECONDS.
rw_press_until_exit()
{
    local k="$1" end=$((SECONDS + ${2:-10}))
    while [ "$SECONDS" -lt "$end" ]; do
        kill -0 "$RW_GAME_PID" 2>/dev/null || break
        rw_key "$k"
        rw_wait_exit 1 && return 0
    done
    rw_wait_exit 1
}

# The debug keys are read once per frame, so on a busy machine a press can
# fall on a tick that is not its cycle's last and go unseen; one that is seen
# is seen before a screenshot asked for after it. Each is pressed again until
# a screenshot shows its effect (pressed again after that, it would undo it).
#
# rw_debug_until KEY CMD...: a screenshot, then D+KEY again and a screenshot
# after each press, until CMD succeeds on one (CMD gets its file last); at
# most six presses.
rw_debug_until()
{
    local k="$1" shot="$RW_DIR/.debug.bmp" try
    shift
    for try in 0 1 2 3 4 5 6; do
        if [ "$try" -gt 0 ]; then
            rw_hold_key d "$k"
            sleep 0.3
        fi
        rw_screenshot "$shot" || return 1
        "$@" "$shot" && return 0
    done
    return 1
}

# The flags overlay on a screenshot: its sound line (palette index 255,
# bottom left), and flag 0's digit (top left) lit as set.
rw_flags_overlay_shown() { [ "$(rw_bmp_index "$1" 255 1 461 150 468)" -gt 0 ]; }
rw_flags_overlay_gone() { ! rw_flags_overlay_shown "$1"; }
rw_flag_0_set() { [ "$(rw_bmp_index "$1" 255 0 1 7 8)" -gt 0 ]; }

# rw_flags_overlay 1|0: D+F12 until the flags overlay shows, or is gone.
rw_flags_overlay()
{
    if [ "$1" = 1 ]; then
        rw_debug_until F12 rw_flags_overlay_shown
    else
        rw_debug_until F12 rw_flags_overlay_gone
    fi
}

# rw_open_doors: D+0 (the debug key that sets flag 0, which opens the doors)
# until the flags overlay shows flag 0 set; the overlay is hidden again
# afterwards.
rw_open_doors()
{
    rw_flags_overlay 1 && rw_debug_until 0 rw_flag_0_set && rw_flags_overlay 0
}

# rw_walk_onto_doors KEY SECONDS CMD...: the doors opened (rw_open_doors),
# then KEY held until CMD succeeds (the area is finished); false when it has
# not after SECONDS.
rw_walk_onto_doors()
{
    local k="$1" end=$((SECONDS + $2))
    shift 2
    rw_open_doors || return 1
    xdotool keydown "$k"
    while [ "$SECONDS" -lt "$end" ] && ! "$@"; do
        kill -0 "$RW_GAME_PID" 2>/dev/null || break
        sleep 0.1
    done
    xdotool keyup "$k"
    "$@"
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

# rw_window_capture OUT: what the game's window itself shows (not the back
# buffer), as a PNG.
rw_window_capture()
{
    xwd -silent -id "$RW_WINDOW" 2>/dev/null | convert xwd:- "png:$1" 2>/dev/null && [ -s "$1" ]
}

# rw_window_is_frame NAME: the window holds exactly the game's own frame
# (D+F10). The window is captured between game frames taken before and
# after it (with D held, as for the frames), and shows a
# frame shown between them: wherever those frames all agree (all but what
# moved meanwhile), the capture must agree with them too. Leftovers on the
# screen stay through every try; a sprite that moves back and forth can come
# back to the same place in every frame taken and spoil that try, so a few
# tries are made. Sets RW_FRAME_DIFF to the fewest such pixels found.
rw_window_is_frame()
{
    local name="$1" try w s1 s2 s3 n
    w="$RW_DIR/$name.window.png" s1="$RW_DIR/$name.frame.bmp" s2="$RW_DIR/$name.frame2.bmp"
    s3="$RW_DIR/$name.frame3.bmp"
    RW_FRAME_DIFF=999999
    for try in 1 2 3 4 5; do
        rw_screenshot "$s1" || return 1
        xdotool keydown d
        sleep 0.2
        rw_window_capture "$w"
        xdotool keyup d
        [ -s "$w" ] || return 1
        rw_screenshot "$s2" || return 1
        rw_screenshot "$s3" || return 1
        # White where the capture differs from the first frame; black where
        # the frames differ among themselves; the product counts the first
        # without the second.
        compare -fuzz 3% "$s1" "$w" -compose src -highlight-color white -lowlight-color black \
            "$RW_DIR/.window_diff.png" 2>/dev/null
        compare -fuzz 3% "$s1" "$s2" -compose src -highlight-color black -lowlight-color white \
            "$RW_DIR/.moved2.png" 2>/dev/null
        compare -fuzz 3% "$s1" "$s3" -compose src -highlight-color black -lowlight-color white \
            "$RW_DIR/.moved3.png" 2>/dev/null
        n="$(convert "$RW_DIR/.window_diff.png" "$RW_DIR/.moved2.png" -compose multiply -composite \
            "$RW_DIR/.moved3.png" -compose multiply -composite \
            -colorspace gray -format '%[fx:round(mean*w*h)]' info: 2>/dev/null)"
        [ -n "$n" ] || return 1
        [ "$n" -lt "$RW_FRAME_DIFF" ] && RW_FRAME_DIFF="$n"
        [ "$RW_FRAME_DIFF" = 0 ] && return 0
    done
    return 1
}
