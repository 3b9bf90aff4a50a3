/*
 * Draws the roster board from one set of inputs: the header, the drop bins and the slot cards,
 * with a veil over them while a day loads. The body is built anew when the language or the width
 * class changes, and user actions leave through callbacks in the inputs. Learners are dragged from
 * pill holders as a map payload, which bins and slot cards read through the same readDrop. Moves
 * and toggles are queued on the application, because they can rebuild the board and delete the
 * widget that sent them.
 */
#include "features/centre/dashboard/roster/roster_card.h"

#include "features/centre/dashboard/centre_tabs_copy.h"
#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "features/players/identity/player_avatar.h"
#include "platform/routing/navigator.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/round_drop_target.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/surface_look.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/ui_capabilities.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/look_sheet.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kCatchupOrange = QColor::fromRgba(DashboardColour::catchupOrange);
const QColor kHomeGreen = QColor::fromRgba(DashboardColour::rosterHome);
const QColor kRemoveRed = QColor::fromRgba(DashboardColour::rosterRemove);
const QColor kRosterDeepPurple = QColor::fromRgba(DashboardColour::spacePurple);
constexpr int kCardRadius = 22;

// Anchors are optional; without one the widget simply has no coachmark target.
void attachAnchor(const CoachmarkTarget &anchor, QWidget *widget)
{
    if (anchor)
        anchor->attach(widget);
}

// Calling an empty std::function throws, so each optional callback without arguments goes through
// here.
void run(const std::function<void()> &action)
{
    if (action)
        action();
}

QPushButton *rosterButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The board is rebuilt whenever the look changes, so its parts take the look's colours as built.
const DashboardPalette &rosterLook()
{
    return DashboardPalette::forMode(dashboardViewModeProvider().state());
}

QLabel *rosterLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Keeps names that contain markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, rosterLook().text);
    return label;
}

// A small spinner: Qt's busy progress bar, kept tiny.
QProgressBar *smallSpinner(const QString &name, QWidget *parent)
{
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(name);
    // An empty range from 0 to 0 is what puts Qt's progress bar into its busy state.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(18, 18);
    return spinner;
}

// The chip's text takes the look's plain text colour: the chips sit on the board's glass.
// The day/session toggle: the chosen mode is filled in the look's teal, so it reads apart from the
// other at a glance in either look. Both states share one weight: a chip is sized by its unchosen font.
QString modeToggleStyle()
{
    const DashboardPalette &look = rosterLook();
    const QColor ink = look.isClassic() ? QColor(Qt::white) : look.background;
    return QStringLiteral("QPushButton { border: none; border-radius: 14px; padding: 6px 12px; font-weight: 700; color: %1; }"
                          "QPushButton:checked { background: %2; color: %3; }")
        .arg(look.text.name(QColor::HexArgb), look.accentTertiary.name(), ink.name());
}

QString modeChipStyle(bool selected, const QColor &colour)
{
    const QString ink = rosterLook().text.name(QColor::HexArgb);
    if (!selected)
        return QStringLiteral("QPushButton { border: none; border-radius: 14px; padding: 6px 12px; color: %1; }").arg(ink);
    // Only the fill is made translucent, with an alpha of 60 out of 255; the border uses the full
    // colour.
    QColor tint = colour;
    tint.setAlpha(60);
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 6px 12px;"
                          " background: rgba(%2,%3,%4,%5); font-weight: 700; color: %6; }")
        .arg(colour.name())
        .arg(tint.red())
        .arg(tint.green())
        .arg(tint.blue())
        .arg(tint.alpha())
        .arg(ink);
}
} // namespace

RosterCard::RosterCard(Inputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("RosterCard"));
    // Scroll memory handed in by the owner is shared with it. Without any, the card makes its own,
    // so the pointer is set from here on.
    if (!m_inputs.scroll)
        m_inputs.scroll = std::make_shared<RosterScrollMemory>();
    // A new widget reports a default size that nobody chose, so only an explicit resize counts as
    // narrow. Otherwise the wide header is built first and resizeEvent corrects it. This must be
    // settled before buildBody, which passes it to the header.
    m_compact = width() > 0 && width() < kCompactBelowWidth && testAttribute(Qt::WA_Resized);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    // The layout has to exist by now, since buildBody adds the body to it. The veil does not exist
    // yet, hence the test for it at the end of buildBody.
    buildBody();
    // The card is built before it is placed: its texts follow its page's language.
    LanguageReread::watch(this, [this] { buildBody(); });

    m_veil = new QWidget(this);
    m_veil->setObjectName(QStringLiteral("rosterLoadingVeil"));
    m_veil->setAttribute(Qt::WA_StyledBackground);
    m_veil->setStyleSheet(
        lookSheet(QStringLiteral("#rosterLoadingVeil { background: %dashboard.loadingVeil%; border-radius: 22px; }")));
    auto *veilLayout = new QVBoxLayout(m_veil);
    veilLayout->addWidget(smallSpinner(QStringLiteral("rosterVeilSpinner"), m_veil), 0, Qt::AlignCenter);
    bool anyBooking = false;
    for (const QList<QVariantMap> &rows : std::as_const(m_inputs.assignments))
        anyBooking = anyBooking || !rows.isEmpty();
    // The veil is for an empty day view only. Once any slot has rows they stay visible during
    // loading, and the spinner in the header alone shows it.
    m_veil->setVisible(m_inputs.loading && !anyBooking && m_inputs.viewMode == RosterViewMode::day);
    placeVeil();
}

// Builds a complete new body from the inputs and then retires the old one. It can run at any time
// after the layout exists, and pointers into the old body must not be kept across a call.
void RosterCard::buildBody()
{
    auto *old = m_body;
    // These point into the old body, so they are cleared before the new parts are filled in.
    m_catchupBin = m_homeBin = m_removeBin = nullptr;
    m_slotCards.clear();
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *upper = new QWidget();
    auto *upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(0, 0, 0, 0);
    upperColumn->setSpacing(10);
    upperColumn->addWidget(buildHeader(m_compact));
    upperColumn->addWidget(buildDropBins());
    m_upperScroll = new QScrollArea(m_body);
    m_upperScroll->setObjectName(QStringLiteral("rosterUpperScroll"));
    m_upperScroll->setFrameShape(QFrame::NoFrame);
    m_upperScroll->setWidgetResizable(true);
    m_upperScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSeeThroughPage(m_upperScroll, upper);
    // The header and bins ask for their natural height up to 420 pixels; anything taller scrolls.
    m_upperScroll->setMinimumHeight(std::min(upper->sizeHint().height(), 420));
    column->addWidget(m_upperScroll);
    column->addWidget(buildSlots(), 1);

    static_cast<QVBoxLayout *>(layout())->addWidget(m_body);
    // The old body goes last: the header controls and caption come from the inputs and are the
    // same widgets each time, and buildHeader has by now moved them into the new body. Deleted
    // earlier, the old body would take them with it. The delayed deletion also lets an event still
    // running in it finish.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // The new body was created after the veil and would otherwise lie on top of it.
    if (m_veil)
        m_veil->raise();
}

QString RosterCard::clock(const QDateTime &time) const
{
    return m_inputs.clockLabel ? m_inputs.clockLabel(time) : time.toString(QStringLiteral("HH:mm"));
}

QString RosterCard::copy(const QString &key, const QList<QPair<QString, QString>> &values) const
{
    return CentreTabsCopy::text(key, this, values);
}

qint64 RosterCard::lengthOf(int index) const
{
    // Minutes; 45 applies when the inputs give no length per slot.
    return m_inputs.slotLengthMinutes ? m_inputs.slotLengthMinutes(index) : 45;
}

// Picks the short caption of the day chip: "Mon, 05/01/2026" becomes "Monday". A caption that
// names no weekday is cut at its bullet, or kept whole when it has none. The names stay English
// here because buildHeader uses the result as the key for the translated text.
QString RosterCard::primaryDayLabel(const QString &dayLabel)
{
    const QString label = dayLabel.trimmed();
    if (label.isEmpty())
        return QStringLiteral("Day");
    const qsizetype comma = label.indexOf(QLatin1Char(','));
    const QString head = comma >= 1 ? label.left(comma).trimmed() : label;
    static const QStringList shortNames = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const QStringList longNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const qsizetype at = shortNames.indexOf(head);
    if (at >= 0)
        return longNames.at(at);
    const qsizetype bullet = label.indexOf(QChar(0x2022));
    return bullet >= 1 ? label.left(bullet).trimmed() : label;
}

// Gives the learner's key and the slot it was dragged from. The slot may arrive as an integer or
// as text, so 3 and " 3 " both give 3; without a key or a readable slot there is no drop. Negative
// slots pass here: RosterSlotCard::accepts refuses them, while the bins hand them on.
std::optional<std::pair<QString, int>> RosterCard::readDrop(const QVariantMap &payload)
{
    const QString id = textOf(payload.value(QStringLiteral("slug")));
    if (id.isEmpty())
        return std::nullopt;
    const QVariant from = payload.value(QStringLiteral("from"));
    if (isIntegerVariant(from))
        return std::make_pair(id, int(from.toLongLong()));
    if (from.typeId() == QMetaType::QString) {
        bool ok = false;
        const int parsed = from.toString().trimmed().toInt(&ok);
        if (ok)
            return std::make_pair(id, parsed);
    }
    return std::nullopt;
}

// Lists the slots that session mode pages through: those with learners or with a session. If no
// slot has either, all slots are listed, so the result is empty only on a day without slots.
QList<int> RosterCard::sessionSlotIndices() const
{
    QList<int> indexes;
    for (int index = 0; index < m_inputs.slotStarts.size(); ++index) {
        const bool booked = !m_inputs.assignments.value(index).isEmpty();
        if (booked || (m_inputs.sessionForSlot && m_inputs.sessionForSlot(index)))
            indexes.append(index);
    }
    if (indexes.isEmpty()) {
        for (int index = 0; index < m_inputs.slotStarts.size(); ++index)
            indexes.append(index);
    }
    return indexes;
}

// A focus that is not in the list falls back to the first entry: with slots 2 and 5 listed, a
// focus of 3 shows slot 2. The result is -1 when there are no slots, which slotRangeLabel accepts.
int RosterCard::shownSessionSlot() const
{
    const QList<int> indexes = sessionSlotIndices();
    if (indexes.isEmpty())
        return -1;
    return indexes.contains(m_inputs.sessionFocus) ? m_inputs.sessionFocus : indexes.first();
}

// The end is computed from the slot's length, not read from the next start, so a gap before the
// next slot does not stretch the range: 08:00 with 45 minutes gives "08:00 • 08:45".
QString RosterCard::slotRangeLabel(int index) const
{
    if (index < 0 || index >= m_inputs.slotStarts.size())
        return copy(QStringLiteral("roster.noSession"));
    const QDateTime start = m_inputs.slotStarts.at(index);
    return clock(start) + QStringLiteral(" • ") + clock(start.addSecs(lengthOf(index) * 60));
}

// Arranges the day bar, the controls and, in session mode, the session navigator. The compact form
// only changes where the "Today" button goes; everything else stays in the same rows.
QWidget *RosterCard::buildHeader(bool compact)
{
    auto *header = new QWidget();
    header->setObjectName(QStringLiteral("rosterHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *dayRow = new QHBoxLayout();
    dayRow->setSpacing(8);
    auto *previous = rosterButton(QStringLiteral("‹"), QStringLiteral("rosterPreviousDay"), header);
    previous->setToolTip(copy(QStringLiteral("roster.previousDay")));
    previous->setFixedSize(kDayButtonSide, kDayButtonSide);
    connect(previous, &QPushButton::clicked, this, [this] { run(m_inputs.onPreviousDay); });
    auto *dayChip = rosterButton(copy(primaryDayLabel(m_inputs.dayCaption)), QStringLiteral("rosterDayChip"), header);
    dayChip->setIcon(dashboardIcon(DashboardIcon::schedule, rosterLook().text));
    dayChip->setToolTip(m_inputs.dayCaptionIn ? m_inputs.dayCaptionIn(LanguageReread::languageOf(this))
                                              : m_inputs.dayCaption);
    dayChip->setMinimumHeight(kDayButtonSide);
    connect(dayChip, &QPushButton::clicked, this, [this] { run(m_inputs.onPickDay); });
    auto *dayPicker = new QWidget(header);
    dayPicker->setObjectName(QStringLiteral("rosterDayPicker"));
    auto *pickerRow = new QHBoxLayout(dayPicker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->addWidget(previous);
    pickerRow->addWidget(dayChip, 1);
    // The badge and the button exclude each other: the badge marks today, the button leads back to
    // it from another day.
    if (m_inputs.viewingToday) {
        auto *badge = rosterLabel(copy(QStringLiteral("roster.today")), dayPicker);
        badge->setObjectName(QStringLiteral("rosterTodayBadge"));
        badge->setStyleSheet(
            lookSheet(QStringLiteral("QLabel { background: %dashboard.rosterBadge%; color: white; border-radius: 8px;"
                                     " padding: 2px 8px; font-weight: 700; }")));
        pickerRow->addWidget(badge);
    }
    auto *next = rosterButton(QStringLiteral("›"), QStringLiteral("rosterNextDay"), header);
    next->setToolTip(copy(QStringLiteral("roster.nextDay")));
    next->setFixedSize(kDayButtonSide, kDayButtonSide);
    connect(next, &QPushButton::clicked, this, [this] { run(m_inputs.onNextDay); });
    pickerRow->addWidget(next);
    // The day bar's buttons are left unstyled: they stand on the board's page, dark in the colourful look.
    for (QPushButton *button : {previous, dayChip, next})
        giveControlItsPageLook(button);
    attachAnchor(m_inputs.dayPickerAnchor, dayPicker);
    dayRow->addWidget(dayPicker, 1);
    // Stays null while today is shown. In compact form the button is created here but placed in
    // the controls row further down, which leaves the day bar more width.
    QPushButton *today = nullptr;
    if (!m_inputs.viewingToday) {
        today = rosterButton(copy(QStringLiteral("roster.today")), QStringLiteral("rosterTodayButton"), header);
        connect(today, &QPushButton::clicked, this, [this] { run(m_inputs.onToday); });
        giveControlItsPageLook(today);
        if (!compact)
            dayRow->addWidget(today);
    }
    if (m_inputs.loading)
        dayRow->addWidget(smallSpinner(QStringLiteral("rosterHeaderSpinner"), header));
    column->addLayout(dayRow);

    auto *controls = new QWidget(header);
    auto *controlsRow = new QHBoxLayout(controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    controlsRow->setSpacing(8);
    controlsRow->addWidget(buildViewModeToggle());
    if (today && compact)
        controlsRow->addWidget(today);
    // Adding the widget to this row also makes it a child of the new header, which takes it out of
    // a body that is about to be deleted.
    if (m_inputs.headerControls)
        controlsRow->addWidget(m_inputs.headerControls, 1);
    else
        controlsRow->addStretch(1);
    column->addWidget(controls);

    if (m_inputs.viewMode == RosterViewMode::session)
        column->addWidget(buildSessionNavigator());
    if (m_inputs.headerCaption)
        column->addWidget(m_inputs.headerCaption);
    return header;
}

QWidget *RosterCard::buildViewModeToggle()
{
    auto *holder = new QWidget();
    holder->setObjectName(QStringLiteral("rosterViewModeToggle"));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    auto *space = rosterButton(copy(m_inputs.spaceLabel), QStringLiteral("rosterSpaceChip"), holder);
    space->setStyleSheet(modeChipStyle(m_inputs.spaceLinked, m_inputs.spaceAccent));
    connect(space, &QPushButton::clicked, this, [this] { run(m_inputs.onOpenSpaceLink); });
    attachAnchor(m_inputs.spaceButtonAnchor, space);
    row->addWidget(space);
    // The chip reports its mode and leaves the inputs alone. Which chip is checked follows from
    // the view mode at the time the header is built.
    const auto modeChip = [this, holder, row](const QString &label, const QString &name, RosterViewMode mode) {
        auto *chip = rosterButton(label, name, holder);
        chip->setCheckable(true);
        chip->setChecked(m_inputs.viewMode == mode);
        chip->setStyleSheet(modeToggleStyle());
        connect(chip, &QPushButton::clicked, this, [this, mode] {
            if (m_inputs.onSetViewMode)
                m_inputs.onSetViewMode(mode);
        });
        row->addWidget(chip);
    };
    modeChip(copy(QStringLiteral("Day")), QStringLiteral("rosterDayModeChip"), RosterViewMode::day);
    modeChip(copy(QStringLiteral("roster.session")), QStringLiteral("rosterSessionModeChip"), RosterViewMode::session);
    return holder;
}

QWidget *RosterCard::buildSessionNavigator()
{
    auto *navigator = new QWidget();
    navigator->setObjectName(QStringLiteral("rosterSessionNavigator"));
    auto *row = new QHBoxLayout(navigator);
    row->setContentsMargins(0, 0, 0, 0);
    const QList<int> indexes = sessionSlotIndices();
    if (indexes.isEmpty())
        return navigator;
    const int focus = shownSessionSlot();
    // Position within the listed sessions, not the slot index: with slots 2, 5 and 6 listed and 5
    // shown it is 1. The label then reads as the second of three, and both arrows are enabled.
    const int at = int(indexes.indexOf(focus));
    QString text = copy(QStringLiteral("roster.sessionOf"), {{QStringLiteral("at"), QString::number(at + 1)},
                                                             {QStringLiteral("count"), QString::number(indexes.size())},
                                                             {QStringLiteral("range"), slotRangeLabel(focus)}});
    if (m_inputs.viewingToday && focus == m_inputs.currentSlotIndex)
        text += QStringLiteral(" • ") + copy(QStringLiteral("roster.now"));
    auto *label = rosterLabel(text, navigator);
    label->setObjectName(QStringLiteral("rosterSessionLabel"));
    auto *previous = rosterButton(QStringLiteral("‹"), QStringLiteral("rosterPreviousSession"), navigator);
    previous->setToolTip(copy(QStringLiteral("roster.previousSession")));
    previous->setEnabled(at >= 1);
    connect(previous, &QPushButton::clicked, this, [this] { run(m_inputs.onPreviousSession); });
    auto *next = rosterButton(QStringLiteral("›"), QStringLiteral("rosterNextSession"), navigator);
    next->setToolTip(copy(QStringLiteral("roster.nextSession")));
    next->setEnabled(at < indexes.size() - 1);
    connect(next, &QPushButton::clicked, this, [this] { run(m_inputs.onNextSession); });
    auto *now = rosterButton(copy(QStringLiteral("roster.now")), QStringLiteral("rosterCurrentSession"), navigator);
    connect(now, &QPushButton::clicked, this, [this] { run(m_inputs.onCurrentSession); });
    row->addWidget(previous);
    row->addWidget(label, 1);
    row->addWidget(next);
    row->addWidget(now);
    return navigator;
}

// Builds the three bins. Each takes a dragged learner and, while learners are selected, offers a
// button below it that applies the same action to the selection.
QWidget *RosterCard::buildDropBins()
{
    auto *bins = new QWidget();
    bins->setObjectName(QStringLiteral("rosterDropBins"));
    auto *row = new QHBoxLayout(bins);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->addStretch(1);
    // Selection mode without a selected learner shows no such buttons.
    const bool useSelected = m_inputs.selectionMode && m_inputs.selectedCount > 0;
    // Captures by reference because it is called only while this function runs. What outlives it,
    // the click handler and the accept callback, holds its own copies.
    const auto buildBin = [&](const QString &label, const QString &picture, const QColor &colour,
                              RoundDropTarget::AcceptCallback onAccept, std::function<void()> onApplySelected,
                              const CoachmarkTarget &anchor, const QString &name) {
        auto *cell = new QWidget(bins);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(4);
        auto *bin = new RoundDropTarget(label, picture, colour, std::move(onAccept), cell);
        bin->setObjectName(name);
        attachAnchor(anchor, bin);
        cellColumn->addWidget(bin, 0, Qt::AlignHCenter);
        if (useSelected && onApplySelected) {
            auto *apply = rosterButton(copy(QStringLiteral("roster.useSelected"),
                                            {{QStringLiteral("count"), QString::number(m_inputs.selectedCount)}}),
                                       name + QStringLiteral("UseSelected"), cell);
            apply->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; }").arg(colour.name()));
            connect(apply, &QPushButton::clicked, this, [onApplySelected] { onApplySelected(); });
            cellColumn->addWidget(apply, 0, Qt::AlignHCenter);
        } else {
            // Fills the place of the button with a fixed blank.
            cellColumn->addSpacing(kBlankUnderBin);
        }
        row->addWidget(cell);
        return bin;
    };
    // Turns a callback that takes slot and learner into one that takes a payload. A payload that
    // readDrop cannot read does nothing.
    const auto fromBin = [](std::function<void(int, const QString &)> callback) {
        return [callback](const QVariantMap &payload) {
            const auto drop = readDrop(payload);
            if (drop && callback)
                callback(drop->second, drop->first);
        };
    };
    m_catchupBin = buildBin(copy(QStringLiteral("roster.catchup")), QStringLiteral(":/assets/png/centre.png"), kCatchupOrange,
                            fromBin(m_inputs.onCatchUpDrop), m_inputs.onCatchUpSelected, m_inputs.catchupBinAnchor,
                            QStringLiteral("rosterCatchupBin"));
    m_homeBin = buildBin(copy(QStringLiteral("roster.home")), QStringLiteral(":/assets/png/home.png"), kHomeGreen,
                         fromBin(m_inputs.onHomeDrop), m_inputs.onHomeSelected, m_inputs.homeBinAnchor,
                         QStringLiteral("rosterHomeBin"));
    // This callback expects the learner first and the slot second, the reverse of the other two
    // bins, so it cannot go through fromBin.
    const auto onRemove = m_inputs.onRemoveByDrag;
    m_removeBin = buildBin(
        copy(QStringLiteral("roster.remove")), QStringLiteral(":/assets/png/remove.png"), kRemoveRed,
        [onRemove](const QVariantMap &payload) {
            const auto drop = readDrop(payload);
            if (drop && onRemove)
                onRemove(drop->first, drop->second);
        },
        m_inputs.onRemoveSelected, m_inputs.removeBinAnchor, QStringLiteral("rosterRemoveBin"));
    row->addStretch(1);
    attachAnchor(m_inputs.binsRowAnchor, bins);
    return bins;
}

// The guarded pointers turn null when a card is deleted, so the result holds living cards only.
QList<QWidget *> RosterCard::slotCards() const
{
    QList<QWidget *> cards;
    for (const QPointer<QWidget> &card : m_slotCards) {
        if (card)
            cards.append(card);
    }
    return cards;
}

// Searches by the card's own slot index, because its position in the list need not equal that
// index. The result is null when no living card shows the slot.
QWidget *RosterCard::slotCard(int slotIndex) const
{
    for (const QPointer<QWidget> &card : m_slotCards) {
        auto *slot = qobject_cast<RosterSlotCard *>(card.data());
        if (slot && slot->slotIndex() == slotIndex)
            return slot;
    }
    return nullptr;
}

// Moves the "now" mark between existing cards without rebuilding the board, which keeps scrolling
// and a running drag undisturbed. The stored index also serves the next build.
void RosterCard::setCurrentSlotIndex(int index)
{
    if (m_inputs.currentSlotIndex == index)
        return;
    m_inputs.currentSlotIndex = index;
    for (const QPointer<QWidget> &card : m_slotCards) {
        if (auto *slot = qobject_cast<RosterSlotCard *>(card.data()))
            slot->setCurrent(slot->slotIndex() == index);
    }
}

// The veil is not in the layout, so its size has to be set by hand after each resize.
void RosterCard::placeVeil()
{
    if (m_veil)
        m_veil->setGeometry(rect());
}

void RosterCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeVeil();
    // The upper part may take two thirds of the card, but its limit never drops below 120 pixels:
    // a height of 600 allows 400, a height of 150 allows 120.
    if (m_upperScroll)
        m_upperScroll->setMaximumHeight(std::max(120, height() * 2 / 3));
    const bool compact = width() < kCompactBelowWidth;
    if (compact != m_compact) {
        // Stored at once, not in the queued call, so further resizes on the same side of the limit
        // do not queue another rebuild.
        m_compact = compact;
        // The header moves the "Today" button between its rows; rebuilt after this event.
        QMetaObject::invokeMethod(
            this, [this] { buildBody(); }, Qt::QueuedConnection);
    }
}

void RosterCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid space colour means the default purple; the border below follows the same rule.
    QColor top = m_inputs.spaceColour.isValid() ? m_inputs.spaceColour : kRosterDeepPurple;
    QColor bottom = top;
    top.setAlpha(46);
    bottom.setAlpha(20);
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    QPainterPath path;
    // Drawn one pixel inside the widget, so the border is not cut off at its edge.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCardRadius, kCardRadius);
    painter.fillPath(path, fill);
    QColor border = m_inputs.spaceColour.isValid() ? m_inputs.spaceColour : kRosterDeepPurple;
    border.setAlpha(90);
    painter.setPen(QPen(border, 1.2));
    painter.drawPath(path);
}

// The count is the number of learners when the card is built and does not change afterwards;
// dropEvent asks m_liveCount for the current one where that is set.
RosterSlotCard::RosterSlotCard(int slotIndex, int count, int capacity,
                               std::function<void(const QString &, int, int)> onMove, QWidget *parent)
    : QFrame(parent), m_slotIndex(slotIndex), m_count(count), m_capacity(capacity), m_onMove(std::move(onMove))
{
    setAcceptDrops(true);
}

void RosterSlotCard::setLook(const QColor &colour, bool fastEffects)
{
    m_colour = colour;
    m_fastEffects = fastEffects;
    update();
}

void RosterSlotCard::setCurrentMark(QWidget *mark)
{
    m_currentMark = mark;
    // The mark takes on the present state at once, so it may be set before or after setCurrent.
    if (m_currentMark)
        m_currentMark->setVisible(m_current);
}

void RosterSlotCard::setCurrent(bool current)
{
    m_current = current;
    if (m_currentMark)
        m_currentMark->setVisible(current);
    update();
}

// Refuses a drop onto the slot the learner came from and onto a full card: with a capacity of 4, a
// count of 4 takes no more. A drag without a valid source slot is refused too.
bool RosterSlotCard::accepts(const QVariantMap &payload) const
{
    const auto drop = RosterCard::readDrop(payload);
    return drop && drop->second >= 0 && drop->second != m_slotIndex && m_count < m_capacity;
}

void RosterSlotCard::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<QVariantMap> payload = MapDragPayload::fromMimeData(event->mimeData());
    // Refusing here keeps Qt from offering this card the drop at all, and the highlight appears
    // only for a drag the card would take.
    if (payload && accepts(*payload)) {
        m_hovering = true;
        update();
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void RosterSlotCard::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_hovering = false;
    update();
    QFrame::dragLeaveEvent(event);
}

void RosterSlotCard::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here as well.
    m_hovering = false;
    update();
    const std::optional<QVariantMap> payload = MapDragPayload::fromMimeData(event->mimeData());
    if (!payload || !accepts(*payload)) {
        event->ignore();
        return;
    }
    // The slot may have filled since the card was drawn.
    if (m_liveCount && m_liveCount(m_slotIndex) >= m_capacity) {
        event->ignore();
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(CentreTabsCopy::text(QStringLiteral("roster.full"), this), std::chrono::seconds(4));
        return;
    }
    event->acceptProposedAction();
    // Cannot be empty here, since accepts has already read the same payload.
    const auto drop = RosterCard::readDrop(*payload);
    // The move rebuilds the roster, and with it this card: hand it over after the drop ends.
    if (m_onMove) {
        // Queued on the application and not on the card, so the move still runs if the card is
        // deleted first. For the same reason the lambda copies all it needs and does not capture
        // the card.
        QMetaObject::invokeMethod(
            qApp, [onMove = m_onMove, id = drop->first, from = drop->second, to = m_slotIndex] { onMove(id, from, to); },
            Qt::QueuedConnection);
    }
}

// Paints in layers from back to front: glow, surface, tint, border. Each layer covers part of the
// one before, so their order matters.
void RosterSlotCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DashboardPalette &look = rosterLook();
    const qreal radius = m_current ? 20 : 16;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), radius, radius);
    if (m_current && !m_fastEffects) {
        // The purple glow of the slot running now.
        for (int ring = 3; ring >= 1; --ring) {
            // The rings lie 3, 2 and 1 pixels outside the card's outline, with the radius growing
            // alike so that the corners stay parallel.
            QPainterPath glow;
            glow.addRoundedRect(QRectF(rect()).adjusted(2 - ring, 2 - ring, ring - 2, ring - 2), radius + ring, radius + ring);
            painter.setPen(QPen(QColor::fromRgba(DashboardColour::currentSlotGlow), 2));
            painter.drawPath(glow);
        }
    }
    // The look's surface, which the learner pills are drawn for, tinted with the card's colour.
    QColor surface = look.isClassic() ? palette().color(QPalette::Base) : look.surface;
    // Hovering makes the surface more opaque, from 205 to 235 out of 255.
    surface.setAlpha(m_hovering ? 235 : 205);
    painter.fillPath(path, surface);
    // The tint of the running slot replaces the card's own colour. An invalid colour leaves the
    // plain surface.
    QColor tint = m_current ? QColor::fromRgba(DashboardColour::currentSlotTint) : m_colour;
    if (tint.isValid()) {
        // With fast effects one flat fill replaces the gradient, just as the glow is left out
        // above.
        if (m_fastEffects) {
            tint.setAlpha(m_current ? 70 : 45);
            painter.fillPath(path, tint);
        } else {
            QColor start = tint;
            QColor end = tint;
            start.setAlpha(m_current ? 85 : 60);
            end.setAlpha(m_current ? 45 : 25);
            QLinearGradient fill(0, 0, width(), height());
            fill.setColorAt(0, start);
            fill.setColorAt(1, end);
            painter.fillPath(path, fill);
        }
    }
    QColor border = look.isClassic() ? QColor::fromRgba(DashboardColour::classicSlotBorder) : look.border;
    qreal thickness = 1;
    if (m_current) {
        border = Qt::white;
        thickness = 3;
    }
    // Tested after the running slot, so the hover border wins when both apply. In low-power mode
    // the hover shows only in the surface.
    if (m_hovering && !UiCapabilities::lowPowerUiEnabled()) {
        border = QColor::fromRgba(DashboardColour::hoveredSlotBorder);
        thickness = 3;
    }
    painter.setPen(QPen(border, thickness));
    painter.drawPath(path);
}

// The toggle callback decides what the holder does: with one, a click selects the learner and
// dragging is off; without one, the pill can be dragged and a click does nothing. The cursor shows
// which applies.
RosterPillHolder::RosterPillHolder(QWidget *pill, QVariantMap payload, std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent), m_pill(pill), m_payload(std::move(payload)), m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("rosterPillHolder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pill);
    setCursor(m_onToggle ? Qt::PointingHandCursor : Qt::OpenHandCursor);
}

void RosterPillHolder::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // The base class ignores the press, which lets it travel on to the parent widget.
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressAt = event->position().toPoint();
    event->accept();
}

void RosterPillHolder::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_onToggle)
        return;
    // Small movements of the hand during a click must not start a drag, so the pointer has to
    // travel the platform's drag distance first.
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag, which swallows the mouse release; otherwise the holder would still
    // count as pressed afterwards.
    m_pressed = false;
    startDrag();
}

void RosterPillHolder::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs both ends on the holder: pressed here and released within its bounds. Pulling
    // the pointer away before letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && m_onToggle) {
        // The toggle rebuilds the roster, and this holder with it.
        QMetaObject::invokeMethod(qApp, [toggle = m_onToggle] { toggle(); }, Qt::QueuedConnection);
    }
}

void RosterPillHolder::startDrag()
{
    // The drag runs its own event loop, in which the board may be rebuilt and this holder deleted.
    // The guarded pointer tells afterwards whether the members can still be touched.
    QPointer<RosterPillHolder> self(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(MapDragPayload::toMimeData(m_payload));
    QPixmap image;
    if (m_dragImage) {
        image = m_dragImage();
    } else {
        // The picture is taken before the pill is faded below; afterwards the fade would show in
        // it too.
        const QPixmap shot = m_pill->grab();
        image = QPixmap(shot.size());
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setOpacity(0.9);
        painter.drawPixmap(0, 0, shot);
    }
    drag->setPixmap(image);
    // Held where the pointer took it, within the picture.
    const QPoint at = m_pill->mapFrom(this, m_pressAt);
    // A supplied picture can be smaller than the pill: grabbed at x 150 with a picture 100 wide,
    // the hot spot becomes 99. The inner maximum keeps the upper bound from falling below 0 for an
    // empty picture, which std::clamp does not allow.
    drag->setHotSpot(QPoint(std::clamp(at.x(), 0, std::max(0, image.width() - 1)),
                            std::clamp(at.y(), 0, std::max(0, image.height() - 1))));
    auto *faded = new QGraphicsOpacityEffect(m_pill);
    faded->setOpacity(0.4);
    // The pill takes ownership of the effect, so setting it to null after the drag also deletes
    // it.
    m_pill->setGraphicsEffect(faded);
    // Blocks until the learner is dropped or the drag is cancelled.
    drag->exec(Qt::MoveAction);
    if (self && self->m_pill)
        self->m_pill->setGraphicsEffect(nullptr);
}

// Renders a small chip with avatar and name that is never shown as a window. The widget lives on
// the stack and owns its children, so all of them are gone on return and only the picture remains.
QPixmap RosterPillHolder::learnerDragChip(const QString &playerKey, const std::optional<QString> &avatar,
                                          const QString &name)
{
    QWidget chip;
    chip.setObjectName(QStringLiteral("rosterDragChip"));
    chip.setAttribute(Qt::WA_StyledBackground);
    chip.setAttribute(Qt::WA_DontShowOnScreen);
    chip.setStyleSheet(
        lookSheet(QStringLiteral("#rosterDragChip { background: %dashboard.rosterDragChip%; border-radius: 18px; }")));
    auto *row = new QHBoxLayout(&chip);
    row->setContentsMargins(6, 4, 12, 4);
    row->setSpacing(8);
    row->addWidget(new PlayerAvatar(playerKey, avatar, name, 28, &chip));
    auto *label = new QLabel(name, &chip);
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, Qt::white);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
    // The chip has not been laid out yet, so it must be sized to its content before it is grabbed.
    chip.adjustSize();
    const QPixmap shot = chip.grab();
    QPixmap image(shot.size());
    // On a screen with a pixel ratio of 2 the grabbed picture has twice the pixels each way.
    // Without the same ratio on the target, the chip would fill only a quarter of it.
    image.setDevicePixelRatio(shot.devicePixelRatio());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.9);
    painter.drawPixmap(0, 0, shot);
    return image;
}
