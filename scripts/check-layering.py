#!/usr/bin/env python3
"""Checks every #include "..." line under src/ against the library graph of CMakeLists.txt.

Each kestrava_layer(<library> <folder> [GUI] LINKS ...) line names a library, the folder it is
built from (its ui/ and widgets/ subfolders when GUI) and the libraries it may use. A file may
include headers of its own library and of every library reachable through LINKS; anything else
is a forbidden edge and fails the check. src/main.cpp may include everything.

  check-layering.py --root <project>   check the project (exit 1 on a forbidden include)
  check-layering.py --self-test        check the checker on two small trees of its own
"""
import argparse
import os
import re
import sys
import tempfile

LAYER_RE = re.compile(r"^\s*kestrava_layer\(\s*(\w+)\s+([\w/]+)\s*(GUI)?\s*LINKS\s+([^)]*)\)", re.M)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
GUI_RE = re.compile(r"(^|/)(ui|widgets)/")
GENERATED = {"kestrava_build_facts.h": "base"}


def read_layers(cmake_text):
    layers = {}  # library -> (folder, gui, direct links among our libraries)
    for name, folder, gui, links in LAYER_RE.findall(cmake_text):
        layers[name] = (folder, bool(gui), links.split())
    for name, (folder, gui, links) in layers.items():
        layers[name] = (folder, gui, [l for l in links if l in layers])
    return layers


def library_of(path, layers):
    """The library a path under src/ belongs to, or None for a path outside every library."""
    if path in GENERATED:
        return GENERATED[path]
    for name, (folder, gui, _) in layers.items():
        prefix = folder + "/"
        if path.startswith(prefix):
            rest = path[len(prefix):]
            if bool(GUI_RE.search(rest)) == gui:
                return name
    return None


def reachable(layers):
    closure = {}
    for name in layers:
        seen, todo = {name}, [name]
        while todo:
            for dep in layers[todo.pop()][2]:
                if dep not in seen:
                    seen.add(dep)
                    todo.append(dep)
        closure[name] = seen
    return closure


def check(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        layers = read_layers(f.read())
    if not layers:
        return ["no kestrava_layer() lines found in CMakeLists.txt"]
    allowed = reachable(layers)
    src = os.path.join(root, "src")
    problems = []
    for dirpath, _, files in os.walk(src):
        for fname in sorted(files):
            if not fname.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, fname)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            if rel == "main.cpp":
                continue
            own = library_of(rel, layers)
            if own is None:
                problems.append(f"src/{rel}: not in any library of CMakeLists.txt")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for inc in INCLUDE_RE.findall(text):
                target = library_of(inc, layers)
                if target is None:
                    if os.path.exists(os.path.join(src, inc)) or "/" in inc:
                        problems.append(f"src/{rel}: includes \"{inc}\", which no library holds")
                    continue
                if target not in allowed[own]:
                    problems.append(f"src/{rel} ({own}) may not include \"{inc}\" ({target})")
    return problems


def self_test():
    cmake = ("kestrava_layer(base base LINKS Qt6::Core)\n"
             "kestrava_layer(market market LINKS base)\n"
             "kestrava_layer(market_widgets market GUI LINKS market)\n"
             "kestrava_layer(kestrava_core kestrava LINKS base market)\n")
    cases = [
        ({"market/a.cpp": '#include "base/j.h"\n', "market/widgets/w.cpp": '#include "base/j.h"\n'}, 0),
        ({"base/j.h": '#include "market/a.h"\n'}, 1),                 # lower layer uses an upper one
        ({"market/a.cpp": '#include "market/widgets/w.h"\n'}, 1),     # core uses its own GUI part
        ({"kestrava/x.cpp": '#include "market/widgets/w.h"\n'}, 1),   # core uses a GUI library
    ]
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write(cmake)
            for rel, body in files.items():
                path = os.path.join(root, "src", rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(body)
            found = check(root)
            if len(found) != expected:
                print(f"self-test failed for {sorted(files)}: expected {expected} problem(s), got {found}")
                return 1
    print("layering self-test: 4 passed, 0 failed")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    problems = check(args.root)
    for p in problems:
        print(p)
    print(f"layering: {len(problems)} forbidden include(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
