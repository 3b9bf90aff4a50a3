"""App's compile command, read from a build folder, for the checks that compile app/ files on their own."""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP = os.path.join(ROOT, "app")


def _arguments(entry):
    return entry.get("arguments") or shlex.split(entry["command"])


def _flags(args, source):
    compiler, flags, skip = args[0], [], False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg == source or arg in ("-MD", "-MMD"):
            continue
        flags.append(arg)
    return compiler, flags


class AppFlags:
    """App's compile flags per source: its own entry in a file-by-file build, else App's shared ones."""

    def __init__(self, build):
        build = os.path.abspath(build)
        with open(os.path.join(build, "compile_commands.json")) as f:
            entries = json.load(f)
        self.own = {}
        self.shared = None
        app_build = os.path.join(build, "app") + os.sep
        for entry in entries:
            source = entry["file"]
            if source.startswith(APP + os.sep):
                self.own[os.path.relpath(source, APP)] = _flags(_arguments(entry), source)
            if self.shared is None and (source.startswith(APP + os.sep) or source.startswith(app_build)) \
                    and "mocs_compilation" not in source and f"-I{APP}" in " ".join(_arguments(entry)):
                self.shared = _flags(_arguments(entry), source)
        if self.shared is None:
            sys.exit(f"app_flags: no App source in {build}/compile_commands.json")

    def __call__(self, relative=None):
        """(compiler, flags) for app/<relative>, or for a source of App's in general."""
        return self.own.get(relative) or self.shared


def changed_files(ref, suffixes):
    """Files under app/ changed since `ref` (committed or not) that still exist, relative to app/."""
    out = subprocess.run(["git", "-C", ROOT, "diff", "--name-only", "--diff-filter=d", ref, "--", "app"],
                         check=True, capture_output=True, text=True).stdout.split()
    return sorted(os.path.relpath(os.path.join(ROOT, p), APP) for p in out if p.endswith(suffixes))


def selected_files(parser, args, everything, since):
    """The files a check names: those given, `everything()` with --all, `since(REF)` with --since REF."""
    if args.files:
        return [os.path.relpath(os.path.abspath(f), APP) if os.path.exists(f) else f for f in args.files]
    if args.all:
        return everything()
    if args.since:
        return since(args.since)
    parser.error("name files, --since REF or --all")


def add_selection_arguments(parser):
    parser.add_argument("files", nargs="*")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--since", metavar="REF")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("-j", type=int, default=os.cpu_count())


def check_each(name, files, check, jobs, what="files", failure="{file}:"):
    """Runs `check(file)` -> (returncode, output) over `files` on `jobs` threads, writes each failing
    file's output, prints a summary line and answers the exit status (1 when any failed)."""
    started = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for relative, (code, output) in zip(files, pool.map(check, files)):
            if code != 0:
                failed.append(relative)
                sys.stderr.write(f"--- {failure.format(file='app/' + relative)}\n{output}\n")
    print(f"{name}: {len(files)} {what}, {len(failed)} failing, {time.monotonic() - started:.0f} s")
    for relative in failed:
        print(f"  app/{relative}")
    return 1 if failed else 0
