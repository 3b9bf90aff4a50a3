#!/usr/bin/env python3
"""The layer check names exactly the includes against its table, on a tiny tree of its own."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.abspath(sys.argv[1])

README = """# Tiny

## Layout

| # | Layer | Folders | What it holds |
|---|---|---|---|
| 1 | ground | `core/`, `low/special` | the ground |
| 2 | data | `database/`, `low/` | data |
| 3 | features | `features/` | features |

## What it does not do
"""

# path -> text
TREE = {
    'core/clock.h': '#pragma once\n',
    'database/store.h': '#pragma once\n#include "core/clock.h"\n',
    # allowed: features include data and ground
    'features/lesson.cpp': '#include "database/store.h"\n#include "core/clock.h"\n#include "moc_lesson.cpp"\n',
    # upward: data includes features (line 3)
    'database/store.cpp': '#include "database/store.h"\n#include <QString>\n#include "features/lesson.h"\n',
    'features/lesson.h': '#pragma once\n',
    # a single file placed below its folder's layer may not include its folder's layer
    'low/special.h': '#pragma once\n#include "low/other.h"\n',
    'low/other.h': '#pragma once\n#include "low/special.h"\n',
}


def run(tree, readme=README):
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, 'app')
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as handle:
                handle.write(text)
        with open(os.path.join(top, 'README.md'), 'w', encoding='utf-8') as handle:
            handle.write(readme)
        done = subprocess.run([sys.executable, CHECK, '--root', root, '--readme', os.path.join(top, 'README.md')],
                              cwd=top, capture_output=True, text=True, check=False)
        return done.returncode, done.stdout.splitlines(), done.stderr


failures = []


def expect(label, condition, detail):
    if not condition:
        failures.append(f'{label}: {detail}')


status, lines, _ = run(TREE)
expect('upward includes', status == 1, f'exit {status}')
expect('upward includes', lines == [
    'app/database/store.cpp:3: includes "features/lesson.h": layer "data" may not include layer "features"',
    'app/low/special.h:2: includes "low/other.h": layer "ground" may not include layer "data"',
], lines)

allowed = {path: text for path, text in TREE.items() if path not in ('database/store.cpp', 'low/special.h')}
status, lines, _ = run(allowed)
expect('allowed includes', status == 0 and len(lines) == 1 and lines[0].startswith('check-layers: every include'),
       f'exit {status}, {lines}')

unplaced = dict(allowed)
unplaced['newtop/tool.h'] = '#pragma once\n'
unplaced['features/uses_new.cpp'] = '#include "newtop/tool.h"\n'
status, lines, _ = run(unplaced)
expect('unplaced folder', status == 1, f'exit {status}')
expect('unplaced folder', lines == [
    'app/features/uses_new.cpp:1: includes "newtop/tool.h", which is in no layer (its folder is not in the README\'s Layout table)',
    'app/newtop/tool.h:1: the file is in no layer: place its folder in the README\'s Layout table',
], lines)

status, lines, error = run(allowed, readme='# Tiny\n\nNo table here.\n')
expect('missing table', status == 2 and 'Layout' in error, f'exit {status}, {error!r}')

for failure in failures:
    print('FAIL', failure)
cases = ['upward includes', 'allowed includes', 'unplaced folder', 'missing table']
failed = {failure.split(':')[0] for failure in failures}
print(f'{len(cases) - len(failed)} passed, {len(failed)} failed')
sys.exit(1 if failures else 0)
