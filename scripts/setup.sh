#!/usr/bin/env bash
# Installs what the project needs on a Debian machine and builds it.
# usage: bash scripts/setup.sh [game]
#        (with "game" only what the game needs: the program, Propdesk and the
#        data of build/tree; without it everything, the tests and benchmarks
#        too)
#
# Works as root (with or without sudo on the machine) and as a normal user:
# only the installation of missing packages needs root, and as a normal user
# that one step goes through sudo (and says so). The build always belongs to
# the user who calls the script; started through sudo, the build and the game
# run as the user who called sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/as_caller.sh
only=""
case "${1:-}" in
  "") ;;
  game) only=game ;;
  *) echo "usage: bash scripts/setup.sh [game]" >&2; exit 2 ;;
esac

pkgs=(cmake g++ clang libclang-rt-dev make pkg-config liballegro4-dev libasound2-dev freepats libfltk1.3-dev libxinerama-dev
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool xauth x11-xserver-utils x11-apps imagemagick
      libgtk2.0-0 libgtk-3-0)  # GTK 2 and 3: Propdesk's file chooser is tested with each
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "setup: installing missing packages: ${missing[*]}" >&2
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    echo "setup: installing missing packages with sudo (root rights needed for this step only): ${missing[*]}" >&2
    as_root=(sudo)
  else
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root; run this script as root once, or install sudo" >&2
    exit 1
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# A build folder made earlier by another user (for instance with sudo) cannot
# be written: say so instead of failing half way.
if [ -e build ] && ! as_caller test -w build; then
  echo "setup: build/ belongs to $(stat -c %U build), not to $(as_caller id -un): remove it (it was probably made with sudo)" >&2
  exit 1
fi
as_caller cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$only" = game ]; then
  as_caller cmake --build build -j"$(nproc)" --target game Propdesk assets
else
  as_caller cmake --build build -j"$(nproc)"
fi
