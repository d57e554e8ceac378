#!/bin/sh
# run_signalk_test.sh NPM_DIR VERSION DECODED_SENTENCES CHECK_JS CAPTURE...
# (a CAPTURE of "--simulate N" is N seconds of the simulated bus)
# Installs @signalk/nmea0183-signalk@VERSION into NPM_DIR unless it is there,
# then checks every capture's sentences against the values we decoded.
set -eu
dir=$1 version=$2 helper=$3 check=$4
shift 4
package=@signalk/nmea0183-signalk
installed=$(node -p "require('$dir/node_modules/$package/package.json').version" 2>/dev/null || true)
if [ "$installed" != "$version" ]; then
    mkdir -p "$dir"
    [ -f "$dir/package.json" ] || echo '{"private": true}' >"$dir/package.json"
    echo "installing $package@$version into $dir"
    if ! (cd "$dir" && npm install --no-audit --no-fund --save-exact "$package@$version"); then
        echo "FAILED: cannot install $package@$version from the npm registry;" \
            "the Signal K parser test cannot run without it" >&2
        exit 1
    fi
fi
decoded=""
n=0
for capture in "$@"; do
    n=$((n + 1))
    # shellcheck disable=SC2086  # "--simulate N" is two words
    "$helper" $capture >"$dir/decoded-$n.jsonl"
    decoded="$decoded $dir/decoded-$n.jsonl"
done
# shellcheck disable=SC2086
NODE_PATH="$dir/node_modules" node "$check" $decoded
