#!/usr/bin/env bash
# .ci/cross.sh ARCH [AMD64_SKERROW_LOG]: cross-builds for ARCH (arm64 or
# armhf, Raspberry Pi OS's architectures) with Debian's cross compilers and
# Debian's ARCH packages unpacked into a sysroot, then under qemu-user runs
# the pure libraries' tests and compares skerrow-log's output with amd64's:
# every golden case, and an hour of the simulated bus (against the amd64
# skerrow-log given, default build/tools/skerrow_log/skerrow-log).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: .ci/cross.sh arm64|armhf [AMD64_SKERROW_LOG]}
host_log=${2:-build/tools/skerrow_log/skerrow-log}
case "$arch" in
    arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64-static ;;
    armhf) triple=arm-linux-gnueabihf qemu=qemu-arm-static ;;
    *) echo "ARCH is arm64 or armhf, not $arch" >&2; exit 2 ;;
esac
for tool in "$triple-g++" "$qemu"; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: ./build.sh cross installs it" >&2
        exit 1
    }
done

dir=build-cross-$arch
.ci/cross-sysroot.sh "$arch" "$dir/packages"
sysroot=$(realpath "$dir/packages/sysroot")
SKERROW_CROSS_ARCH=$arch SKERROW_SYSROOT=$sysroot cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=.ci/cross/toolchain.cmake \
    -DSKERROW_WERROR=ON -DSKERROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target seatalk_tests skerrow-log

run() { "$qemu" -L "$sysroot" "$@"; }
echo "== seatalk_tests on $arch under qemu-user"
run "$dir/tests/seatalk_tests" --gtest_brief=1

echo "== skerrow-log on $arch: every golden case"
failed=0
while IFS= read -r line; do
    case "$line" in '#'* | '') continue ;; esac
    capture=${line%%$'\t'*}
    rest=${line#*$'\t'}
    options=${rest%%$'\t'*}
    expected=${rest#*$'\t'}
    # shellcheck disable=SC2086  # the options are words
    if ! LC_ALL=C run "$dir/tools/skerrow_log/skerrow-log" $options "tests/data/$capture" |
        cmp -s - "tests/data/golden/$expected"; then
        echo "differs from amd64: $expected"
        failed=1
    fi
done <tests/data/golden/cases.txt

echo "== skerrow-log on $arch: an hour of the simulated bus, seed 7"
if [ -x "$host_log" ]; then
    simulate=(--simulate --seed 7 --seconds 3600 --fast --lf)
    if ! cmp <(LC_ALL=C run "$dir/tools/skerrow_log/skerrow-log" "${simulate[@]}") \
        <(LC_ALL=C "$host_log" "${simulate[@]}"); then
        echo "the simulated bus differs from amd64's"
        failed=1
    fi
else
    echo "no amd64 skerrow-log at $host_log: build it first" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "cross $arch: tests pass, output as on amd64"
exit "$failed"
