#!/usr/bin/env python3
"""Checks that the app's screens use the screen kit (app/kit/ui/) where Qt's plain call loses a look.

Named, with file and line:
- `QScrollArea::setWidget` outside the kit: it turns the page's background fill on, so the page
  paints the window's grey over whatever lies behind the area (use setSeeThroughPage);
- `QColor(0x…)` with eight hex digits: that constructor drops the alpha (use QColor::fromRgba);
- a literal holding a lone "&" handed to a button, tool button, tick box or tab without
  literalAmpersands: Qt reads the "&" as a shortcut mark and draws an underline instead;
- `QIcon::fromTheme` without a fallback from the program's own resources (":/…"): no desktop icon
  theme is installed with the program, so the icon draws nothing (use programIcon);
- a colour literal in a screen file (kit/, features/, screens/, startup/): "#rrggbb" or rgb()/rgba()
  in a string, a QColor or QRgb made of numbers. Colours come from the looks' token tables
  (COLOUR_TABLES), which widgets read as ZoriColour::role and style sheets as "%look.role%" through
  lookSheet (kit/ui/look_sheet.h); a "%look.role%" naming no role of a table is named too. Files
  holding their own pictures (game art) are COLOUR_EXCEPTIONS; the files not moved to the tables yet
  are listed with their count in tools/colour-literals-left.txt, which may only shrink.

The "&" rule reads one statement at a time: a button made with `new`, a tab added or renamed, or a
`setText` on a variable this file (or a header it includes) declares as a button.

Usage: check-screen-kit.py [--root APP_DIR]   (default: app/; the list of files still to move is
       APP_DIR/../tools/colour-literals-left.txt)
Exit status: 0 when every screen uses the kit, 1 otherwise.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx')
KIT = 'kit/ui/'

QT_BUTTONS = {'QAbstractButton', 'QPushButton', 'QToolButton', 'QCheckBox', 'QRadioButton', 'QCommandLinkButton'}
SET_WIDGET = re.compile(r'(?<![\w.])(?:(\w+)\s*(?:->|\.)\s*)?setWidget\s*\(')
EIGHT_DIGIT_COLOUR = re.compile(r'\bQColor\s*(?:\w+\s*)?[({]\s*0x[0-9a-fA-F]{8}\b')
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')
LONE_AMPERSAND = re.compile(r'(?<!&)&(?![&#\w]+;)(?!&)')
SUBCLASS = re.compile(r'\bclass\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?:\s*public\s+(\w+)')
TAB_CALL = re.compile(r'\b(?:addTab|insertTab|setTabText)\s*\(')
NEW_OBJECT = re.compile(r'\bnew\s+(\w+)\s*[({]')
PAINT_EVENT = re.compile(r'\bvoid\s+(\w+)::paintEvent\s*\([^)]*\)\s*\{')
# A paintEvent that hands the text to Qt's own painting, which reads "&" as a shortcut mark.
QT_TEXT_PAINT = re.compile(r'::paintEvent\s*\(|drawControl|QStylePainter|TextShowMnemonic')
FROM_THEME = re.compile(r'\bQIcon\s*::\s*fromTheme\s*\(')
SET_TEXT = re.compile(r'(?<![\w.])(\w+)\s*(?:->|\.)\s*setText\s*\(')

# The looks' token tables: one X(role, 0xAARRGGBB) line per colour role (the dashboard's two palettes are
# built in their own source).
COLOUR_TABLES = {
    'kit/zori/zori_colours.h': 'zori',
    'kit/shared/arcade/arcade_colours.h': 'arcade',
    'kit/family/family_colours.h': 'family',
    'kit/shared/lesson/lesson_look.h': 'lesson',
    'kit/shared/dashboard/dashboard_colours.h': 'dashboard',
    'kit/shared/help/help_colours.h': 'help',
    'kit/shared/memory/memory_colours.h': 'memory',
    'kit/shared/word_mystery/word_mystery_colours.h': 'wordMystery',
    'kit/shared/inbox/inbox_colours.h': 'inbox',
    'kit/shared/print/print_colours.h': 'print',
    'kit/shared/dashboard/dashboard_palette.cpp': None,
}
# Files that draw their own pictures, whose colours belong to the picture and to no look.
COLOUR_EXCEPTIONS = {
    'features/arcade/memory/memory_card.cpp': 'the memory cards\' painted faces and backs',
    'features/arcade/memory/zoralune_memory_atlas.cpp': 'the memory cards\' picture sheet: the tinted discs, comet and symbols',
    'features/arcade/rocket_mission/rocket_view.cpp': 'the rocket mission\'s painted sky, planet badge and rocket sprite',
    'features/arcade/rocket_run/rocket_run_rocket_view.cpp': 'rocket run\'s painted capsule, its glow and the rocket in it',
    'features/arcade/hub/zoralune/zoralune_sky_painter.cpp': 'the missions\' painted night sky: its gradient and stars',
    'features/family/lesson_launch/kid_launch_overlay.cpp': 'the painted launch animation',
    'features/centre/dashboard/views/big_franchise_avatar.cpp': 'the painted centre avatar',
    # Colours a person picks for a space or session: the record keeps the text as written.
    'features/centre/dashboard/timetable/timetable_models.h': 'the timetable records\' stored colour defaults',
    'features/centre/dashboard/roster/roster_slot_sheets.h': 'the roster records\' stored colour defaults',
    'screens/institution_dashboard/dashboard_roster_board.cpp': 'a roster slot\'s stored colour default',
    'screens/institution_dashboard/dashboard_roster_slots.cpp': 'a class session\'s stored colour default',
    'screens/institution_dashboard/dashboard_roster_tab.cpp': 'a teaching space\'s stored colour default',
    'screens/institution_dashboard/dashboard_timetable_deletions.cpp': 'the timetable\'s stored colour defaults',
    'screens/institution_dashboard/dashboard_timetable_sheets.cpp': 'the timetable forms\' colour defaults',
}
SCREEN_LAYERS = ('kit/', 'features/', 'screens/', 'startup/')
TABLE_ROLE = re.compile(r'\bX\((\w+),\s*0x[0-9a-fA-F]{8}\)')
NUMBER = r'(?:0x[0-9a-fA-F]+|\d+)[uU]?'
COLOUR_IN_CODE = re.compile(r'\bQColor\s*(?:\w+\s*)?[({]\s*' + NUMBER + r'\s*[,)}]'
                            r'|\bQColor::fromRgba?\s*\(\s*' + NUMBER + r'\s*\)'
                            r'|\bqRgba?\s*\(\s*' + NUMBER + r'\s*,'
                            r'|\bQRgb\s+\w+\s*(?:=|\{)\s*0x[0-9a-fA-F]+')
COLOUR_IN_STRING = re.compile(r'#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![0-9a-zA-Z_-])'
                              r'|\brgba?\s*\(\s*\d[^)"]*\)?')
LOOK_ROLE = re.compile(r'%(\w+)\.(\w+)(?:/[\d.]+)?%')


def sources(root):
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)


def without_comments(text):
    """`text` with comments blanked (strings kept), so line numbers and columns stay."""
    def blank(match):
        token = match.group(0)
        return re.sub(r'[^\n]', ' ', token) if token.startswith('/') else token
    return TOKENS.sub(blank, text)


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def statement_end(text, start):
    """The offset of the ";" that ends the statement running through `start` (strings skipped)."""
    at = start
    while at < len(text):
        if text[at] == '"':
            match = STRING.match(text, at)
            at = match.end() if match else at + 1
            continue
        if text[at] in ';{}':
            return at
        at += 1
    return len(text)


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose "(" is at `open_paren`."""
    depth = 0
    arguments = []
    start = open_paren + 1
    at = open_paren
    while at < len(text):
        char = text[at]
        if char == '"':
            match = STRING.match(text, at)
            at = match.end() if match else at + 1
            continue
        if char in '([{':
            depth += 1
        elif char in ')]}':
            depth -= 1
            if depth == 0:
                arguments.append(text[start:at].strip())
                return [argument for argument in arguments if argument]
        elif char == ',' and depth == 1:
            arguments.append(text[start:at].strip())
            start = at + 1
        at += 1
    return arguments


def paint_bodies(text):
    """{class: body of its paintEvent} for the paintEvent definitions in `text`."""
    bodies = {}
    for match in PAINT_EVENT.finditer(text):
        depth, at = 1, match.end()
        while depth and at < len(text):
            depth += {'{': 1, '}': -1}.get(text[at], 0)
            at += 1
        bodies[match.group(1)] = text[match.end():at]
    return bodies


def button_classes(root):
    """Qt's button classes and every class of the app that derives from one and lets Qt draw its
    text; a button that paints its text itself with drawText shows a "&" as written."""
    parents = {}
    paints = {}
    for path in sources(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
            text = without_comments(handle.read())
        for name, base in SUBCLASS.findall(text):
            parents[name] = base
        paints.update(paint_bodies(text))

    def draws_mnemonics(name):
        while name not in QT_BUTTONS:
            body = paints.get(name)
            if body is not None:
                return bool(QT_TEXT_PAINT.search(body))
            name = parents.get(name)
            if name is None:
                return False
        return True

    return set(QT_BUTTONS) | {name for name in parents if draws_mnemonics(name)}


def declared_buttons(texts, buttons):
    """Names that `texts` declare as (pointers to) buttons."""
    kinds = '|'.join(sorted(buttons))
    names = set()
    for text in texts:
        names.update(re.findall(rf'\b(?:{kinds})\s*\*\s*(\w+)\s*[=;,){{]', text))
        names.update(re.findall(rf'\b(?:{kinds})\s+(\w+)\s*[({{;]', text))
        names.update(re.findall(rf'\b(\w+)\s*=\s*new\s+(?:{kinds})\b', text))
    return names


def lone_ampersands(text, start, end):
    """Offsets of string literals between `start` and `end` that hold a lone "&"."""
    return [match.start() for match in STRING.finditer(text, start, end) if LONE_AMPERSAND.search(match.group(0)[1:-1])]


def check_file(path, text, headers, buttons):
    """`headers`: a function giving the text of the headers `text` includes."""
    problems = []
    code = without_comments(text)
    in_kit = path.startswith(KIT)

    for match in SET_WIDGET.finditer(code):
        # QFormLayout::setWidget(row, role, widget) is another call of the same name.
        if in_kit or len(call_arguments(code, match.end() - 1)) != 1:
            continue
        problems.append(f'{path}:{line_of(code, match.start())}: QScrollArea::setWidget turns the page\'s fill on; '
                        f'use setSeeThroughPage(area, page) from kit/ui/see_through_page.h')

    for match in EIGHT_DIGIT_COLOUR.finditer(code):
        problems.append(f'{path}:{line_of(code, match.start())}: QColor(0xAARRGGBB) drops the alpha; '
                        f'use QColor::fromRgba(0xAARRGGBB)')

    for match in FROM_THEME.finditer(code):
        arguments = call_arguments(code, match.end() - 1)
        if len(arguments) < 2 or '":/' not in arguments[1] and 'programIcon' not in arguments[1]:
            problems.append(f'{path}:{line_of(code, match.start())}: QIcon::fromTheme draws nothing where no icon theme is '
                            f'installed; use programIcon (kit/ui/program_icon.h), the program\'s own icons')

    starts = [m.start() for m in TAB_CALL.finditer(code)]
    starts += [m.start() for m in NEW_OBJECT.finditer(code) if m.group(1) in buttons]
    set_texts = [m for m in SET_TEXT.finditer(code) if lone_ampersands(code, m.start(), statement_end(code, m.start()))]
    if set_texts:
        named_buttons = declared_buttons([code, without_comments(headers())], buttons)
        starts += [m.start() for m in set_texts if m.group(1) in named_buttons]
    flagged = set()
    for start in sorted(starts):
        end = statement_end(code, start)
        statement = code[start:end]
        if 'literalAmpersands' in statement:
            continue
        for offset in lone_ampersands(code, start, end):
            line = line_of(code, offset)
            if line not in flagged:
                flagged.add(line)
                problems.append(f'{path}:{line}: a lone "&" on a button, tick box or tab is drawn as a shortcut '
                                f'underline; pass the text through literalAmpersands (kit/ui/literal_ampersands.h)')
    return problems


def token_roles(root):
    """{look: set of its roles} read from the token tables."""
    roles = {}
    for path, look in COLOUR_TABLES.items():
        full = os.path.join(root, path)
        if look and os.path.isfile(full):
            with open(full, encoding='utf-8', errors='replace') as handle:
                roles.setdefault(look, set()).update(TABLE_ROLE.findall(handle.read()))
    return roles


def colour_literals(code):
    """[(offset, literal)] of the colour literals in `code` (comments blanked), in order."""
    found = []
    for m in COLOUR_IN_CODE.finditer(code):
        literal = m.group(0)
        if not literal.startswith('QRgb'):
            close = code.find(')', m.end() - 1)
            literal = code[m.start():close + 1] if 0 <= close - m.start() < 80 else literal
        found.append((m.start(), literal))
    for string in STRING.finditer(code):
        found += [(string.start() + m.start(), m.group(0)) for m in COLOUR_IN_STRING.finditer(string.group(0))]
    return sorted(found)


def colour_problems(path, code, roles, allowed):
    """The colour literals of a screen file beyond what the list of files still to move allows, and the
    look roles its style sheets name that no table holds."""
    problems = []
    for string in STRING.finditer(code):
        for m in LOOK_ROLE.finditer(string.group(0)):
            look, role = m.group(1), m.group(2)
            if role not in roles.get(look, ()):
                problems.append(f'{path}:{line_of(code, string.start() + m.start())}: "{m.group(0)}" names no role of '
                                f'the looks\' token tables (kit/ui/look_sheet.h)')
    if not path.startswith(SCREEN_LAYERS) or path in COLOUR_TABLES or path in COLOUR_EXCEPTIONS:
        return problems
    literals = colour_literals(code)
    if len(literals) <= allowed:
        return problems
    limit = f' (the file holds {len(literals)}, the list of files still to move allows {allowed})' if allowed else ''
    for offset, literal in literals:
        problems.append(f'{path}:{line_of(code, offset)}: colour literal {" ".join(literal.split())} outside the looks\' '
                        f'token tables; name a look\'s role (ZoriColour, ArcadeColour, FamilyColour, LessonColour, '
                        f'DashboardColour, HelpColour, MemoryColour, WordMysteryColour, InboxColour, PrintColour or DashboardPalette; "%look.role%" in a style sheet through lookSheet){limit}')
    return problems


def colours_left(root):
    """{path: count} from the list of files whose colour literals are not moved to the tables yet."""
    left = {}
    listing = os.path.join(root, '..', 'tools', 'colour-literals-left.txt')
    if os.path.isfile(listing):
        with open(listing, encoding='utf-8') as handle:
            for line in handle:
                fields = line.split('#', 1)[0].split()
                if len(fields) == 2:
                    left[fields[1]] = int(fields[0])
    return left


def check(root):
    buttons = button_classes(root)
    roles = token_roles(root)
    left = colours_left(root)
    problems = []
    for path in sources(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
            text = handle.read()

        def headers(text=text):
            # Members are declared in the headers the file includes.
            found = ''
            for included in INCLUDE.findall(text):
                if os.path.isfile(os.path.join(root, included)):
                    with open(os.path.join(root, included), encoding='utf-8', errors='replace') as handle:
                        found += handle.read()
            return found
        problems += check_file(path, text, headers, buttons)
        problems += colour_problems(path, without_comments(text), roles, left.get(path, 0))
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Checks that the app\'s screens use the screen kit.')
    parser.add_argument('--root', default=os.path.join(here, '..', 'app'))
    args = parser.parse_args()
    root = os.path.normpath(args.root)
    shown = os.path.relpath(root)
    problems = check(root)
    for problem in problems:
        print(os.path.join(shown, problem) if shown != '.' else problem)
    if problems:
        print(f'check-screen-kit: {len(problems)} place(s) bypass the screen kit', file=sys.stderr)
        return 1
    print('check-screen-kit: every scroll page, alpha colour, button "&", icon and colour goes through the kit')
    return 0


if __name__ == '__main__':
    sys.exit(main())
