#!/usr/bin/env python3
"""Writes the package's changelog.gz from the project's version history.

    mkchangelog.py SOURCE_DIR VERSION MAINTAINER OUT.gz

One entry for the packaged version, in the format Debian's tools read, listing the commits
newest first. Without git or a history (a source tarball) the entry says so. The file is
rewritten only when its text changes, and compressed without a time stamp, so that builds
of the same history give the same bytes.
"""
import gzip
import io
import os
import subprocess
import sys
import textwrap
from email.utils import formatdate


def history(source):
    try:
        out = subprocess.run(
            ["git", "-C", source, "log", "--no-merges", "--format=%aD%x09%s"],
            check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    lines = [line.split("\t", 1) for line in out.splitlines() if "\t" in line]
    return lines or None


def main():
    source, version, maintainer, out = sys.argv[1:5]
    commits = history(source)
    body = []
    if commits:
        date = commits[0][0]
        for _, subject in commits:
            body.extend(textwrap.wrap(subject, width=76, initial_indent="  * ",
                                      subsequent_indent="    ") or ["  * (no subject)"])
    else:
        date = formatdate(0, usegmt=False)
        body.append("  * Built from a source tree without its version history.")
    text = f"qelvomarnis ({version}) unstable; urgency=medium\n\n"
    text += "\n".join(body) + "\n\n"
    text += f" -- {maintainer}  {date}\n"

    data = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=data, mtime=0) as z:
        z.write(text.encode("utf-8"))
    payload = data.getvalue()
    if os.path.exists(out):
        with open(out, "rb") as f:
            if f.read() == payload:
                return
    with open(out, "wb") as f:
        f.write(payload)


if __name__ == "__main__":
    main()
