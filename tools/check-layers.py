#!/usr/bin/env python3
"""Checks that the app's #include lines follow its layers.

The layers are the table of the README's "Layout" section, from the ground up: one line per layer,
numbered (`6`), and for a layer split into rows one line per row (`6.1`, `6.2`, ...), each naming
exactly one folder in backticks. A layer's folder is a top folder of the app (`backend/`); a row's
folder sits directly inside its layer's folder (`features/arcade/`), and no other folder of the
table sits inside another. In a split layer every file belongs to a subsystem's folder inside its
row's folder (`features/arcade/memory/`). A file may include its own row and the rows and layers
below it, never one above.

Named, with file and line:
- every include of a file in a row above the includer's row (both rows named);
- every file the table cannot place and every include of one: a file in a folder no line names
  (a new folder that nobody placed yet), or in a split layer's folder outside any subsystem's
  folder;
- in a split layer, every pair of subsystem folders that include each other, even two of one row;
- every table line whose folder lies inside another line's folder other than a row inside its own
  layer (README file and line, both lines named).
Includes of files that are not in the tree (Qt, generated moc files) are not the check's concern.

Where the app folder holds a CMakeLists.txt, the build must hold the same layers: each line of the
table but a split layer's own is a library of its own (`kestrova_add_layer` in the CMakeLists.txt of
its folder) that links the library of the line below it (BELOW) and no other, the ground none; and
every source of the app folder is listed by exactly one library (its layer's, or one of App's own
libraries in the app folder's CMakeLists.txt). The compiler then refuses an include that runs up the
layers; this check names a source that a merge left out of the build or a library that links around
the table.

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
    def __init__(self, number, name, folder, line):
        self.number = number
        self.name = name
        self.folder = folder
        self.line = line

    @property
    def layer(self):
        return self.number.split('.')[0]

    @property
    def is_row(self):
        return '.' in self.number

    def __str__(self):
        return f'{self.number} "{self.name}"'


def read_layers(readme):
    """[Row] from the Layout section's table, ground first."""
    with open(readme, encoding='utf-8') as handle:
        lines = handle.read().split('\n')
    start = next((i for i, line in enumerate(lines) if re.match(r'^## Layout\s*$', line)), None)
    if start is None:
        raise ValueError(f'{readme}: no "## Layout" section')
    rows = []
    for index in range(start + 1, len(lines)):
        line = lines[index]
        if line.startswith('## '):
            break
        if not line.lstrip().startswith('|'):
            continue
        cells = [cell.strip() for cell in line.strip().strip('|').split('|')]
        if len(cells) < 3 or not ROW_NUMBER.match(cells[0]):
            continue
        entries = [entry.strip() for entry in re.findall(r'`([^`]+)`', cells[2])]
        if len(entries) != 1:
            raise ValueError(f'{readme}:{index + 1}: row {cells[0]} "{cells[1]}" names {len(entries)} folders; '
                             f'a line of the table names one folder')
        if not entries[0].endswith('/'):
            raise ValueError(f'{readme}:{index + 1}: row {cells[0]} "{cells[1]}" names `{entries[0]}`, which is no '
                             f'folder (the table names folders only, ending in "/")')
        rows.append(Row(cells[0], cells[1], entries[0], index + 1))
    if not rows:
        raise ValueError(f'{readme}: the Layout section has no layer table')
    named = {}
    for row in rows:
        if row.folder in named:
            raise ValueError(f'{readme}:{row.line}: `{row.folder}` is named by rows {named[row.folder]} and {row}')
        named[row.folder] = row
    return rows


def nesting_problems(readme, rows):
    """Table lines whose folder lies inside another line's folder, except a row inside its layer's."""
    problems = []
    shown = os.path.relpath(readme)
    for row in rows:
        for other in rows:
            if other is row or not row.folder.startswith(other.folder):
                continue
            own_layer = row.is_row and not other.is_row and other.number == row.layer \
                and row.folder.count('/') == other.folder.count('/') + 1
            if not own_layer:
                problems.append(f'{shown}:{row.line}: row {row} names `{row.folder}`, which lies inside '
                                f'`{other.folder}` of row {other}: no folder of one layer sits inside another '
                                f'layer\'s folder')
    return problems


def split_layers(rows):
    return {row.layer for row in rows if row.is_row}


def place(path, rows, split):
    """(row index, subsystem folder or None) of `path` (relative to the app folder), or a problem text."""
    best = None
    for index, row in enumerate(rows):
        if path.startswith(row.folder) and (best is None or len(row.folder) > len(rows[best].folder)):
            best = index
    if best is None:
        top = path.split('/')[0] + '/' if '/' in path else path
        return f'no row names its folder ("{top}")'
    row = rows[best]
    if row.layer in split:
        if not row.is_row:
            inner = path[len(row.folder):]
            folder = row.folder + inner.split('/')[0] + '/' if '/' in inner else row.folder
            return f'no row of layer {row.layer} names its folder ("{folder}")'
        inner = path[len(row.folder):]
        if '/' not in inner:
            return f'it sits in the folder of row {row} itself, outside any subsystem\'s folder'
        return best, row.folder + inner.split('/')[0] + '/'
    return best, None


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


def check(root, rows):
    split = split_layers(rows)
    problems = []
    # (includer's subsystem folder, included subsystem folder) -> the first include that joins them
    joins = {}
    placed = {}
    for path in sources(root):
        own = place(path, rows, split)
        if isinstance(own, str):
            problems.append(f'{path}:1: the file is in no layer: {own}; place it in the README\'s Layout table')
            continue
        placed[path] = own
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
            lines = handle.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(root, match.group(1))
            if target is None:
                continue
            theirs = place(target, rows, split)
            if isinstance(theirs, str):
                problems.append(f'{path}:{number}: includes "{target}", which is in no layer '
                                f'(its folder is not in the README\'s Layout table)')
            elif theirs[0] > own[0]:
                problems.append(f'{path}:{number}: includes "{target}": row {rows[own[0]]} '
                                f'may not include row {rows[theirs[0]]}')
            elif own[1] and theirs[1] and own[1] != theirs[1]:
                joins.setdefault((own[1], theirs[1]), (path, number, target))
    for (mine, theirs), (path, number, target) in sorted(joins.items()):
        if mine < theirs and (theirs, mine) in joins:
            back_path, back_number, back_target = joins[(theirs, mine)]
            problems.append(f'{path}:{number}: includes "{target}", and {back_path}:{back_number} includes '
                            f'"{back_target}": the folders `{mine}` (row {rows[placed[path][0]]}) and '
                            f'`{theirs}` (row {rows[placed[back_path][0]]}) include each other')
    return problems


CMAKE_CALL = re.compile(r'^[ \t]*(kestrova_add_layer|kestrova_add_lazy_library)\s*\(([^)]*)\)', re.M)
KEYWORDS = {'FOLDER', 'BELOW', 'LINKS', 'SOURCES', 'LIBS'}
BUILT = ('.cpp', '.qrc')


def cmake_calls(path):
    """[(function, name, {keyword: [words]}, line)] of the layer and lazy library calls in `path`."""
    with open(path, encoding='utf-8') as handle:
        text = handle.read()
    calls = []
    for match in CMAKE_CALL.finditer(text):
        words = [word for line in match.group(2).split('\n') for word in line.split('#')[0].split()]
        if not words:
            continue
        arguments, keyword = {}, None
        for word in words[1:]:
            if word in KEYWORDS:
                keyword = word
                arguments.setdefault(keyword, [])
            elif keyword:
                arguments[keyword].append(word)
        calls.append((match.group(1), words[0], arguments, text.count('\n', 0, match.start()) + 1))
    return calls


def build_problems(root, rows):
    """Where the build's libraries differ from the table, and the sources no library builds."""
    problems = []
    split = split_layers(rows)
    lines = [row for row in rows if not (row.layer in split and not row.is_row)]
    libraries = {}
    listed = {}
    for row in lines:
        path = os.path.join(root, row.folder, 'CMakeLists.txt')
        shown = os.path.join(row.folder, 'CMakeLists.txt')
        calls = [call for call in cmake_calls(path) if call[0] == 'kestrova_add_layer'] \
            if os.path.isfile(path) else []
        if len(calls) != 1:
            problems.append(f'{shown}:1: row {row} is {len(calls)} libraries of the build; each line of the '
                            f'table is one (kestrova_add_layer)')
            continue
        _, name, arguments, line = calls[0]
        if arguments.get('FOLDER') != [row.folder]:
            problems.append(f'{shown}:{line}: {name} names FOLDER {" ".join(arguments.get("FOLDER", []))}, '
                            f'not `{row.folder}` of row {row}')
        libraries[row.number] = (name, arguments.get('BELOW', []), shown, line)
        for source in arguments.get('SOURCES', []):
            listed.setdefault(row.folder + source, []).append(f'{shown}:{line}')
    for below, row in zip([None] + lines, lines):
        if row.number not in libraries or (below and below.number not in libraries):
            continue
        name, links, shown, line = libraries[row.number]
        wanted = [libraries[below.number][0]] if below else []
        if links != wanted:
            problems.append(f'{shown}:{line}: {name} links BELOW {" ".join(links) or "nothing"}; row {row} links '
                            + (f'{wanted[0]} of row {below}, the line below it' if below else 'nothing below it'))
    top = os.path.join(root, 'CMakeLists.txt')
    for _, name, arguments, line in (call for call in cmake_calls(top) if call[0] == 'kestrova_add_lazy_library'):
        for source in arguments.get('SOURCES', []):
            listed.setdefault(source, []).append(f'CMakeLists.txt:{line}')
    for path in sorted(listed):
        if '..' in path.split('/'):
            problems.append(f'{listed[path][0]}: lists "{path}", outside its folder')
        elif len(listed[path]) > 1:
            problems.append(f'{path}:1: listed by {len(listed[path])} libraries ({", ".join(listed[path])})')
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
            if path.endswith(BUILT) and not path.startswith('assets/') and path not in listed:
                problems.append(f'{path}:1: no library of the build lists it; add it to the CMakeLists.txt of '
                                f'its row\'s or layer\'s folder')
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
    problems = nesting_problems(args.readme, rows)
    for problem in problems:
        print(problem)
    found = check(root, rows)
    for problem in found:
        print(os.path.join(shown, problem) if shown != '.' else problem)
    problems += found
    if os.path.isfile(os.path.join(root, 'CMakeLists.txt')):
        built = build_problems(root, rows)
        for problem in built:
            print(os.path.join(shown, problem) if shown != '.' else problem)
        problems += built
    if problems:
        print(f'check-layers: {len(problems)} problem(s) against the layers', file=sys.stderr)
        return 1
    print(f'check-layers: every include follows the {len(rows)} rows')
    return 0


if __name__ == '__main__':
    sys.exit(main())
