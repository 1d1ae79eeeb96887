# The sprite form (-sp) and the texture form (-tx) through the real toolkit in
# a real window. Area 101 is loaded; in the sprite mode SPACE and E open "Add
# New Sprite", its X and Y are typed and OK pressed, ENTER places the sprite;
# in the texture mode TAB and E open "Edit Texture" on the first texture, its
# Add button appends a copy of the first piece and OK applies it. The area
# saved under a new name holds one sprite more (at the typed cell) and one
# texture piece more than the one loaded, and nothing else changed.
#
# Run as: bash editor_propdesk_sprite_texture_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
pd_shots_dir "$1" editor_propdesk_sprite_texture
trap 'pd_cleanup' EXIT

AREA=101.lvl
SAVE_NAME=e2e_sprite_texture.1

# The number after SPRITECOUNT=, and the number of texture pieces ("[ NAME X Y FLIP ]").
sprite_count() { awk '$1 == "SPRITECOUNT=" { print $2 }' "$1"; }
piece_count() { grep -oE '\[ [^] ]+ -?[0-9]+ -?[0-9]+ [NVH]+ \]' "$1" | wc -l; }

# F5 on the credits; the game is started again when no F5 landed on them.
rw_enter_editor || rw_fail "window title is '$(rw_window_name)' after F5 on the credits"
pd_load_area "$AREA"

# ---- The sprite form: X and Y typed into their edits, OK.
rw_key 1
rw_key space
rw_key e
pd_wait_form "Add New Sprite" 10 || rw_fail "SPACE and E in the sprite mode showed no 'Add New Sprite' form"
pd_root_shot 01-sprite-form
# The ID edit has the focus; X and Y follow it.
pd_form_keys Tab ctrl+a "type:5" Tab ctrl+a "type:4"
pd_root_shot 02-sprite-form-typed
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the sprite form"
pd_refocus_game
rw_key Return
sleep 0.3
pd_game_shot 03-sprite-placed || rw_fail "no screenshot after placing the sprite"

# ---- The texture form: Add, then OK.
rw_key 2
rw_key Tab
rw_key e
pd_wait_form "Edit Texture" 10 || rw_fail "TAB and E in the texture mode showed no 'Edit Texture' form"
pd_root_shot 04-texture-form
pd_click_control 220 76 57 14
pd_root_shot 05-texture-form-added
pd_form_keys Return
pd_wait_form_gone 10 || rw_fail "ENTER did not close the texture form"
pd_refocus_game
kill -0 "$RW_GAME_PID" 2>/dev/null || rw_fail "the game ended after the forms"

pd_save_area "$SAVE_NAME"
saved="$RW_DIR/data/$SAVE_NAME"
cp "$saved" "$PD_SHOTS/$SAVE_NAME"

before="$(sprite_count "$RW_DIR/data/$AREA")"
after="$(sprite_count "$saved")"
rw_log "sprites: $before loaded, $after saved; pieces: $(piece_count "$RW_DIR/data/$AREA") loaded, $(piece_count "$saved") saved"
[ "$after" = $((before + 1)) ] || rw_fail "the sprite form's answer added no sprite ($before before, $after after)"
[ "$(piece_count "$saved")" = $(($(piece_count "$RW_DIR/data/$AREA") + 1)) ] ||
    rw_fail "the texture form's Add did not reach the area"
# The new sprite stands on the typed cell: a sprite line that the loaded
# area does not have, holding 5 and 4 as its start cell.
new_lines="$(diff <(grep -- '-->' "$RW_DIR/data/$AREA") <(grep -- '-->' "$saved") | grep '^>')"
rw_log "new sprite line: $new_lines"
echo "$new_lines" | grep -qE ' 5 4( |$)' || rw_fail "the new sprite is not at the typed cell 5,4: '$new_lines'"

pd_quit_editor
rw_pass "sprite and texture forms through the real toolkit"
