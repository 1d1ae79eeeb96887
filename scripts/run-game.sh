#!/usr/bin/env bash
# Sets everything up and starts the game from its runnable tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd build/tree
exec ./game
