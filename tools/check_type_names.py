#!/usr/bin/env python3
"""Fails when two places in the sources define a type of the same fully qualified name.

Two different types under one name break the one-definition rule without a word from the
compiler: each library compiles its own, and the linker keeps one of their inline functions
(a destructor, say) for both. Every folder has its own namespace, so a clash can only come from
two definitions inside one folder's namespace, or from a type defined twice by mistake.

Reads the definitions with Universal Ctags: classes, structs, unions, enums and type aliases at
namespace or class scope; anything inside an anonymous namespace or a function is local to its
file and not counted. Usage: check_type_names.py SOURCE_DIR... ; exit 1 and one line per clash
when there are clashes.
"""
import collections
import os
import subprocess
import sys

KINDS = {"class", "struct", "union", "enum", "typedef", "alias"}


def sources(roots):
    for root in roots:
        for folder, _, files in os.walk(root):
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    yield os.path.join(folder, name)


def definitions(files):
    out = subprocess.run(
        ["ctags", "-x", "--language-force=c++", "--_xformat=%N\t%K\t%s\t%F"] + files,
        capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        name, kind, scope, path = line.split("\t")
        if kind not in KINDS or "__anon" in scope:
            continue
        yield (scope + "::" + name if scope else name), path


def main(roots):
    files = sorted(sources(roots))
    if not files:
        print("check_type_names: no sources under", " ".join(roots))
        return 2
    where = collections.defaultdict(set)
    for name, path in definitions(files):
        where[name].add(path)
    clashes = {name: paths for name, paths in where.items() if len(paths) > 1}
    for name, paths in sorted(clashes.items()):
        print(f"type {name} is defined in more than one place: {', '.join(sorted(paths))}")
    print(f"check_type_names: {len(where)} types in {len(files)} files, {len(clashes)} defined twice")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
