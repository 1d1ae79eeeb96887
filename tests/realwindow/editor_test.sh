# The editor in a real window: F5 on the credits enters it, the window title
# becomes "Orba Editor", F12 alone writes the welcome screen's frame, and ESC
# on the welcome screen ends the program with status 1, asking nothing.
source "$(dirname "$0")/lib.sh"
rw_setup "$@"

rw_enter_editor || rw_fail "window title is '$(rw_window_name)' after F5 on the credits"

# The welcome screen's lines are drawn; F12 without D saves the frame
# (pressed again until a frame with the lines is saved).
shot="$RW_DIR/cfg/screenshot.bmp"
welcome_shown()
{
    rw_bmp_complete "$shot" || return 1
    [ "$(rw_bmp_nonblack "$shot")" -gt 300 ] && return 0
    rm -f "$shot"
    return 1
}
RW_PRESS_WAIT=2 rw_press_until F12 20 welcome_shown ||
    rw_fail "F12 in the editor wrote no screenshot with the welcome screen's text"
size="$(rw_bmp_size "$RW_DIR/cfg/screenshot.bmp")"
set -- $size
[ "$1" = 640 ] && [ "$2" = 480 ] || rw_fail "screenshot is $1x$2, not 640x480"
lit="$(rw_bmp_nonblack "$RW_DIR/cfg/screenshot.bmp")"
rw_log "welcome screen: $lit lit pixels"
[ "$lit" -gt 300 ] || rw_fail "the welcome screen shows no text ($lit lit pixels)"

kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended in the editor"
rw_key Escape
rw_wait_exit 10 || rw_fail "ESC on the welcome screen did not end the game"
[ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
# No form was asked for: Propdesk never ran.
# (The game starts it as data/Propdesk in the tree: look for that command line
# among the processes working in the copied tree.)
for p in /proc/[0-9]*; do
    [ "$p/cwd" -ef "$RW_DIR" ] 2>/dev/null || continue
    tr '\0' ' ' < "$p/cmdline" 2>/dev/null | grep -q '^data/Propdesk' && rw_fail "Propdesk is running"
done
rw_pass "editor"
