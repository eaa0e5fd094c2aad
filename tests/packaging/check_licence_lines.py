#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every source file the project writes itself names its licence in an SPDX line at its top, as
debian/copyright says for Files: *. Test data under other licences (tests/data) is named there
instead."""
import os
import sys

TAG = "SPDX-License-Identifier: GPL-3.0-or-later"
FOLDERS = ("src", "tests", "tools", "bench", "fuzz", "scripts", "resources/map")
SUFFIXES = (".cpp", ".h", ".sh", ".py", ".html", ".js")


def main():
    root = sys.argv[1]
    missing = []
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if os.path.relpath(os.path.join(base, d), root) != "tests/data"]
            for name in files:
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    head = "".join(f.readline() for _ in range(3))
                if TAG not in head:
                    missing.append(os.path.relpath(path, root))
    for name in ("test.sh", "run.sh"):
        with open(os.path.join(root, name), encoding="utf-8") as f:
            if TAG not in "".join(f.readline() for _ in range(3)):
                missing.append(name)
    if missing:
        print("no licence line (" + TAG + ") at the top of:")
        for m in sorted(missing):
            print("  " + m)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
