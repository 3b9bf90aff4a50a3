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
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import time

from app_flags import APP, ROOT, AppFlags, changed_files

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
    return relative, run.returncode, run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--since", metavar="REF")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("-j", type=int, default=os.cpu_count())
    args = parser.parse_args()

    headers = app_files(".h")
    if args.files:
        files = [os.path.relpath(os.path.abspath(f), APP) if os.path.exists(f) else f for f in args.files]
    elif args.all:
        files = headers + app_files(".cpp")
    elif args.since:
        files = with_includers(changed_files(args.since, (".h",)), headers) + changed_files(args.since, (".cpp",))
    else:
        parser.error("name files, --since REF or --all")
    flags = AppFlags(args.build)
    started = time.monotonic()
    failed = []
    with tempfile.TemporaryDirectory(prefix="kestrova-alone-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for relative, code, errors in pool.map(lambda f: check(flags, scratch, f), files):
            if code != 0:
                failed.append(relative)
                sys.stderr.write(f"--- app/{relative} does not compile on its own:\n{errors}\n")
    print(f"check-compiles-alone: {len(files)} files, {len(failed)} failing, {time.monotonic() - started:.0f} s")
    for relative in failed:
        print(f"  app/{relative}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
