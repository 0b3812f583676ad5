#!/usr/bin/env python3
"""Checks that every C++ file of the project is as clang-format writes it, and that no `if`,
`else`, `for` or `while` whose body stands on a line of its own goes without braces.

The files are those under src/, tests/, bench/ and tools/ (.cpp, .h). clang-format reads the
project's .clang-format; the first file it would change fails the check, with its diff.

  check-format.py --root <project> [--clang-format <program>] [--jobs N]
  check-format.py --self-test [--clang-format <program>]
"""
import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

FOLDERS = ("src", "tests", "bench", "tools")
SUFFIXES = (".cpp", ".h")
# A control statement that ends its line with its condition, so its body starts on the next line.
CONTROL_RE = re.compile(r"^(\s*)(?:\}\s*)?(?:(?:else\s+)?if\s*(?:constexpr\s*)?\(|for\s*\(|while\s*\(|else\s*$)")


def source_files(root):
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(base, name)


def header_end(lines, i):
    """The line on which the control statement starting on line i closes its parentheses, or None
    when it does not close them (a comment, a string)."""
    depth = 0
    seen = False
    for j in range(i, min(len(lines), i + 40)):
        code = lines[j].split("//", 1)[0]
        for ch in code:
            if ch == "(":
                depth += 1
                seen = True
            elif ch == ")":
                depth -= 1
        if not seen and re.search(r"\belse\s*$", code):
            return j
        if seen and depth == 0:
            return j
    return None


RAW_STRING_RE = re.compile(r'R"([^(\s]{0,16})\((.*?)\)\1"', re.S)


def without_raw_strings(text):
    """The text with the inside of each raw string literal blanked, its lines kept: an embedded
    script is not C++."""
    return RAW_STRING_RE.sub(lambda m: 'R""' + "\n" * m.group(0).count("\n"), text)


def unbraced_bodies(text):
    """Line numbers (1-based) of control statements whose body stands on a line of its own without
    braces."""
    lines = without_raw_strings(text).split("\n")
    found = []
    for i, line in enumerate(lines):
        if not CONTROL_RE.match(line):
            continue
        end = header_end(lines, i)
        if end is None or end + 1 >= len(lines):
            continue
        tail = lines[end].split("//", 1)[0].rstrip()
        if not (tail.endswith(")") or re.search(r"\belse$", tail)):
            continue  # braced, or a body on the statement's own line
        body = lines[end + 1].split("//", 1)[0].strip()
        if body and not body.startswith("{"):
            found.append(i + 1)
    return found


def formatted(clang_format, path):
    with open(path, "rb") as f:
        original = f.read()
    result = subprocess.run([clang_format, "--style=file", "--assume-filename=" + path],
                            input=original, capture_output=True, check=False)
    if result.returncode != 0:
        return original, None, result.stderr.decode(errors="replace")
    return original, result.stdout, None


def check(root, clang_format, jobs):
    paths = list(source_files(root))
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, (original, wanted, error) in zip(paths, pool.map(lambda p: formatted(clang_format, p), paths)):
            rel = os.path.relpath(path, root)
            if error is not None:
                print(f"{rel}: clang-format failed: {error.strip()}")
                failures += 1
                continue
            if wanted != original:
                failures += 1
                diff = difflib.unified_diff(original.decode(errors="replace").splitlines(),
                                            wanted.decode(errors="replace").splitlines(),
                                            "a/" + rel, "b/" + rel, lineterm="", n=1)
                print("\n".join(list(diff)[:40]))
            for line in unbraced_bodies(original.decode(errors="replace")):
                print(f"{rel}:{line}: the body of this statement stands on its own line: brace it")
                failures += 1
    if failures:
        print(f"{failures} place(s) to mend; `clang-format -i <file>` writes a file as the check wants it")
        return 1
    print(f"{len(paths)} files formatted")
    return 0


def self_test(clang_format):
    with tempfile.TemporaryDirectory() as root:
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".clang-format"),
                    os.path.join(root, ".clang-format"))
        os.makedirs(os.path.join(root, "src"))
        good = "int f(int a)\n{\n    if (a > 0) {\n        return 1;\n    }\n    return 0;\n}\n"
        with open(os.path.join(root, "src", "good.cpp"), "w") as f:
            f.write(good)
        if check(root, clang_format, 1) != 0:
            print("self-test: a formatted tree failed")
            return 1
        bad_layout = os.path.join(root, "src", "bad.cpp")
        with open(bad_layout, "w") as f:
            f.write("int g(int a) { if(a>0) {return 1;} return 0; }\n")
        if check(root, clang_format, 1) == 0:
            print("self-test: an unformatted file passed")
            return 1
        os.remove(bad_layout)
        with open(os.path.join(root, "src", "unbraced.cpp"), "w") as f:
            f.write("int h(int a)\n{\n    if (a > 0)\n        return 1;\n    return 0;\n}\n")
        if check(root, clang_format, 1) == 0:
            print("self-test: an unbraced body on its own line passed")
            return 1
    print("self-test passed")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root")
    parser.add_argument("--clang-format", default="clang-format")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test(args.clang_format)
    if not args.root:
        parser.error("--root is required")
    return check(os.path.abspath(args.root), args.clang_format, max(1, args.jobs))


if __name__ == "__main__":
    sys.exit(main())
