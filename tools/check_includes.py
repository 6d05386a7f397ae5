#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a folder later in the
folder order, or when the canonical-form library (zmfile/cf) includes another
part of zmfile, which stands above it.

Usage: check_includes.py [source root]   (default: the src/ folder beside tools/)

A lower folder may declare an interface for a higher one to implement; the
header that declares it is then listed in ALLOWED below, by the including
file's folder and the header it may reach. platform/ implements the others'
interfaces and may include anything.
"""
import os
import re
import sys

ORDER = ["foundation", "zmfile", "properties", "media", "components", "loading",
         "playback", "render", "script", "dom", "shell", "platform"]
# Folders whose files may include any folder.
UNRESTRICTED = {"platform"}
# (folder of the including file, included header) pairs allowed against the order.
ALLOWED = set()
# Inside zmfile, the canonical-form library stands below the other subfolders.
CF_FOLDER = "zmfile/cf"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
EXTENSIONS = (".h", ".cpp", ".def", ".inc")


def folder_of(relative_path):
    return relative_path.split("/", 1)[0]


def problems_in(shown_path, relative_path, text):
    folder = folder_of(relative_path)
    found = []
    if folder not in ORDER:
        return [f"{shown_path}: lies in {folder}/, which is not in the folder order"]
    for match in INCLUDE.finditer(text):
        header = match.group(1)
        line = text.count("\n", 0, match.start()) + 1
        where = f"{shown_path}:{line}"
        target = folder_of(header)
        if "/" not in header or target not in ORDER:
            continue  # a header beside the file, or a library's own
        if folder not in UNRESTRICTED and ORDER.index(target) > ORDER.index(folder) \
                and (folder, header) not in ALLOWED:
            found.append(f"{where}: {folder}/ includes {header}, of {target}/ which comes later")
        if relative_path.startswith(CF_FOLDER + "/") and header.startswith("zmfile/") \
                and not header.startswith(CF_FOLDER + "/"):
            found.append(f"{where}: {CF_FOLDER}/ includes {header}, which stands above it")
    return found


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    root = os.path.normpath(root)
    problems = []
    for directory, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith(EXTENSIONS):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as source:
                problems += problems_in(os.path.relpath(path), relative, source.read())
    for problem in problems:
        print(problem)
    if problems:
        print(f"include direction: {len(problems)} include(s) against the folder order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
