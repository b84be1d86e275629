#!/usr/bin/env bash
# Installs what the tests need, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), checks the formatting, proves each library links alone, runs every
# test, clang-tidy and a short fuzzing pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

packages=(build-essential ccache cmake clang clang-format clang-tidy libclang-rt-14-dev
          libgtest-dev libgmock-dev libssh-dev pkg-config lrzsz socat expect telnet
          openssh-client tmux python3 python3-xmodem python3-pexpect python3-paramiko)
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

# The end-to-end tests mostly wait on real clients and real time, so the CPU-bound checks
# (clang-tidy, the fuzzers' build) run beside them at the lowest priority.
echo "== clang-tidy and the fuzz build, in the background"
( nice -n 19 run-clang-tidy -quiet -p build/asan -j "$(nproc)" "$here/src/" \
      >build/asan/clang-tidy.log 2>&1; echo $? >build/asan/clang-tidy.status ) &
tidy=$!
# The fuzzers run a short pass each as soon as they are built, also beside the tests.
( set -e
  cmake --preset fuzz >/dev/null
  nice -n 19 cmake --build build/fuzz -j"$(nproc)" >build/fuzz-build.log 2>&1 ||
      { echo "the fuzz build failed" >build/fuzz.log; cat build/fuzz-build.log >>build/fuzz.log; exit 1; }
  : >build/fuzz.log
  for target in build/fuzz/fuzz/fuzz_*; do
      corpus=$(mktemp -d)
      nice -n 19 "$target" -max_total_time=10 -rss_limit_mb=2048 "$corpus" >/dev/null \
          2>"$corpus.log" ||
          { cat "$corpus.log" >>build/fuzz.log; echo "fuzz target $target failed" >>build/fuzz.log
            exit 1; }
      echo "$(basename "$target"): $(grep -o 'Done [0-9]* runs' "$corpus.log")" >>build/fuzz.log
      rm -rf "$corpus" "$corpus.log"
  done ) &
fuzz=$!

echo "== tests"
# Most end-to-end tests wait on real clients and real time, so six run at once.
ctest --preset asan -j6
echo "   tests done after ${SECONDS} s"

echo "== clang-tidy (bug-prone patterns, function size)"
wait "$tidy"
[ "$(cat build/asan/clang-tidy.status)" = 0 ] ||
    { grep -E "error:|warning:" build/asan/clang-tidy.log | grep -v "warnings generated"; exit 1; }

echo "== fuzzing (a short pass per target)"
wait "$fuzz" || { cat build/fuzz.log; exit 1; }
cat build/fuzz.log
echo "== all tests passed in ${SECONDS} s"
