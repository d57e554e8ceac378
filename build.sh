#!/usr/bin/env bash
# Front door for a Debian 12 machine: installs what is missing, builds, and
# either starts the monitor (run) or builds and runs every test (test).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev clang-format clang-tidy valgrind
    xvfb xauth
    nlohmann-json3-dev
    qt6-httpserver-dev qt6-websockets-dev
    chromium
    nodejs
    gpsd python3-nmea2
    xdotool openbox
    systemd help2man
    gpsbabel influxdb python3
)
# Only ./build.sh package and cross (and so check) need these.
PACKAGE_TOOLS=(lintian)
CROSS_TOOLS=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static)

install_missing() {  # install_missing [more packages...]
    local missing=()
    for pkg in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    # npm comes with some builds of nodejs (and then conflicts with Debian's
    # npm package): ask for the package only where the command is missing.
    command -v npm >/dev/null || missing+=(npm)
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

build() {  # build DIR [cmake options...]
    local dir=$1
    shift
    # Warnings are errors where the project checks itself.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERROW_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

run_tests() {  # run_tests DIR
    (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)")
}

case "${1:-}" in
    run)
        install_missing
        build build
        exec ./build/app/skerrow
        ;;
    test)
        # ./build.sh test: builds and runs every test once. The deeper checks
        # (sanitizers, valgrind, fuzzing, the package) are ./build.sh check.
        install_missing
        build build
        run_tests build
        ;;
    check)
        # ./build.sh check [FUZZ_SECONDS]: what CI runs after the tests: every
        # test again under AddressSanitizer and UndefinedBehaviorSanitizer,
        # the test programs under valgrind, each fuzz target (default 60 s),
        # the Debian package through lintian, and the cross builds for arm64
        # and armhf.
        "$0" sanitize
        "$0" valgrind
        "$0" fuzz "${2:-60}"
        "$0" package
        "$0" cross
        ;;
    cross)
        # ./build.sh cross: the Raspberry Pi's architectures (arm64, armhf)
        # cross-built, their tests run under qemu-user and skerrow-log's
        # output compared with this build's (.ci/cross.sh).
        install_missing "${CROSS_TOOLS[@]}"
        build build
        .ci/cross.sh arm64
        .ci/cross.sh armhf
        ;;
    sanitize)
        install_missing
        echo "== every test under AddressSanitizer and UndefinedBehaviorSanitizer"
        build build-asan -DSKERROW_SANITIZE=ON -DSKERROW_BUILD_BENCH=OFF
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
        ;;
    package)
        # ./build.sh package: the .deb of this machine's architecture in
        # build/, checked by lintian (no errors allowed). Under CI it is also
        # installed with apt, run, and removed.
        install_missing "${PACKAGE_TOOLS[@]}"
        build build
        (cd build && cpack -G DEB >/dev/null)
        deb=$(ls build/skerrow_*.deb)
        echo "== $deb"
        dpkg-deb --info "$deb" | sed -n '/Depends/p'
        lintian --fail-on error "$deb"
        if [ "${CI:-}" = true ]; then
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
            skerrow-log --simulate --seconds 2 --fast >/dev/null
            id skerrow-log
            DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq skerrow >/dev/null
        fi
        echo "package: lintian reports no errors"
        ;;
    valgrind)
        # ./build.sh valgrind: every test program once under valgrind memcheck;
        # fails on any memory error or definite leak. Takes about a minute.
        install_missing
        build build
        failed=()
        for test in build/tests/seatalk_tests build/tests/serial_tests build/tests/gpio_tests \
            build/tests/network_tests \
            build/tests/app_tests build/tests/web_tests \
            "build/tests/tool_tests --gtest_filter=-NetworkServe.*:TcpServer.OutOfDescriptors*" \
            "build/bench/skerrow_accounting --seconds 60 --rss-allowance-mb 1024"; do
            echo "== valgrind $test"
            # The entry holds the program's arguments; valgrind's own memory
            # counts in the accounting run's peak, hence its larger allowance.
            # The network test times clients against a server at full speed
            # in a child process: under valgrind only its clients would slow.
            # The descriptor-limit test lowers RLIMIT_NOFILE, which valgrind
            # emulates around descriptors of its own.
            # shellcheck disable=SC2086
            QT_QPA_PLATFORM=offscreen valgrind --quiet --error-exitcode=1 \
                --leak-check=full --errors-for-leak-kinds=definite \
                --show-leak-kinds=definite --suppressions=tests/valgrind.supp \
                $test >"build/valgrind-$(basename "${test%% *}").log" 2>&1 ||
                failed+=("$test")
            tail -n 3 "build/valgrind-$(basename "${test%% *}").log"
        done
        if [ ${#failed[@]} -ne 0 ]; then
            echo "valgrind found errors in: ${failed[*]} (see build/valgrind-*.log)" >&2
            exit 1
        fi
        ;;
    lint)
        # ./build.sh lint: every C++ file formatted as .clang-format says, and
        # the pure library named as .clang-tidy says. CI runs it first.
        install_missing
        mapfile -t sources < <(git ls-files '*.cpp' '*.h')
        clang-format --dry-run --Werror "${sources[@]}"
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERROW_WERROR=ON >/dev/null
        mapfile -t pure < <(git ls-files 'seatalk/*.cpp')
        clang-tidy -p build --quiet --extra-arg=-Wno-unknown-warning-option "${pure[@]}"
        echo "lint: format and naming clean"
        ;;
    fuzz)
        # ./build.sh fuzz [SECONDS]: builds the libFuzzer targets with clang and
        # runs each for SECONDS (default 60), seeded from tests/data. Exits
        # non-zero when a target finds a failing input (kept in build-fuzz/).
        install_missing
        seconds=${2:-60}
        CC=clang-14 CXX=clang++-14 build build-fuzz -DSKERROW_FUZZ=ON \
            -DSKERROW_BUILD_TESTS=OFF -DSKERROW_BUILD_BENCH=OFF
        failed=()
        for target in build-fuzz/fuzz/fuzz_*; do
            [ -x "$target" ] || continue
            name=$(basename "$target")
            corpus=build-fuzz/corpus/$name
            mkdir -p "$corpus"
            seeds=()
            [ -d "tests/data/fuzz/$name" ] && seeds+=("tests/data/fuzz/$name")
            seeds+=(tests/data/fuzz/corpus)
            echo "== $name for ${seconds}s"
            log=build-fuzz/$name.log
            started=$SECONDS
            status=0
            # Inputs up to 4 KB: long enough for many datagrams, short enough
            # to keep thousands of runs a second.
            "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
                -artifact_prefix="build-fuzz/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 ||
                status=$?
            grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)|ERROR|SUMMARY' \
                "$log" || true
            echo "$name: exit status $status after $((SECONDS - started))s"
            if [ "$status" -ne 0 ]; then
                echo "$name found a failing input: see $log and build-fuzz/$name-*" >&2
                failed+=("$name")
            fi
        done
        [ ${#failed[@]} -eq 0 ] || exit 1
        ;;
    *)
        echo "usage: $0 run|test|check [FUZZ_SECONDS]|lint|sanitize|valgrind|fuzz [SECONDS]|package|cross" >&2
        exit 2
        ;;
esac
