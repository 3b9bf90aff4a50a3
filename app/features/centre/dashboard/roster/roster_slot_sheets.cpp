/*
 * Builds the dialogs and panels through which a roster is changed: adding learners to a slot,
 * linking a session or a space, and setting the day's times and special sessions. They store
 * nothing themselves: the dialogs keep their result for the caller to read after accept(), and the
 * panels send theirs out as signals. RosterTimePanel works on its own copy of the special sessions
 * and hands it over when saved. SpecialSessionEditor applies the same start and duration checks as
 * that panel, so a change to those checks affects both.
 */
#include "features/centre/dashboard/roster/roster_slot_sheets.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/centre/dashboard/centre_tabs_copy.h"
#include "features/centre/dashboard/roster/domain/roster_day_timing.h"
#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSheetCardWidth = 170;
const QColor kSheetSessionGreen = QColor::fromRgba(DashboardColour::sessionGreen);
const QColor kSheetSpacePurple = QColor::fromRgba(DashboardColour::spacePurple);

constexpr int kAddDialogWidth = 420;
constexpr int kAddRowHeight = 72;
// With rows 72 px high and no spacing, this shows about five learners before the list scrolls.
constexpr int kAddListMaxHeight = 360;

// One learner's row of the add dialog: a click anywhere on the row ticks it, not only on the box
// and its text.
class RosterCandidateRow : public QCheckBox
{
public:
    RosterCandidateRow(const QString &text, QWidget *parent) : QCheckBox(text, parent)
    {
        // The text has two lines, a name and an id, and the fixed height keeps the rows even
        // whatever the font needs.
        setFixedHeight(kAddRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }
};

QLabel *sheetLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A label or button whose text comes from the copy table, read again in its page's language.
template<typename Widget>
Widget *inItsLanguage(Widget *widget, const char *key, const KestrovaCopy::Values &values = {})
{
    LanguageReread::text(widget, [widget, key, values] { return CentreTabsCopy::text(QLatin1String(key), widget, values); });
    return widget;
}

// The label starts with no text of its own, because its words come from the copy table through the
// reader.
QLabel *copyLabel(const char *key, const QString &name, QWidget *parent, const KestrovaCopy::Values &values = {})
{
    return inItsLanguage(sheetLabel(QString(), name, parent), key, values);
}

// Starts hidden. The save() methods set its text and visibility together, and
// SpecialSessionEditor::errorText() relies on the hidden state to tell whether there is an error.
QLabel *fieldError(const QString &name, QWidget *parent)
{
    QLabel *label = sheetLabel(QString(), name, parent);
    label->setStyleSheet(lookSheet(QStringLiteral("QLabel { color: %dashboard.alertRed%; }")));
    label->hide();
    return label;
}

// A card tinted with its colour: a gradient from 28 % to 14 % opacity and a 70 % border; a click
// anywhere on it answers.
class RosterSheetCard : public QPushButton
{
public:
    RosterSheetCard(const QColor &colour, const QString &name, const QString &detail, bool dot, QWidget *parent)
        : QPushButton(parent), m_colour(colour)
    {
        setObjectName(QStringLiteral("rosterSheetCard"));
        setFixedWidth(kSheetCardWidth);
        setCursor(Qt::PointingHandCursor);
        // The button's own text stays empty because the words sit in child labels, so assistive
        // tools need the name set here.
        setAccessibleName(name);
        const QColor foreground = readableForeground(colour);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        auto *top = new QHBoxLayout();
        if (dot) {
            auto *mark = new QWidget(this);
            mark->setFixedSize(14, 14);
            mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(colour.name()));
            top->addWidget(mark);
        }
        QLabel *title = sheetLabel(name, QStringLiteral("rosterSheetCardName"), this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        top->addWidget(title, 1);
        column->addLayout(top);
        column->addWidget(sheetLabel(detail, QStringLiteral("rosterSheetCardDetail"), this));
        // Runs after the labels have been created, since it finds them by searching the children.
        // Making them transparent for the mouse lets clicks on the words land on the button
        // itself.
        for (QLabel *label : findChildren<QLabel *>()) {
            setTextColour(label, foreground);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // A push button works out its size from its own text and icon, which are empty here, and
        // not from a layout inside it. Without this minimum the card could be too low for its
        // labels.
        setMinimumHeight(column->sizeHint().height());
    }

protected:
    // The base class is not called, so no ordinary button is drawn beneath the tint, and no
    // pressed or focused look either.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor start = m_colour;
        start.setAlphaF(0.28f);
        QColor end = m_colour;
        end.setAlphaF(0.14f);
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, start);
        fill.setColorAt(1, end);
        QColor border = m_colour;
        border.setAlphaF(0.7f);
        painter.setPen(QPen(border, 1.4));
        painter.setBrush(fill);
        // The pen is 1.4 px wide and reaches 0.7 px to either side of its path. Moving the
        // rectangle in by 1 px keeps the border from being cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }

private:
    QColor m_colour;
};
} // namespace

// `remaining` is held between 0 and 10: -3 becomes 0 and 14 becomes 10. This limit governs how
// many boxes can be ticked and how many ids chosenIds() returns.
RosterAddToSlotDialog::RosterAddToSlotDialog(const QString &title, int remaining, QList<RosterSlotCandidate> candidates,
                                             QWidget *parent)
    : QDialog(parent), m_remaining(std::clamp(remaining, 0, 10)), m_candidates(std::move(candidates))
{
    setObjectName(QStringLiteral("rosterAddToSlotDialog"));
    setWindowTitle(title);
    setFixedWidth(kAddDialogWidth);
    auto *column = new QVBoxLayout(this);
    QLabel *heading = sheetLabel(title, QStringLiteral("rosterAddTitle"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("rosterAddSearch"));
    // The placeholder is not the widget's text, so it needs its own watcher for language changes.
    // It is also set once directly below for the first showing.
    LanguageReread::watch(m_search, [search = m_search] {
        search->setPlaceholderText(CentreTabsCopy::text(QStringLiteral("roster.addSearch"), search));
    });
    m_search->setPlaceholderText(CentreTabsCopy::text(QStringLiteral("roster.addSearch"), m_search));
    column->addWidget(m_search);
    column->addWidget(copyLabel("roster.remaining", QStringLiteral("rosterAddRemaining"), this,
                                {{QStringLiteral("count"), QString::number(m_remaining)}}));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kAddListMaxHeight);
    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // Keeps a short list at the top of the scroll area instead of spreading its rows over the
    // height.
    m_listLayout->setAlignment(Qt::AlignTop);
    setSeeThroughPage(scroll, m_list);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = inItsLanguage(new QPushButton(this), "roster.cancel");
    cancel->setObjectName(QStringLiteral("rosterAddCancel"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the search field
    // would then press one of them. Turning it off on both buttons keeps the dialog open while the
    // user types.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_add = inItsLanguage(new QPushButton(this), "roster.addToSlot");
    m_add->setObjectName(QStringLiteral("rosterAddConfirm"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    connect(m_search, &QLineEdit::textChanged, this, &RosterAddToSlotDialog::rebuildList);
    // Has to come last, because it uses the search field, the list layout and the confirm button
    // created above.
    rebuildList();
}

// The list was already built in the constructor without this test, so it is built again to add the
// notes on the rows.
void RosterAddToSlotDialog::setBookedElsewhere(std::function<bool(const QString &)> bookedElsewhere)
{
    m_bookedElsewhere = std::move(bookedElsewhere);
    rebuildList();
}

// The ids come in the order they were ticked, cut to the number of free places. With none free the
// result is empty.
QStringList RosterAddToSlotDialog::chosenIds() const
{
    return m_chosen.mid(0, m_remaining);
}

QList<QCheckBox *> RosterAddToSlotDialog::shownBoxes() const
{
    return m_boxes;
}

// Looks through the rows that pass the current search, so a learner who has been filtered out
// gives null.
QCheckBox *RosterAddToSlotDialog::boxFor(const QString &id) const
{
    for (QCheckBox *box : m_boxes) {
        if (box->property("learnerId").toString() == id)
            return box;
    }
    return nullptr;
}

// Creates the rows anew from m_candidates and the search text. m_chosen is not touched, so a
// ticked learner stays chosen while a search hides the row and is ticked again when it returns.
void RosterAddToSlotDialog::rebuildList()
{
    // deleteLater() leaves the old rows alive until control returns to the event loop. m_boxes is
    // cleared at once, so the methods that use it see just the new rows.
    for (QCheckBox *box : std::as_const(m_boxes))
        box->deleteLater();
    m_boxes.clear();
    const QString query = m_search->text().toLower();
    for (const RosterSlotCandidate &candidate : std::as_const(m_candidates)) {
        // The match is a part of the name or of the id, whatever the case: "an" finds "Hannah".
        if (!query.isEmpty() && !candidate.name.toLower().contains(query) && !candidate.id.toLower().contains(query))
            continue;
        const QString title = candidate.name.isEmpty() ? candidate.id : candidate.name;
        // Learners already in this slot are not asked about. The answer changes the second line of
        // the row and does not stop the learner from being ticked.
        const bool elsewhere = !candidate.inSlot && m_bookedElsewhere && m_bookedElsewhere(candidate.id);
        const QString subtitle = elsewhere ? candidate.id + QStringLiteral(" ? already scheduled") : candidate.id;
        auto *box = new RosterCandidateRow(title + QStringLiteral("\n") + subtitle, m_list);
        box->setObjectName(QStringLiteral("rosterAddCandidate"));
        box->setProperty("learnerId", candidate.id);
        m_listLayout->addWidget(box);
        m_boxes.append(box);
        const QString id = candidate.id;
        const bool inSlot = candidate.inSlot;
        // clicked is sent for user clicks and not for setChecked(), so refreshBoxes() can set the
        // ticks without running this handler again. With toggled it would be called back for its
        // own changes.
        connect(box, &QCheckBox::clicked, this, [this, id, inSlot](bool ticked) {
            // Membership of the slot cannot be changed here, so the refresh simply puts the tick
            // back.
            if (inSlot)
                return refreshBoxes();
            if (ticked && !m_chosen.contains(id))
                m_chosen.append(id);
            else if (!ticked)
                m_chosen.removeAll(id);
            refreshBoxes();
        });
    }
    refreshBoxes();
}

// Brings ticks, enabled states and the confirm button in line with m_chosen. It has to run after
// each change to m_chosen and after the rows are rebuilt.
void RosterAddToSlotDialog::refreshBoxes()
{
    QHash<QString, bool> inSlot;
    for (const RosterSlotCandidate &candidate : std::as_const(m_candidates))
        inSlot.insert(candidate.id, candidate.inSlot);
    const bool full = m_chosen.size() >= m_remaining;
    for (QCheckBox *box : std::as_const(m_boxes)) {
        const QString id = box->property("learnerId").toString();
        const bool ticked = inSlot.value(id) || m_chosen.contains(id);
        box->setChecked(ticked);
        // Learners in the slot are ticked and locked. With two places and two chosen, the
        // remaining unticked rows are disabled, while the two chosen ones stay enabled so that
        // they can be unticked to free a place.
        box->setEnabled(ticked ? !inSlot.value(id) : !full);
    }
    // With no place left nothing can be chosen, yet the button stays enabled. Accepting then gives
    // an empty chosenIds().
    m_add->setEnabled(!m_chosen.isEmpty() || m_remaining <= 0);
}

QString RosterSlotSessionPanel::title(const RosterSlotSessionRequest &request)
{
    return QStringLiteral("Session For ") + request.slotLabel;
}

// The request is read during construction and not kept, so what the click handlers need is copied
// into them. The panel does not close itself after a choice: it just emits its signals.
RosterSlotSessionPanel::RosterSlotSessionPanel(const RosterSlotSessionRequest &request, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterSlotSessionPanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(copyLabel("roster.linkedSpace", QStringLiteral("rosterSlotSessionSpace"), this,
                                {{QStringLiteral("space"), request.spaceName}}));
    if (request.currentSession) {
        column->addWidget(copyLabel("roster.currentSession", QStringLiteral("rosterSlotSessionCurrent"), this,
                                    {{QStringLiteral("session"), *request.currentSession}}));
    }
    if (request.sessions.isEmpty()) {
        column->addWidget(copyLabel("roster.noSessionsForSpace", QStringLiteral("rosterSlotSessionEmpty"), this));
    } else {
        auto *cards = new QWidget(this);
        auto *wrap = new ActionWrapLayout(cards, false);
        for (const ClassSessionSummary &session : request.sessions) {
            auto *card = new RosterSheetCard(parseTimetableColor(session.colour, kSheetSessionGreen), session.name,
                                             QStringLiteral("%1 • %2 mins").arg(session.code).arg(session.duration),
                                             false, cards);
            // A copy, because the handler runs long after the loop variable and perhaps the
            // request are gone.
            const QString slug = session.slug.trimmed();
            connect(card, &QPushButton::clicked, this, [this, slug] { Q_EMIT chosen(slug); });
            wrap->addWidget(card);
        }
        column->addWidget(cards);
    }
    auto *create = inItsLanguage(new QPushButton(this), "roster.createSessionForSlot");
    create->setObjectName(QStringLiteral("rosterSlotSessionCreate"));
    connect(create, &QPushButton::clicked, this, &RosterSlotSessionPanel::createRequested);
    column->addWidget(create, 0, Qt::AlignLeft);
    // Clearing is offered when the slot has a session to clear.
    if (request.currentSession) {
        auto *clear = inItsLanguage(new QPushButton(this), "roster.clearSlotSession");
        clear->setObjectName(QStringLiteral("rosterSlotSessionClear"));
        // Uses the same signal as the cards, with an empty slug standing for no session, so a
        // receiver has to handle that case.
        connect(clear, &QPushButton::clicked, this, [this] { Q_EMIT chosen(QString()); });
        column->addWidget(clear, 0, Qt::AlignLeft);
    }
}

// Works like the session panel, except that a choice is reported as a position instead of a name.
RosterSpaceLinkPanel::RosterSpaceLinkPanel(const RosterSpaceLinkRequest &request, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterSpaceLinkPanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(copyLabel("roster.spaceIntro", QStringLiteral("rosterSpaceLinkIntro"), this));
    if (request.selectedSpaceName) {
        column->addWidget(copyLabel("roster.selectedSpace", QStringLiteral("rosterSpaceLinkSelected"), this,
                                    {{QStringLiteral("space"), *request.selectedSpaceName}}));
    }
    if (request.spaces.isEmpty()) {
        column->addWidget(copyLabel("roster.noSpaces", QStringLiteral("rosterSpaceLinkEmpty"), this));
    } else {
        auto *cards = new QWidget(this);
        auto *wrap = new ActionWrapLayout(cards, false);
        for (int index = 0; index < request.spaces.size(); ++index) {
            const TeachingSpaceSummary &space = request.spaces.at(index);
            auto *card = new RosterSheetCard(parseTimetableColor(space.colour, kSheetSpacePurple), space.name,
                                             QStringLiteral("%1 seats").arg(space.capacity), true, cards);
            // The index refers to request.spaces, so the receiver must look it up in the same list
            // in the same order.
            connect(card, &QPushButton::clicked, this, [this, index] { Q_EMIT chosen(index); });
            wrap->addWidget(card);
        }
        column->addWidget(cards);
    }
    auto *create = inItsLanguage(new QPushButton(this), "roster.createSpace");
    create->setObjectName(QStringLiteral("rosterSpaceLinkCreate"));
    connect(create, &QPushButton::clicked, this, &RosterSpaceLinkPanel::createRequested);
    column->addWidget(create, 0, Qt::AlignLeft);
}

const QStringList &RosterTimePanel::colourSwatches()
{
    return timetableColourSwatches();
}

// The request is kept because its callbacks are used later, when a special session is added or
// edited. The sessions are sorted into m_specials, and edits change that copy until save() sends
// it out.
RosterTimePanel::RosterTimePanel(const RosterTimeRequest &request, QWidget *parent)
    : QWidget(parent), m_request(request), m_colourValue(request.colour),
      m_specials(sortSpecialSessions(request.specialSessions))
{
    setObjectName(QStringLiteral("rosterTimePanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(request.spaceName ? copyLabel("roster.timeIntroSpace", QStringLiteral("rosterTimeIntro"), this,
                                                    {{QStringLiteral("space"), *request.spaceName}})
                                        : copyLabel("roster.timeIntroCentre", QStringLiteral("rosterTimeIntro"), this));
    column->addWidget(copyLabel("roster.startTime", QStringLiteral("rosterTimeStartLabel"), this));
    m_start = new QLineEdit(request.startTime, this);
    m_start->setObjectName(QStringLiteral("rosterTimeStart"));
    m_start->setPlaceholderText(QStringLiteral("08:00"));
    column->addWidget(m_start);
    m_startError = fieldError(QStringLiteral("rosterTimeStartError"), this);
    column->addWidget(m_startError);
    column->addWidget(copyLabel("roster.duration", QStringLiteral("rosterTimeDurationLabel"), this));
    m_duration = new QLineEdit(QString::number(request.durationMinutes), this);
    m_duration->setObjectName(QStringLiteral("rosterTimeDuration"));
    m_duration->setPlaceholderText(QStringLiteral("45"));
    m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_duration);
    m_durationError = fieldError(QStringLiteral("rosterTimeDurationError"), this);
    column->addWidget(m_durationError);

    column->addWidget(copyLabel("roster.colourPreview", QStringLiteral("rosterTimeColourLabel"), this));
    // The colour comes from the swatches only: the field behind them is never shown.
    m_colour = new QLineEdit(request.colour, this);
    m_colour->setObjectName(QStringLiteral("rosterTimeColour"));
    m_colour->hide();
    // The hidden field links the swatches to m_colourValue. Its first text is set before this
    // connection exists, so m_colourValue gets its starting value in the initialiser list instead.
    connect(m_colour, &QLineEdit::textChanged, this, [this](const QString &text) { m_colourValue = text; });
    m_swatches = new TimetableSwatchRow(m_colour, colourSwatches(), this);
    column->addWidget(m_swatches);

    column->addWidget(copyLabel("roster.specialIntro", QStringLiteral("rosterTimeSpecialIntro"), this));
    m_specialList = new QWidget(this);
    m_specialList->setObjectName(QStringLiteral("rosterTimeSpecialList"));
    m_specialRows = new QVBoxLayout(m_specialList);
    m_specialRows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_specialList);
    // Needs m_specialList and m_specialRows, which are created just above.
    rebuildSpecialRows();

    m_addSpecial = inItsLanguage(new QPushButton(this), "roster.addSpecial");
    m_addSpecial->setObjectName(QStringLiteral("rosterTimeAddSpecial"));
    connect(m_addSpecial, &QPushButton::clicked, this, [this] { openSpecialEditor(std::nullopt); });
    column->addWidget(m_addSpecial, 0, Qt::AlignLeft);
    m_save = inItsLanguage(new QPushButton(this), "roster.saveTime");
    m_save->setObjectName(QStringLiteral("rosterTimeSave"));
    connect(m_save, &QPushButton::clicked, this, &RosterTimePanel::save);
    column->addWidget(m_save, 0, Qt::AlignLeft);
}

// Gives the values as they stand on screen, without the checks save() makes. openSpecialEditor()
// passes them on to get a suggested start that takes unsaved changes into account.
RosterTimeValues RosterTimePanel::draft() const
{
    RosterTimeValues values;
    values.startTime = m_start->text().trimmed();
    bool whole = false;
    const qint64 typed = m_duration->text().trimmed().toLongLong(&whole);
    // Text that is not a whole number falls back to the duration the panel was opened with: "abc"
    // on a request of 45 gives 45. A typed 0 or -5 is a whole number and passes through.
    values.durationMinutes = whole ? typed : m_request.durationMinutes;
    values.colour = m_colourValue;
    values.specialSessions = m_specials;
    return values;
}

// A session with a known id replaces the held one, and an unknown id is added. Sorting follows in
// both cases, because an edit may have moved the start and with it the place in the list.
void RosterTimePanel::applySpecialSession(const TimetableSpecialSession &session)
{
    bool replaced = false;
    for (TimetableSpecialSession &held : m_specials) {
        if (held.id == session.id) {
            held = session;
            replaced = true;
        }
    }
    if (!replaced)
        m_specials.append(session);
    m_specials = sortSpecialSessions(m_specials);
    rebuildSpecialRows();
}

// An empty `initial` means a new special session. Without an edit callback in the request, the add
// and edit buttons do nothing.
void RosterTimePanel::openSpecialEditor(std::optional<TimetableSpecialSession> initial)
{
    if (!m_request.editSpecialSession)
        return;
    std::optional<QString> suggestion;
    // The suggestion is for new sessions. One being edited keeps its own start.
    if (!initial && m_request.suggestNextStart)
        suggestion = m_request.suggestNextStart(draft());
    // The sheet may close while the dialog is open: its answer is then dropped.
    ErrorZone::launch(
        [](QPointer<RosterTimePanel> self, QCoro::Task<std::optional<TimetableSpecialSession>> asked) -> QCoro::Task<> {
            const std::optional<TimetableSpecialSession> made = co_await std::move(asked);
            // The pointer turns null if the panel has been destroyed meanwhile. An empty answer
            // leaves the list unchanged.
            if (self && made)
                self->applySpecialSession(*made);
        }(QPointer<RosterTimePanel>(this), m_request.editSpecialSession(std::move(initial), std::move(suggestion))));
}

// Throws away the shown rows and creates them again from m_specials, which must already be sorted
// because the rows follow its order.
void RosterTimePanel::rebuildSpecialRows()
{
    // takeAt() hands over the layout item but not its widget, so the two are released separately.
    // The widget is hidden at once because deleteLater() would leave it visible beside the new
    // rows until the event loop runs.
    while (QLayoutItem *item = m_specialRows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (m_specials.isEmpty()) {
        m_specialRows->addWidget(copyLabel("roster.noSpecials", QStringLiteral("rosterTimeNoSpecials"), m_specialList));
        return;
    }
    for (const TimetableSpecialSession &session : std::as_const(m_specials)) {
        auto *row = new QWidget(m_specialList);
        row->setObjectName(QStringLiteral("rosterTimeSpecialRow"));
        row->setProperty("specialId", session.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *dot = new QWidget(row);
        dot->setFixedSize(14, 14);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 7px;")
                .arg(parseTimetableColor(session.colour, QColor::fromRgba(DashboardColour::catchupOrange)).name()));
        line->addWidget(dot);
        auto *texts = new QVBoxLayout();
        QLabel *title = sheetLabel(session.title, QStringLiteral("rosterTimeSpecialTitle"), row);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        texts->addWidget(title);
        texts->addWidget(sheetLabel(QStringLiteral("%1 • %2 mins").arg(session.startTime).arg(session.durationMinutes),
                                    QStringLiteral("rosterTimeSpecialDetail"), row));
        line->addLayout(texts, 1);
        auto *edit = inItsLanguage(new QPushButton(row), "roster.edit");
        edit->setObjectName(QStringLiteral("rosterTimeSpecialEdit"));
        // The handler holds a copy of the session. A reference into m_specials would no longer be
        // valid after the list is sorted, extended or reduced.
        connect(edit, &QPushButton::clicked, this, [this, session] { openSpecialEditor(session); });
        line->addWidget(edit);
        auto *remove = inItsLanguage(new QPushButton(row), "roster.delete");
        remove->setObjectName(QStringLiteral("rosterTimeSpecialDelete"));
        const QString id = session.id;
        // Removal goes by id and not by position, since positions can shift. The order of the
        // others is unchanged, so no sorting is needed.
        connect(remove, &QPushButton::clicked, this, [this, id] {
            m_specials.removeIf([&id](const TimetableSpecialSession &held) { return held.id == id; });
            // The row holding this button goes after the click.
            QMetaObject::invokeMethod(this, [this] { rebuildSpecialRows(); }, Qt::QueuedConnection);
        });
        line->addWidget(remove);
        m_specialRows->addWidget(row);
    }
}

// An empty result means the text is accepted. The pattern checks the shape, with two digits on
// either side of the colon: "08:00" passes, also with blanks around it, and "8:00" does not.
std::optional<QString> RosterTimePanel::startTimeError(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral("^\\d{2}:\\d{2}$"));
    if (clock.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return QStringLiteral("Use HH:mm");
}

// Takes whole numbers from 1 upwards. An empty field, "0", "-5" and "4.5" give the message, as
// does a number too large for 64 bits.
std::optional<QString> RosterTimePanel::durationError(const QString &text)
{
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok);
    if (ok && minutes >= 1)
        return std::nullopt;
    return QStringLiteral("Enter a duration");
}

// Both fields are checked before returning, so two mistakes are shown together. A field that has
// been corrected loses its message on the next attempt.
void RosterTimePanel::save()
{
    const std::optional<QString> startError = startTimeError(m_start->text());
    const std::optional<QString> lengthError = durationError(m_duration->text());
    m_startError->setText(startError ? CentreTabsCopy::text(*startError, this) : QString());
    m_startError->setVisible(startError.has_value());
    m_durationError->setText(lengthError ? CentreTabsCopy::text(*lengthError, this) : QString());
    m_durationError->setVisible(lengthError.has_value());
    if (startError || lengthError)
        return;
    // The conversion cannot fail here, because durationError() has accepted the same text. The
    // panel stays open after the signal, and closing it is left to the receiver.
    Q_EMIT saved({m_start->text().trimmed(), m_duration->text().trimmed().toLongLong(), m_colourValue, m_specials});
}

const QStringList &SpecialSessionEditor::colourSwatches()
{
    // Built on the first call and shared afterwards, so returning a reference is fine. The first
    // entry is also the colour a new special session starts with, so that colour is among the
    // swatches.
    static const QStringList swatches = {
        recordColourText(DashboardColour::catchupOrange), recordColourText(DashboardColour::swatchPink),
        recordColourText(DashboardColour::swatchBlue),    recordColourText(DashboardColour::teal),
        recordColourText(DashboardColour::sessionGreen),  recordColourText(DashboardColour::spacePurple)};
    return swatches;
}

// `initial` has been moved into m_initial by the time the body runs, so the body must read
// m_initial. `rosterStart` is kept for save(), which uses it when it normalises the typed start.
SpecialSessionEditor::SpecialSessionEditor(std::optional<TimetableSpecialSession> initial,
                                           std::optional<QString> suggestedStart, QString rosterStart, QWidget *parent)
    : QDialog(parent), m_initial(std::move(initial)), m_rosterStart(std::move(rosterStart))
{
    setObjectName(QStringLiteral("specialSessionEditor"));
    setWindowTitle(m_initial ? QStringLiteral("Edit Special Session") : QStringLiteral("Add Special Session"));
    auto *column = new QVBoxLayout(this);
    QLabel *heading = sheetLabel(windowTitle(), QStringLiteral("specialSessionTitle"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    column->addWidget(sheetLabel(QStringLiteral("Title"), QStringLiteral("specialSessionTitleLabel"), this));
    m_title = new QLineEdit(m_initial ? m_initial->title : QStringLiteral("Break"), this);
    m_title->setObjectName(QStringLiteral("specialSessionTitleField"));
    m_title->setPlaceholderText(QStringLiteral("Break / Prep / Teatime"));
    column->addWidget(m_title);
    m_titleError = fieldError(QStringLiteral("specialSessionTitleError"), this);
    column->addWidget(m_titleError);

    column->addWidget(sheetLabel(QStringLiteral("Start time"), QStringLiteral("specialSessionStartLabel"), this));
    // The start comes from the edited session, else from the suggestion, else it is "10:00".
    m_start = new QLineEdit(m_initial ? m_initial->startTime : suggestedStart.value_or(QStringLiteral("10:00")), this);
    m_start->setObjectName(QStringLiteral("specialSessionStart"));
    m_start->setPlaceholderText(QStringLiteral("10:00"));
    column->addWidget(m_start);
    if (suggestedStart) {
        column->addWidget(sheetLabel(QStringLiteral("Suggested from adjusted roster: ") + *suggestedStart,
                                     QStringLiteral("specialSessionSuggestion"), this));
    }
    m_startError = fieldError(QStringLiteral("specialSessionStartError"), this);
    column->addWidget(m_startError);

    column->addWidget(sheetLabel(QStringLiteral("Duration (minutes)"), QStringLiteral("specialSessionDurationLabel"), this));
    m_duration = new QLineEdit(QString::number(m_initial ? m_initial->durationMinutes : 15), this);
    m_duration->setObjectName(QStringLiteral("specialSessionDuration"));
    m_duration->setPlaceholderText(QStringLiteral("15"));
    m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_duration);
    m_durationError = fieldError(QStringLiteral("specialSessionDurationError"), this);
    column->addWidget(m_durationError);

    column->addWidget(sheetLabel(QStringLiteral("Colour"), QStringLiteral("specialSessionColourLabel"), this));
    // Hidden like the colour field of the time panel: it carries the swatch choice, and save()
    // reads it from here.
    m_colour = new QLineEdit(m_initial ? m_initial->colour : recordColourText(DashboardColour::catchupOrange), this);
    m_colour->setObjectName(QStringLiteral("specialSessionColour"));
    m_colour->hide();
    m_swatches = new TimetableSwatchRow(m_colour, colourSwatches(), this);
    column->addWidget(m_swatches);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("specialSessionCancel"));
    // As in the add dialog, Enter in a field must not press a button by itself.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("specialSessionSave"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &SpecialSessionEditor::save);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
}

// A field name other than "title" or "start" is answered with the duration's error.
QString SpecialSessionEditor::errorText(const QString &field) const
{
    const QLabel *label = field == QLatin1String("title")   ? m_titleError
                          : field == QLatin1String("start") ? m_startError
                                                            : m_durationError;
    // isHidden() reports whether the label itself was hidden. isVisible() would also be false for
    // a shown message while the dialog is not on screen, and the error would be missed.
    return label->isHidden() ? QString() : label->text();
}

void SpecialSessionEditor::save()
{
    const std::optional<QString> titleError = m_title->text().trimmed().isEmpty()
                                                  ? std::optional<QString>(QStringLiteral("Enter a title"))
                                                  : std::nullopt;
    const std::optional<QString> startError = RosterTimePanel::startTimeError(m_start->text());
    const std::optional<QString> lengthError = RosterTimePanel::durationError(m_duration->text());
    // The three messages are updated together before the method returns, so errors that no longer
    // apply disappear in the same pass.
    for (auto [label, error] : {std::pair{m_titleError, titleError}, std::pair{m_startError, startError},
                                std::pair{m_durationError, lengthError}}) {
        label->setText(error.value_or(QString()));
        label->setVisible(error.has_value());
    }
    if (titleError || startError || lengthError)
        return;
    // An edited session keeps its id, which lets RosterTimePanel::applySpecialSession() replace
    // the old entry. A new one gets an id from the current time in milliseconds and is therefore
    // added.
    m_session.id = m_initial ? m_initial->id : QStringLiteral("special_") + QString::number(Clock::now().toMSecsSinceEpoch());
    m_session.title = m_title->text().trimmed();
    // Comes after the start has passed its check, so the text has the HH:mm shape when it is
    // normalised against the roster's own start.
    m_session.startTime = normalizeRosterStartTime(m_start->text().trimmed(), m_rosterStart);
    bool whole = false;
    const qint64 minutes = m_duration->text().trimmed().toLongLong(&whole);
    // durationError() has already made sure of a whole number of at least 1, so the typed value is
    // used.
    m_session.durationMinutes = whole ? minutes : 15;
    m_session.colour = m_colour->text().trimmed();
    // Has to be the last step: accept() ends the dialog, and a caller may read m_session's values
    // as soon as that happens.
    accept();
}
