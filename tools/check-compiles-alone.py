#!/usr/bin/env python3
"""Compiles files of app/ on their own, with App's flags and warnings (-fsyntax-only): each header in a
one-line source that includes only it, each source as it is. The unity batches of the normal build
hide what this finds: a header that leans on what its includer happened to include first (a
QPointer<T> accessor of a forward-declared T, a Qt class used without its header), and the unused
constant of a source (clang reports it only in the file it compiles, never in an included one).

    tools/check-compiles-alone.py [--build DIR] [--since REF | --all] [-j N] [file ...]

--since REF: the headers and sources changed since REF (committed or not), and the headers that
include a changed header (CI: since the last landed commit, KESTROVA_CHECK_SINCE in .ci/run). --all: every header and source.
Files are given relative to the top folder or to app/. The build folder (default build/) gives the
compile flags and the generated headers; build it first.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

from app_flags import APP, AppFlags, add_selection_arguments, changed_files, check_each, selected_files

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def app_files(suffix):
    found = []
    for folder, _, files in os.walk(APP):
        found.extend(os.path.relpath(os.path.join(folder, name), APP) for name in files if name.endswith(suffix))
    return sorted(found)


# Past this many, a change to a widely included header checks only its direct includers.
MAX_INCLUDERS = 200


def with_includers(changed, headers):
    """`changed` and every header that includes one of them, directly or not (directly only when that
    would be more than MAX_INCLUDERS headers)."""
    includers = {}
    for header in headers:
        with open(os.path.join(APP, header), encoding="utf-8", errors="replace") as f:
            for included in INCLUDE.findall(f.read()):
                includers.setdefault(included, set()).add(header)
    result, todo = set(), list(changed)
    while todo:
        header = todo.pop()
        if header not in result:
            result.add(header)
            todo.extend(includers.get(header, ()))
    if len(result) > MAX_INCLUDERS:
        print(f"check-compiles-alone: {len(result)} headers include the changed ones; checking the direct includers")
        result = set(changed).union(*(includers.get(header, set()) for header in changed))
    return sorted(result)


def check(flags, scratch, relative):
    compiler, arguments = flags(relative)
    if relative.endswith(".h"):
        source = os.path.join(scratch, relative.replace(os.sep, "__") + ".cpp")
        with open(source, "w") as f:
            f.write(f'#include "{relative}"\n')
    else:
        source = os.path.join(APP, relative)
    run = subprocess.run([compiler, *arguments, "-fsyntax-only", source], capture_output=True, text=True)
    return run.returncode, run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_selection_arguments(parser)
    args = parser.parse_args()
    headers = app_files(".h")
    files = selected_files(parser, args, lambda: headers + app_files(".cpp"),
                           lambda ref: with_includers(changed_files(ref, (".h",)), headers) + changed_files(ref, (".cpp",)))
    flags = AppFlags(args.build)
    with tempfile.TemporaryDirectory(prefix="kestrova-alone-") as scratch:
        return check_each("check-compiles-alone", files, lambda f: check(flags, scratch, f), args.j,
                          failure="{file} does not compile on its own:")

if __name__ == "__main__":
    sys.exit(main())
