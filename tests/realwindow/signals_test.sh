# SIGTERM during the credits, in play and in the editor with a Propdesk form
# open, with the X server alive: the game is gone at once (within 3 s, as this
# script can tell on a busy machine) with status 1,
# its Propdesk with it, the exchange objects removed, no save half written
# (see exchange_lib.sh).
#
# Run as: bash signals_test.sh TREE_DIR GAME_BINARY
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/propdesk_lib.sh"
source "$(dirname "$0")/exchange_lib.sh"

pd_preflight
rw_setup "$@"
trap 'pd_cleanup' EXIT

signal_cases alive
rw_pass "SIGTERM during the credits, in play and in the editor, with the X server alive"
