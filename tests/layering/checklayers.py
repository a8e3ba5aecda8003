#!/usr/bin/env python3
"""Checks the layer order of the source tree through its #include lines.

    checklayers.py SOURCE_DIR      check the tree; exit 1 and list every wrong include
    checklayers.py --self-check    show that a wrong include is caught

The layers, top first. A file may include headers of its own folder and of the folders of
any lower layer; the folders of one layer do not include each other. Every folder with code
below the checked roots must be listed: a new folder is placed here when it is made. The three
programs share only common/.
"""
import os
import re
import sys
import tempfile

LAYERS = [
    # the programs
    ['takeoff/app', 'metalbook', 'anchorlen'],
    # the comparison of two projects: its window over the window-free comparison, which reads
    # the other project through storage
    ['takeoff/compare/window'],
    ['takeoff/compare'],
    # windows that print through the report engine
    ['takeoff/bill/window'],
    # what the takeoff window drives
    ['takeoff/storage', 'takeoff/printing/report', 'takeoff/printing/sheetexport',
     'takeoff/shapes', 'takeoff/shell', 'takeoff/shell/help', 'takeoff/ifc/import',
     'takeoff/import/window'],
    ['takeoff/printing/xls', 'takeoff/ifc', 'takeoff/import', 'takeoff/bill'],
    # the geometry kernel behind a header of plain coordinates
    ['takeoff/ifc/geometry'],
    # the sheet: its grid widget and editing commands over its model
    ['takeoff/sheet/view', 'takeoff/sheet/editing'],
    ['takeoff/sheet/model'],
    # the settings record and store, read by the sheet's display commands
    ['takeoff/settings'],
    ['takeoff/engine', 'takeoff/paramgrid'],
    # shared by all three programs
    ['common/db'],
    ['common/format', 'common/platform'],
]

# The three programs share only common/.
ROOTS = ['takeoff', 'common', 'anchorlen', 'metalbook']
SHARED = 'common'
CODE = ('.h', '.cpp', '.h.in')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def rank_of_folder():
    ranks = {}
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            ranks[folder] = rank
    return ranks


def owner(folder, ranks):
    """The listed folder a source folder belongs to (the longest listed prefix)."""
    best = None
    for listed in ranks:
        if folder == listed or folder.startswith(listed + '/'):
            if best is None or len(listed) > len(best):
                best = listed
    return best


def check(source_dir):
    ranks = rank_of_folder()
    files = []
    for root in ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(source_dir, root)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(CODE):
                    files.append(os.path.relpath(os.path.join(dirpath, name), source_dir))
    problems = []
    headers = {}
    for path in files:
        if path.endswith(('.h', '.h.in')):
            base = os.path.basename(path)[:-3] if path.endswith('.in') else os.path.basename(path)
            folder = owner(os.path.dirname(path), ranks)
            if base in headers and headers[base] != folder:
                problems.append(f'{path}: header name {base} is also used in {headers[base]}')
            headers[base] = folder
    for path in files:
        folder = owner(os.path.dirname(path), ranks)
        if folder is None:
            problems.append(f'{path}: folder {os.path.dirname(path)} is not in the layer list')
            continue
        with open(os.path.join(source_dir, path), encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = headers.get(os.path.basename(m.group(1)))
                if target is None or target == folder:
                    continue
                top, target_top = folder.split('/')[0], target.split('/')[0]
                if target_top not in (top, SHARED):
                    problems.append(f'{path}:{number}: includes {m.group(1)} of {target}; '
                                    f'{top} shares only {SHARED}/ with the other programs')
                elif ranks[target] < ranks[folder]:
                    problems.append(f'{path}:{number}: includes {m.group(1)} of {target}, '
                                    f'a layer above {folder}')
                elif ranks[target] == ranks[folder]:
                    problems.append(f'{path}:{number}: includes {m.group(1)} of {target}, '
                                    f'a folder of the same layer as {folder}')
    return problems


def self_check():
    """A small tree with one include up, one sideways, one across programs and one unlisted
    folder."""
    tree = {
        'common/platform/platform.h': '',
        'common/format/numberformat.h': '#include "platform.h"\n',  # same layer
        'takeoff/engine/evaluator.h': '#include "numberformat.h"\n',
        'takeoff/settings/settingsstore.cpp': '#include "sheet.h"\n',  # up
        'takeoff/sheet/model/sheet.h': '#include "evaluator.h"\n#include <QString>\n',
        'takeoff/app/mainwindow.cpp': '#include "sheet.h"\n',
        'takeoff/stray/stray.cpp': '',  # unlisted
        'anchorlen/rules.cpp': '#include "evaluator.h"\n#include "numberformat.h"\n',  # across
    }
    with tempfile.TemporaryDirectory() as tmp:
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(tmp, path)), exist_ok=True)
            with open(os.path.join(tmp, path), 'w', encoding='utf-8') as f:
                f.write(text)
        problems = check(tmp)
    expected = [
        'common/format/numberformat.h:1: includes platform.h of common/platform, '
        'a folder of the same layer as common/format',
        'takeoff/settings/settingsstore.cpp:1: includes sheet.h of takeoff/sheet/model, '
        'a layer above takeoff/settings',
        'takeoff/stray/stray.cpp: folder takeoff/stray is not in the layer list',
        'anchorlen/rules.cpp:1: includes evaluator.h of takeoff/engine; '
        'anchorlen shares only common/ with the other programs',
    ]
    if sorted(problems) != sorted(expected):
        print('self-check: expected\n  ' + '\n  '.join(expected) + '\nbut got\n  '
              + '\n  '.join(problems))
        return 1
    print('self-check: the four planted faults were found, nothing else')
    return 0


def main(argv):
    if argv[1:] == ['--self-check']:
        return self_check()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) against the layer order')
        return 1
    print('layer order kept')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
