#!/usr/bin/env python3
"""The layer check names exactly the includes against its table, on a tiny tree of its own."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.abspath(sys.argv[1])

README = """# Tiny

## Layout

| # | Layer | Folder | What it holds |
|---|---|---|---|
| 1 | ground | `core/` | the ground |
| 2 | data | `data/` | data |
| 3 | features | `features/` | the rows below |
| 3.1 | records | `features/records/` | stories and words |
| 3.2 | rewards | `features/rewards/` | rewards |
| 4 | screens | `screens/` | screens |

## What it does not do
"""

# path -> text; every include here follows the table
TREE = {
    'core/clock.h': '#pragma once\n',
    'data/database/store.h': '#pragma once\n#include "core/clock.h"\n',
    'features/records/stories/story.h': '#pragma once\n#include "data/database/store.h"\n#include "moc_story.cpp"\n',
    # one way inside a row is fine
    'features/records/words/word.h': '#pragma once\n#include "features/records/stories/story.h"\n',
    'features/rewards/ledger/ledger.h': '#pragma once\n#include "features/records/words/word.h"\n#include <QString>\n',
    # a subsystem's own subfolders are the subsystem's
    'features/rewards/ledger/shop/shop.h': '#pragma once\n#include "features/rewards/ledger/ledger.h"\n',
    'features/rewards/ledger/ledger.cpp': '#include "features/rewards/ledger/shop/shop.h"\n',
    'screens/home.cpp': '#include "features/rewards/ledger/shop/shop.h"\n#include "core/clock.h"\n',
}

CASES = [
    # (label, files changed or added, README or None, expected lines)
    ('allowed includes', {}, None, None),
    ('lower row includes a higher row', {
        'features/records/stories/story.cpp': '#include "features/records/stories/story.h"\n\n'
                                              '#include "features/rewards/ledger/ledger.h"\n',
    }, None, [
        'app/features/records/stories/story.cpp:3: includes "features/rewards/ledger/ledger.h": '
        'row 3.1 "records" may not include row 3.2 "rewards"',
    ]),
    ('layer below includes a layer above', {
        'data/database/store.cpp': '#include "data/database/store.h"\n#include "screens/home.h"\n',
        'screens/home.h': '#pragma once\n',
    }, None, [
        'app/data/database/store.cpp:2: includes "screens/home.h": row 2 "data" may not include row 4 "screens"',
    ]),
    ('two folders of one row include each other', {
        'features/records/stories/story.cpp': '#include "features/records/stories/story.h"\n'
                                              '#include "features/records/words/word.h"\n',
    }, None, [
        'app/features/records/stories/story.cpp:2: includes "features/records/words/word.h", and '
        'features/records/words/word.h:2 includes "features/records/stories/story.h": the folders '
        '`features/records/stories/` (row 3.1 "records") and `features/records/words/` (row 3.1 "records") '
        'include each other',
    ]),
    ('a new folder no line names', {
        'family/parent.h': '#pragma once\n',
        'screens/parent.cpp': '#include "family/parent.h"\n',
    }, None, [
        'app/family/parent.h:1: the file is in no layer: no row names its folder ("family/"); '
        'place it in the README\'s Layout table',
        'app/screens/parent.cpp:1: includes "family/parent.h", which is in no layer '
        '(its folder is not in the README\'s Layout table)',
    ]),
    ('a new row folder no line names', {
        'features/family/service/parent.h': '#pragma once\n',
    }, None, [
        'app/features/family/service/parent.h:1: the file is in no layer: no row of layer 3 names its folder '
        '("features/family/"); place it in the README\'s Layout table',
    ]),
    ('a file outside any subsystem folder', {
        'features/rewards/loose.h': '#pragma once\n',
    }, None, [
        'app/features/rewards/loose.h:1: the file is in no layer: it sits in the folder of row 3.2 "rewards" '
        'itself, outside any subsystem\'s folder; place it in the README\'s Layout table',
    ]),
    ('a folder of one layer inside another layer\'s folder', {
        'data/widgets/button.h': '#pragma once\n',
    }, '| 4 | screens | `screens/` | screens |\n| 5 | widgets | `data/widgets/` | widgets |', [
        'README.md:13: row 5 "widgets" names `data/widgets/`, which lies inside `data/` of row 2 "data": '
        'no folder of one layer sits inside another layer\'s folder',
    ]),
]


# The same tree with a build: one library per line of the table, each linking the one below.
BUILD = {
    'CMakeLists.txt': 'add_subdirectory(core)\n'
                      'kestrova_add_lazy_library(extra\n  SOURCES core/extra.cpp\n  LIBS Qt6::Pdf)\n',
    'core/CMakeLists.txt': 'kestrova_add_layer(app_core\n  FOLDER core/\n  SOURCES\n    clock.cpp\n)\n',
    'core/clock.cpp': '#include "core/clock.h"\n',
    'core/extra.cpp': '#include "core/clock.h"\n',
    'data/CMakeLists.txt': 'kestrova_add_layer(app_data FOLDER data/ BELOW app_core\n  LINKS PUBLIC Qt6::Sql\n'
                           '  SOURCES  # the store\n    database/store.cpp\n)\n',
    'data/database/store.cpp': '#include "data/database/store.h"\n',
    'features/records/CMakeLists.txt': 'kestrova_add_layer(app_records FOLDER features/records/ BELOW app_data)\n',
    'features/rewards/CMakeLists.txt': 'kestrova_add_layer(app_rewards FOLDER features/rewards/ BELOW app_records\n'
                                       '  SOURCES ledger/ledger.cpp)\n',
    'screens/CMakeLists.txt': 'kestrova_add_layer(app_screens FOLDER screens/ BELOW app_rewards SOURCES home.cpp)\n',
}

BUILD_CASES = [
    ('the build follows the table', {}, None),
    ('a source no library lists, one outside its library\'s folder', {
        'features/records/stories/story.cpp': '#include "features/records/stories/story.h"\n',
        'screens/CMakeLists.txt': 'kestrova_add_layer(app_screens FOLDER screens/ BELOW app_rewards\n'
                                  '  SOURCES home.cpp ../features/rewards/ledger/ledger.cpp)\n',
    }, [
        'app/screens/CMakeLists.txt:1: lists "screens/../features/rewards/ledger/ledger.cpp", outside its folder',
        'app/features/records/stories/story.cpp:1: no library of the build lists it; add it to the '
        'CMakeLists.txt of its row\'s or layer\'s folder',
    ]),
    ('a library that links around the line below it, a line with no library', {
        'data/CMakeLists.txt': '\n\nkestrova_add_layer(app_data FOLDER data/\n  SOURCES database/store.cpp)\n',
        'features/records/CMakeLists.txt': '# nothing yet\n',
        'features/rewards/CMakeLists.txt': 'kestrova_add_layer(app_rewards FOLDER features/rewards/ BELOW app_data\n'
                                           '  SOURCES ledger/ledger.cpp)\n',
    }, [
        'app/features/records/CMakeLists.txt:1: row 3.1 "records" is 0 libraries of the build; each line of '
        'the table is one (kestrova_add_layer)',
        'app/data/CMakeLists.txt:3: app_data links BELOW nothing; row 2 "data" links app_core of row 1 "ground", '
        'the line below it',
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


for label, changes, table_end, expected in CASES:
    readme = README.replace('| 4 | screens | `screens/` | screens |', table_end) if table_end else README
    status, lines, _ = run({**TREE, **changes}, readme)
    if expected is None:
        expect(label, status == 0 and len(lines) == 1 and lines[0].startswith('check-layers: every include'),
               f'exit {status}, {lines}')
    else:
        expect(label, status == 1, f'exit {status}')
        expect(label, lines == expected, lines)

for label, changes, expected in BUILD_CASES:
    status, lines, _ = run({**TREE, **BUILD, **changes})
    if expected is None:
        expect(label, status == 0 and len(lines) == 1 and lines[0].startswith('check-layers: every include'),
               f'exit {status}, {lines}')
    else:
        expect(label, status == 1, f'exit {status}')
        expect(label, lines == expected, lines)

status, lines, error = run(TREE, readme='# Tiny\n\nNo table here.\n')
expect('missing table', status == 2 and 'Layout' in error, f'exit {status}, {error!r}')

status, lines, error = run(TREE, readme=README.replace('`core/`', '`core/clock`'))
expect('a single file in the table', status == 2 and 'folders only' in error, f'exit {status}, {error!r}')

status, lines, error = run(TREE, readme=README.replace('`core/`', '`core/`, `values/`'))
expect('a line naming two folders', status == 2 and 'names one folder' in error, f'exit {status}, {error!r}')

for failure in failures:
    print('FAIL', failure)
cases = [label for label, _, _, _ in CASES] + [label for label, _, _ in BUILD_CASES] \
    + ['missing table', 'a single file in the table', 'a line naming two folders']
failed = {failure.split(':')[0] for failure in failures}
print(f'{len(cases) - len(failed)} passed, {len(failed)} failed')
sys.exit(1 if failures else 0)
