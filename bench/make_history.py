#!/usr/bin/env python3
"""Fills a connection history for the benchmark: rows as the meter writes
them, one connection after another back from now, a few a day over years.

  make_history.py FILE ROWS

FILE must be a history the program itself made (start the strip once in its
folder), so the table, its indexes and its schema version are the program's
own; the version must be the one src/history/History.h declares. Rows go in
one transaction; columns this script does not know stay at their defaults
(NULL: unknown). Standard library only.
"""

import datetime
import os
import re
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = os.path.join(HERE, "..", "src", "history", "History.h")
OFFSET = datetime.timezone(datetime.timedelta(hours=3))
TARIFF = "00:00 - 24:00   360,00"


def schema_version():
    with open(HEADER) as f:
        match = re.search(r"kSchemaVersion\s*=\s*(\d+)", f.read())
    if not match:
        sys.exit("make_history.py: no kSchemaVersion in " + HEADER)
    return int(match.group(1))


def iso(moment):
    """The text History keeps: local time, milliseconds, the UTC offset."""
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}" + \
        moment.strftime("%z")[:3] + ":" + moment.strftime("%z")[3:]


def rows(count, now, years=10):
    """count connections, the newest ended a minute before now, spaced evenly over
    the years before it; each lasts a third of its space, at most 4 hours."""
    span = years * 365 * 86400
    step = span / max(count, 1)
    length = int(min(step / 3, 4 * 3600))
    balance = 100000 + count * 7
    for i in range(count):
        started = now - datetime.timedelta(seconds=length + 60 + (count - 1 - i) * step)
        started = started.replace(microsecond=(i * 1000) % 1000000)
        seconds = length - i % 60
        money = seconds // 10
        balance -= money
        yield (iso(started), iso(started + datetime.timedelta(seconds=seconds)), seconds, money,
               balance, TARIFF, "ppp0", "disconnect", "ppp0")


def fill(path, count, now=None):
    if not os.path.exists(path):
        sys.exit(f"make_history.py: {path} is missing; let the program make it first")
    now = now or datetime.datetime.now(OFFSET)
    db = sqlite3.connect(path)
    try:
        version = db.execute("PRAGMA user_version").fetchone()[0]
        if version != schema_version():
            sys.exit(f"make_history.py: {path} has schema {version}, the program {schema_version()}")
        with db:
            db.executemany(
                "INSERT INTO connections (started, ended, seconds, money, balance, tariff, link,"
                " ended_by, connection) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows(count, now))
    finally:
        db.close()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    fill(sys.argv[1], int(sys.argv[2]))


if __name__ == "__main__":
    main()
