#!/usr/bin/env python3
"""The screen kit check names exactly the places that bypass the kit, on a tiny tree of its own."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.abspath(sys.argv[1])

# path -> text; everything here goes through the kit or is not the check's concern
TREE = {
    'kit/ui/see_through_page.h': '#pragma once\ninline void setSeeThroughPage(QScrollArea *a, QWidget *p) { a->setWidget(p); }\n',
    'kit/ui/star_button.h': '#pragma once\nclass StarButton : public QPushButton {};\n'
                        '// Draws its own text with drawText: a "&" is shown as written.\n'
                        'class BadgeButton : public QPushButton {};\n',
    'kit/ui/star_button.cpp': 'void BadgeButton::paintEvent(QPaintEvent *)\n{\n    painter.drawText(rect(), text());\n}\n',
    'screens/home.h': '#pragma once\nclass Home { QCheckBox *m_keep = nullptr; QLabel *m_note = nullptr; };\n',
    'screens/home.cpp': '\n'.join([
        '#include "screens/home.h"',
        'void Home::build()',
        '{',
        '    setSeeThroughPage(scroll, page);',
        '    // scroll->setWidget(page) would paint the grey back',
        '    form->setWidget(0, QFormLayout::FieldRole, field);',
        '    const QColor glow = QColor::fromRgba(0x66FFD477);',
        '    const QColor solid(0xFFD477);',
        '    auto *save = new QPushButton(literalAmpersands(QStringLiteral("Save & exit")), this);',
        '    auto *plain = new QPushButton(QStringLiteral("Rock && roll"), this);',
        '    auto *badge = new BadgeButton(QStringLiteral("Stars & stripes"), this);',
        '    m_note->setText(QStringLiteral("Reading & writing"));',
        '    auto *label = new QLabel(QStringLiteral("Tom & Jerry"), this);',
        '    auto *rich = new QPushButton(QStringLiteral("Tea&nbsp;time"), this);',
        '}',
        '',
    ]),
    'kit/zori/zori_colours.h': '#pragma once\n#define KESTROVA_ZORI_COLOURS(X) X(accent, 0xFFB6A0FF) X(text, 0xFFF5F6FF)\n',
    # The colours the other cases' files hold are not this check's concern there.
    '../tools/colour-literals-left.txt': '# still to move\n2 screens/home.cpp\n3 screens/glow.cpp\n',
}

COLOUR_ADVICE = ("outside the looks' token tables; name a look's role (ZoriColour, ArcadeColour, FamilyColour, "
                 'LessonColour, DashboardColour, HelpColour, MemoryColour, WordMysteryColour, InboxColour, PrintColour or DashboardPalette; "%look.role%" in a style sheet through lookSheet)')

CASES = [
    # (label, files changed or added, expected lines)
    ('everything through the kit', {}, None),
    ('a bare setWidget, also on a member and inside a scroll area of its own', {
        'screens/list.cpp': '\n'.join([
            'void List::build()',
            '{',
            '    m_scroll->setWidget(body);',
            '    area.setWidget(new QWidget);',
            '}',
            'Strip::Strip(QWidget *child) : QScrollArea() { setWidget(child); }',
            '',
        ]),
    }, [
        'app/screens/list.cpp:3: QScrollArea::setWidget turns the page\'s fill on; use setSeeThroughPage(area, page) from kit/ui/see_through_page.h',
        'app/screens/list.cpp:4: QScrollArea::setWidget turns the page\'s fill on; use setSeeThroughPage(area, page) from kit/ui/see_through_page.h',
        'app/screens/list.cpp:6: QScrollArea::setWidget turns the page\'s fill on; use setSeeThroughPage(area, page) from kit/ui/see_through_page.h',
    ]),
    ('an eight-digit colour, made or declared', {
        'screens/glow.cpp': '\n'.join([
            'void paintGlow(QPainter &painter)',
            '{',
            '    painter.setBrush(QColor(0x3372F2CE));',
            '    const QColor halo{0x66ffd477};',
            '    static const QColor kMint(0xFF8BE5C5);',
            '}',
            '',
        ]),
    }, [
        'app/screens/glow.cpp:3: QColor(0xAARRGGBB) drops the alpha; use QColor::fromRgba(0xAARRGGBB)',
        'app/screens/glow.cpp:4: QColor(0xAARRGGBB) drops the alpha; use QColor::fromRgba(0xAARRGGBB)',
        'app/screens/glow.cpp:5: QColor(0xAARRGGBB) drops the alpha; use QColor::fromRgba(0xAARRGGBB)',
    ]),
    ('a lone "&" on a button, a button of the app, a tick box from its header, a tab and a tool button', {
        'screens/team.cpp': '\n'.join([
            '#include "screens/home.h"',
            'void Home::team()',
            '{',
            '    auto *school = new QPushButton(QStringLiteral("School & preschool"), this);',
            '    auto *star = new StarButton(copy.text(QStringLiteral("Profile & learning worlds")), this);',
            '    m_keep->setText(last ? QStringLiteral("Finish")',
            '                         : QStringLiteral("Check & next"));',
            '    tabs->addTab(page, QStringLiteral("Reading & Languages"));',
            '    auto *accents = new QToolButton;',
            '    accents->setText(t(QStringLiteral("Accents & punctuation"), QStringLiteral("Aksente")));',
            '}',
            '',
        ]),
    }, [f'app/screens/team.cpp:{line}: a lone "&" on a button, tick box or tab is drawn as a shortcut underline; '
        f'pass the text through literalAmpersands (kit/ui/literal_ampersands.h)' for line in (4, 5, 7, 8, 10)]),
    ('colour literals in a screen file, in code and in style sheets; tokens, Qt\'s names and selectors pass', {
        'features/play/card.cpp': '\n'.join([
            'void Card::build()',
            '{',
            '    label->setStyleSheet(QStringLiteral("color: #9BDCFF; background: rgba(16, 20, 37, 0.6);"));',
            '    const QColor accent(0xB6, 0xA0, 0xFF);',
            '    painter.setPen(QColor::fromRgba(0xFF9BDCFF));',
            '    title->setStyleSheet(lookSheet(QStringLiteral("QFrame#card { color: %zori.text%; border: %zori.accent/0.5%; }")));',
            '    painter.setBrush(QColor::fromRgba(ZoriColour::accent));',
            '    painter.setPen(QColor(Qt::white)); // was #FFFFFF',
            '}',
            'static constexpr QRgb kRing = 0xFFB3BDE9;',
            '',
        ]),
    }, [f'app/features/play/card.cpp:{line}: colour literal {literal} {COLOUR_ADVICE}' for line, literal in (
        (3, '#9BDCFF'), (3, 'rgba(16, 20, 37, 0.6)'), (4, 'QColor accent(0xB6, 0xA0, 0xFF)'),
        (5, 'QColor::fromRgba(0xFF9BDCFF)'), (10, 'QRgb kRing = 0xFFB3BDE9'))]),
    ('a style sheet naming a role no token table holds', {
        'features/play/badge.cpp': 'void badge()\n{\n    b->setStyleSheet(lookSheet(QStringLiteral("color: %zori.acent%; '
                                   'width: 50%; border: %arcade.gold%;")));\n}\n',
    }, [f'app/features/play/badge.cpp:3: "{name}" names no role of the looks\' token tables (kit/ui/look_sheet.h)'
        for name in ('%zori.acent%', '%arcade.gold%')]),
    ('a listed file above its count; an exception, a table and a layer without screens hold what they like', {
        '../tools/colour-literals-left.txt': '2 screens/home.cpp\n3 screens/glow.cpp\n1 screens/old.cpp\n',
        'screens/old.cpp': 'const QColor kA(0x11, 0x22, 0x33);\nconst QColor kB(0x44, 0x55, 0x66);\n',
        'features/arcade/memory/memory_card.cpp': 'static const QColor face(0x78, 0x50, 0xDB);\n',
        'backend/session/avatar.cpp': 'const QString kDefault = QStringLiteral("#F59E0B");\n',
    }, [f'app/screens/old.cpp:{line}: colour literal {literal} {COLOUR_ADVICE} (the file holds 2, the list of files '
        f'still to move allows 1)' for line, literal in ((1, 'QColor kA(0x11, 0x22, 0x33)'),
                                                         (2, 'QColor kB(0x44, 0x55, 0x66)'))]),
]


def run(tree):
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, 'app')
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as handle:
                handle.write(text)
        done = subprocess.run([sys.executable, CHECK, '--root', root], cwd=top, capture_output=True, text=True,
                              check=False)
        return done.returncode, done.stdout.splitlines()


failures = []
for label, changes, expected in CASES:
    status, lines = run({**TREE, **changes})
    if expected is None:
        if status != 0 or len(lines) != 1 or not lines[0].startswith('check-screen-kit: every'):
            failures.append(f'{label}: exit {status}, {lines}')
    elif status != 1 or lines != expected:
        failures.append(f'{label}: exit {status}, got\n  ' + '\n  '.join(lines))

for failure in failures:
    print('FAIL', failure)
sys.exit(1 if failures else 0)
