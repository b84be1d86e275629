#!/usr/bin/env bash
# Builds the host and runs it on the demo BBS in demo-bbs/ inside the checkout (ignored by
# git). The first run copies demo/ there; later runs reuse it, so mail and uploads stay.
#   scripts/run-demo.sh [--fresh] [host options...]
#   --fresh   start again from a new copy of demo/
# Call it from another terminal with: telnet 127.0.0.1 2323
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bbs=${QUAYSIDE_DEMO_DIR:-$here/demo-bbs}  # tests run it elsewhere

fresh=0
options=()
for argument in "$@"; do
    if [ "$argument" = "--fresh" ]; then fresh=1; else options+=("$argument"); fi
done

# What building needs, and what a caller needs to call the demo.
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(build-essential)
command -v pkg-config >/dev/null || missing+=(pkg-config)
dpkg -s libssh-dev >/dev/null 2>&1 || missing+=(libssh-dev)  # the SSH line
command -v telnet >/dev/null || missing+=(telnet)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

binary=${QUAYSIDE_BIN:-}  # tests give a binary already built
if [ -z "$binary" ]; then
    cmake --preset release -S "$here" >/dev/null
    cmake --build "$here/build/release" --target quayside -j"$(nproc)"
    binary=$here/build/release/quayside
fi

if [ "$fresh" = 1 ]; then rm -rf "$bbs"; fi
if [ ! -e "$bbs/QUAYSIDE.CFG" ]; then
    mkdir -p "$bbs"
    cp -r "$here/demo/." "$bbs/"
    chmod 600 "$bbs/QUAYSIDE.CFG"  # it holds the passwords
    state="a new copy of the demo"
else
    state="kept from the last run (--fresh starts again)"
fi
cat <<TEXT
Quayside demo BBS in $bbs, $state
  Call it:   telnet 127.0.0.1 2323
  Log on:    Guest User, password guest (or Mary Jones / anchor, Sam Sysop / harbour)
  Locally:   ENTER at the waiting screen; ENTER again at the first-name prompt stops the host.
TEXT
if [ -t 1 ]; then sleep 2; fi
cd "$bbs"
exec "$binary" "${options[@]}"
