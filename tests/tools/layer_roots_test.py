#!/usr/bin/env python3
"""Each layer's library compiles against an include folder of its own: a header of the layer above is
a file it cannot find, while the layer above finds it. Preprocesses one include per pair of
neighbouring layers with each library's own flags, read from a configured build folder."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.abspath(sys.argv[1]))
from app_flags import APP, AppFlags  # noqa: E402

BUILD = os.path.abspath(sys.argv[2])


def preprocess(flags, header, scratch):
    compiler, arguments = flags
    source = os.path.join(scratch, 'probe.cpp')
    with open(source, 'w') as handle:
        handle.write(f'#include "{header}"\n')
    done = subprocess.run([compiler, *arguments, '-E', '-o', os.devnull, source], capture_output=True, text=True)
    return done.returncode, done.stderr


def first_header(folder):
    for top, dirs, names in sorted(os.walk(os.path.join(APP, folder))):
        dirs.sort()
        for name in sorted(names):
            if name.endswith('.h'):
                return os.path.relpath(os.path.join(top, name), APP)
    return None


flags = AppFlags(BUILD)
# layers.txt lists the layers from the ground up, then App's own libraries' files
with open(os.path.join(BUILD, 'app', 'layers.txt')) as handle:
    order = [line.strip().split('=', 1) for line in handle if '=' in line]
order = [(prefix, library) for prefix, library in order if prefix.endswith('/')]
failures = []
with tempfile.TemporaryDirectory() as scratch:
    for (_, lower), (upper_folder, upper) in zip(order, order[1:]):
        header = first_header(upper_folder)
        if header is None:
            continue
        status, errors = preprocess(flags.by_library[lower], header, scratch)
        if status == 0 or 'file not found' not in errors:
            failures.append(f'{lower} finds "{header}" of {upper} (exit {status}): {errors.strip()[:300]}')
        status, errors = preprocess(flags.by_library[upper], header, scratch)
        if status != 0:
            failures.append(f'{upper} does not compile its own "{header}": {errors.strip()[:300]}')
for failure in failures:
    print('FAIL', failure)
print(f'{len(order) - 1} pairs of layers, {len(failures)} failures')
sys.exit(1 if failures or len(order) < 2 else 0)
