#!/bin/sh
# check_manual_page.sh PAGE BINARY: man renders PAGE without a warning, and
# every option that BINARY --help lists is in it.
set -eu
page=$1 binary=$2
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "man warns: $warnings"
    exit 1
fi
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
missing=0
for option in $("$binary" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    case "$text" in
        *"$option"*) ;;
        *) echo "missing from the manual page: $option"; missing=1 ;;
    esac
done
[ "$missing" -eq 0 ] && echo "manual page: every option of --help"
exit "$missing"
