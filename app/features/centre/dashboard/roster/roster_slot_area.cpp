/*
 * Turns the roster's inputs into the cards on screen: either a time-ordered list of slots and
 * special sessions, or one larger card for a single slot. buildSlots() is the entry point. It
 * picks the mode from m_inputs.viewMode, lets the card builders fill m_slotCards, and then picks
 * the card for the highlight anchor, so the cards have to exist by that point. User actions leave
 * through callbacks in m_inputs that receive the slot's index. ResponsiveRosterRow lays out the
 * parts of a list card side by side or stacked, depending on the width it is given.
 */
#include "features/centre/dashboard/roster/roster_card.h"

#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/ui_capabilities.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// The roster board's slot area: the day list of slot and special-session cards, and the one-slot
// session view.

namespace {
// fromRgba() keeps the alpha byte of the packed value, which the QColor constructor taking a QRgb
// would ignore.
const QColor kSlotAreaSessionGreen = QColor::fromRgba(DashboardColour::sessionGreen);
const QColor kSlotAreaBreakOrange = QColor::fromRgba(DashboardColour::warningOrange);
constexpr int kSlotAreaLeftColumnMax = 220;
constexpr int kSlotAreaTagMin = 148;
// Equal to the left column's maximum, whose side margins are zero, so a tag at its widest still
// fits the column.
constexpr int kSlotAreaTagMax = 220;
constexpr int kSlotAreaPillsShown = 10;

// Plain text format makes Qt show markup characters as typed: a session named "<b>A</b>" appears
// with its brackets instead of turning bold.
QLabel *slotAreaLabel(const QString &text, const QString &name, QWidget *parent, const QColor &ink)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, ink);
    return label;
}

// A faint fill of the text's own colour, so a badge reads on any card.
QColor slotAreaTint(const QColor &ink)
{
    // An alpha of 36 out of 255 is about 14 % opacity, so the card's own colour stays dominant
    // behind the badge.
    QColor tint = ink;
    tint.setAlpha(36);
    return tint;
}

QLabel *slotAreaBadge(const QString &text, const QString &name, QWidget *parent, const QColor &fill, const QColor &ink)
{
    QLabel *badge = slotAreaLabel(text, name, parent, ink);
    // The fill is written as #AARRGGBB so that its alpha survives in the style sheet. White with
    // an alpha of 36 becomes #24ffffff, while the default name() format would give an opaque
    // #ffffff.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px;"
                                        " font-weight: 700; }")
                             .arg(fill.name(QColor::HexArgb), ink.name()));
    return badge;
}

// Words split at blanks, "_" and "-", each with its first letter in capitals; `shortCaps` puts
// words of up to three letters wholly in capitals.
QString sessionWords(const QString &text, bool shortCaps)
{
    // With shortCaps, "a1_plus" is first spaced to "a1 plus" and comes out as "A1 Plus". Letters
    // after the first keep the case they had. Blank input gives an empty string, which the two
    // format methods below test for.
    QString spaced = text.trimmed();
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString &word : spaced.split(blanks, Qt::SkipEmptyParts)) {
        if (shortCaps && word.size() <= 3)
            words.append(word.toUpper());
        else
            words.append(word.left(1).toUpper() + word.mid(1));
    }
    return words.join(QLatin1Char(' '));
}
} // namespace

// Puts a special session's clock text on the given day. Text that is not a time of day gives no
// value, and buildDisplayRows() then leaves that session out of the list.
std::optional<QDateTime> RosterCard::specialSessionStart(const TimetableSpecialSession &session, const QDate &date)
{
    // The hour may have one or two digits but the minutes need two, so "9:05" matches and "9:5"
    // does not. Inside this method the name clock means this pattern, not the clock() call that
    // formats times in the other methods.
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch match = clock.match(session.startTime.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    // The pattern also matches digits such as "24:00" or "10:75", so the ranges are tested before
    // a QTime is built from them.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QDateTime(date, QTime(hour, minute));
}

// Short words get no special treatment here: "english" becomes "English". Blank text falls back to
// the word "Language", so the tag has something in that place.
QString RosterCard::formatSessionLanguage(const QString &language)
{
    const QString words = sessionWords(language, false);
    return words.isEmpty() ? QStringLiteral("Language") : words;
}

// Short codes are put in capitals: "b2" becomes "B2" and "pre-a1" becomes "PRE A1". Blank text
// falls back to "Level".
QString RosterCard::formatSessionLevel(const QString &level)
{
    const QString words = sessionWords(level, true);
    return words.isEmpty() ? QStringLiteral("Level") : words;
}

// The order is name, code, language, level. A session "Morning", "M1", "english", "b1" reads
// "Morning • M1 • English • B1".
QString RosterCard::sessionTagText(const ClassSessionSummary &session)
{
    return QStringList{session.name, session.code, formatSessionLanguage(session.language),
                       formatSessionLevel(session.levelCode)}
        .join(QStringLiteral(" • "));
}

// True means flat fills instead of gradients. In the day list the count covers special sessions
// too, so seven slots and one break reach the limit of 8. The low-power setting wins at any count.
bool RosterCard::preferFastScrollEffects(int rowCount)
{
    return UiCapabilities::lowPowerUiEnabled() || rowCount >= 8;
}

// Merges slots and special sessions into one list in time order. Without slots the list is empty
// even if special sessions exist, because there is no day to put them on.
QList<RosterCard::DisplayRow> RosterCard::buildDisplayRows() const
{
    QList<DisplayRow> rows;
    if (m_inputs.slotStarts.isEmpty())
        return rows;
    // Special sessions carry a clock time without a date. They borrow the first slot's day so that
    // their start can be compared with the slots' full date and time.
    const QDate date = m_inputs.slotStarts.first().date();
    QList<DisplayRow> specials;
    for (const TimetableSpecialSession &session : m_inputs.specialSessions) {
        if (const std::optional<QDateTime> start = specialSessionStart(session, date))
            specials.append({-1, *start, session.durationMinutes, session});
    }
    // slotIndex stays the position in slotStarts wherever the row lands after sorting, since
    // assignments, session lookups and callbacks use that number. Special sessions carry -1, so
    // `special` has to be tested before the index is used.
    for (int index = 0; index < m_inputs.slotStarts.size(); ++index)
        rows.append({index, m_inputs.slotStarts.at(index), lengthOf(index), std::nullopt});
    rows += specials;
    // On equal starts the special session goes first: slots at 10:00 and 10:45 with a break at
    // 10:45 give the 10:00 slot, the break, then the 10:45 slot. Two special sessions with the
    // same start keep their input order because the sort is stable.
    std::stable_sort(rows.begin(), rows.end(), [](const DisplayRow &a, const DisplayRow &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.special.has_value() && !b.special.has_value();
    });
    return rows;
}

// A linked session's colour wins over the tone for the slot's start time. With neither, or with an
// index outside slotStarts, the result is an invalid QColor, which the card's setLook() then
// receives.
QColor RosterCard::slotColour(int index, const std::optional<ClassSessionSummary> &session) const
{
    if (session)
        return parseTimetableColor(session->colour, kSlotAreaSessionGreen);
    if (m_inputs.tone && index >= 0 && index < m_inputs.slotStarts.size())
        return QColor::fromRgba(m_inputs.tone(clock(m_inputs.slotStarts.at(index))));
    return QColor();
}

QColor RosterCard::slotInk(int, const std::optional<ClassSessionSummary> &) const
{
    // Cards keep the look's surface under a tint of their colour: the look's text and the learner
    // pills read on it.
    return DashboardPalette::forMode(dashboardViewModeProvider().state()).text;
}

QWidget *RosterCard::buildSessionTag(const ClassSessionSummary &session, QWidget *parent) const
{
    const QColor colour = parseTimetableColor(session.colour, kSlotAreaSessionGreen);
    QLabel *tag = slotAreaLabel(QString(), QStringLiteral("rosterSlotSession"), parent, readableForeground(colour));
    tag->setWordWrap(true);
    tag->setMinimumWidth(kSlotAreaTagMin);
    tag->setMaximumWidth(kSlotAreaTagMax);
    // The tooltip holds the full text, since the label itself may show a shortened one.
    tag->setToolTip(sessionTagText(session));
    // At most two lines, cut with an ellipsis.
    const QFontMetrics metrics(tag->font());
    // The 16 px are the 8 px paddings on the left and right in the style sheet below, which leaves
    // 220 - 16 = 204 px of text per line.
    const int width = kSlotAreaTagMax - 16;
    QString text = sessionTagText(session);
    // Two lines hold 408 px when the text is measured as one run. A longer text is cut two average
    // characters short of that, because wrapping between words can leave unused room at the end of
    // the first line.
    if (metrics.horizontalAdvance(text) > width * 2)
        text = metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 2);
    tag->setText(text);
    tag->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 3px 8px; }")
                           .arg(colour.name()));
    return tag;
}

// Shared by the list cards and the session view. `count` is the number of learners already in the
// slot.
QWidget *RosterCard::buildSlotButtons(int index, int count, const std::optional<ClassSessionSummary> &session,
                                      QWidget *parent)
{
    auto *buttons = new QWidget(parent);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *sessionButton = new QPushButton(parent);
    sessionButton->setObjectName(QStringLiteral("rosterSlotSessionButton"));
    sessionButton->setCursor(Qt::PointingHandCursor);
    QColor iconColour = QColor::fromRgba(DashboardColour::slotIcon);
    if (session)
        iconColour = parseTimetableColor(session->colour, kSlotAreaSessionGreen);
    sessionButton->setIcon(dashboardIcon(session ? DashboardIcon::ticket : DashboardIcon::dashboard, iconColour));
    sessionButton->setToolTip(copy(session ? QStringLiteral("roster.changeSession") : QStringLiteral("roster.addSession")));
    // The button has an icon but no text, so a screen reader depends on this name to tell adding a
    // session from changing one.
    sessionButton->setAccessibleName(sessionButton->toolTip());
    // The callback is looked up at the time of the click, and an unset one makes the click do
    // nothing. The index is captured by value because the lambda outlives this call.
    connect(sessionButton, &QPushButton::clicked, this, [this, index] {
        if (m_inputs.onSetSlotSession)
            m_inputs.onSetSlotSession(index);
    });
    row->addWidget(sessionButton);
    auto *add = new QPushButton(copy(QStringLiteral("roster.add")), parent);
    add->setObjectName(QStringLiteral("rosterSlotAdd"));
    add->setCursor(Qt::PointingHandCursor);
    add->setIcon(dashboardIcon(DashboardIcon::people, Qt::white));
    add->setToolTip(copy(QStringLiteral("roster.addStudents")));
    // With a capacity of 4, three learners leave the button enabled and four disable it.
    add->setEnabled(count < m_inputs.capacity);
    connect(add, &QPushButton::clicked, this, [this, index] {
        if (m_inputs.onAddToSlot)
            m_inputs.onAddToSlot(index);
    });
    row->addWidget(add);
    return buttons;
}

// Calls m_inputs.pillBuilder without testing it, so a caller must first make sure it is set, as
// both callers do. The builder may return null for a learner, who then gets no pill.
QWidget *RosterCard::buildSlotPills(int index, const QList<QVariantMap> &rows, QWidget *parent)
{
    auto *pills = new QWidget(parent);
    pills->setObjectName(QStringLiteral("rosterSlotPills"));
    auto *wrap = new ActionWrapLayout(pills, false);
    for (const QVariantMap &row : rows) {
        if (QWidget *pill = m_inputs.pillBuilder(row, index))
            wrap->addWidget(pill);
    }
    return pills;
}

// Builds the whole area anew and returns the scroll area without a parent, so the receiver has to
// place it in a layout or give it an owner.
QWidget *RosterCard::buildSlots()
{
    m_slotScroll = new QScrollArea();
    m_slotScroll->setObjectName(QStringLiteral("rosterSlotScroll"));
    m_slotScroll->setFrameShape(QFrame::NoFrame);
    m_slotScroll->setWidgetResizable(true);
    auto *area = new QWidget();
    area->setObjectName(QStringLiteral("rosterSlotArea"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (m_inputs.viewMode == RosterViewMode::session) {
        column->addWidget(buildSessionView());
    } else {
        const QList<DisplayRow> rows = buildDisplayRows();
        const bool fast = preferFastScrollEffects(int(rows.size()));
        for (const DisplayRow &row : rows)
            column->addWidget(row.special ? buildBreakCard(row, fast) : buildSlotCard(row.slotIndex, fast));
    }
    // The page is resized to fill the viewport. The stretch takes up the spare height, so a few
    // cards stay at the top instead of being pulled apart.
    column->addStretch(1);
    setSeeThroughPage(m_slotScroll, area);
    if (m_inputs.slotAreaAnchor)
        m_inputs.slotAreaAnchor->attach(area);

    // The highlighted slot: the one running now, else the first shown.
    QWidget *highlighted = slotCard(m_inputs.currentSlotIndex);
    // Special-session cards are not put in m_slotCards, so this falls back to the first slot even
    // when a break heads the list.
    if (!highlighted && !m_slotCards.isEmpty())
        highlighted = m_slotCards.first();
    if (highlighted && m_inputs.highlightedSlotAnchor)
        m_inputs.highlightedSlotAnchor->attach(highlighted);

    // The handlers below hold their own shared pointer, which keeps the remembered position alive
    // as long as the connections are.
    const std::shared_ptr<RosterScrollMemory> memory = m_inputs.scroll;
    QScrollBar *bar = m_slotScroll->verticalScrollBar();
    // A fresh scroll bar has too short a range until the page is laid out, and setting the value
    // then would clamp it and store the clamped number through the handler below. With 300
    // remembered, a maximum of 0 is skipped and a maximum of 800 restores 300.
    connect(bar, &QScrollBar::rangeChanged, this, [bar, memory](int, int maximum) {
        if (memory->value <= maximum && bar->value() != memory->value)
            bar->setValue(memory->value);
    });
    connect(bar, &QScrollBar::valueChanged, this, [memory](int value) { memory->value = value; });
    return m_slotScroll;
}

// Needs a row whose `special` is set. buildSlots() tests that before it chooses this builder.
QWidget *RosterCard::buildBreakCard(const DisplayRow &row, bool fast)
{
    const TimetableSpecialSession &special = *row.special;
    const QColor colour = parseTimetableColor(special.colour, kSlotAreaBreakOrange);
    const QColor ink = readableForeground(colour);
    auto *card = new QFrame();
    card->setObjectName(QStringLiteral("rosterBreakCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The fast look is one flat colour, the other a gradient towards a darker shade. The
    // #rosterBreakCard selector keeps the fill on the card, so the labels inside do not take it
    // over.
    card->setStyleSheet(fast ? QStringLiteral("#rosterBreakCard { background: %1; border-radius: 16px; }").arg(colour.name())
                             : QStringLiteral("#rosterBreakCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                              " stop:0 %1, stop:1 %2); border-radius: 16px; }")
                                   .arg(colour.name(), colour.darker(120).name()));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(14, 10, 14, 10);
    auto *cup = new QLabel(card);
    cup->setObjectName(QStringLiteral("rosterBreakIcon"));
    cup->setFixedSize(32, 32);
    cup->setAlignment(Qt::AlignCenter);
    cup->setPixmap(dashboardIcon(DashboardIcon::schedule, ink).pixmap(18, 18));
    // A radius of 16 px on a 32 px square draws a full circle.
    cup->setStyleSheet(lookSheet(QStringLiteral("QLabel { background: %dashboard.slotCup%; border-radius: 16px; }")));
    line->addWidget(cup);
    auto *texts = new QVBoxLayout();
    QLabel *title = slotAreaLabel(special.title, QStringLiteral("rosterBreakTitle"), card, ink);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    // addSecs() counts in seconds, hence the factor of 60. A start at 10:30 with 15 minutes reads
    // "10:30 - 10:45 • 15 mins".
    texts->addWidget(slotAreaLabel(QStringLiteral("%1 - %2 • %3 mins")
                                       .arg(clock(row.start), clock(row.start.addSecs(row.minutes * 60)))
                                       .arg(row.minutes),
                                   QStringLiteral("rosterBreakTime"), card, ink));
    line->addLayout(texts, 1);
    line->addWidget(slotAreaBadge(copy(QStringLiteral("roster.special")), QStringLiteral("rosterBreakBadge"), card,
                                  QColor::fromRgba(DashboardColour::specialSessionBadge), ink));
    return card;
}

// The index must lie within slotStarts, because at() is used on it without a test.
QWidget *RosterCard::buildSlotCard(int index, bool fast)
{
    // value() returns an empty list for a slot without assignments, so the count becomes 0 and the
    // empty line is shown.
    const QList<QVariantMap> rows = m_inputs.assignments.value(index);
    const std::optional<ClassSessionSummary> session =
        m_inputs.sessionForSlot ? m_inputs.sessionForSlot(index) : std::nullopt;
    auto *card = new RosterSlotCard(index, int(rows.size()), m_inputs.capacity, m_inputs.onMoveStudent);
    card->setObjectName(QStringLiteral("rosterSlotCard"));
    card->setLiveCount(m_inputs.liveSlotCount);
    card->setLook(slotColour(index, session), fast);
    const QColor ink = slotInk(index, session);
    const bool current = index == m_inputs.currentSlotIndex;
    auto *column = new QVBoxLayout(card);
    // The running slot gets 4 px more room on each side, which sets it apart from its neighbours.
    column->setContentsMargins(current ? 18 : 14, current ? 14 : 10, current ? 18 : 14, current ? 14 : 10);

    // Left: the time, the session tag and the count.
    auto *left = new QWidget(card);
    left->setObjectName(QStringLiteral("rosterSlotLeft"));
    left->setMaximumWidth(kSlotAreaLeftColumnMax);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 8);
    auto *timeRow = new QHBoxLayout();
    auto *icon = new QLabel(left);
    icon->setObjectName(QStringLiteral("rosterSlotClock"));
    icon->setPixmap(dashboardIcon(current ? DashboardIcon::playCircle : DashboardIcon::schedule, ink).pixmap(16, 16));
    timeRow->addWidget(icon);
    QLabel *time = slotAreaLabel(clock(m_inputs.slotStarts.at(index)) + QStringLiteral(" - ")
                                     + clock(m_inputs.slotStarts.at(index).addSecs(lengthOf(index) * 60)),
                                 QStringLiteral("rosterSlotTime"), left, ink);
    QFont bold = time->font();
    bold.setBold(true);
    time->setFont(bold);
    timeRow->addWidget(time);
    QLabel *mark = slotAreaBadge(copy(QStringLiteral("roster.now")), QStringLiteral("rosterCurrentSlotMark"), left,
                                 QColor::fromRgba(DashboardColour::tealDeep), Qt::white);
    timeRow->addWidget(mark);
    timeRow->addStretch(1);
    leftColumn->addLayout(timeRow);
    if (session)
        leftColumn->addWidget(buildSessionTag(*session, left));
    leftColumn->addWidget(slotAreaLabel(QStringLiteral("%1/%2").arg(rows.size()).arg(m_inputs.capacity),
                                        QStringLiteral("rosterSlotCount"), left, ink));
    // The badge is built for each slot, running or not. It is handed to the card before
    // setCurrent() passes on whether this slot is the running one.
    card->setCurrentMark(mark);
    card->setCurrent(current);

    // Middle: the pills, or a line saying there are none.
    auto *middle = new QWidget(card);
    middle->setObjectName(QStringLiteral("rosterSlotMiddle"));
    auto *middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 8);
    // buildSlotPills() calls the builder unchecked, so the test has to happen here.
    if (!rows.isEmpty() && m_inputs.pillBuilder) {
        middleColumn->addWidget(buildSlotPills(index, rows, middle));
    } else {
        middleColumn->addWidget(slotAreaLabel(copy(QStringLiteral("roster.noStudents")), QStringLiteral("rosterSlotEmpty"),
                                              middle, ink));
    }

    // Right: the session and add buttons.
    QWidget *right = buildSlotButtons(index, int(rows.size()), session, card);
    right->setObjectName(QStringLiteral("rosterSlotRight"));
    // Replaces the zero margins from buildSlotButtons() with the bottom margin the left and middle
    // parts have, so the three line up side by side.
    right->layout()->setContentsMargins(0, 0, 0, 8);

    // The order matters: ResponsiveRosterRow gives the spare width to the second part, here the
    // pills.
    column->addWidget(new ResponsiveRosterRow({left, middle, right}, card));
    // Once listed here, the card can be chosen for the highlight at the end of buildSlots().
    m_slotCards.append(card);
    return card;
}

QWidget *RosterCard::buildSessionView()
{
    // Without slots there is no index to show, so a plain label takes the card's place. It has no
    // parent until buildSlots() adds it to its column, and it is not listed in m_slotCards.
    if (m_inputs.slotStarts.isEmpty()) {
        QLabel *none = slotAreaLabel(copy(QStringLiteral("roster.noSessions")),
                                     QStringLiteral("rosterNoSessions"), nullptr, Qt::white);
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    const int index = shownSessionSlot();
    const QList<QVariantMap> rows = m_inputs.assignments.value(index);
    const std::optional<ClassSessionSummary> session =
        m_inputs.sessionForSlot ? m_inputs.sessionForSlot(index) : std::nullopt;
    const bool current = index == m_inputs.currentSlotIndex;
    auto *card = new RosterSlotCard(index, int(rows.size()), m_inputs.capacity, {});
    card->setObjectName(QStringLiteral("rosterSessionCard"));
    // The session view only shows its slot: learners are moved in the day list.
    card->setAcceptDrops(false);
    // A count of 1 is below the limit of 8, so here only the low-power setting can turn the fast
    // look on.
    card->setLook(slotColour(index, session), preferFastScrollEffects(1));
    const QColor ink = slotInk(index, session);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 14);

    auto *top = new QHBoxLayout();
    auto *heading = new QVBoxLayout();
    auto *titleRow = new QHBoxLayout();
    QLabel *title = slotAreaLabel(slotRangeLabel(index), QStringLiteral("rosterSlotTime"), card, ink);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    title->setFont(bold);
    titleRow->addWidget(title);
    QLabel *mark = slotAreaBadge(copy(QStringLiteral("roster.now")), QStringLiteral("rosterCurrentSlotMark"), card,
                                 QColor::fromRgba(DashboardColour::tealDeep), Qt::white);
    titleRow->addWidget(mark);
    titleRow->addStretch(1);
    heading->addLayout(titleRow);
    if (session) {
        heading->addWidget(buildSessionTag(*session, card));
    } else {
        // The badge is aligned left because a column layout would otherwise stretch it over the
        // full width.
        heading->addWidget(slotAreaBadge(copy(QStringLiteral("roster.noSessionLinked")), QStringLiteral("rosterNoSessionLinked"),
                                         card, slotAreaTint(ink), ink),
                           0, Qt::AlignLeft);
    }
    top->addLayout(heading, 1);
    top->addWidget(buildSlotButtons(index, int(rows.size()), session, card), 0, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(slotAreaBadge(QStringLiteral("%1/%2 students").arg(rows.size()).arg(m_inputs.capacity),
                                    QStringLiteral("rosterSlotCount"), card, slotAreaTint(ink), ink),
                      0, Qt::AlignLeft);
    card->setCurrentMark(mark);
    card->setCurrent(current);

    if (rows.isEmpty()) {
        column->addWidget(slotAreaLabel(copy(QStringLiteral("roster.noStudentsInSession")),
                                        QStringLiteral("rosterSlotEmpty"), card, ink));
    } else if (m_inputs.pillBuilder) {
        QWidget *pills = buildSlotPills(index, rows, card);
        if (rows.size() > kSlotAreaPillsShown) {
            pills->layout()->addWidget(slotAreaBadge(QStringLiteral("+%1 more").arg(rows.size() - kSlotAreaPillsShown),
                                                     QStringLiteral("rosterMorePills"), pills, slotAreaTint(ink), ink));
        }
        column->addWidget(pills);
    }
    m_slotCards.append(card);
    return card;
}

// Takes over the given widgets: adding them to the box makes this row their parent.
ResponsiveRosterRow::ResponsiveRosterRow(QList<QWidget *> parts, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterResponsiveRow"));
    auto *box = new QBoxLayout(QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    // The part at position 1 has the stretch, so it grows while the outer parts stay near their
    // own size.
    for (qsizetype at = 0; at < parts.size(); ++at)
        box->addWidget(parts.at(at), at == 1 ? 1 : 0);
    arrange(width());
}

// The cast holds because the constructor installs a QBoxLayout, and it must be changed along with
// it.
bool ResponsiveRosterRow::stacked() const
{
    return static_cast<QBoxLayout *>(layout())->direction() == QBoxLayout::TopToBottom;
}

void ResponsiveRosterRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// The limit belongs to the side-by-side form. The direction is set only when it differs, since
// setting it invalidates the layout and would cause extra layout work at each step of a resize.
void ResponsiveRosterRow::arrange(int width)
{
    auto *box = static_cast<QBoxLayout *>(layout());
    const QBoxLayout::Direction wanted = width >= kSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (box->direction() != wanted)
        box->setDirection(wanted);
}
