#!/usr/bin/env python3
"""Runs clang-tidy with the checks of .clang-tidy over sources of app/ and fails on any finding.

    tools/check-tidy.py [--build DIR] [--since REF | --all] [-j N] [file ...]

--since REF: the sources changed since REF (committed or not; CI: since the last landed commit).
--all: every source of app/. The build folder (default build/) gives App's compile flags and the
generated headers (and the moc output the sources include); build it first.
"""
import argparse
import os
import shutil
import subprocess
import sys

from app_flags import APP, ROOT, AppFlags, add_selection_arguments, changed_files, check_each, selected_files


def tidy_program():
    for name in ("clang-tidy", "clang-tidy-14"):
        if shutil.which(name):
            return name
    sys.exit("check-tidy: clang-tidy is not installed (tools/debian-packages.txt)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_selection_arguments(parser)
    args = parser.parse_args()
    files = selected_files(parser, args, lambda: sorted(
        os.path.relpath(os.path.join(d, n), APP) for d, _, names in os.walk(APP) for n in names if n.endswith(".cpp")),
        lambda ref: changed_files(ref, (".cpp",)))
    tidy = tidy_program()
    flags = AppFlags(args.build)

    def run(relative):
        _, arguments = flags(relative)
        done = subprocess.run([tidy, "--quiet", f"--config-file={os.path.join(ROOT, '.clang-tidy')}",
                               os.path.join(APP, relative), "--", *arguments],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    return check_each("check-tidy", files, run, args.j, what="sources")

if __name__ == "__main__":
    sys.exit(main())
