# Propdesk's "..." buttons under Xvfb with GTK 2, with GTK 3 alone and with
# no GTK: in every form that has one, the chooser opens in data/, a file is
# picked in it, and the form answers that file's name. A name the form's 8-bit
# text cannot carry exactly is refused and named, and the form keeps what it
# had; so is a typed character that the text cannot hold. The editor loads and
# saves through the chooser the very files picked.
# Run as: bash propdesk_chooser_test.sh TREE_DIR GAME_BINARY
#
# FLTK 1.3 loads GTK 2 for its chooser at run time (its chooser cannot use
# GTK 3) and uses a chooser of its own where there is none; with GTK 3 alone
# Propdesk uses that one at once, without loading GTK 3. Both GTKs are test
# dependencies (scripts/setup.sh); the test hides them one after the other by
# mounting an empty file over each library, in the mount namespace that lib.sh
# gives the test, so a program started afterwards cannot load it.
export LC_ALL=C

source "$(dirname "$0")/lib.sh"
rw_setup "$@"
source "$RW_HERE/propdesk_lib.sh"

REQ=/dev/shm/283A968E-5B66-42b7-9763-9BCB350A244A
RES=/dev/shm/65707D5E-E957-47db-AC39-3C90BBDA0DF5
pd_preflight
PID=""
cleanup()
{
    [ -n "$PID" ] && rw_end_pid "$PID"
    pd_cleanup
    for o in $PD_OBJECTS; do rm -f "/dev/shm/$o"; done
}
trap cleanup EXIT

fail()
{
    [ -f "$RW_DIR/propdesk.log" ] && { echo "---- Propdesk output" >&2; tail -n 20 "$RW_DIR/propdesk.log" >&2; }
    pd_root_shot failed
    rw_fail "$@"
}

# GTK's chooser keeps its settings and recently used files under the user's
# folders: these are the test's own.
export XDG_CONFIG_HOME="$RW_DIR/.config" XDG_DATA_HOME="$RW_DIR/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" || fail "cannot make the XDG folders"

PROPDESK="$RW_DIR/data/Propdesk"
[ -x "$PROPDESK" ] || fail "no Propdesk at $PROPDESK"
pd_shots_dir "$1" propdesk_chooser

# FLTK and the X libraries linked into Propdesk must stay its own: GTK's
# shared X libraries, loaded beside them, would bind to any of their symbols
# that Propdesk exported. Only the C library's (copied) streams may be there,
# and in a sanitizer build the sanitizers' own variables.
exported="$(nm -D --defined-only "$PROPDESK" | awk '$3 !~ /@GLIBC_|^__(asan|ubsan|lsan)_/ { print $3 }')"
[ -z "$exported" ] || fail "Propdesk exports symbols of what is linked into it: $(echo $exported | head -c 300)"

# The GTK libraries FLTK looks for, as files (their links resolved).
gtk_file()
{
    local f
    f="$(ldconfig -p | awk -v n="$1" '$1 == n { print $NF; exit }')"
    [ -n "$f" ] || fail "$1 is not installed (a test dependency: scripts/setup.sh installs it)"
    readlink -f "$f"
}
GTK2="$(gtk_file libgtk-x11-2.0.so.0)"
GTK3="$(gtk_file libgtk-3.so.0)"
: > "$RW_DIR/.no-library"
hide_library()
{
    mount --bind "$RW_DIR/.no-library" "$1" || fail "cannot hide $1"
    rw_log "hidden: $1"
}

text() { printf '%s' "$1"; head -c $(($2 - ${#1})) /dev/zero; }
write_request()
{
    { printf '\x05\0\0\0'; head -c 4 /dev/zero; "$@"; } > "$REQ.new" || fail "cannot write the request"
    truncate -s 4096 "$REQ.new" && mv "$REQ.new" "$REQ" || fail "cannot write the request"
}
prompt_request() { text "Load Area" 100; text "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||" 100; text "typed.lvl" 1000; }
# A slide block (type 2) at 3,4 with the animation slide.ani.
sprite_request()
{
    text "Edit Sprite" 100; head -c 4 /dev/zero
    printf '\x01\0\0\0\x03\0\0\0\x04\0\0\0\0\0\0\0\x02\0\0\0'
    text slide.ani 52
}
answer_result() { od -An -t u1 -j 4 -N 1 "$RES" | tr -d ' '; }
answer_text() { dd if="$RES" bs=1 skip=$((8 + $1)) count="$2" 2>/dev/null | { IFS= read -r -d '' t; printf '%s' "$t"; }; }

# The form's controls, in the dialog units of its template: "..." and OK.
IS_BROWSE="233 7 18 14" IS_OK="145 26 50 14" IS_ANSWER="200 1000"
SP_BROWSE="275 61 18 14" SP_OK="187 233 50 14" SP_ANSWER="124 52"

# The forms run in a folder whose name is not ASCII, holding data/ (a link to
# the tree's): the chooser must open in its data/ by the folder's very bytes.
FORM_DIR="$RW_DIR/"$'dossier-\xc3\xa9t\xc3\xa9'
mkdir "$FORM_DIR" && ln -s "$RW_DIR/data" "$FORM_DIR/data" || fail "cannot make $FORM_DIR"

# start_form OPTION TITLE: Propdesk shows the form; PD_WIN is its window.
start_form()
{
    rm -f "$RES"
    (cd "$FORM_DIR" && exec "$PROPDESK" "$1") > "$RW_DIR/propdesk.log" 2>&1 &
    PID=$!
    local i
    PD_WIN=""
    for i in $(seq 1 300); do
        PD_WIN="$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n1)"
        [ -n "$PD_WIN" ] && break
        kill -0 "$PID" 2>/dev/null || fail "Propdesk $1 ended before its form showed"
        sleep 0.1
    done
    [ -n "$PD_WIN" ] || fail "no window '$2'"
}

# visible_window NAME: the one mapped window of Propdesk with that name.
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }

# open_chooser BROWSE: clicks "..." until the chooser's window is shown
# (a click before the form can take it is lost); CHOOSER is its window.
open_chooser()
{
    local try i
    CHOOSER=""
    for try in $(seq 1 10); do
        kill -0 "$PID" 2>/dev/null || { wait "$PID"; fail "Propdesk ended (status $?) when \"...\" was pressed"; }
        pd_click_control $1
        for i in $(seq 1 30); do
            CHOOSER="$(visible_window Open)"
            [ -n "$CHOOSER" ] && return 0
            kill -0 "$PID" 2>/dev/null || { wait "$PID"; fail "Propdesk ended (status $?) when \"...\" was pressed"; }
            sleep 0.1
        done
    done
    fail "\"...\" opened no chooser"
}

# The chooser Propdesk loaded: gtk2, gtk3 or none (FLTK's own).
loaded_gtk()
{
    if grep -q "$GTK2" "/proc/$PID/maps"; then echo gtk2
    elif grep -q "$GTK3" "/proc/$PID/maps"; then echo gtk3
    else echo none; fi
}

# choose NAME: NAME typed into the chooser's file name field (GTK's location
# bar: CTRL+L) for the folder shown, and ENTER; again until the chooser has
# closed.
choose()
{
    local try i
    for try in 1 2 3; do
        xdotool windowfocus --sync "$CHOOSER" >/dev/null 2>&1 || xdotool windowfocus "$CHOOSER" 2>/dev/null
        for i in $(seq 1 20); do
            [ "$(xdotool getwindowfocus 2>/dev/null)" = "$CHOOSER" ] && break
            sleep 0.1
        done
        # GTK's location bar: the name typed over what it holds. FLTK's field
        # holds the folder's path: the name goes after it.
        if [ "$CHOOSER_KIND" = none ]; then
            xdotool key End
        else
            xdotool key ctrl+l ctrl+a
        fi
        LC_ALL=C.UTF-8 xdotool type --delay 20 "$1"
        xdotool key Return
        for i in $(seq 1 50); do
            xdotool getwindowgeometry "$CHOOSER" >/dev/null 2>&1 || return 0
            [ -z "$(visible_window Open)" ] && return 0
            sleep 0.1
        done
        rw_log "the chooser stayed open after '$1' (attempt $try)"
    done
    pd_root_shot chooser-open
    fail "the chooser did not take '$1'"
}

# finish_form OK: OK pressed until Propdesk has ended with an answer.
finish_form()
{
    local try i
    for try in $(seq 1 10); do
        pd_click_control $1
        for i in $(seq 1 20); do
            if ! kill -0 "$PID" 2>/dev/null; then
                wait "$PID" || fail "Propdesk ended with status $?"
                PID=""
                [ "$(answer_result)" = 1 ] || fail "the form was not answered OK"
                return 0
            fi
            sleep 0.1
        done
    done
    fail "OK did not end the form"
}

# pick OPTION TITLE FORM FILE KIND: the form of OPTION, "..." pressed, the file
# data/FILE picked in a chooser of KIND; the answer must be FILE.
pick()
{
    local option="$1" title="$2" form="$3" file="$4" kind="$5" browse ok answer
    eval "browse=\$${form}_BROWSE ok=\$${form}_OK answer=\$${form}_ANSWER"
    rw_log "$option: picking $file ($kind)"
    start_form "$option" "$title"
    open_chooser "$browse"
    CHOOSER_KIND="$(loaded_gtk)"
    [ "$CHOOSER_KIND" = "$kind" ] || fail "$option: the chooser is '$CHOOSER_KIND', expected '$kind'"
    pd_root_shot "$option-$kind"
    choose "$file"
    finish_form "$ok"
    [ "$(answer_text $answer)" = "$file" ] || fail "$option ($kind): picked $file, answered '$(answer_text $answer)'"
}

# refused KIND: the prompt's "..." picks data/café.lvl (its name in UTF-8),
# which the form's 8-bit text would carry as caf\xe9.lvl, another file: the
# pick is refused with a message that names it, and the prompt answers what
# was typed into it before.
refused()
{
    local kind="$1" box="" i
    rw_log "-is: picking café.lvl ($kind)"
    start_form -is "Load Area"
    open_chooser "$IS_BROWSE"
    CHOOSER_KIND="$(loaded_gtk)"
    choose "$CAFE"
    for i in $(seq 1 100); do
        grep -qF "the name \"$CAFE\" cannot be carried exactly" "$RW_DIR/propdesk.log" && box="$(visible_window Propdesk)"
        [ -n "$box" ] && break
        kill -0 "$PID" 2>/dev/null || fail "Propdesk ended after café.lvl was picked"
        sleep 0.1
    done
    [ -n "$box" ] || fail "no message named the refused café.lvl ($kind)"
    pd_root_shot "refused-$kind"
    for i in $(seq 1 30); do
        xdotool windowfocus "$box" 2>/dev/null
        xdotool key Return
        sleep 0.2
        [ -z "$(visible_window Propdesk)" ] && break
    done
    [ -z "$(visible_window Propdesk)" ] || fail "the message box did not close"
    finish_form "$IS_OK"
    [ "$(answer_text $IS_ANSWER)" = typed.lvl ] || fail "the refused pick answered '$(answer_text $IS_ANSWER | od -c)'"
}

# xdotool types a letter that the keyboard map lacks by mapping it for a
# moment on a spare key; the letter gets a key of its own for good instead.
spare="$(xmodmap -pke | awk '$1 == "keycode" && NF == 3 { print $2 }' | tail -n2)"
[ "$(echo "$spare" | wc -w)" = 2 ] || fail "no two spare key codes for the letters"
xmodmap -e "keycode ${spare%%[!0-9]*} = eacute Eacute" -e "keycode ${spare##*[!0-9]} = U65E5" ||
    fail "cannot map the letters on key codes $spare"

# Typed, a character that the form's 8-bit text cannot hold is refused with a
# message, not taken as '?': the prompt answers what it held with the rest.
rw_log "-is: typing a character beyond ISO 8859-1"
write_request prompt_request
start_form -is "Load Area"
xdotool windowfocus --sync "$PD_WIN" >/dev/null 2>&1
box=""
for try in $(seq 1 10); do
    xdotool key End
    LC_ALL=C.UTF-8 xdotool type "$(printf '\xe6\x97\xa5')"
    for i in $(seq 1 20); do
        box="$(visible_window Propdesk)"
        [ -n "$box" ] && break 2
        sleep 0.1
    done
done
[ -n "$box" ] || fail "no message for a typed character beyond ISO 8859-1"
pd_root_shot typed-refused
for i in $(seq 1 30); do
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Return
    sleep 0.2
    [ -z "$(visible_window Propdesk)" ] && break
done
[ -z "$(visible_window Propdesk)" ] || fail "the message box did not close"
xdotool windowfocus --sync "$PD_WIN" >/dev/null 2>&1
xdotool key End
xdotool type x
finish_form "$IS_OK"
[ "$(answer_text $IS_ANSWER)" = typed.lvlx ] || fail "typed 'typed.lvl', U+65E5, 'x': answered '$(answer_text $IS_ANSWER)'"

CAFE=$'caf\xc3\xa9.lvl'
: > "$RW_DIR/data/picked.lvl"
: > "$RW_DIR/data/picked.ani"
: > "$RW_DIR/data/$CAFE"

# The editor's own road with GTK 2: L, "..." in the "Load File" prompt, 102.lvl
# picked, OK: the editor loads it; F3, "..." in the "Save File" prompt, the
# copy saved.lvl picked, OK: the save writes that very file.
cp "$RW_DIR/data/101.lvl" "$RW_DIR/data/saved.lvl"
editor_pick()
{
    local key="$1" title="$2" file="$3"
    rw_key "$key"
    pd_wait_form "$title" 10 || fail "$key showed no '$title' prompt"
    PID="$(pd_propdesk_pids)"
    open_chooser "$IS_BROWSE"
    CHOOSER_KIND="$(loaded_gtk)"
    [ "$CHOOSER_KIND" = gtk2 ] || fail "the editor's Propdesk has the chooser '$CHOOSER_KIND', expected gtk2"
    choose "$file"
    xdotool windowfocus --sync "$PD_WIN" >/dev/null 2>&1
    pd_click_control $IS_OK
    pd_wait_form_gone 10 || fail "OK did not close the '$title' prompt"
    PID=""
    pd_refocus_game
}
rw_enter_editor || fail "window title is '$(rw_window_name)' after F5 on the credits"
editor_pick l "Load File" 102.lvl
pd_wait_title "Orba Editor - 102.lvl" 5 || fail "after picking 102.lvl the title is '$(rw_window_name)'"
before="$(md5sum < "$RW_DIR/data/saved.lvl")"
editor_pick F3 "Save File" saved.lvl
pd_wait_title "Orba Editor - saved.lvl" 5 || fail "after the save the title is '$(rw_window_name)'"
rw_wait_for 5 eval '[ "$(md5sum < "$RW_DIR/data/saved.lvl")" != "$before" ]' ||
    fail "the save did not write the picked saved.lvl"
pd_check_area "$RW_DIR/data/saved.lvl" "$RW_DIR/data/102.lvl" || fail "data/saved.lvl does not read like 102.lvl"
pd_quit_editor

# Each phase: the GTKs left installed, and the chooser that must show.
for phase in "gtk2+gtk3 gtk2" "gtk3 none" "none none"; do
    set -- $phase
    installed="$1" kind="$2"
    rw_log "installed: $installed"
    case "$installed" in
        gtk3) hide_library "$GTK2" ;;
        none) hide_library "$GTK3" ;;
    esac
    write_request prompt_request
    pick -is "Load Area" IS picked.lvl "$kind"
    write_request sprite_request
    pick -sp "Edit Sprite" SP picked.ani "$kind"
    [ "$installed" = gtk3 ] && continue  # the same chooser as with none
    write_request prompt_request
    refused "$kind"
done

rw_pass
