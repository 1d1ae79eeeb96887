#!/usr/bin/env bash
# Sets everything up and starts the game from its runnable tree, as the user
# who called the script (see scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_caller.sh
bash scripts/setup.sh
cd build/tree
as_caller ./game
