#!/usr/bin/python3
"""An hour of the simulated bus through skerrow-log --output nmea0183, every
sentence parsed by pynmea2 (Debian python3-nmea2) with its checksum checked
and each field it knows read as its type: no errors, no sentence over 82
characters, each ending in CR LF.

usage: pynmea2_parses_an_hour.py SKERROW_LOG
Exits 77 (skipped, with the reason) where pynmea2 is not installed.
"""
import collections
import subprocess
import sys

try:
    import pynmea2
except ImportError:
    print("SKIPPED: pynmea2 is not installed (Debian package python3-nmea2)")
    sys.exit(77)


def main():
    output = subprocess.run([sys.argv[1], "--simulate", "--seconds", "3600", "--fast",
                             "--output", "nmea0183"], check=True, capture_output=True).stdout
    lines = output.split(b"\r\n")
    if lines[-1] != b"":
        print("FAIL: the output does not end in CR LF")
        return 1
    failures = []
    types = collections.Counter()
    for line in lines[:-1]:
        text = line.decode("ascii")
        if len(text) + 2 > 82:
            failures.append("over 82 characters: " + text)
        try:
            sentence = pynmea2.parse(text, check=True)
        except pynmea2.ParseError as e:
            failures.append("%s: %s" % (text, e))
            continue
        types[sentence.sentence_type] += 1
        # Each field pynmea2 knows, read as its type (a number that is not one raises).
        for field in sentence.fields:
            try:
                getattr(sentence, field[1])
            except (ValueError, TypeError) as e:
                failures.append("%s: field %s: %s" % (text, field[1], e))
    print("pynmea2 parsed %d sentences: %s" % (sum(types.values()), dict(sorted(types.items()))))
    for failure in failures[:20]:
        print("FAIL:", failure)
    if failures:
        print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
