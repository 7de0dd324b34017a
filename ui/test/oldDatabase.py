"""Writes a database as a build that knew only the first N migrations left it.

Usage: oldDatabase.py <file> <N>. The migrations are read from host/db/migrations.cpp (list order)
and host/db/migrations/*.sql, and recorded with their SHA-384 checksums, as the host does.
"""
import hashlib
import pathlib
import re
import sqlite3
import sys

root = pathlib.Path(__file__).resolve().parents[2]
listing = (root / "host/db/migrations.cpp").read_text()
entries = re.findall(r'entry\((\d+),\s*"([^"]+)",\s*"([^"]+)"\)', listing)
target, count = sys.argv[1], int(sys.argv[2])

db = sqlite3.connect(target, isolation_level=None)
db.execute(
    "CREATE TABLE _schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL,"
    " installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL,"
    " checksum BLOB NOT NULL, execution_time BIGINT NOT NULL)"
)
for version, description, file in entries[:count]:
    sql = (root / "host/db/migrations" / file).read_bytes()
    db.executescript(sql.decode("utf-8"))
    db.execute(
        "INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
        " VALUES (?, ?, 1, ?, 1)",
        (int(version), description, hashlib.sha384(sql).digest()),
    )
db.execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Ancien', '2024-01-01')")
db.close()
