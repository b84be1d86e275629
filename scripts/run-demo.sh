#!/usr/bin/env bash
# Builds the host and starts it on a fresh copy of the demo BBS in a scratch directory.
# Call it from another terminal with: telnet 127.0.0.1 2323
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq build-essential cmake telnet
fi
cmake --preset release -S "$here" >/dev/null
cmake --build "$here/build/release" --target quayside -j"$(nproc)"

bbs=$(mktemp -d /tmp/quayside-demo-XXXXXX)
cp -r "$here/demo/." "$bbs/"
cat <<TEXT
Quayside demo BBS in $bbs
  Call it:   telnet 127.0.0.1 2323
  Log on:    Guest User, password guest (or Mary Jones / anchor, Sam Sysop / harbour)
  Locally:   ENTER at the waiting screen; ENTER again at the first-name prompt stops the host.
TEXT
sleep 2
cd "$bbs"
exec "$here/build/release/quayside" "$@"
