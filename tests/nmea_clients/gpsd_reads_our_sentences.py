#!/usr/bin/python3
"""An hour of the simulated bus served by skerrow-log --output nmea0183 to a
real gpsd, whose JSON reports are checked against what the bus said (the same
hour as --json): a 3D fix (mode 3), every new position reported under the
bus's time of that position, and the speed over ground.

usage: gpsd_reads_our_sentences.py SKERROW_LOG
Exits 77 (skipped, with the reason) where gpsd is not installed or cannot start.
"""
import datetime
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
KNOTS_PER_MPS = 3600 / 1852
SECONDS = 3600


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_line(stream, deadline):
    """A line from a pipe, or None when the deadline passes first."""
    line = b""
    while not line.endswith(b"\n"):
        ready, _, _ = select.select([stream], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            return None
        byte = os.read(stream.fileno(), 1)
        if not byte:
            return line.decode() if line else None
        line += byte
    return line.decode()


def bus_facts(json_lines):
    """What the bus said: each position with the time (0x54) and date (0x56)
    sent before it, whether it must reach gpsd under that time (a 0x58 after
    the fix quality, with a 0x54 of its own), the times, and the speed over
    ground per second."""
    date = clock = None
    positions = []  # (iso time, lat, lon, after the first fix quality)
    times = set()
    speeds = {}  # iso time -> knots sent in that second
    fix_heard = fresh = False
    latitude = None  # of the 0x50 just before
    for text in json_lines:
        item = json.loads(text)
        if item.get("damaged"):
            continue
        command, fields = item["command"], item["fields"]
        value = lambda key: fields[key]["value"]
        if command == 0x56:
            date = "%04d-%02d-%02d" % (value("year"), value("month"), value("day"))
        elif command == 0x54:
            clock = value("time")
        now = "%sT%s.000Z" % (date, clock) if date and clock else None
        if command == 0x54:
            fresh = True
            if now:
                times.add(now)
        elif command == 0xA5 and "fix_quality" in fields:
            fix_heard = True
        # Positions before the first date count too (by the time of day:
        # the hour does not pass midnight).
        elif command == 0x58 and clock:
            positions.append((clock, value("latitude"), value("longitude"),
                              bool(now) and fix_heard and fresh))
            fresh = False
        elif command == 0x51 and latitude is not None and clock:
            positions.append((clock, latitude, value("longitude"), False))
        elif command == 0x52 and now:
            speeds.setdefault(now, []).append(value("speed_over_ground"))
        latitude = value("latitude") if command == 0x50 else None
    return positions, times, speeds


def main():
    binary = sys.argv[1]
    gpsd = shutil.which("gpsd") or ("/usr/sbin/gpsd" if os.path.exists("/usr/sbin/gpsd") else None)
    if gpsd is None:
        print("SKIPPED: gpsd is not installed (Debian package gpsd)")
        return SKIP
    work = tempfile.mkdtemp(prefix="skerrow-gpsd-")
    recording = os.path.join(work, "hour.rec")
    # The hour recorded, and the same hour (same seed) as JSON, side by side.
    hour = ["--simulate", "--seconds", str(SECONDS), "--fast"]
    as_json = subprocess.Popen([binary, "--json"] + hour, stdout=subprocess.PIPE, text=True)
    subprocess.run([binary, "--output", "nmea0183", "--record", recording] + hour, check=True,
                   stdout=subprocess.DEVNULL)

    serve_port, gpsd_port = free_port(), free_port()
    # The recording waits on standard input until gpsd has connected, then
    # goes out at 2000 times the bus's pace (1.8 s for the hour).
    server = subprocess.Popen([binary, "--output", "nmea0183", "--serve", "tcp:%d" % serve_port,
                               "--quiet", "--pace", "2000", "-"],
                              stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    # gpsd tries its source once at the start: skerrow-log must listen first.
    probes = set()
    deadline = time.monotonic() + 10
    while not probes and time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", serve_port), timeout=1) as probe:
                probes.add(probe.getsockname()[1])
        except OSError:
            time.sleep(0.05)
    daemon = subprocess.Popen([gpsd, "-N", "-n", "-S", str(gpsd_port), "-F",
                               os.path.join(work, "gpsd.sock"),
                               "tcp://127.0.0.1:%d" % serve_port],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        watch = None
        deadline = time.monotonic() + 10
        while watch is None and time.monotonic() < deadline and daemon.poll() is None:
            try:
                watch = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                # gpsd drops a client that falls behind: room for its reports
                # while this script waits for a turn on a busy machine.
                try:  # past the system's cap where allowed (root)
                    watch.setsockopt(socket.SOL_SOCKET, 33, 16 << 20)  # SO_RCVBUFFORCE
                except OSError:
                    watch.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 << 20)
                watch.settimeout(1)
                watch.connect(("127.0.0.1", gpsd_port))
            except OSError:
                watch.close()
                watch = None
                time.sleep(0.05)
        if watch is None:
            print("SKIPPED: gpsd did not start: %s" % daemon.stderr.read1(4096).decode().strip()
                  if daemon.poll() is not None else "SKIPPED: gpsd did not listen within 10 s")
            return SKIP
        watch.sendall(b'?WATCH={"enable":true,"json":true}\n')
        deadline = time.monotonic() + 10
        while True:
            line = read_line(server.stderr, deadline)
            if line is None:
                print("FAIL: gpsd did not connect to skerrow-log's server")
                return 1
            if line.endswith(" connected\n") and not any(":%d " % p in line for p in probes):
                break
        with open(recording, "rb") as f:
            server.stdin.write(f.read())
        server.stdin.close()

        reports = b""
        watch.settimeout(0.5)  # gpsd has said everything after this much silence
        while True:
            try:
                chunk = watch.recv(1 << 16)
            except socket.timeout:
                if server.poll() is not None:
                    break
                continue
            if not chunk:
                if server.poll() is None:
                    print("FAIL: gpsd closed the watch before the hour was served"
                          " (it drops a client that falls behind)")
                    return 1
                break
            reports += chunk
        if server.wait(timeout=10) != 0:
            print("FAIL: skerrow-log ended with status %d" % server.returncode)
            return 1
    finally:
        for process in (daemon, server):
            if process.poll() is None:
                process.terminate()
                process.wait(timeout=10)

    positions, times, speeds = bus_facts(as_json.communicate()[0].splitlines())
    if as_json.returncode != 0:
        print("FAIL: skerrow-log --json ended with status %d" % as_json.returncode)
        return 1
    tpv = [r for r in map(json.loads, reports.decode().splitlines()) if r.get("class") == "TPV"]
    failures = []
    with_position = [r for r in tpv if "lat" in r and "time" in r]
    first_3d = next((i for i, r in enumerate(with_position) if r.get("mode") == 3), None)
    if first_3d is None:
        failures.append("gpsd never reported a 3D fix (mode 3)")
    else:
        modes = {r.get("mode") for r in with_position[first_3d:]}
        if modes != {3}:
            failures.append("after the first 3D fix gpsd reported modes %s" % sorted(modes))
    # Every report's time is a time the bus sent; its position was sent under
    # that time or shortly before: the GPS sends one every 2 s, and one lost
    # in a collision keeps the one before for 4 s. Never later.
    sent_at = {}
    for when, lat, lon, _ in positions:
        sent_at.setdefault((round(lat, 7), round(lon, 7)), []).append(when)
    reported_under_own_time = set()
    for r in with_position:
        if r["time"] not in times:
            failures.append("a report at %s, a time the bus never sent" % r["time"])
            continue
        key = (round(r["lat"], 7), round(r["lon"], 7))
        own = sent_at.get(key)
        if not own:
            failures.append("a report at %s of a position the bus never sent: %s" % (r["time"], key))
            continue
        ages = [seconds_of_day(r["time"][11:19]) - seconds_of_day(t) for t in own]
        if not any(0 <= age <= 4 for age in ages):
            failures.append("position %s reported at %s, sent at %s" % (key, r["time"], own))
        if r["time"][11:19] in own:
            reported_under_own_time.add((r["time"][11:19], key))
        if "speed" in r:
            knots = r["speed"] * KNOTS_PER_MPS
            # Where the bus's own speed was lost (a collision) gpsd derives one.
            candidates = speeds.get(r["time"], []) + speeds.get(previous_second(r["time"]), [])
            if len(candidates) == 2 and not any(abs(knots - s) < 0.001 for s in candidates):
                failures.append("speed %.4f kn at %s; the bus said %s" % (knots, r["time"], candidates))
    # Every position with a time of its own, once the GPS has said its fix
    # quality, is reported under that time.
    positions = [(t, lat, lon) for t, lat, lon, after_fix in positions if after_fix]
    missing = [(t, lat, lon) for t, lat, lon in positions
               if (t, (round(lat, 7), round(lon, 7))) not in reported_under_own_time]
    if missing:
        failures.append("%d of %d positions never reported under their own time, first %s"
                        % (len(missing), len(positions), missing[0]))
    print("gpsd: %d TPV reports, %d with a position; %d bus positions each reported under its"
          " own time" % (len(tpv), len(with_position), len(positions) - len(missing)))
    for f in failures[:20]:
        print("FAIL:", f)
    return 1 if failures else 0


def seconds_of_day(clock):
    hours, minutes, seconds = map(int, clock.split(":"))
    return hours * 3600 + minutes * 60 + seconds


def previous_second(iso):
    earlier = datetime.datetime.fromisoformat(iso[:19]) - datetime.timedelta(seconds=1)
    return earlier.strftime("%Y-%m-%dT%H:%M:%S.000Z")


if __name__ == "__main__":
    sys.exit(main())
