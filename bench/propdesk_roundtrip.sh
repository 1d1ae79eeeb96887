#!/bin/bash
# Runs propdesk_roundtrip_bench with a /dev/shm of its own (Propdesk uses the
# exchange's standard object names, which a running game may hold):
#   bash bench/propdesk_roundtrip.sh BUILD_DIR [benchmark options]
build="$(cd "${1:?usage: propdesk_roundtrip.sh BUILD_DIR [options]}" && pwd)"
shift
inner='mount -t tmpfs -o mode=1777 bench-shm /dev/shm && exec "$@"'
if unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private bash -c "$inner" bash "$build/bench/propdesk_roundtrip_bench" "$@"
fi
exec unshare -U -r -m --propagation private bash -c "$inner" bash "$build/bench/propdesk_roundtrip_bench" "$@"
