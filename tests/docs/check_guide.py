"""Checks that every code block of the guide that names a snippet file holds exactly
that file, and that every snippet file is shown in the guide.

A block is marked by the comment line just before it:
    <!-- snippet: first_call.cpp -->
    ```cpp
    ...
    ```
usage: check_guide.py GUIDE.md SNIPPETS_DIR"""
import pathlib
import re
import sys

MARKED_BLOCK = re.compile(r"<!-- snippet: (\S+) -->\n```\w*\n(.*?)```\n", re.S)


def main():
    guide, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    shown = {}
    for name, body in MARKED_BLOCK.findall(guide.read_text()):
        shown[name] = body
    failures = []
    for path in sorted(folder.iterdir()):
        if path.name not in shown:
            failures.append(f"{path.name} is not shown in {guide.name}")
        elif shown[path.name] != path.read_text():
            failures.append(f"the block of {path.name} in {guide.name} differs from the file")
    failures += [f"{guide.name} shows {name}, which is not in {folder}" for name in shown
                 if not (folder / name).exists()]
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
