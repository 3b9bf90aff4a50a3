#!/usr/bin/env python3
"""Checks that the app's #include lines follow its layers.

The layers are the table of the README's "Layout" section: one row per layer, from the ground up,
each naming its folders (`core/session/`) and single files (`core/auth/jwt_claims`, any extension)
in backticks. A file belongs to the layer of its longest matching entry; a folder's entry covers its
subfolders unless they have entries of their own. A file may include its own layer and those below.

Every include of a file above the includer's layer is named with file, line and the two layers, and
so is every include the table cannot place (a file, or an included file, in a folder no row names).
Includes of files that are not in the tree (Qt, generated moc files) are not the check's concern.

Usage: check-layers.py [--root APP_DIR] [--readme README]   (defaults: app/ and README.md)
Exit status: 0 when every include follows the layers, 1 otherwise, 2 when the table is unreadable.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx', '.in')


def read_layers(readme):
    """[(layer name, [entries])] from the Layout section's table, ground first."""
    with open(readme, encoding='utf-8') as handle:
        text = handle.read()
    section = re.search(r'^## Layout\s*$(.*?)(?=^## |\Z)', text, re.M | re.S)
    if not section:
        raise ValueError(f'{readme}: no "## Layout" section')
    layers = []
    for line in section.group(1).splitlines():
        cells = [cell.strip() for cell in line.strip().strip('|').split('|')] if line.lstrip().startswith('|') else []
        if len(cells) < 3 or not cells[0].isdigit():
            continue
        entries = re.findall(r'`([^`]+)`', cells[2])
        if not entries:
            raise ValueError(f'{readme}: layer "{cells[1]}" names no folder')
        layers.append((cells[1], [entry.strip() for entry in entries]))
    if not layers:
        raise ValueError(f'{readme}: the Layout section has no layer table')
    return layers


def place(path, table):
    """The index of the layer of `path` (relative to the app folder), or None."""
    best = None
    for entry, index in table:
        if entry.endswith('/'):
            matches = path.startswith(entry)
        else:
            matches = path == entry or re.sub(r'\.[^/]*$', '', path) == entry
        if matches and (best is None or len(entry) > len(best[0])):
            best = (entry, index)
    return None if best is None else best[1]


def sources(root):
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


def resolve(root, target):
    """The included file as a path relative to the app folder, or None when it is not in the tree."""
    for candidate in (target, target + '.in'):
        if os.path.isfile(os.path.join(root, candidate)):
            return target
    return None


def check(root, layers):
    table = [(entry, index) for index, (_, entries) in enumerate(layers) for entry in entries]
    names = [name for name, _ in layers]
    problems = []
    for path in sources(root):
        own = place(path, table)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
            lines = handle.readlines()
        if own is None:
            problems.append(f'{path}:1: the file is in no layer: place its folder in the README\'s Layout table')
            continue
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(root, match.group(1))
            if target is None:
                continue
            theirs = place(target, table)
            if theirs is None:
                problems.append(f'{path}:{number}: includes "{target}", which is in no layer '
                                f'(its folder is not in the README\'s Layout table)')
            elif theirs > own:
                problems.append(f'{path}:{number}: includes "{target}": layer "{names[own]}" '
                                f'may not include layer "{names[theirs]}"')
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Checks that the app\'s includes follow its layers.')
    parser.add_argument('--root', default=os.path.join(here, '..', 'app'))
    parser.add_argument('--readme', default=os.path.join(here, '..', 'README.md'))
    args = parser.parse_args()
    try:
        layers = read_layers(args.readme)
    except (OSError, ValueError) as error:
        print(f'check-layers: {error}', file=sys.stderr)
        return 2
    root = os.path.normpath(args.root)
    shown = os.path.relpath(root)
    problems = check(root, layers)
    for problem in problems:
        print(os.path.join(shown, problem) if shown != '.' else problem)
    if problems:
        print(f'check-layers: {len(problems)} include(s) against the layers', file=sys.stderr)
        return 1
    print(f'check-layers: every include follows the {len(layers)} layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
