/*
 * Sorts catch-up rows onto four cards, home or class and to do or done, and builds the pill and
 * buttons of a row. The constructor runs rowsOfCard for each card, shows the counts in the intro
 * and gives the section cards a builder that leads back to buildRow. A section card calls that
 * builder again whenever it redraws, so buildRow works from the board's own m_actions and
 * m_targets, not from constructor arguments. Search, page and selection live in the card states,
 * which a caller can keep across boards. Finished rows open through showResults, the other buttons
 * through the callbacks in m_actions.
 */
#include "features/centre/dashboard/views/institution_catchup_board.h"

#include "kit/ui/tinted_icon.h"
#include "kit/ui/colour_contrast.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/players/revez/revez_wallet.h"
#include "features/centre/dashboard/institution_student_texts.h"
#include "features/centre/dashboard/services/catchup_workflow.h"
#include "core/error_zone.h"
#include "features/centre/dashboard/views/institution_catchup_section_card.h"
#include "features/centre/dashboard/views/institution_student_list_tile.h"
#include "features/notifications/inbox/lesson_activity_dialog.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_section_intro.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/literal_ampersands.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
struct CatchupBoardCardText
{
    // Does more than label the card: it is the key under which the card's state is kept, and the
    // section card looks for "home" in it to choose colour and icon. Two cards with one title
    // would share search, page and selection.
    const char *title;
    const char *subtitle;
    const char *objectName;
    const char *emptyText;
    const char *removeLabel;
};

// The entries stand in the order of InstitutionCatchupBoard::Card, because the enum value is used
// as the index here. The anchors array in the constructor follows the same order.
const CatchupBoardCardText kCatchupBoardCards[] = {
    {"To do at home", "Lesson sent home • To be completed in the parent app.", "catchupHomeTodoCard", "No lessons waiting here.",
     "Remove selected"},
    {"To do in class", "Catch-up bin • Students returning for a lesson in the centre.", "catchupClassTodoCard",
     "No lessons waiting here.", "Remove selected"},
    {"Completed at home", "Lessons finished and submitted in the parent app.", "catchupHomeDoneCard",
     "Completed lessons will appear here.", "Clear selected"},
    {"Completed in class", "Catch-up lessons finished in the centre.", "catchupClassDoneCard", "Completed lessons will appear here.",
     "Clear selected"},
};

// Teal marks home lessons and purple class lessons on rows and in the intro; green stands for
// finished ones.
const QColor kBoardTeal = QColor::fromRgba(DashboardColour::catchupTeal);
const QColor kBoardPurple = QColor::fromRgba(DashboardColour::catchupPurple);
const QColor kBoardGreen = QColor::fromRgba(DashboardColour::successDeep);

// Trimming makes a field of nothing but spaces count as empty, which the isEmpty() fallbacks for
// name, title, date and slot below rely on.
QString rowText(const QVariantMap &row, const char *key)
{
    return textOf(row.value(QString::fromLatin1(key))).trimmed();
}

bool isHomeCatchupCard(InstitutionCatchupBoard::Card card)
{
    return card == InstitutionCatchupBoard::homeTodo || card == InstitutionCatchupBoard::homeDone;
}

// Together with isHomeCatchupCard this splits a card into two yes or no answers: homeDone is home
// and done, classTodo is neither.
bool isDoneCatchupCard(InstitutionCatchupBoard::Card card)
{
    return card == InstitutionCatchupBoard::homeDone || card == InstitutionCatchupBoard::classDone;
}
} // namespace

InstitutionRowAction::InstitutionRowAction(const QString &label, const QIcon &icon, std::function<void()> onPressed, bool primary,
                                           bool destructive, QWidget *parent)
    : QPushButton(icon, label, parent), m_primary(primary), m_destructive(destructive)
{
    setIconSize(QSize(18, 18));
    setToolTip(label);
    setMinimumSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    // Without a callback the button stays visible but disabled. buildRow uses this by passing
    // nullptr when the board has no matching action.
    if (onPressed)
        connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
    else
        setEnabled(false);
    // buildRow makes these buttons without a parent, so no dashboard scope is above them yet. This
    // first styling is repeated by event() once the button has its place.
    restyle();
    if (primary)
        setTextTintedIcon(this, icon);
}

// The classic accent holds neither black nor white at 4.5 : 1 once the text is drawn: its deeper
// tone carries white.
QColor InstitutionRowAction::primaryFill(const DashboardPalette &palette)
{
    return palette.isClassic() ? palette.accentTertiary : palette.accent;
}

// Destructive is tested before primary, so a button that is both gets the alert colour as its
// text.
QColor InstitutionRowAction::labelColour() const
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    if (m_destructive)
        return palette.isClassic() ? QColor::fromRgba(DashboardColour::catchupAlertClassic)
                                   : QColor::fromRgba(DashboardColour::catchupAlert);
    // Takes the side with the higher contrast on the fill. On a white fill black has 21 : 1 and
    // white 1 : 1, so the dark tone is drawn; a tie also goes to the dark tone.
    if (m_primary)
        return contrastRatio(primaryFill(palette), Qt::black) >= contrastRatio(primaryFill(palette), Qt::white)
            ? QColor::fromRgba(DashboardColour::onCatchupAccent)
            : QColor(Qt::white);
    return palette.text;
}

// The palette comes from the widgets above the button, so a new parent or a first show can change
// it. The base class handles the event first. Setting the style sheet in restyle() raises neither
// of these two event types, so this does not call itself in a loop.
bool InstitutionRowAction::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        restyle();
    return handled;
}

void InstitutionRowAction::restyle()
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    // The main action is filled with the accent and written in whichever of black or white reads on it.
    const QColor background = m_primary ? primaryFill(palette) : palette.surface;
    // HexArgb keeps the alpha of both colours, which the plain colour name would drop.
    setStyleSheet(QStringLiteral("QPushButton { border-radius: 10px; padding: 6px 10px; color: %1; background: %2; }")
                      .arg(labelColour().name(QColor::HexArgb), background.name(QColor::HexArgb)));
}

InstitutionCatchupPanel::InstitutionCatchupPanel(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("catchupScroll"));
    // The board is resized with the viewport, so on a tall window the stretch at its end takes up
    // the spare height.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The card is used as an index without a check, so a value cast from an int must lie in 0 to
// kCardCount - 1.
QString InstitutionCatchupBoard::cardTitle(Card card)
{
    return QString::fromUtf8(kCatchupBoardCards[card].title);
}

// The learner's record is laid down first and the catch-up row over it, so on a shared key the
// lesson's value wins. An unknown slug simply starts from an empty record.
QVariantMap InstitutionCatchupBoard::boardRow(const QVariantMap &row, const QHash<QString, QVariantMap> &learners)
{
    const QString slug = textOf(row.value(QStringLiteral("student_slug")));
    const auto learner = learners.constFind(slug);
    QVariantMap out = learner != learners.cend() ? *learner : QVariantMap();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        out.insert(it.key(), it.value());
    out.insert(QStringLiteral("slug"), slug);
    // The name is the exception to that order: the learner's record comes first, then the row's
    // "student_name", then the slug. A record with a blank name and a row with "Ana" gives "Ana";
    // with neither, the slug is shown.
    QString name = learner != learners.cend() ? textOf(learner->value(QStringLiteral("name"))).trimmed() : QString();
    if (name.isEmpty())
        name = rowText(row, "student_name");
    out.insert(QStringLiteral("name"), name.isEmpty() ? slug : name);
    // Copied under separate keys because matchesSearch looks for "catchup_title" and
    // "catchup_slot", not for "title" and "slot". They are read from the lesson row, so a title in
    // the learner's record cannot slip in.
    out.insert(QStringLiteral("catchup_title"), row.value(QStringLiteral("title")));
    out.insert(QStringLiteral("catchup_slot"), row.value(QStringLiteral("slot")));
    return out;
}

// Filters by place, then by status, and merges the learner's record into the rows that stay. The
// merge comes before the sort because the order needs the final "name".
QList<QVariantMap> InstitutionCatchupBoard::rowsOfCard(const QList<QVariantMap> &rows, Card card,
                                                       const QHash<QString, QVariantMap> &learners)
{
    const bool home = isHomeCatchupCard(card);
    const bool done = isDoneCatchupCard(card);
    QList<QVariantMap> picked;
    for (const QVariantMap &row : rows) {
        // Anything other than exactly "home", a missing target included, belongs to the class
        // cards.
        if ((textOf(row.value(QStringLiteral("target"))) == QLatin1String("home")) != home)
            continue;
        if (done ? catchupIsDone(row) : catchupIsActive(row))
            picked.append(boardRow(row, learners));
    }
    // The sort is stable, so rows that tie on the compared values keep their order from the merged
    // list and do not jump about between boards.
    std::stable_sort(picked.begin(), picked.end(), [done](const QVariantMap &a, const QVariantMap &b) {
        if (done) {
            const QString at = textOf(a.value(QStringLiteral("completed_at")));
            const QString bt = textOf(b.value(QStringLiteral("completed_at")));
            // Compared as text, so newest first holds for timestamps of one format that sorts by
            // time. A row without "completed_at" has an empty text, the smallest, and comes last.
            if (at != bt)
                return at > bt;
        }
        return textOf(a.value(QStringLiteral("name"))).toLower() < textOf(b.value(QStringLiteral("name"))).toLower();
    });
    return picked;
}

QString InstitutionCatchupBoard::detailLine(const QVariantMap &row, bool finished)
{
    QStringList parts;
    const QString date = rowText(row, finished ? "completed_at" : "day");
    // Keeps what stands before the first "T", the date of an ISO timestamp. A value without a "T"
    // is shown whole.
    if (!date.isEmpty())
        parts.append((finished ? QStringLiteral("Completed: ") : QStringLiteral("Assigned: ")) + date.section(QLatin1Char('T'), 0, 0));
    const QString slot = rowText(row, "slot");
    if (!finished && !slot.isEmpty())
        parts.append(QStringLiteral("Time: ") + slot);
    if (finished) {
        const QVariantMap result = catchupPayload(row.value(QStringLiteral("result")));
        const QVariant xp = result.value(QStringLiteral("xpAwarded"));
        // A number of any size is shown, so 0 gives "+0 XP"; a missing or non-numeric value adds
        // nothing. With 20 XP and 1 pending reward the line ends in "+20 XP • More rewards pending
        // confirmation".
        if (isNumberVariant(xp))
            parts.append(QStringLiteral("+") + textOf(xp) + QStringLiteral(" XP"));
        const QVariant revez = result.value(QStringLiteral("revezAwardedUnits"));
        // Stricter than XP, since formatUnits takes a whole number of units: a fractional value is
        // left out instead of being cut down.
        if (isIntegerVariant(revez))
            parts.append(QStringLiteral("+") + RevezWallet::formatUnits(revez.toLongLong()) + QStringLiteral(" Revez"));
        const QVariant pending = result.value(QStringLiteral("pendingSectionRewards"));
        if (isNumberVariant(pending) && pending.toDouble() > 0)
            parts.append(QStringLiteral("More rewards pending confirmation"));
    }
    return parts.join(QStringLiteral(" • "));
}

// m_actions and m_targets are set first, because the section cards made below already call
// buildRow from their own constructors. `actions` has been moved from, so the body reads
// m_actions.
InstitutionCatchupBoard::InstitutionCatchupBoard(const ReportCardSection<QList<QVariantMap>> &section,
                                                 const QHash<QString, QVariantMap> &learners, const DashboardTourTargets &targets,
                                                 Actions actions, CatchupCardStates *cardStates, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_targets(targets)
{
    setObjectName(QStringLiteral("institutionCatchupBoard"));
    // States passed in stay the caller's; the board owns them only when none were given. Then
    // search, page and selection start afresh with the next board.
    if (!cardStates) {
        m_ownStates = std::make_unique<CatchupCardStates>();
        cardStates = m_ownStates.get();
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    QList<QList<QVariantMap>> cards;
    for (int index = 0; index < kCardCount; ++index)
        cards.append(rowsOfCard(section.value, Card(index), learners));

    // A failed refresh changes the wording only; the rows in section.value are still put on the
    // cards.
    m_note = section.refreshFailed ? QStringLiteral("Showing saved lessons. Parent-app completions update when this device reconnects.")
                                   : QStringLiteral("Home lessons move to completed when the parent app submits them. Updates check automatically.");
    const QColor iconColour = DashboardViewScope::paletteOf(this).accent;
    // The counts are the full card sizes, whatever is typed into a card's search. "Completed" adds
    // the two done cards: 3 at home and 2 in class show 5.
    m_intro = new DashboardSectionIntro(
        QStringLiteral("Every lesson, in the right place"),
        QStringLiteral("All outstanding lessons, across every date. Home and class progress stay separate."),
        dashboardIcon(DashboardIcon::assignmentTurnedIn, iconColour),
        {{int(cards.at(homeTodo).size()), dashboardIcon(DashboardIcon::schedule, kBoardTeal), QStringLiteral("To do at home")},
         {int(cards.at(classTodo).size()), dashboardIcon(DashboardIcon::people, kBoardPurple), QStringLiteral("To do in class")},
         {int(cards.at(homeDone).size() + cards.at(classDone).size()), dashboardIcon(DashboardIcon::trophy, kBoardGreen),
          QStringLiteral("Completed")}},
        m_note, section.fromCache, this);
    m_intro->setObjectName(QStringLiteral("catchupBoardIntro"));
    connect(m_intro, &DashboardSectionIntro::refreshRequested, this, [this] {
        if (m_actions.refresh)
            m_actions.refresh();
    });
    column->addWidget(m_intro);

    const CoachmarkTarget anchors[] = {targets.catchupHomeTodo, targets.catchupClassTodo, targets.catchupHomeDone,
                                       targets.catchupClassDone};
    for (int index = 0; index < kCardCount; ++index) {
        const Card card = Card(index);
        const CatchupBoardCardText &cardText = kCatchupBoardCards[index];
        // The key of the card's first row in sorted order, taken before search and paging. If that
        // row is filtered out or on another page, no drawn row poses as the first one.
        const QString firstKey = cards.at(index).isEmpty() ? QString() : InstitutionCatchupSectionCard::selectionKey(cards.at(index).first());
        // Runs at each redraw of the card, so it captures by value what belongs to this loop step;
        // a reference to `card` or `firstKey` would be dead by then.
        auto builder = [this, card, firstKey](const QVariantMap &row, bool selected, std::function<void()> toggle, QWidget *parent) {
            return buildRow(card, row, selected, std::move(toggle), InstitutionCatchupSectionCard::selectionKey(row) == firstKey, parent);
        };
        auto *cardWidget = new InstitutionCatchupSectionCard(
            cardStates->of(QString::fromUtf8(cardText.title)), QString::fromUtf8(cardText.title), cards.at(index), m_actions.refresh,
            m_actions.remove, std::move(builder), anchors[index], QString::fromUtf8(cardText.subtitle),
            QString::fromUtf8(cardText.emptyText), QString::fromUtf8(cardText.removeLabel), this);
        cardWidget->setObjectName(QString::fromLatin1(cardText.objectName));
        m_cards.append(cardWidget);
        column->addWidget(cardWidget);
    }
    column->addSpacing(80);
    column->addStretch(1);
}

InstitutionCatchupBoard::~InstitutionCatchupBoard() = default;

// These widgets are replaced whenever the card redraws, after a search, a page change or a
// selection, so callers must ask again and not keep the pointers.
QList<QWidget *> InstitutionCatchupBoard::cardRows(Card card) const
{
    return m_cards.at(card)->rowWidgets();
}

QWidget *InstitutionCatchupBoard::buildRow(Card card, const QVariantMap &row, bool selected, std::function<void()> toggle,
                                           bool firstInCard, QWidget *parent)
{
    const DashboardTourTargets &targets = m_targets;
    const bool home = isHomeCatchupCard(card);
    const bool finished = isDoneCatchupCard(card);
    const QString slug = rowText(row, "slug");
    QString title = rowText(row, "title");
    if (title.isEmpty())
        title = home ? QStringLiteral("Home lesson") : QStringLiteral("Class catch-up lesson");
    const QString detail = detailLine(row, finished);
    const QColor accent = home ? kBoardTeal : kBoardPurple;

    QList<QWidget *> actions;
    // The ticket is offered for finished lessons and for class lessons, but not for a home lesson
    // still to be done.
    if ((finished || !home) && studentHasTicket(row))
        actions.append(new StudentTicketAction(row));
    // The lambdas here capture `row` by value, since the section card's list is gone by the time a
    // button is pressed.
    if (card == classTodo) {
        auto *start = new InstitutionRowAction(
            QStringLiteral("Start class lesson"), dashboardIcon(DashboardIcon::playCircle, accent),
            m_actions.startClassLesson ? std::function<void()>([this, row] { m_actions.startClassLesson(row); }) : nullptr, true);
        start->setObjectName(QStringLiteral("catchupStartLesson"));
        actions.append(start);
        // Attached anew each time the first row is drawn, so the target moves to the fresh button
        // after a redraw.
        if (firstInCard && targets.catchupStartLessonButton)
            targets.catchupStartLessonButton->attach(start);
    }
    // A class lesson still to be done gets no result button. A finished row shows its results as
    // the main action; a home lesson still open leads to the learner's report card.
    if (finished || home) {
        auto *results = new InstitutionRowAction(finished ? QStringLiteral("View results") : QStringLiteral("View report"),
                                                 dashboardIcon(DashboardIcon::assessment, accent), [this, row, finished] {
                                                     if (finished)
                                                         showResults(row);
                                                     else if (m_actions.openReportCard)
                                                         m_actions.openReportCard(rowText(row, "slug"));
                                                 },
                                                 finished);
        results->setObjectName(finished ? QStringLiteral("catchupViewResults") : QStringLiteral("catchupViewReport"));
        actions.append(results);
        // The cards are built in enum order, so on a new board the first drawn top row with a
        // result button takes the target. Later cards leave it alone unless the target has no
        // widget.
        if (firstInCard && targets.catchupViewReportButton && (!m_resultAnchorTaken || targets.catchupViewReportButton->widget() == nullptr)) {
            targets.catchupViewReportButton->attach(results);
            m_resultAnchorTaken = true;
        }
    }
    // A button reads a single "&" as the mark of a shortcut letter, so the label passes through
    // literalAmpersands first.
    auto *details = new InstitutionRowAction(literalAmpersands(finished ? QStringLiteral("View & adjust") : QStringLiteral("Student details")),
                                             dashboardIcon(DashboardIcon::tune, accent), [this, slug] {
                                                 if (m_actions.openLearner)
                                                     m_actions.openLearner(slug);
                                             });
    details->setObjectName(QStringLiteral("catchupStudentDetails"));
    actions.append(details);
    auto *remove = new InstitutionRowAction(
        finished ? QStringLiteral("Clear from list") : QStringLiteral("Remove"), dashboardIcon(DashboardIcon::deleteBin, accent),
        m_actions.remove ? std::function<void()>([this, row] { ErrorZone::launch(m_actions.remove({row}), this); }) : nullptr, false,
        true);
    remove->setObjectName(QStringLiteral("catchupRemove"));
    actions.append(remove);

    InstitutionStudentActionPill::Options options;
    options.name = rowText(row, "name");
    options.studentId = slug;
    options.tone = accent;
    options.subtitle = detail.isEmpty() ? title : title + QStringLiteral(" • ") + detail;
    // Set only if the row has the key at all, so the pill's own default stays in place for
    // learners without one.
    if (row.contains(QStringLiteral("avatar")))
        options.avatar = textOf(row.value(QStringLiteral("avatar")));
    options.statusLabel = finished ? QStringLiteral("Completed")
        : rowText(row, "status") == QLatin1String("in_progress")
        ? QStringLiteral("In progress")
        : (home ? QStringLiteral("Lesson sent home") : QStringLiteral("Ready for class"));
    options.statusColor = finished ? kBoardGreen : accent;
    options.actions = actions;
    options.selected = selected;
    // A row without a selection key cannot be held in the selection, so it gets no toggle.
    if (!InstitutionCatchupSectionCard::selectionKey(row).isEmpty())
        options.onToggleSelected = std::move(toggle);
    auto *pill = new InstitutionStudentActionPill(std::move(options), parent);
    pill->setObjectName(QStringLiteral("catchupRow"));
    return pill;
}

void InstitutionCatchupBoard::showResults(const QVariantMap &row)
{
    const QVariantMap result = catchupPayload(row.value(QStringLiteral("result")));
    // A finished lesson can lack stored results, for example when its payload is empty. The
    // learner's report card is opened in their place, or nothing happens if that action is not
    // set.
    if (result.isEmpty()) {
        if (m_actions.openReportCard)
            m_actions.openReportCard(rowText(row, "slug"));
        return;
    }
    const QVariantMap activity{{QStringLiteral("studentName"), row.value(QStringLiteral("name"))},
                               {QStringLiteral("result"), result},
                               {QStringLiteral("createdAt"), row.value(QStringLiteral("completed_at"))}};
    if (m_actions.showLessonActivity) {
        m_actions.showLessonActivity(activity);
        return;
    }
    // open() returns at once, so the dialog must live on the heap; WA_DeleteOnClose frees it when
    // it is closed.
    auto *dialog = new LessonActivityDialog(activity, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
