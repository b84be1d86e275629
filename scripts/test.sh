#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), checks the formatting, proves each library links alone, runs every
# test, clang-tidy and a short fuzzing pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

packages=(build-essential ccache cmake clang clang-format clang-tidy libclang-rt-14-dev
          libgtest-dev libgmock-dev lrzsz socat expect telnet tmux python3 python3-xmodem
          python3-pexpect)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

echo "== formatting"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build (asan + ubsan, -Werror)"
cmake --preset asan >/dev/null
cmake --build build/asan -j"$(nproc)"

echo "== each library links alone (its whole archive, its declared dependencies only)"
cmake --build build/asan -j"$(nproc)" --target link_alone

echo "== tests"
ctest --preset asan -j2

echo "== clang-tidy (bug-prone patterns, function size)"
run-clang-tidy -quiet -p build/asan -j "$(nproc)" "$here/src/" >build/asan/clang-tidy.log 2>&1 ||
    { grep -E "error:|warning:" build/asan/clang-tidy.log | grep -v "warnings generated"; exit 1; }

echo "== fuzzing (a short pass per target)"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$(nproc)"
for target in build/fuzz/fuzz/fuzz_*; do
    corpus=$(mktemp -d)
    "$target" -max_total_time=20 -rss_limit_mb=2048 "$corpus" >/dev/null 2>"$corpus.log" ||
        { cat "$corpus.log"; echo "fuzz target $target failed"; exit 1; }
    echo "$(basename "$target"): $(grep -o 'Done [0-9]* runs' "$corpus.log")"
    rm -rf "$corpus" "$corpus.log"
done
echo "== all tests passed"
