/*
 * Shows a learner's assignments as a list of cards and starts the actions on them: refresh, retry,
 * assign, cancel, play and view results. The controller holds the data, and the panel redraws the
 * whole list from it whenever it signals a change. Those signals are queued and merged, because
 * the click that caused one may still be running in a button of the old list. Creating and
 * cancelling are coroutines that wait for a dialog, check again that a command may be sent and
 * then go through one shared send step, which reloads the list after a confirmation. After each
 * wait the panel and controller may be gone, so guarded pointers are tested before use.
 */
#include "features/family/learning_plan/learning_assignments_panel.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "core/error_zone.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/learning_plan/learning_assignment_form.h"
#include "features/family/insights/learning_hub_screen.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_views.h"
#include "kit/shared/dashboard/dashboard_confirm.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace {

// Rounds done of the target, 0 to 1; 0 when either is not a number or the target is not above 0.
double roundsDone(const QJsonObject &assignment)
{
    const QJsonValue done = assignment.value(QStringLiteral("completedRounds"));
    const QJsonValue target = assignment.value(QStringLiteral("targetRounds"));
    // A missing key is not a double either, so an incomplete assignment shows an empty bar instead
    // of dividing by zero.
    if (!done.isDouble() || !target.isDouble() || target.toDouble() <= 0 || !std::isfinite(done.toDouble())
        || !std::isfinite(target.toDouble()))
        return 0;
    // 3 of 8 rounds give 0.375; 12 of 10 are held at 1, so extra rounds do not push the bar past
    // its end.
    return std::clamp(done.toDouble() / target.toDouble(), 0.0, 1.0);
}

// JSON numbers arrive as doubles, and QString::number() drops the empty fraction: 3.0 reads "3"
// and 2.5 reads "2.5". A string is shown as it stands, and null or a missing value gives an empty
// text.
QString assignmentNumberText(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toDouble()) : value.toVariant().toString();
}

// The scale multiplies the label's own point size, so 10 points at 1.2 become 12; at 1.0 the size
// is left untouched.
QLabel *boldLabel(const QString &text, QWidget *parent, const QString &name, double scale = 1.0)
{
    QLabel *label = plainLabel(text, parent, name);
    QFont font = label->font();
    font.setBold(true);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

} // namespace

// Works with a controller handed over in the options or, without one, makes its own from the
// client and path there. The first rebuild() at the end shows whatever the controller holds at
// that moment; later results arrive through its changed() signal.
LearningAssignmentsPanel::LearningAssignmentsPanel(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_controller(m_options.controller)
{
    setObjectName(QStringLiteral("LearningAssignmentsPanel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // A controller from the options is connected here and one made by controller() is connected
    // there, so each is connected once.
    if (m_controller)
        connect(m_controller, &LearningAssignmentController::changed, this, &LearningAssignmentsPanel::scheduleRebuild);
    LearningAssignmentController *assignments = controller();
    // A holder's controller is read once, by whoever asks first: a panel built again over it (the
    // page redrawn after a failed read too) does not ask again; its refresh does.
    if (m_options.ownsController || !assignments->loadStarted())
        ErrorZone::launch(assignments->load(), assignments);
    rebuild();
    // Built before the panel reached its page's language scope, or the language changed: written
    // at once, so the panel never shows a frame in the other language.
    LanguageReread::watch(this, [this] {
        if (FamilyCopy::of(this).isAfrikaans() != m_afrikaans)
            rebuild();
    });
}

// A controller that belongs to someone else is left running, since its holder may show it in
// another panel; this panel's connection to it ends with the panel.
LearningAssignmentsPanel::~LearningAssignmentsPanel()
{
    if (m_options.ownsController && m_controller)
        m_controller->dispose();
}

// Makes the controller on first use, as a child of the panel. The constructor calls this before
// its first rebuild(), which reads m_controller directly and would otherwise show the account
// notice.
LearningAssignmentController *LearningAssignmentsPanel::controller()
{
    if (!m_controller) {
        m_controller = new LearningAssignmentController(m_options.client, m_options.assignmentsPath, this);
        connect(m_controller, &LearningAssignmentController::changed, this, &LearningAssignmentsPanel::scheduleRebuild);
    }
    return m_controller;
}

void LearningAssignmentsPanel::scheduleRebuild()
{
    // A button's own click may reload the controller: the list is rebuilt afterwards.
    if (m_rebuildQueued)
        return;
    // Several changes before the event loop turns cause one rebuild. The flag is cleared before
    // rebuild() runs, so a change signalled during it queues another one and is not lost. With the
    // panel as context the timer does nothing once the panel is destroyed.
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

// Reduces the service's activities to what this program can play. Levels [1, 2, 9] with practice
// steps for 1 and 2 become [1, 2]; an activity left with no level is dropped, because the form
// needs at least one level for each game.
QList<QJsonObject> LearningAssignmentsPanel::assignableActivities(const QJsonObject &document)
{
    QList<QJsonObject> assignable;
    for (const QJsonValue &value : document.value(QStringLiteral("activities")).toArray()) {
        if (!value.isObject())
            continue;
        QJsonObject activity = value.toObject();
        const QString gameId = activity.value(QStringLiteral("gameId")).toString();
        QJsonArray levels;
        for (const QJsonValue &level : activity.value(QStringLiteral("levels")).toArray()) {
            // installedAssignment() also tests the language, and the activity names none, so the
            // probe uses "en", one of the two it accepts.
            const QJsonObject probe{{QStringLiteral("gameId"), gameId}, {QStringLiteral("difficulty"), level},
                                    {QStringLiteral("language"), QStringLiteral("en")}};
            if (installedAssignment(probe))
                levels.append(level.toInt());
        }
        if (levels.isEmpty())
            continue;
        activity.insert(QStringLiteral("levels"), levels);
        assignable.append(activity);
    }
    return assignable;
}

// Replaces the list widget as a whole instead of updating single lines, so widgets of an earlier
// list must not be kept in members. Controls in it call back into the panel, which reads the
// controller again at the time of the click.
void LearningAssignmentsPanel::rebuild()
{
    if (m_list) {
        m_column->removeWidget(m_list);
        // Hidden at once because deleteLater() leaves the old list alive until the event loop
        // runs; it would otherwise stay on screen beside the new one.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget(this);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    m_column->addWidget(m_list);
    // Shown once filled, so every line is visible the moment the rebuild ends.
    const auto showList = qScopeGuard([this] {
        // Runs on every way out, including the early return for a changed account. A child added
        // to a visible parent stays hidden until shown; if the panel itself is not visible yet,
        // the list appears together with it.
        if (isVisible())
            m_list->show();
    });
    const FamilyCopy copy = FamilyCopy::of(this);
    // Remembers the language of this build, so the language watcher in the constructor rebuilds
    // just when it differs.
    m_afrikaans = copy.isAfrikaans();
    const auto tr = [&copy](const char *english) { return copy.text(QString::fromUtf8(english)); };
    LearningAssignmentController *c = m_controller;
    // Once the session has changed nothing of the former account may stay on screen, so the notice
    // replaces the heading, cards and buttons alike.
    if (!c || !c->current()) {
        list->addWidget(plainLabel(tr("Your account changed. Reopen this player."), m_list, QStringLiteral("assignmentsAccountChanged")));
        return;
    }
    const bool assign = m_options.assignMode;
    const bool kid = m_options.kidMode;

    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(boldLabel(assign ? tr("Assigned Arcade practice")
                                    : kid  ? tr("Missions from your centre")
                                           : tr("Games your centre assigned"),
                                    m_list, QStringLiteral("assignmentsHeading"), 1.2),
                          1);
    auto *refresh = new QToolButton(m_list);
    refresh->setObjectName(QStringLiteral("assignmentsRefresh"));
    refresh->setIcon(zoriIcon(QStringLiteral("refresh")));
    refresh->setToolTip(tr("Refresh assignments"));
    refresh->setAccessibleName(refresh->toolTip());
    refresh->setEnabled(!c->busy());
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (m_controller)
            ErrorZone::launch(m_controller->load(), m_controller);
    });
    headingRow->addWidget(refresh);
    list->addLayout(headingRow);

    if (kid)
        list->addWidget(plainLabel(tr("Your teacher or therapist chose these games for you. Try the rounds at your own pace."), m_list,
                                   QStringLiteral("assignmentsIntro")));
    else if (!assign)
        list->addWidget(plainLabel(tr("Each assignment names who sent it, the game and the rounds to complete. Results appear after "
                                      "matching play is recorded."),
                                   m_list, QStringLiteral("assignmentsIntro")));
    if (c->busy()) {
        auto *bar = new QProgressBar(m_list);
        bar->setObjectName(QStringLiteral("assignmentsBusy"));
        // Equal minimum and maximum make Qt draw a moving busy bar without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        list->addWidget(bar);
    }
    // The text is looked up at each rebuild, so a message already held by the controller changes
    // language along with the rest.
    if (c->message())
        list->addWidget(plainLabel(copy.text(*c->message()), m_list, QStringLiteral("assignmentsMessage")));
    if (assign && c->pending()) {
        auto *retry = new QPushButton(zoriIcon(QStringLiteral("refresh")), tr("Retry saved assignment"), m_list);
        retry->setObjectName(QStringLiteral("assignmentRetry"));
        retry->setEnabled(!c->busy() && !c->blocked());
        // The pending command is read again at the click, as it may have been confirmed since the
        // button was drawn. send() takes its own copy, so the command stays valid when the
        // controller clears its slot.
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_controller && m_controller->pending())
                ErrorZone::launch(send(*m_controller->pending()), this);
        });
        list->addWidget(retry, 0, Qt::AlignLeft);
    }
    const std::optional<QJsonObject> &document = c->document();
    // Just an explicit false brings up this hint; a document without "shared" gives an undefined
    // value, which does not equal false. "hasMore" and "canAssign" below need an explicit true in
    // the same way.
    if (assign && document && document->value(QStringLiteral("shared")) == QJsonValue(false))
        list->addWidget(plainLabel(tr("Ask the parent to enable Arcade guidance sharing in Synced activity."), m_list,
                                   QStringLiteral("assignmentsNotShared")));
    const QList<QJsonObject> items = c->items();
    // Requires a document, so a list that has not been loaded or failed to load is not presented
    // as an empty one.
    if (document && items.isEmpty())
        list->addWidget(plainLabel(kid ? tr("No centre game missions yet. You can still explore your favourite games.")
                                       : tr("No assigned Arcade practice yet. You can still explore games."),
                                   m_list, QStringLiteral("assignmentsEmpty")));
    if (document && document->value(QStringLiteral("hasMore")) == QJsonValue(true))
        list->addWidget(plainLabel(tr("Showing recent assignments. Earlier records are preserved."), m_list,
                                   QStringLiteral("assignmentsHasMore")));
    for (const QJsonObject &item : items)
        list->addWidget(card(item, m_list));
    // Two different permissions meet here: the service's "canAssign" decides whether the button
    // exists, the controller's canAssign() whether it can be pressed at this moment.
    if (assign && document && document->value(QStringLiteral("canAssign")) == QJsonValue(true)) {
        auto *add = new QPushButton(zoriIcon(QStringLiteral("plus")), tr("Assign practice"), m_list);
        add->setObjectName(QStringLiteral("assignPractice"));
        add->setEnabled(c->canAssign());
        connect(add, &QPushButton::clicked, this, [this] { ErrorZone::launch(create(), this); });
        list->addWidget(add, 0, Qt::AlignLeft);
    }
}

// Builds one card from a single assignment. The button handlers capture the assignment by value,
// because a reload can replace the controller's document while the card is still on screen.
QWidget *LearningAssignmentsPanel::card(const QJsonObject &assignment, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const auto tr = [&copy](const char *english) { return copy.text(QString::fromUtf8(english)); };
    LearningAssignmentController *c = m_controller;
    const QString status = assignment.value(QStringLiteral("status")).toString();
    const bool open = status == QLatin1String("assigned");
    // Tests game, level and language together. An open assignment that fails it gets the update
    // notice, and no play button, even if the game itself is in the catalogue.
    const bool installed = installedAssignment(assignment);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(boldLabel(assignment.value(QStringLiteral("title")).toString(), content, QStringLiteral("assignmentTitle"), 1.2));
    column->addWidget(plainLabel(assignment.value(QStringLiteral("centreName")).toString() + QStringLiteral(" · ")
                                     + assignment.value(QStringLiteral("assignedBy")).toObject().value(QStringLiteral("name")).toString(),
                                 content, QStringLiteral("assignmentSender")));
    const QString gameId = assignment.value(QStringLiteral("gameId")).toString();
    column->addWidget(plainLabel(assignmentGameTitle(gameId) + QStringLiteral(" · ") + tr("Level") + QLatin1Char(' ')
                                     + assignmentNumberText(assignment.value(QStringLiteral("difficulty"))) + QStringLiteral(" · ")
                                     + (assignment.value(QStringLiteral("language")).toString() == QLatin1String("af")
                                            ? QStringLiteral("Afrikaans")
                                            : QStringLiteral("English")),
                                 content, QStringLiteral("assignmentGame")));
    const QString message = assignment.value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        column->addWidget(plainLabel(message, content, QStringLiteral("assignmentMessage")));
    column->addWidget(plainLabel(assignmentNumberText(assignment.value(QStringLiteral("completedRounds"))) + QLatin1Char('/')
                                     + assignmentNumberText(assignment.value(QStringLiteral("targetRounds"))) + QLatin1Char(' ') + tr("rounds")
                                     + QStringLiteral(" · ") + copy.text(status),
                                 content, QStringLiteral("assignmentRounds")));
    if (m_options.kidMode) {
        auto *bar = new QProgressBar(content);
        bar->setObjectName(QStringLiteral("assignmentProgress"));
        bar->setRange(0, 1000);
        // The bar counts in thousandths to move smoothly: 3 of 8 rounds set it to 375 of 1000.
        bar->setValue(int(std::lround(roundsDone(assignment) * 1000)));
        bar->setTextVisible(false);
        bar->setAccessibleName(tr("Mission rounds completed"));
        bar->setMaximumHeight(10);
        column->addWidget(bar);
    }
    const QJsonValue dueAt = assignment.value(QStringLiteral("dueAt"));
    if (dueAt.isString()) {
        // A due time the service wrote in another form is left out rather than shown wrong.
        const QDateTime due = QDateTime::fromString(dueAt.toString(), Qt::ISODateWithMs);
        if (due.isValid())
            column->addWidget(plainLabel(tr("Due") + QLatin1Char(' ') + due.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                         content, QStringLiteral("assignmentDue")));
    }
    column->addWidget(plainLabel(m_options.kidMode ? tr("Play, practise and collect your usual game rewards.")
                                                   : tr("Normal game rewards only. No extra XP or Revez for completing the assignment."),
                                 content, QStringLiteral("assignmentRewards")));
    if (open && !installed)
        column->addWidget(plainLabel(tr("This activity needs an app update."), content, QStringLiteral("assignmentNeedsUpdate")));

    auto *buttons = new QHBoxLayout;
    // Playing is offered on the learner's side alone, and needs a callback from the page as well
    // as an open assignment this program can run. The panel does not start the game itself; it
    // hands a copy of the assignment to the callback.
    if (!m_options.assignMode && m_options.onPlayAssignment && open && installed) {
        auto *play = new QPushButton(zoriIcon(QStringLiteral("play")), tr("Play assigned game"), content);
        play->setObjectName(QStringLiteral("assignmentPlay"));
        play->setEnabled(!c->busy());
        connect(play, &QPushButton::clicked, this, [this, assignment] {
            if (m_options.onPlayAssignment)
                m_options.onPlayAssignment(QJsonObject(assignment));
        });
        buttons->addWidget(play);
    }
    auto *results = new QPushButton(tr("View results"), content);
    results->setObjectName(QStringLiteral("assignmentResults"));
    connect(results, &QPushButton::clicked, this, [this, assignment] { openResults(assignment); });
    buttons->addWidget(results);
    if (m_options.assignMode && open) {
        auto *cancelButton = new QPushButton(tr("Cancel assignment"), content);
        cancelButton->setObjectName(QStringLiteral("assignmentCancel"));
        // Cancelling is a command like assigning, so it waits for the same condition. cancel()
        // tests it again, since the question can stay open for a while.
        cancelButton->setEnabled(c->canAssign());
        connect(cancelButton, &QPushButton::clicked, this, [this, assignment] { ErrorZone::launch(cancel(assignment), this); });
        buttons->addWidget(cancelButton);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Completed assignments have their own accent; every other status shares the second one.
    const QColor accent = QColor::fromRgba(status == QLatin1String("completed") ? 0xFFD4F787 : 0xFF9BDCFF);
    auto *panel = new ZoriPanel(content, accent, 18, parent);
    panel->setObjectName(QStringLiteral("assignment-") + assignment.value(QStringLiteral("id")).toString());
    return panel;
}

// Opens the insights view for one assignment, at the assignments path extended by its id. Without
// a navigator around the panel the click does nothing.
void LearningAssignmentsPanel::openResults(const QJsonObject &assignment)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QString learningPath;
    try {
        // The service's id stays one path segment; an empty id, "." or ".." opens nothing.
        learningPath = m_options.assignmentsPath + FamilyRepository::path({assignment.value(QStringLiteral("id")).toString()});
    } catch (...) {
        return;
    }
    LearningHubScreen::Options options;
    options.client = m_options.client;
    options.learningPath = learningPath;
    options.view = QStringLiteral("insights");
    options.kidMode = m_options.kidMode;
    if (m_options.kidMode) {
        // With no player id the assignments path takes its place, so the kid view still gets a
        // value that belongs to this learner's list.
        options.kidPlayerId = m_options.playerId.isEmpty() ? m_options.assignmentsPath : m_options.playerId;
        options.kidName = assignment.value(QStringLiteral("title")).toString();
    }
    ErrorZone::launch(navigator->push(new LearningHubScreen(std::move(options))), this);
}

// Offers the form, waits until it closes and sends the confirmed command. It ends quietly if there
// is no document yet or no activity has a playable level.
QCoro::Task<> LearningAssignmentsPanel::create()
{
    const QPointer<LearningAssignmentsPanel> self(this);
    const QPointer<LearningAssignmentController> c(m_controller);
    if (!c || !c->document())
        co_return;
    const QList<QJsonObject> activities = assignableActivities(*c->document());
    if (activities.isEmpty())
        co_return;
    // The form gets the controller's revision, so both belong to the same session. Its parent is
    // the window rather than the list, which a rebuild during the dialog would delete.
    auto *form = new LearningAssignmentForm(activities, c->revision(), window());
    const QPointer<LearningAssignmentForm> guard(form);
    Q_EMIT formOpened(form);
    form->open();
    // finished is emitted for a confirmed and for a rejected dialog, so both resume here; the
    // difference is whether command() holds a value.
    co_await qCoro(form, &QDialog::finished);
    if (!guard)
        co_return;
    // Copied out before the form is scheduled for deletion, since command() returns a reference
    // into the form.
    const std::optional<QJsonObject> command = form->command();
    form->deleteLater();
    // A result that arrives when the panel is gone or may no longer assign is dropped.
    if (!self || !command || !c || !c->canAssign())
        co_return;
    co_await send(*command);
}

// The shared last step of create, cancel and retry. The command is taken by value because a
// coroutine goes on after its caller's statement has ended, when a reference could point to a
// destroyed object.
QCoro::Task<> LearningAssignmentsPanel::send(QJsonObject command)
{
    const QPointer<LearningAssignmentsPanel> self(this);
    const QPointer<LearningAssignmentController> c(m_controller);
    if (!c)
        co_return;
    const bool confirmed = co_await c->send(std::move(command));
    // Reloads after a confirmation so the list shows the service's new state. An unconfirmed
    // command is not sent again from here; it stays pending in the controller, and the retry
    // button sends it with its old request id.
    if (confirmed && self && c)
        co_await c->load();
}

// Asks first, naming the assignment by its title, and sends the cancel command just on a yes. The
// assignment is a copy, as the card it came from may be rebuilt while the question is open.
QCoro::Task<> LearningAssignmentsPanel::cancel(QJsonObject assignment)
{
    const QPointer<LearningAssignmentsPanel> self(this);
    const FamilyCopy copy = FamilyCopy::of(this);
    const bool yes = co_await askDashboardQuestion(this, copy.text(QStringLiteral("Cancel this assignment?")),
                                                   assignment.value(QStringLiteral("title")).toString(), copy.text(QStringLiteral("Keep")),
                                                   copy.text(QStringLiteral("Cancel assignment")));
    // The panel may have been closed, the session changed or another command started while the
    // question was open, so a yes alone is not enough.
    if (!yes || !self || !m_controller || !m_controller->canAssign())
        co_return;
    // Each confirmed question makes a new request id. Repeating an unconfirmed cancellation is the
    // job of the retry button, which keeps the id made here.
    co_await send(QJsonObject{{QStringLiteral("version"), LearningAssignmentController::kVersion},
                              {QStringLiteral("kind"), QStringLiteral("cancel")},
                              {QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                              {QStringLiteral("assignmentId"), assignment.value(QStringLiteral("id"))}});
}
