#!/usr/bin/env python3
"""Runs clang-tidy with the checks of .clang-tidy over sources of app/ and fails on any finding.

    tools/check-tidy.py [--build DIR] [--since REF | --all] [-j N] [file ...]

--since REF: the sources changed since REF (committed or not; CI: since the last landed commit).
--all: every source of app/. The build folder (default build/) gives App's compile flags and the
generated headers (and the moc output the sources include); build it first.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import time

from app_flags import APP, ROOT, AppFlags, changed_files


def tidy_program():
    for name in ("clang-tidy", "clang-tidy-14"):
        if shutil.which(name):
            return name
    sys.exit("check-tidy: clang-tidy is not installed (tools/debian-packages.txt)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--since", metavar="REF")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("-j", type=int, default=os.cpu_count())
    args = parser.parse_args()

    if args.files:
        files = [os.path.relpath(os.path.abspath(f), APP) if os.path.exists(f) else f for f in args.files]
    elif args.all:
        files = sorted(os.path.relpath(os.path.join(d, n), APP)
                       for d, _, names in os.walk(APP) for n in names if n.endswith(".cpp"))
    elif args.since:
        files = changed_files(args.since, (".cpp",))
    else:
        parser.error("name files, --since REF or --all")
    tidy = tidy_program()
    flags = AppFlags(args.build)

    def run(relative):
        _, arguments = flags(relative)
        done = subprocess.run([tidy, "--quiet", f"--config-file={os.path.join(ROOT, '.clang-tidy')}",
                               os.path.join(APP, relative), "--", *arguments],
                              capture_output=True, text=True)
        return relative, done.returncode, done.stdout + done.stderr

    started = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for relative, code, output in pool.map(run, files):
            if code != 0:
                failed.append(relative)
                sys.stderr.write(f"--- app/{relative}:\n{output}\n")
    print(f"check-tidy: {len(files)} sources, {len(failed)} with findings, {time.monotonic() - started:.0f} s")
    for relative in failed:
        print(f"  app/{relative}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
