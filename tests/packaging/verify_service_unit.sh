#!/bin/sh
# verify_service_unit.sh SYSTEMD_ANALYZE UNIT BINARY WORKDIR
# systemd-analyze verify on the unit, for its template and an instance, with
# its ExecStart on BINARY (the unit names the installed path). systemd only
# warns of an unknown key or a bad value, so any output fails the test.
set -eu
analyze=$1 unit=$2 binary=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
sed "s|/usr/bin/skerrow-log|$binary|" "$unit" >"$work/skerrow-log@.service"
grep -q "^ExecStart=$binary " "$work/skerrow-log@.service"
cp "$work/skerrow-log@.service" "$work/skerrow-log@ttyUSB0.service"
status=0
for file in "$work/skerrow-log@.service" "$work/skerrow-log@ttyUSB0.service"; do
    output=$("$analyze" verify --man=no "$file" 2>&1) || status=1
    if [ -n "$output" ]; then
        echo "$output"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "systemd-analyze verify: no complaint"
exit "$status"
