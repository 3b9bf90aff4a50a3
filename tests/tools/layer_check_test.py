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
| 1 | ground | `core/` | the ground |
| 2 | data | `database/` | data |
| 3.1 | stories | `features/stories/`, `features/words/` | stories and words |
| 3.2 | rewards | `features/rewards/`, `features/rewards/shop/` | rewards |
| 4 | screens | `screens/` | screens |

## What it does not do
"""

# path -> text; every include here follows the table
TREE = {
    'core/clock.h': '#pragma once\n',
    'database/store.h': '#pragma once\n#include "core/clock.h"\n',
    'features/stories/story.h': '#pragma once\n#include "database/store.h"\n#include "moc_story.cpp"\n',
    # one way inside a row is fine
    'features/words/word.h': '#pragma once\n#include "features/stories/story.h"\n',
    'features/rewards/ledger.h': '#pragma once\n#include "features/words/word.h"\n#include <QString>\n',
    # a subfolder with an entry of its own is a folder of its own, in the same row
    'features/rewards/shop/shop.h': '#pragma once\n#include "features/rewards/ledger.h"\n',
    'screens/home.cpp': '#include "features/rewards/shop/shop.h"\n#include "core/clock.h"\n',
}

CASES = [
    # (label, files changed or added, expected lines)
    ('allowed includes', {}, None),
    ('lower row includes a higher row', {
        'features/stories/story.cpp': '#include "features/stories/story.h"\n\n#include "features/rewards/ledger.h"\n',
    }, [
        'app/features/stories/story.cpp:3: includes "features/rewards/ledger.h": '
        'row 3.1 "stories" may not include row 3.2 "rewards"',
    ]),
    ('layer below includes a layer above', {
        'database/store.cpp': '#include "database/store.h"\n#include "screens/home.h"\n',
        'screens/home.h': '#pragma once\n',
    }, [
        'app/database/store.cpp:2: includes "screens/home.h": row 2 "data" may not include row 4 "screens"',
    ]),
    ('two folders of one row include each other', {
        'features/stories/story.cpp': '#include "features/stories/story.h"\n#include "features/words/word.h"\n',
    }, [
        'app/features/stories/story.cpp:2: includes "features/words/word.h", and features/words/word.h:2 '
        'includes "features/stories/story.h": the folders `features/stories/` (row 3.1 "stories") and '
        '`features/words/` (row 3.1 "stories") include each other',
    ]),
    ('a folder and its own subfolder entry include each other', {
        'features/rewards/ledger.cpp': '#include "features/rewards/shop/shop.h"\n',
    }, [
        'app/features/rewards/ledger.cpp:1: includes "features/rewards/shop/shop.h", and '
        'features/rewards/shop/shop.h:2 includes "features/rewards/ledger.h": the folders `features/rewards/` '
        '(row 3.2 "rewards") and `features/rewards/shop/` (row 3.2 "rewards") include each other',
    ]),
    ('a new folder no row names', {
        'features/family/parent.h': '#pragma once\n',
        'screens/parent.cpp': '#include "features/family/parent.h"\n',
    }, [
        'app/features/family/parent.h:1: the file is in no layer: no row names its folder ("features/"); '
        'place it in the README\'s Layout table',
        'app/screens/parent.cpp:1: includes "features/family/parent.h", which is in no layer '
        '(its folder is not in the README\'s Layout table)',
    ]),
]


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


for label, changes, expected in CASES:
    status, lines, _ = run({**TREE, **changes})
    if expected is None:
        expect(label, status == 0 and len(lines) == 1 and lines[0].startswith('check-layers: every include'),
               f'exit {status}, {lines}')
    else:
        expect(label, status == 1, f'exit {status}')
        expect(label, lines == expected, lines)

status, lines, error = run(TREE, readme='# Tiny\n\nNo table here.\n')
expect('missing table', status == 2 and 'Layout' in error, f'exit {status}, {error!r}')

status, lines, error = run(TREE, readme=README.replace('`core/`', '`core/`, `core/clock`'))
expect('a single file in the table', status == 2 and 'folders only' in error, f'exit {status}, {error!r}')

for failure in failures:
    print('FAIL', failure)
cases = [label for label, _, _ in CASES] + ['missing table', 'a single file in the table']
failed = {failure.split(':')[0] for failure in failures}
print(f'{len(cases) - len(failed)} passed, {len(failed)} failed')
sys.exit(1 if failures else 0)
