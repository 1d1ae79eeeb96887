#!/usr/bin/env bash
# Sets up what the game needs and starts it from its runnable tree, as the
# user who called the script (see scripts/setup.sh). Only the game, Propdesk
# and the data are built here; the tests and benchmarks are built by
# scripts/run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_caller.sh
bash scripts/setup.sh game
cd build/tree
as_caller ./game
