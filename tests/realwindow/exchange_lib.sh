# Helpers of the tests of the exchange across ends of the game (a game
# killed, a left-over Propdesk, a termination signal); sourced after lib.sh
# and propdesk_lib.sh.

# The signal tests: signals_test.sh with the X server alive,
# signals_no_display_test.sh after it has gone. SIGTERM ends the game as its
# close button does: during the credits, in play and in the editor with a Propdesk form open the game is
# gone at once (within 3 s, as the polling here can tell) with status 1 (not 134 from an abort, not 143 from the
# signal itself), its form and Propdesk are gone, the exchange objects are
# removed and no save is left half written.

# True once the game's process has ended (a zombie not yet reaped counts).
game_gone()
{
    local st
    kill -0 "$RW_GAME_PID" 2>/dev/null || return 0
    st="$(awk '{print $3}' "/proc/$RW_GAME_PID/stat" 2>/dev/null)"
    [ -z "$st" ] || [ "$st" = Z ]
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# to_play: the road from the credits into area 101 (ENTER on the title, the
# save slot and the world map), pressed until the area has been written back.
to_play()
{
    rm -f "$RW_DIR/data/output.txt"
    RW_PRESS_WAIT=1.5 rw_press_until Return 60 test -s "$RW_DIR/data/output.txt" ||
        rw_fail "ENTER never led into area 101"
    rw_wait_for 5 test -s "$RW_DIR/cfg/game_1.sav" || rw_fail "no save slot was chosen on the way"
}

# to_editor: a new game, and F5 on its credits (a new game again when F5
# missed them): the editor's welcome screen.
to_editor()
{
    rw_enter_editor || rw_fail "F5 never led from the credits into the editor"
}

# open_load_prompt [KEY] [WHAT]: KEY (L by default; F2 in an editing mode)
# and the 'Load File' prompt it opens, waited for; WHAT names the press in
# the failure ("the second L").
open_load_prompt()
{
    local key="${1:-l}"
    rw_key "$key"
    pd_wait_form "Load File" 10 || rw_fail "${2:-$key} showed no 'Load File' prompt"
}

# kill_game: kill -9 of the game, its status collected.
kill_game()
{
    kill -9 "$RW_GAME_PID"
    wait "$RW_GAME_PID" 2>/dev/null
    RW_GAME_PID=""
}

# to_editor_form: to_editor, then L: the load prompt is open.
to_editor_form()
{
    to_editor
    open_load_prompt l L
    pd_objects_present || rw_fail "the editor holds no exchange objects"
}

# term_and_check WHERE DISPLAY [form]: sends SIGTERM and checks how the game
# ends ("form": a Propdesk form is open, which must end with the game).
term_and_check()
{
    local where="$1" display="$2" t0 t1 took form_pids=""
    # Only the editor case has Propdesk running (looking for it is slow).
    [ -n "${3:-}" ] && form_pids="$(pd_propdesk_pids)"
    if [ "$display" = gone ]; then
        rw_end_pid "$RW_XVFB_PID"
        RW_XVFB_PID=""
    fi
    t0="$(now_ms)"
    kill -TERM "$RW_GAME_PID" 2>/dev/null
    while ! game_gone; do
        [ $(($(now_ms) - t0)) -gt 5000 ] && break
        sleep 0.02
    done
    t1="$(now_ms)"
    took=$((t1 - t0))
    game_gone || rw_fail "$where, X server $display: the game is still there 5 s after SIGTERM"
    rw_wait_exit 5 || rw_fail "$where, X server $display: cannot collect the game's status"
    rw_log "$where, X server $display: gone after $took ms, status $RW_EXIT"
    [ "$RW_EXIT" = 1 ] || rw_fail "$where, X server $display: exit status $RW_EXIT, expected 1"
    # The game itself is gone within its 300 ms of grace; the rest of the
    # bound is for this loop's own polling on a busy machine.
    [ "$took" -le 3000 ] || rw_fail "$where, X server $display: the game took $took ms to end"
    pd_objects_present && rw_fail "$where, X server $display: exchange objects are left in /dev/shm: $(pd_objects_list)"
    local p
    for p in $form_pids; do
        rw_wait_for 2 eval "! kill -0 $p 2>/dev/null" ||
            rw_fail "$where, X server $display: Propdesk $p outlived the game"
    done
    [ -z "${3:-}" ] || pd_no_stray_propdesk || rw_fail "$where, X server $display: a Propdesk process outlived the game"
    # Nothing half saved: the save slot is whole, no temporary file is left.
    if [ -e "$RW_DIR/cfg/game_1.sav" ]; then
        [ "$(stat -c %s "$RW_DIR/cfg/game_1.sav")" = 70 ] ||
            rw_fail "$where, X server $display: cfg/game_1.sav is $(stat -c %s "$RW_DIR/cfg/game_1.sav") bytes"
    fi
    local left
    left="$(find "$RW_DIR/cfg" "$RW_DIR/data" -newer "$RW_DIR/.display" -name '*.tmp*' 2>/dev/null)"
    [ -z "$left" ] || rw_fail "$where, X server $display: temporary files left: $left"
}

# signal_cases DISPLAY: the three cases, each in a game of its own; DISPLAY
# "gone" ends the X server just before the signal (and starts a new one for
# the next case).
signal_cases()
{
    local display="$1"
    [ -n "$RW_XVFB_PID" ] || rw_start_xvfb
    rw_start_game
    term_and_check credits "$display"

    [ -n "$RW_XVFB_PID" ] || rw_start_xvfb
    rw_start_game
    to_play
    term_and_check play "$display"

    [ -n "$RW_XVFB_PID" ] || rw_start_xvfb
    rm -f "$RW_DIR/cfg/game_1.sav"
    to_editor_form
    [ -n "$(pd_propdesk_pids)" ] || rw_fail "no Propdesk behind the load prompt"
    term_and_check "editor with its load prompt open" "$display" form
}
