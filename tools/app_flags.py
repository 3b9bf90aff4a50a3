"""App's compile command, read from a build folder, for the checks that compile app/ files on their own."""
import concurrent.futures
import json
import os
import re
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


def _layer_map(build):
    """[(folder or file of app/, library)] from <build>/app/layers.txt, longest first."""
    path = os.path.join(build, "app", "layers.txt")
    try:
        with open(path) as f:
            pairs = [line.strip().split("=", 1) for line in f if "=" in line]
    except OSError:
        sys.exit(f"app_flags: no {path}; configure the build folder again")
    return sorted(((prefix, library) for prefix, library in pairs), key=lambda pair: -len(pair[0]))


class AppFlags:
    """The compile flags of a file of app/: its own entry in a file-by-file build, else those of its
    layer's library (each layer compiles against its own include folder, which holds only itself and
    the layers below)."""

    def __init__(self, build):
        build = os.path.abspath(build)
        with open(os.path.join(build, "compile_commands.json")) as f:
            entries = json.load(f)
        self.layers = _layer_map(build)
        self.own = {}
        self.by_library = {}
        wanted = {library for _, library in self.layers}
        for entry in entries:
            source = entry["file"]
            if "mocs_compilation" in source:
                continue
            if source.startswith(APP + os.sep):
                self.own[os.path.relpath(source, APP)] = _flags(_arguments(entry), source)
            # The object's path names its target: <folder>/CMakeFiles/<library>.dir/...
            text = " ".join([source, *_arguments(entry)])
            for library in wanted - self.by_library.keys():
                if re.search(rf"(^|[\s/])CMakeFiles/{re.escape(library)}\.dir/", text):
                    self.by_library[library] = _flags(_arguments(entry), source)
        if not self.by_library:
            sys.exit(f"app_flags: no App source in {build}/compile_commands.json")

    def library(self, relative):
        """The library app/<relative> is built into (a layer's, or one of App's on-demand libraries)."""
        relative = relative.replace(os.sep, "/")
        return next((library for prefix, library in self.layers if relative.startswith(prefix)), None)

    def __call__(self, relative):
        """(compiler, flags) for app/<relative>."""
        own = self.own.get(relative)
        if own:
            return own
        flags = self.by_library.get(self.library(relative))
        if flags is None:
            sys.exit(f"app_flags: app/{relative} is in no library of the build")
        return flags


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
