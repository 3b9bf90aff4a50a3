/*
 * Builds the roster's sheets as plain widgets: a dialog that picks learners for a slot, and panels
 * for a slot's session, for a space link and for the roster time. The constructors read their
 * request or candidate list and lay out controls from it, and nothing here stores or loads roster
 * data. The panels answer through signals, while the dialog is read through `chosenIds()` after it
 * is accepted. In the dialog, `m_chosen` is the state that counts: `rebuildList()` recreates the
 * rows when the search changes, and `refreshBoxes()` derives ticks and enabled states from that
 * list.
 */
#include "features/affiliated/institution_dashboard/roster/roster_slot_sheets.h"

#include "features/shared/dashboard/action_wrap_layout.h"
#include "ui/text_colour.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSheetCardWidth = 170;
// Handed to `parseTimetableColor` along with the stored colour: green for session cards, purple
// for space cards.
const QColor kSheetSessionGreen(0x5F, 0xBF, 0x3F);
const QColor kSheetSpacePurple(0x67, 0x3A, 0xB7);

constexpr int kAddDialogWidth = 420;
constexpr int kAddRowHeight = 72;
constexpr int kAddListMaxHeight = 360;

// One learner's row of the add dialog: a click anywhere on the row ticks it, not only on the box
// and its text.
class RosterCandidateRow : public QCheckBox
{
public:
    RosterCandidateRow(const QString &text, QWidget *parent) : QCheckBox(text, parent)
    {
        setFixedHeight(kAddRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The button asks this before it accepts a mouse press; testing against the whole widget
    // rectangle makes the empty space right of a short name count as a hit.
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }
};

// Names from the data end up in these labels, so the format is fixed to plain text: a name holding
// `<b>` is shown as typed instead of being read as markup.
QLabel *sheetLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The label starts hidden, and a hidden widget takes no room in a layout, so the form has no gap
// until `RosterTimePanel::save()` fills in a message and shows it.
QLabel *fieldError(const QString &name, QWidget *parent)
{
    QLabel *label = sheetLabel(QString(), name, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: #E53935; }"));
    label->hide();
    return label;
}

// A card tinted with its colour: a gradient from 28 % to 14 % opacity and a 70 % border; a click
// anywhere on it answers.
class RosterSheetCard : public QPushButton
{
public:
    // The button's own text stays empty and the visible content is made of child labels, which is
    // why the accessible name, the text colour and the minimum height are set by hand.
    RosterSheetCard(const QColor &colour, const QString &name, const QString &detail, bool dot, QWidget *parent)
        : QPushButton(parent), m_colour(colour)
    {
        setObjectName(QStringLiteral("rosterSheetCard"));
        setFixedWidth(kSheetCardWidth);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        const QColor foreground = readableForeground(colour);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        auto *top = new QHBoxLayout();
        if (dot) {
            auto *mark = new QWidget(this);
            mark->setFixedSize(14, 14);
            // A radius of 7 is half of the 14 pixel side, which turns the square into a round dot.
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
        // Runs after both labels exist, because `findChildren` sees just the children made so far.
        // Letting mouse events pass through the labels leaves the press to the card beneath them,
        // so a click on the text also counts as a click on the button.
        for (QLabel *label : findChildren<QLabel *>()) {
            setTextColour(label, foreground);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // QPushButton takes its size hint from its own text and icon and ignores a layout placed
        // on it. Without this minimum a parent layout could make the card too low for its labels.
        setMinimumHeight(column->sizeHint().height());
    }

protected:
    // Replaces the button's normal painting altogether, so the style draws no frame or background
    // beneath the tint. The child widgets paint themselves afterwards, on top.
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
        // The pen is 1.4 wide and centred on the outline, so 0.7 lies outside it; the inset of 1
        // on each side keeps the border from being cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }

private:
    QColor m_colour;
};
} // namespace

// `remaining` is the room for new learners and is held between 0 and 10: 14 becomes 10 and -2
// becomes 0. The later limit checks and `chosenIds()` rely on it not being negative.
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
    m_search->setPlaceholderText(QStringLiteral("Search by name or number"));
    column->addWidget(m_search);
    column->addWidget(sheetLabel(QStringLiteral("Remaining: %1").arg(m_remaining), QStringLiteral("rosterAddRemaining"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kAddListMaxHeight);
    m_list = new QWidget();
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // The scroll area stretches the list to the height of its viewport; aligning to the top keeps
    // a few rows together there instead of spreading them out.
    m_listLayout->setAlignment(Qt::AlignTop);
    // `m_list` was made without a parent, and the scroll area takes ownership of it here. Its
    // layout is set beforehand because QScrollArea expects the widget's layout to be in place when
    // it is handed over.
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("rosterAddCancel"));
    // Push buttons in a QDialog are auto-default, so Enter in the search field would press one of
    // them. Turning this off on both buttons keeps a search from closing the dialog.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_add = new QPushButton(QStringLiteral("Add to Slot"), this);
    m_add->setObjectName(QStringLiteral("rosterAddConfirm"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    connect(m_search, &QLineEdit::textChanged, this, &RosterAddToSlotDialog::rebuildList);
    // The signal above fires just on later edits, so the first list is built by hand. It has to
    // come last: `refreshBoxes()`, called from there, uses `m_add`, and the rows need `m_list` and
    // its layout.
    rebuildList();
}

// The boxes already stop further ticks at the limit; the cut repeats the limit for the caller and
// keeps the earliest ticks. With no room left the result is empty.
QStringList RosterAddToSlotDialog::chosenIds() const
{
    return m_chosen.mid(0, m_remaining);
}

QList<QCheckBox *> RosterAddToSlotDialog::shownBoxes() const
{
    return m_boxes;
}

// Searches the rows shown now, so a learner hidden by the search gives a null pointer even when
// ticked. Callers must check the result.
QCheckBox *RosterAddToSlotDialog::boxFor(const QString &id) const
{
    for (QCheckBox *box : m_boxes) {
        if (box->property("learnerId").toString() == id)
            return box;
    }
    return nullptr;
}

// Recreates the rows that match the search. Ticks survive because they live in `m_chosen` and not
// in the boxes, so a learner ticked under one search stays chosen while another search hides the
// row.
void RosterAddToSlotDialog::rebuildList()
{
    // The old rows go away when control returns to the event loop. Clearing `m_boxes` straight
    // after keeps `shownBoxes()`, `boxFor()` and `refreshBoxes()` from handing out or touching
    // rows that are about to be deleted.
    for (QCheckBox *box : std::as_const(m_boxes))
        box->deleteLater();
    m_boxes.clear();
    const QString query = m_search->text().toLower();
    for (const RosterSlotCandidate &candidate : std::as_const(m_candidates)) {
        // A learner stays when the text occurs anywhere in the name or the id, whatever the case:
        // "an" finds "Hana", and "12" finds the id "A123". An empty search keeps everyone.
        if (!query.isEmpty() && !candidate.name.toLower().contains(query) && !candidate.id.toLower().contains(query))
            continue;
        // Without a name the id takes the first line too, so the row never starts with a blank
        // line.
        const QString title = candidate.name.isEmpty() ? candidate.id : candidate.name;
        auto *box = new RosterCandidateRow(title + QStringLiteral("\n") + candidate.id, m_list);
        box->setObjectName(QStringLiteral("rosterAddCandidate"));
        // The id travels on the widget because the visible text mixes name and id; `boxFor()` and
        // `refreshBoxes()` read it back from this property.
        box->setProperty("learnerId", candidate.id);
        m_listLayout->addWidget(box);
        m_boxes.append(box);
        const QString id = candidate.id;
        const bool inSlot = candidate.inSlot;
        // Listens to `clicked` and not `toggled`: `refreshBoxes()` calls `setChecked()`, which
        // emits `toggled` but not `clicked`, so refreshing cannot run this handler again. The id
        // and the flag are captured by value and do not depend on the loop variable.
        connect(box, &QCheckBox::clicked, this, [this, id, inSlot](bool ticked) {
            // A learner already booked never enters `m_chosen`; the refresh puts the tick back.
            if (inSlot)
                return refreshBoxes();
            // Appending keeps the order of ticking, which `chosenIds()` depends on, and the check
            // keeps an id from being counted twice against the limit.
            if (ticked && !m_chosen.contains(id))
                m_chosen.append(id);
            else if (!ticked)
                m_chosen.removeAll(id);
            refreshBoxes();
        });
    }
    refreshBoxes();
}

// Brings the visible boxes and the confirm button in line with `m_chosen`. It runs after each
// rebuild and each click, because one tick can change the state of other rows.
void RosterAddToSlotDialog::refreshBoxes()
{
    QHash<QString, bool> inSlot;
    for (const RosterSlotCandidate &candidate : std::as_const(m_candidates))
        inSlot.insert(candidate.id, candidate.inSlot);
    // Counts choices hidden by the search as well, so the limit holds across searches. Learners
    // already in the slot are not in `m_chosen` and use up none of the room.
    const bool full = m_chosen.size() >= m_remaining;
    for (QCheckBox *box : std::as_const(m_boxes)) {
        const QString id = box->property("learnerId").toString();
        const bool ticked = inSlot.value(id) || m_chosen.contains(id);
        box->setChecked(ticked);
        // With room for 2 and two learners ticked, the unticked rows are disabled, while the two
        // stay enabled so that one can be given up; unticking it opens the others again. Learners
        // already in the slot are ticked but locked.
        box->setEnabled(ticked ? !inSlot.value(id) : !full);
    }
    // Confirming needs a choice as long as there is room. With no room left nothing can be ticked,
    // and the button is enabled with an empty result.
    m_add->setEnabled(!m_chosen.isEmpty() || m_remaining <= 0);
}

QString RosterSlotSessionPanel::title(const RosterSlotSessionRequest &request)
{
    return QStringLiteral("Session For ") + request.slotLabel;
}

// The request is read during construction and not kept, so the panel does not follow later
// changes; a new state needs a new panel.
RosterSlotSessionPanel::RosterSlotSessionPanel(const RosterSlotSessionRequest &request, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterSlotSessionPanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(sheetLabel(QStringLiteral("Linked teaching space: ") + request.spaceName,
                                 QStringLiteral("rosterSlotSessionSpace"), this));
    if (request.currentSession) {
        column->addWidget(sheetLabel(QStringLiteral("Current session: ") + *request.currentSession,
                                     QStringLiteral("rosterSlotSessionCurrent"), this));
    }
    if (request.sessions.isEmpty()) {
        column->addWidget(sheetLabel(QStringLiteral("No sessions yet for this teaching space."),
                                     QStringLiteral("rosterSlotSessionEmpty"), this));
    } else {
        auto *cards = new QWidget(this);
        auto *wrap = new ActionWrapLayout(cards, false);
        for (const ClassSessionSummary &session : request.sessions) {
            auto *card = new RosterSheetCard(parseTimetableColor(session.colour, kSheetSessionGreen), session.name,
                                             QStringLiteral("%1 • %2 mins").arg(session.code).arg(session.duration),
                                             false, cards);
            // Copied out of the request because the click comes long after the constructor has
            // returned, when the caller's request may be gone.
            const QString slug = session.slug.trimmed();
            connect(card, &QPushButton::clicked, this, [this, slug] { Q_EMIT chosen(slug); });
            wrap->addWidget(card);
        }
        column->addWidget(cards);
    }
    auto *create = new QPushButton(QStringLiteral("Create Session For This Slot"), this);
    create->setObjectName(QStringLiteral("rosterSlotSessionCreate"));
    connect(create, &QPushButton::clicked, this, &RosterSlotSessionPanel::createRequested);
    column->addWidget(create, 0, Qt::AlignLeft);
    // Offered just when the slot has a session to clear. It shares the `chosen` signal with the
    // cards, so a receiver has to test for an empty slug before looking up a session.
    if (request.currentSession) {
        auto *clear = new QPushButton(QStringLiteral("Clear Slot Session"), this);
        clear->setObjectName(QStringLiteral("rosterSlotSessionClear"));
        connect(clear, &QPushButton::clicked, this, [this] { Q_EMIT chosen(QString()); });
        column->addWidget(clear, 0, Qt::AlignLeft);
    }
}

// Creating a space is possible in both cases; with no spaces, a hint takes the place of the cards.
RosterSpaceLinkPanel::RosterSpaceLinkPanel(const RosterSpaceLinkRequest &request, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterSpaceLinkPanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(sheetLabel(QStringLiteral("Each space has its own times, colour, sessions and students. Choose a "
                                                "space, add its sessions, then place students in those sessions."),
                                 QStringLiteral("rosterSpaceLinkIntro"), this));
    if (request.selectedSpaceName) {
        column->addWidget(sheetLabel(QStringLiteral("Selected space: ") + *request.selectedSpaceName,
                                     QStringLiteral("rosterSpaceLinkSelected"), this));
    }
    if (request.spaces.isEmpty()) {
        column->addWidget(sheetLabel(QStringLiteral("No teaching spaces yet. Create one first."),
                                     QStringLiteral("rosterSpaceLinkEmpty"), this));
    } else {
        auto *cards = new QWidget(this);
        auto *wrap = new ActionWrapLayout(cards, false);
        // The answer is the position in `request.spaces`, counted from 0, so the receiver must
        // resolve it against the same list in the same order.
        for (int index = 0; index < request.spaces.size(); ++index) {
            const TeachingSpaceSummary &space = request.spaces.at(index);
            auto *card = new RosterSheetCard(parseTimetableColor(space.colour, kSheetSpacePurple), space.name,
                                             QStringLiteral("%1 seats").arg(space.capacity), true, cards);
            connect(card, &QPushButton::clicked, this, [this, index] { Q_EMIT chosen(index); });
            wrap->addWidget(card);
        }
        column->addWidget(cards);
    }
    auto *create = new QPushButton(QStringLiteral("Create teaching space"), this);
    create->setObjectName(QStringLiteral("rosterSpaceLinkCreate"));
    connect(create, &QPushButton::clicked, this, &RosterSpaceLinkPanel::createRequested);
    column->addWidget(create, 0, Qt::AlignLeft);
}

// Both fields start with the request's values. Typing is not checked; the error labels below the
// fields stay hidden until `save()` finds something to report.
RosterTimePanel::RosterTimePanel(const RosterTimeRequest &request, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rosterTimePanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(sheetLabel(
        request.spaceName
            ? QStringLiteral("This timing belongs to %1 and controls that space's roster slots.").arg(*request.spaceName)
            : QStringLiteral("This roster timing is centre-wide until you link it to a teaching space."),
        QStringLiteral("rosterTimeIntro"), this));
    column->addWidget(sheetLabel(QStringLiteral("Start time"), QStringLiteral("rosterTimeStartLabel"), this));
    m_start = new QLineEdit(request.startTime, this);
    m_start->setObjectName(QStringLiteral("rosterTimeStart"));
    m_start->setPlaceholderText(QStringLiteral("08:00"));
    column->addWidget(m_start);
    m_startError = fieldError(QStringLiteral("rosterTimeStartError"), this);
    column->addWidget(m_startError);
    column->addWidget(sheetLabel(QStringLiteral("Duration (minutes)"), QStringLiteral("rosterTimeDurationLabel"), this));
    m_duration = new QLineEdit(QString::number(request.durationMinutes), this);
    m_duration->setObjectName(QStringLiteral("rosterTimeDuration"));
    m_duration->setPlaceholderText(QStringLiteral("45"));
    // This is a hint for on-screen keyboards and does not restrict the text; letters can still
    // arrive from a hardware keyboard or by pasting, so `durationError()` has to check.
    m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_duration);
    m_durationError = fieldError(QStringLiteral("rosterTimeDurationError"), this);
    column->addWidget(m_durationError);
    m_save = new QPushButton(QStringLiteral("Save Roster Time"), this);
    m_save->setObjectName(QStringLiteral("rosterTimeSave"));
    connect(m_save, &QPushButton::clicked, this, &RosterTimePanel::save);
    column->addWidget(m_save, 0, Qt::AlignLeft);
}

// Tests the form: two digits, a colon, two digits, with outer spaces ignored. "08:00" and " 08:00
// " pass, while "8:00" and an empty field get the message.
std::optional<QString> RosterTimePanel::startTimeError(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral("^\\d{2}:\\d{2}$"));
    if (clock.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return QStringLiteral("Use HH:mm");
}

// Empty text, letters and numbers too large for 64 bits fail to parse, and 0 or a negative number
// parses but falls below 1; they share one message. "45" passes.
std::optional<QString> RosterTimePanel::durationError(const QString &text)
{
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok);
    if (ok && minutes >= 1)
        return std::nullopt;
    return QStringLiteral("Enter a duration");
}

// Both fields are checked before the early return, so two mistakes are reported in one go. A field
// that has become valid loses its old message here as well, even if the other one still blocks
// saving.
void RosterTimePanel::save()
{
    const std::optional<QString> startError = startTimeError(m_start->text());
    const std::optional<QString> lengthError = durationError(m_duration->text());
    m_startError->setText(startError.value_or(QString()));
    m_startError->setVisible(startError.has_value());
    m_durationError->setText(lengthError.value_or(QString()));
    m_durationError->setVisible(lengthError.has_value());
    if (startError || lengthError)
        return;
    // The conversion needs no check of its own, since `durationError()` has just parsed the same
    // trimmed text. The start time is trimmed too, matching what was validated.
    Q_EMIT saved({m_start->text().trimmed(), m_duration->text().trimmed().toLongLong()});
}
