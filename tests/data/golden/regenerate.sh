#!/usr/bin/env bash
# Writes every golden file listed in cases.txt from the skerrow-log of a build
# (default build/tools/skerrow_log/skerrow-log), then shows what changed. Review
# the difference and give the reason for it in the commit that changes a golden.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../../../build/tools/skerrow_log/skerrow-log}
[ -x "$binary" ] || { echo "no skerrow-log at $binary; build first" >&2; exit 1; }
while IFS= read -r line; do
    case "$line" in '#'* | '') continue ;; esac
    # Split at the tabs by hand: read would merge the empty options field.
    capture=${line%%$'\t'*}
    rest=${line#*$'\t'}
    options=${rest%%$'\t'*}
    expected=${rest#*$'\t'}
    what=stdout
    if [[ $expected == *$'\t'* ]]; then
        what=${expected#*$'\t'}
        expected=${expected%%$'\t'*}
    fi
    # shellcheck disable=SC2086  # the options are words
    case "$what" in
        stdout) LC_ALL=C "$binary" $options "$here/../$capture" >"$here/$expected" ;;
        stderr) LC_ALL=C "$binary" $options "$here/../$capture" 2>"$here/$expected" >/dev/null ;;
        json)
            LC_ALL=C "$binary" $options "$here/../$capture" |
                sed -E 's/"time":"[^"]*"/"time":"2000-01-01T00:00:00.000Z"/g' >"$here/$expected"
            ;;
        *) echo "unknown kind of output in cases.txt: $what" >&2 && exit 1 ;;
    esac
done <"$here/cases.txt"
git -C "$here" status --short -- .
