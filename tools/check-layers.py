#!/usr/bin/env python3
"""Checks that the app's #include lines follow its layers.

The layers are the table of the README's "Layout" section: one row per layer, from the ground up,
numbered (`6`, or `6.2` for a row inside a layer), each naming its folders (`session/`) in
backticks; the table names folders only. A file belongs to the row of its longest matching folder;
a folder's entry covers its subfolders unless they have entries of their own. A file may include
its own row and the rows below it.

Named, with file and line:
- every include of a file in a row above the includer's row (both rows named);
- every include the table cannot place (a file, or an included file, in a folder no row names,
  such as a new folder of the features layer that nobody placed yet);
- in a layer split into rows (numbered 6.1, 6.2, ...), every pair of folders that include each
  other, even two folders of one row (a row may hold several folders, which must not know each
  other both ways); "folder" means a folder the table names, so two subfolders under one entry are
  one folder.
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
ROW_NUMBER = re.compile(r'^\d+(\.\d+)?$')


class Row:
    def __init__(self, number, name, entries):
        self.number = number
        self.name = name
        self.entries = entries

    def __str__(self):
        return f'{self.number} "{self.name}"'


def read_layers(readme):
    """[Row] from the Layout section's table, ground first."""
    with open(readme, encoding='utf-8') as handle:
        text = handle.read()
    section = re.search(r'^## Layout\s*$(.*?)(?=^## |\Z)', text, re.M | re.S)
    if not section:
        raise ValueError(f'{readme}: no "## Layout" section')
    rows = []
    for line in section.group(1).splitlines():
        cells = [cell.strip() for cell in line.strip().strip('|').split('|')] if line.lstrip().startswith('|') else []
        if len(cells) < 3 or not ROW_NUMBER.match(cells[0]):
            continue
        entries = [entry.strip() for entry in re.findall(r'`([^`]+)`', cells[2])]
        if not entries:
            raise ValueError(f'{readme}: row {cells[0]} "{cells[1]}" names no folder')
        for entry in entries:
            if not entry.endswith('/'):
                raise ValueError(f'{readme}: row {cells[0]} "{cells[1]}" names `{entry}`, which is no folder '
                                 f'(the table names folders only, ending in "/")')
        rows.append(Row(cells[0], cells[1], entries))
    if not rows:
        raise ValueError(f'{readme}: the Layout section has no layer table')
    named = {}
    for index, row in enumerate(rows):
        for entry in row.entries:
            if entry in named:
                raise ValueError(f'{readme}: `{entry}` is named by rows {rows[named[entry]].number} and {row.number}')
            named[entry] = index
    return rows


def place(path, table):
    """(folder entry, row index) of `path` (relative to the app folder), or None."""
    best = None
    for entry, index in table:
        if path.startswith(entry) and (best is None or len(entry) > len(best[0])):
            best = (entry, index)
    return best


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


def top_folder(path):
    return path.split('/')[0] + '/' if '/' in path else path


def check(root, rows):
    table = [(entry, index) for index, row in enumerate(rows) for entry in row.entries]
    problems = []
    # (includer's folder, included folder) -> the first include that joins them
    joins = {}
    for path in sources(root):
        own = place(path, table)
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
            lines = handle.readlines()
        if own is None:
            problems.append(f'{path}:1: the file is in no layer: no row names its folder '
                            f'("{top_folder(path)}"); place it in the README\'s Layout table')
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
            elif theirs[1] > own[1]:
                problems.append(f'{path}:{number}: includes "{target}": row {rows[own[1]]} '
                                f'may not include row {rows[theirs[1]]}')
            elif theirs[0] != own[0]:
                joins.setdefault((own[0], theirs[0]), (path, number, target))
    for (mine, theirs), (path, number, target) in sorted(joins.items()):
        if '.' not in rows[place(path, table)[1]].number:
            continue
        if mine < theirs and (theirs, mine) in joins:
            back_path, back_number, back_target = joins[(theirs, mine)]
            problems.append(f'{path}:{number}: includes "{target}", and {back_path}:{back_number} includes '
                            f'"{back_target}": the folders `{mine}` (row {rows[place(path, table)[1]]}) and '
                            f'`{theirs}` (row {rows[place(back_path, table)[1]]}) include each other')
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Checks that the app\'s includes follow its layers.')
    parser.add_argument('--root', default=os.path.join(here, '..', 'app'))
    parser.add_argument('--readme', default=os.path.join(here, '..', 'README.md'))
    args = parser.parse_args()
    try:
        rows = read_layers(args.readme)
    except (OSError, ValueError) as error:
        print(f'check-layers: {error}', file=sys.stderr)
        return 2
    root = os.path.normpath(args.root)
    shown = os.path.relpath(root)
    problems = check(root, rows)
    for problem in problems:
        print(os.path.join(shown, problem) if shown != '.' else problem)
    if problems:
        print(f'check-layers: {len(problems)} include(s) against the layers', file=sys.stderr)
        return 1
    print(f'check-layers: every include follows the {len(rows)} rows')
    return 0


if __name__ == '__main__':
    sys.exit(main())
