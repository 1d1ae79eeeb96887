# The X server ends during the credits, in play and in the editor with a
# Propdesk form open, and SIGTERM follows at once: the game is gone at once
# (within 3 s) with status 1, its Propdesk with it, the exchange objects removed, no
# save half written (see exchange_lib.sh). The lost display alone ends the
# game, so whichever of the two comes first ends it here; signals_test sends
# the signal with the X server alive.
#
# Run as: bash signals_no_display_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
trap 'pd_cleanup' EXIT

signal_cases gone
rw_pass "the X server gone, then SIGTERM, during the credits, in play and in the editor"
