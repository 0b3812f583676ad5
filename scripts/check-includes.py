#!/usr/bin/env python3
"""Proves that every source file includes what it uses.

The build compiles with precompiled headers, which hide a missing #include: a file that uses
QScrollArea compiles as long as the precompiled header brings in <QtWidgets>. This check takes
each translation unit of src/, bench/ and tests/ from the build's compile_commands.json, drops the
precompiled header from its command and runs the compiler with -fsyntax-only, in parallel. Files
the build generates (moc output, the precompiled header's own source) are not ours and are skipped.

A file that passed is remembered in BUILD_DIR/include-check.json with its command and the digests
of every file it read; a later run checks again only the files whose command, source or headers
changed.

Usage: check-includes.py --build BUILD_DIR --root SOURCE_DIR [--jobs N]
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys
import tempfile

CHECKED_FOLDERS = ("src", "bench", "tests")


def syntax_only_command(command, depfile):
    """The compile command without its precompiled header and output, checking syntax only."""
    words = shlex.split(command)
    result = []
    skip_next = False
    for i, word in enumerate(words):
        if skip_next:
            skip_next = False
            continue
        if word == "-include" and i + 1 < len(words) and "cmake_pch" in words[i + 1]:
            skip_next = True
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip_next = True
            continue
        if word in ("-c", "-Winvalid-pch", "-MD", "-MMD"):
            continue
        result.append(word)
    return result + ["-fsyntax-only", "-MD", "-MF", depfile]


def checked_entries(database, root):
    prefixes = tuple(os.path.join(root, folder) + os.sep for folder in CHECKED_FOLDERS)
    seen = set()
    for entry in database:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if not path.startswith(prefixes) or path in seen:
            continue
        seen.add(path)
        yield path, entry["directory"], entry.get("command") or shlex.join(entry["arguments"])


def read_depfile(text):
    """The files a make-style dependency file lists after its target (our paths hold no blanks)."""
    _, _, deps = text.replace("\\\n", " ").partition(": ")
    return deps.split()


class Digests:
    def __init__(self):
        self._known = {}

    def of(self, path):
        if path not in self._known:
            try:
                with open(path, "rb") as f:
                    self._known[path] = hashlib.sha1(f.read()).hexdigest()
            except OSError:
                self._known[path] = ""
        return self._known[path]


def check(path, directory, command, scratch):
    depfile = os.path.join(scratch, hashlib.sha1(path.encode()).hexdigest() + ".d")
    words = syntax_only_command(command, depfile)
    done = subprocess.run(words, cwd=directory, capture_output=True, text=True)
    deps = []
    if done.returncode == 0 and os.path.exists(depfile):
        with open(depfile, encoding="utf-8", errors="replace") as f:
            deps = [os.path.normpath(os.path.join(directory, d)) for d in read_depfile(f.read())]
    return done.returncode, done.stderr, deps


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    root = os.path.realpath(args.root)
    with open(os.path.join(args.build, "compile_commands.json"), encoding="utf-8") as f:
        database = json.load(f)
    items = list(checked_entries(database, root))
    if not items:
        print("check-includes: no source files found in compile_commands.json", file=sys.stderr)
        return 1

    memory_path = os.path.join(args.build, "include-check.json")
    try:
        with open(memory_path, encoding="utf-8") as f:
            memory = json.load(f)
    except (OSError, ValueError):
        memory = {}
    digests = Digests()

    def unchanged(path, command):
        passed = memory.get(path)
        return (passed is not None and passed["command"] == command
                and all(digests.of(dep) == digest for dep, digest in passed["deps"].items()))

    todo = [item for item in items if not unchanged(item[0], item[2])]
    failures = []
    with tempfile.TemporaryDirectory() as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(check, path, directory, command, scratch): (path, command)
                   for path, directory, command in todo}
        for future in concurrent.futures.as_completed(futures):
            path, command = futures[future]
            code, errors, deps = future.result()
            if code != 0:
                memory.pop(path, None)
                failures.append((path, errors))
            else:
                memory[path] = {"command": command, "deps": {d: digests.of(d) for d in deps}}

    with open(memory_path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(memory, f)
    os.replace(memory_path + ".tmp", memory_path)

    for path, errors in sorted(failures):
        print(f"--- {os.path.relpath(path, root)} does not compile on its own includes:")
        print(errors.rstrip())
    print(f"check-includes: {len(items) - len(failures)} of {len(items)} files compile without the "
          f"precompiled header ({len(todo)} checked now, {len(items) - len(todo)} unchanged)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
