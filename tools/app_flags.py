"""App's compile command, read from a build folder, for the checks that compile app/ files on their own."""
import json
import os
import shlex
import subprocess
import sys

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
