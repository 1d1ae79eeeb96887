# Helpers for the real-window tests that drive the editor together with the
# real Propdesk; sourced after lib.sh. Every wait is bounded.

PD_OBJECTS="283A968E-5B66-42b7-9763-9BCB350A244A 65707D5E-E957-47db-AC39-3C90BBDA0DF5 2E97CDC9-2492-4ccc-82AE-9B8D4523AB7C E73FEB54-71A5-4f9f-922E-8A1E0586B864"
PD_WIN=""
PD_SHOTS=""
PD_LAST_SHOT=""

pd_objects_list()
{
    local o out=""
    for o in $PD_OBJECTS; do
        [ -e "/dev/shm/$o" ] && out="$out $o"
    done
    echo "${out# }"
}

pd_objects_present() { [ -n "$(pd_objects_list)" ]; }

# pd_objects_in_use: true while a live process maps one of the exchange's
# objects (another game, started by someone else, holding them).
pd_objects_in_use()
{
    local o
    for o in $PD_OBJECTS; do
        grep -l -s "/dev/shm/$o" /proc/[0-9]*/maps >/dev/null 2>&1 && return 0
    done
    return 1
}

# The exchange's objects have fixed names; lib.sh gives every test a private
# /dev/shm, so none may be there before the game starts.
pd_preflight()
{
    pd_objects_present && rw_fail "the private /dev/shm already holds the exchange's objects: $(pd_objects_list)"
    return 0
}

# pd_shots_dir TREE_DIR NAME: <build>/realwindow-shots/NAME, emptied.
pd_shots_dir()
{
    local base="${RW_SHOTS:-$(dirname "$(cd "$1" && pwd)")/realwindow-shots}"
    PD_SHOTS="$base/$2"
    mkdir -p "$PD_SHOTS" || rw_fail "cannot create $PD_SHOTS"
    rm -f "$PD_SHOTS"/*
    rw_log "screenshots in $PD_SHOTS"
}

# Processes started from the copied tree (the game's Propdesk children,
# zombies left out). The working folder is compared by the test's own -ef
# (no process started per entry of /proc: this runs in polling loops).
pd_tree_processes()
{
    local p stat
    for p in /proc/[0-9]*; do
        [ "$p/cwd" -ef "$RW_DIR" ] 2>/dev/null || continue
        stat="$(awk '{print $3}' "$p/stat" 2>/dev/null)"
        [ "$stat" = Z ] && continue
        echo "${p#/proc/} $(tr '\0' ' ' < "$p/cmdline" 2>/dev/null)"
    done
}

pd_propdesk_pids() { pd_tree_processes | awk '$2 == "data/Propdesk" {print $1}'; }

pd_no_stray_propdesk() { [ -z "$(pd_propdesk_pids)" ]; }

pd_cleanup()
{
    local p
    for p in $(pd_propdesk_pids); do
        kill "$p" 2>/dev/null
    done
    local killed=""
    [ -n "$RW_GAME_PID" ] && kill -0 "$RW_GAME_PID" 2>/dev/null && killed=1
    rw_cleanup
    # A game killed here cannot remove its objects; drop them unless another
    # program uses them.
    if [ -n "$killed" ] && ! pd_objects_in_use; then
        for p in $PD_OBJECTS; do rm -f "/dev/shm/$p"; done
    fi
}

# pd_wait_title TITLE SECONDS: waits for the game window's title.
pd_wait_title()
{
    local want="$1" seconds="${2:-5}" i
    for i in $(seq 1 $((seconds * 10))); do
        [ "$(rw_window_name)" = "$want" ] && return 0
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# pd_wait_form TITLE SECONDS: waits for a Propdesk window with exactly that
# title, sets PD_WIN and gives it the focus.
pd_wait_form()
{
    local title="$1" seconds="${2:-10}" i id
    PD_WIN=""
    for i in $(seq 1 $((seconds * 10))); do
        id="$(xdotool search --name "^$title\$" 2>/dev/null | head -n1)"
        if [ -n "$id" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1; then
            PD_WIN="$id"
            break
        fi
        kill -0 "$RW_GAME_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    [ -n "$PD_WIN" ] || return 1
    [ -n "$(pd_propdesk_pids)" ] || { rw_log "window '$title' is not Propdesk's"; return 1; }
    # Mapped first, then focused: keys typed before either would be lost.
    local tries
    for tries in $(seq 1 50); do
        xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -qx "$PD_WIN" && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$PD_WIN" >/dev/null 2>&1 || xdotool windowfocus "$PD_WIN" 2>/dev/null
    for tries in $(seq 1 20); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$PD_WIN" ] && break
        sleep 0.1
    done
    return 0
}

# pd_form_keys KEY...: keys for the focused form; "type:TEXT" types TEXT.
pd_form_keys()
{
    local k
    for k in "$@"; do
        case "$k" in
            type:*) xdotool type --delay 40 "${k#type:}" ;;
            *) xdotool key "$k" ;;
        esac
        sleep 0.2
    done
}

# pd_wait_form_gone SECONDS: the form's window has gone and Propdesk has ended.
pd_wait_form_gone()
{
    local seconds="${1:-10}" i
    for i in $(seq 1 $((seconds * 10))); do
        if ! xdotool getwindowgeometry "$PD_WIN" >/dev/null 2>&1 && pd_no_stray_propdesk; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

pd_refocus_game()
{
    xdotool windowfocus --sync "$RW_WINDOW" >/dev/null 2>&1 || xdotool windowfocus "$RW_WINDOW" 2>/dev/null
    sleep 0.3
}

# pd_game_shot NAME: F12 (the editor's own screenshot) into the shots folder
# as NAME.bmp (and NAME.png with RW_PNG=1); PD_LAST_SHOT is the BMP.
pd_game_shot()
{
    local shot="$RW_DIR/cfg/screenshot.bmp"
    rm -f "$shot"
    RW_PRESS_WAIT=2 rw_press_until F12 "${PD_SHOT_SECONDS:-20}" rw_bmp_complete "$shot" || return 1
    PD_LAST_SHOT="$PD_SHOTS/$1.bmp"
    cp "$shot" "$PD_LAST_SHOT" || return 1
    # A PNG beside it only on request (RW_PNG=1): a converter per picture
    # weighs on a machine running every real-window test at once.
    [ -z "${RW_PNG:-}" ] || convert "$PD_LAST_SHOT" "$PD_SHOTS/$1.png" 2>/dev/null
    return 0
}

# pd_root_shot NAME: the whole X screen (the Propdesk window over the game).
pd_root_shot()
{
    timeout 10 import -window root "$PD_SHOTS/$1.png" 2>/dev/null || rw_log "no root screenshot $1"
}

# pd_data_digest: one line per file under data/ with its checksum.
pd_data_digest() { (cd "$RW_DIR/data" && find . -type f | sort | xargs md5sum) | md5sum; }

# pd_legend_shown BMP: the cell-kind legend (top right, y 0 to 9) is drawn.
pd_legend_shown()
{
    set -- "$1" $(rw_bmp_size "$1")
    [ "$4" = 8 ] && [ "$2" = 640 ] || return 1
    # Four words in four colours.
    [ "$(rw_bmp_colours "$1" 470 0 639 9)" -ge 4 ]
}

# pd_check_area SAVED ORIGINAL: SAVED has the area file's header and sections
# in order and holds the same words as ORIGINAL (the area it was loaded from).
pd_check_area()
{
    local saved="$1" orig="$2" want1 want2 key pos n
    local -a ow sw
    read -r -d '' -a ow < <(LC_ALL=C tr -s ' \t\r\n' '\n\n\n\n' < "$orig"; printf '\0')
    read -r -d '' -a sw < <(LC_ALL=C tr -s ' \t\r\n' '\n\n\n\n' < "$saved"; printf '\0')
    want1="DATAFILE= ${ow[1]} PAL= ${ow[3]}"
    [ "$(sed -n 1p "$saved")" = "$want1" ] || { echo "first line '$(sed -n 1p "$saved")', expected '$want1'" >&2; return 1; }
    want2="NEXT_FILE= ${ow[5]}"
    [ "$(sed -n 2p "$saved")" = "$want2" ] || { echo "second line '$(sed -n 2p "$saved")'" >&2; return 1; }
    pos=0
    for key in AREA_GRID= FLAGS= TRIGGER_COUNT= SPRITECOUNT= SOUND_MIDI= \
               SOUND_TRIGGER_COUNT= RAIN_EFFECT= TEXTURECOUNT= ANI_COUNT= DIALOGUE=; do
        while [ "$pos" -lt "${#sw[@]}" ] && [ "${sw[$pos]}" != "$key" ]; do pos=$((pos + 1)); done
        [ "$pos" -lt "${#sw[@]}" ] || { echo "section $key missing or out of order" >&2; return 1; }
        pos=$((pos + 1))
    done
    n=${#ow[@]}
    [ "${#sw[@]}" -lt "$n" ] && n=${#sw[@]}
    for ((pos = 0; pos < n; pos++)); do
        if [ "${sw[$pos]}" != "${ow[$pos]}" ]; then
            echo "word $pos is '${sw[$pos]}', the loaded area has '${ow[$pos]}' (context: ${ow[*]:$((pos > 4 ? pos - 4 : 0)):8})" >&2
            return 1
        fi
    done
    [ "${#sw[@]}" = "${#ow[@]}" ] || { echo "${#sw[@]} words saved, the loaded area has ${#ow[@]}" >&2; return 1; }
}

# pd_click_control X Y WIDTH HEIGHT: clicks the middle of a control of the
# form PD_WIN, given in the dialog units of its template.
pd_click_control()
{
    local geo wx wy
    geo="$(xdotool getwindowgeometry --shell "$PD_WIN" 2>/dev/null)" || return 1
    wx="$(echo "$geo" | sed -n 's/^X=//p')"
    wy="$(echo "$geo" | sed -n 's/^Y=//p')"
    local px=$(( wx + ($1 + $3 / 2) * 3 / 2 )) py=$(( wy + ($2 + $4 / 2) * 13 / 8 ))
    xdotool mousemove "$px" "$py" click 1
    sleep 0.2
}

# pd_bmp_row_lit BMP Y0 Y1: how many pixels of rows Y0 to Y1 are not black.
pd_bmp_row_lit() { rw_bmp_nonblack "$1" 0 "$2" 639 "$3"; }

# pd_load_area NAME: L on the editor, NAME typed into the 'Load File' prompt
# and ENTER; the window title names the area.
pd_load_area()
{
    rw_key l
    pd_wait_form "Load File" 10 || rw_fail "L showed no 'Load File' prompt"
    pd_form_keys "type:$1" Return
    pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Load File' prompt"
    pd_refocus_game
    pd_wait_title "Orba Editor - $1" 5 || rw_fail "after loading $1 the title is '$(rw_window_name)'"
}

# pd_save_area NAME: F3, NAME typed into the 'Save File' prompt and ENTER;
# the save writes data/NAME.
pd_save_area()
{
    rw_key F3
    pd_wait_form "Save File" 10 || rw_fail "F3 showed no 'Save File' prompt"
    pd_form_keys "type:$1" Return
    pd_wait_form_gone 10 || rw_fail "ENTER did not close the 'Save File' prompt"
    pd_refocus_game
    rw_wait_file "data/$1" 5 || rw_fail "the save wrote no data/$1"
}

# pd_quit_editor [WHAT]: ESC (WHAT, for the message: "ESC"), the 'Close
# Editor' question answered with ENTER; the program ends with status 1 and
# leaves no exchange objects in /dev/shm.
pd_quit_editor()
{
    rw_key Escape
    pd_wait_form "Close Editor" 10 || rw_fail "${1:-ESC} showed no 'Close Editor' question"
    pd_form_keys Return
    pd_wait_form_gone 10 || rw_fail "ENTER did not close the exit question"
    rw_wait_exit 10 || rw_fail "the game did not end after the exit was confirmed"
    [ "$RW_EXIT" = 1 ] || rw_fail "exit status $RW_EXIT, expected 1"
    pd_objects_present && rw_fail "exchange objects are left in /dev/shm: $(pd_objects_list)"
}
