#!/usr/bin/env bash
# Sets everything up and runs every test (headless ones and the real-window
# ones under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
