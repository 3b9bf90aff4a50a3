/*
 * Runs one mission from its first gravity tick to its results page. The constructor builds the
 * widgets around the shared run controller, and a queued startRun() resets the run and starts the
 * timers; from then on each state change comes back through refresh(). launchMission() waits for a
 * reading dialog or a pushed mini-mission page, feeds the outcome to the controller, sees that it
 * is saved and moves on to the results. Since the screen can close during any of these waits, the
 * coroutines check that it still stands before they touch it again, and shutDown() releases the
 * run once.
 */
#include "features/arcade/rocket_mission/rocket_run_screen.h"

#include "kit/ui/language_reread.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/error_zone.h"
#include "core/async.h"
#include "platform/routing/navigator.h"
#include "features/arcade/rocket_mission/mini_mission_screens.h"
#include "features/arcade/rocket_mission/mission_flow_screens.h"
#include "features/arcade/rocket_mission/mission_helpers.h"
#include "features/services/game_kit/common/mission_page.h"
#include "features/arcade/rocket_mission/rocket_mission_selections.h"
#include "features/arcade/rocket_mission/rocket_run_controller.h"
#include "features/arcade/rocket_mission/rocket_view.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {
// The most words of a story that the reading passage shows, and also the most that count towards
// the reading speed.
constexpr int kPassageWords = 120;

// Opens `dialog` window-modal and completes with its result code once it closes (or is destroyed).
QCoro::Task<int> rocketDialogClosed(QDialog *dialog)
{
    // Both handlers hold a copy of the same result. The destroyed one covers a dialog deleted
    // along with its parent screen: without it the waiting coroutine might never resume.
    SharedResult<int> closed;
    QObject::connect(dialog, &QDialog::finished, dialog, [closed](int code) mutable { closed.complete(code); });
    QObject::connect(dialog, &QObject::destroyed, [closed]() mutable { closed.complete(int(QDialog::Rejected)); });
    // Comes after the connections, so no close can slip by unheard. open() returns at once and the
    // waiting is done by the co_await.
    dialog->open();
    co_return co_await closed;
}

// The caller adds its own content below the heading and may rely on the layout being a
// QVBoxLayout. The dialog is a child of `parent`, so it also goes when the screen does.
QDialog *rocketDialog(QWidget *parent, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("rocket-dialog"));
    dialog->setWindowTitle(title);
    dialog->setStyleSheet(
        lookSheet(QStringLiteral("QDialog { background: white; } QLabel { color: %arcade.missionNight%; }")));
    auto *layout = new QVBoxLayout(dialog);
    QLabel *heading = mission_page::text(title, dialog, 20, true, lookSheet(QStringLiteral("%arcade.missionNight%")));
    heading->setObjectName(QStringLiteral("dialog-title"));
    layout->addWidget(heading);
    return dialog;
}
} // namespace

RocketRunScreen::RocketRunScreen(QJsonObject arguments, QWidget *parent) : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("RocketRunScreen"));
    RocketMissionSelections &selections = RocketMissionSelections::instance();
    // Creates the controller if none stands. The pointer is a QPointer because the selections own
    // the controller and may delete it while this screen is still there.
    m_run = &selections.runController();
    m_mission = selections.selectedMission();
    // Without a chosen mission in the selections, the one in the page's arguments is used.
    // m_mission may still end up empty, and the code below allows for that.
    if (!m_mission)
        m_mission = RocketMission::fromJson(m_arguments.value(QLatin1String("mission")));
    QLabel *frameTitle = nullptr;
    QVBoxLayout *layout = mission_page::frame(this, QString(), &frameTitle);
    m_view = new rocket_mission::RocketView(this);
    layout->addWidget(m_view, 1);
    m_hud = new RocketHud(this);
    layout->addWidget(m_hud);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("rocket-panel"));
    auto *column = new QVBoxLayout(panel);
    QLabel *title = mission_page::text(QString(), panel, 22, true, lookSheet(QStringLiteral("%arcade.text%")));
    column->addWidget(title);
    QLabel *hint = mission_page::text(QString(), panel, 14, false, lookSheet(QStringLiteral("%arcade.missionSoft%")));
    column->addWidget(hint);
    auto *buttons = new QHBoxLayout();
    m_launch = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QString(), panel);
    missionSays(m_launch, "rocket.launch");
    auto *results = new QPushButton(panel);
    missionSays(results, "rocket.resultsButton");
    buttons->addWidget(m_launch);
    buttons->addWidget(results);
    column->addLayout(buttons);
    m_stalled = mission_page::text(QString(), panel, 14, true, lookSheet(QStringLiteral("%arcade.missionStalled%")));
    missionSays(m_stalled, "rocket.engineStalled");
    column->addWidget(m_stalled);
    // Sets the texts that depend on both the mission and the language. It runs once now and again
    // on each language change, followed by refresh() because the gauges' title is translated
    // there.
    const auto readMission = [this, frameTitle, title, hint] {
        const ArcadeCopy copy = ArcadeCopy::of(this);
        const QString name = m_mission ? missionTitleShown(m_mission->type, copy) : QString();
        frameTitle->setText(m_mission ? name : copy.text(QStringLiteral("rocket.mission")));
        title->setText(name);
        hint->setText(missionHint(m_mission, copy));
    };
    readMission();
    LanguageReread::watch(this, [this, readMission] {
        readMission();
        refresh();
    });
    layout->addWidget(panel);

    connect(m_launch, &QPushButton::clicked, this, [this] { ErrorZone::launch(launchMission(), this); });
    connect(results, &QPushButton::clicked, this, [this] { completeAndShowResults(); });
    connect(m_run, &RocketRunController::stateChanged, this, &RocketRunScreen::refresh);
    // Brings the widgets in line with the controller's present state, as no stateChanged has
    // arrived yet.
    refresh();
    // After the first frame.
    QMetaObject::invokeMethod(this, &RocketRunScreen::startRun, Qt::QueuedConnection);
}

RocketRunScreen::~RocketRunScreen()
{
    // Covers a screen deleted without having been closed first; after a normal close this call
    // does nothing.
    shutDown();
}

QString RocketRunScreen::missionHint(const std::optional<RocketMission> &mission, const ArcadeCopy &copy)
{
    const auto said = [&copy](const char *key) { return copy.text(QString::fromLatin1(key)); };
    if (!mission)
        return said("rocket.selectMission");
    switch (mission->type) {
    case MissionType::readingBoost:
        return said("rocket.readingBoostHint");
    case MissionType::spellingBurn:
        return said("rocket.spellingBurnHint");
    case MissionType::perceptMeteor:
        return said("rocket.perceptMeteorRunHint");
    case MissionType::oxygenLeak:
        return said("rocket.oxygenLeakRunHint");
    }
    // Reached only by a value outside the four cases. Leaving out a default lets the compiler warn
    // when a new mission type has no hint.
    return {};
}

// Runs from the event queue, so the screen may already have been closed by the time it is called.
void RocketRunScreen::startRun()
{
    if (m_closed)
        return;
    // Registered before the mission check, so that a screen without a mission also gives up its
    // controller on closing.
    mission_page::whenClosed(this, [this] { shutDown(); });
    if (!m_mission || !m_run)
        return;
    m_run->startRunForMission();
    m_gravity.reset();
    // The timer callback holds a guarded pointer to the run and not to this screen, so a tick
    // after the controller's deletion does nothing.
    QPointer<RocketRunController> run = m_run;
    // Works alongside the controller's own 200 ms timer. In 3 seconds the two make 15 + 10 = 25
    // ticks, which take 0.075 from the fuel and 0.05 from the oxygen.
    m_gravity = RocketMissionSelections::instance().timers().periodic(kScreenGravity, [run] {
        if (run)
            run->tickGravity(kScreenGravity);
    });
}

void RocketRunScreen::refresh()
{
    if (!m_run)
        return;
    const RocketRunState &state = m_run->state();
    m_view->setState(state.rocketHeight, state.isGameOver);
    m_hud->setState(state, m_mission ? missionTitleShown(m_mission->type, ArcadeCopy::of(this)) : QString());
    // A finished or stalled run cannot be launched again. A mini-mission under way does not
    // disable the button; launchMission() turns the extra click away itself.
    m_launch->setEnabled(!state.isMissionComplete && !state.isGameOver);
    m_stalled->setVisible(state.isGameOver);
}

void RocketRunScreen::shutDown()
{
    if (m_closed)
        return;
    // Set first, so that a second call, such as the destructor's after a close, returns at once
    // and suspended coroutines see the closure when they resume.
    m_closed = true;
    m_gravity.reset();
    if (m_run) {
        // Cut off before the controller is stopped and dropped, so refresh() is not called on a
        // screen that is closing.
        disconnect(m_run, nullptr, this, nullptr);
        m_run->stop();
        RocketMissionSelections &selections = RocketMissionSelections::instance();
        // Another screen may already fly a newer controller; that one must stay, so only this
        // screen's own is discarded.
        if (&selections.runController() == m_run)
            selections.discardRunController();
    }
    m_run = nullptr;
}

QCoro::Task<> RocketRunScreen::launchMission()
{
    if (!m_mission || m_launching || m_closed)
        co_return;
    // The screen can be deleted while the coroutine waits. After each co_await, `self` has to be
    // tested before m_closed, because reading a member of a deleted screen is undefined behaviour.
    QPointer<RocketRunScreen> self(this);
    // A copy that lives in the coroutine, so it stays valid across the waits whatever happens to
    // the screen.
    const RocketMission mission = *m_mission;
    // Stays set until the mini-mission is over, which keeps a second click from opening another
    // one. Each way out that leaves the screen usable has to clear it again.
    m_launching = true;
    std::optional<RocketMissionResult> result;
    if (mission.type == MissionType::readingBoost) {
        result = co_await runReadingBoost(mission);
    } else {
        QPointer<Navigator> navigator = Navigator::of(this);
        if (!navigator) {
            m_launching = false;
            co_return;
        }
        QJsonObject arguments = m_arguments;
        arguments.insert(QStringLiteral("mission"), mission.toJson());
        QWidget *page = nullptr;
        if (mission.type == MissionType::spellingBurn)
            page = new EngineCalibrationScreen(arguments);
        else if (mission.type == MissionType::perceptMeteor)
            page = new PerceptMeteorScreen(arguments);
        else
            page = new OxygenLeakScreen(arguments);
        // Suspends until the pushed page delivers its answer. An answer that holds no JSON object
        // reaches fromJson() as an empty one.
        const QVariant answer = co_await navigator->push(page);
        result = RocketMissionResult::fromJson(answer.toJsonObject());
    }
    if (!self || m_closed)
        co_return;
    m_launching = false;
    // No result, for instance because the story could not be loaded: the run goes on as before and
    // the learner can launch again.
    if (!result)
        co_return;
    applyResult(*result);
    // runReadingBoost() has saved its own result before returning, so saving here as well would
    // record it twice.
    if (mission.type != MissionType::readingBoost) {
        co_await saveMissionResult(m_arguments, *result, mission);
        if (!self || m_closed)
            co_return;
    }
    completeAndShowResults(*result);
}

// Shows the passage, times the reading, asks one check question and saves the outcome. Returns
// nothing if there is no text or the screen closes on the way. `mission` is taken by value because
// the coroutine still needs it after suspending.
QCoro::Task<std::optional<RocketMissionResult>> RocketRunScreen::runReadingBoost(RocketMission mission)
{
    QPointer<RocketRunScreen> self(this);
    const QString text = loadStoryText(mission.language, mission.level, mission.storyId);
    if (text.isEmpty()) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(ArcadeCopy::of(this).text(QStringLiteral("rocket.storyFailed")), std::chrono::seconds(4));
        co_return std::nullopt;
    }
    const QStringList words = storyWords(text);
    QString passage = words.mid(0, kPassageWords).join(QLatin1Char(' '));
    if (words.size() > kPassageWords)
        passage += QStringLiteral(" ...");
    // Only the words shown count towards the speed: a story of 300 words is cut to 120 plus the
    // dots, and passageWords is 120.
    const qsizetype passageWords = std::min<qsizetype>(words.size(), kPassageWords);

    // Reads a monotonic clock, so a change of the system time does not distort the reading time.
    // It comes from the shared timers, which lets a test drive it by hand.
    const auto now = RocketMissionSelections::instance().timers().monotonicSource();
    const auto started = now();
    const ArcadeCopy copy = ArcadeCopy::of(this);
    const auto said = [&copy](const char *key) { return copy.text(QString::fromLatin1(key)); };
    QDialog *reading = rocketDialog(this, said("rocket.readingBoost"));
    auto *scroll = new QScrollArea(reading);
    scroll->setFixedSize(420, 260);
    scroll->setWidgetResizable(true);
    QLabel *body = mission_page::text(passage, scroll, 16, false, lookSheet(QStringLiteral("%arcade.missionNight%")));
    body->setObjectName(QStringLiteral("reading-passage"));
    body->setStyleSheet(
        lookSheet(QStringLiteral("color: %arcade.missionNight%; background: white; line-height: 130%;")));
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSeeThroughPage(scroll, body);
    reading->layout()->addWidget(scroll);
    auto *done = new QPushButton(said("rocket.done"), reading);
    connect(done, &QPushButton::clicked, reading, &QDialog::accept);
    reading->layout()->addWidget(done);
    co_await rocketDialogClosed(reading);
    if (!self || m_closed)
        co_return std::nullopt;
    // Deleted only after the check above: if the screen is gone, its child dialog went with it and
    // the pointer dangles.
    reading->deleteLater();

    // Taken before the check dialog opens, so answering the question does not slow the measured
    // speed.
    const auto readMs = std::chrono::duration_cast<std::chrono::milliseconds>(now() - started);
    // A passage closed within its first second counts as one second, so the speed stays finite.
    const qint64 seconds = std::max<qint64>(1, readMs.count() / 1000);
    // Seconds are whole and rounded down: 120 words in 45.9 s count as 45 s and give 160 words a
    // minute.
    const double wpm = words.isEmpty() ? 0.0 : double(passageWords) / double(seconds) * 60.0;

    const QString firstWord = words.isEmpty() ? QString() : words.first();
    double accuracy = 0;
    if (!firstWord.isEmpty()) {
        QDialog *check = rocketDialog(this, said("rocket.check"));
        check->layout()->addWidget(
            mission_page::text(copy.text(QStringLiteral("rocket.firstWord"), {{QStringLiteral("word"), firstWord}}), check, 15, false,
                               lookSheet(QStringLiteral("%arcade.missionNight%"))));
        auto *row = new QHBoxLayout();
        auto *confirm = new QPushButton(said("rocket.confirm"), check);
        auto *skip = new QPushButton(said("rocket.skip"), check);
        row->addWidget(skip);
        row->addWidget(confirm);
        // QLayout itself has no addLayout(); the cast holds because rocketDialog() installs a
        // QVBoxLayout.
        static_cast<QVBoxLayout *>(check->layout())->addLayout(row);
        // Shared with the button handlers, which belong to the dialog and can outlive this
        // coroutine's frame. It stays empty if the dialog is closed without a button, and holds an
        // empty string after a skip; both leave the accuracy at 0.
        auto answer = std::make_shared<std::optional<QString>>();
        connect(confirm, &QPushButton::clicked, check, [check, answer, firstWord] {
            *answer = firstWord;
            check->accept();
        });
        connect(skip, &QPushButton::clicked, check, [check, answer] {
            *answer = QString();
            check->accept();
        });
        co_await rocketDialogClosed(check);
        if (!self || m_closed)
            co_return std::nullopt;
        check->deleteLater();
        if (answer->has_value() && (*answer)->trimmed().toUpper() == firstWord.toUpper())
            accuracy = 1;
    }
    if (!m_run)
        co_return std::nullopt;
    m_run->applyReadingSegmentResult(accuracy, wpm);
    RocketMissionResult result;
    result.type = MissionType::readingBoost;
    result.wpm = wpm;
    result.accuracy = accuracy;
    // There is a single question, so exactly one of the two counts is 1.
    result.correctCount = accuracy > 0 ? 1 : 0;
    result.wrongCount = accuracy > 0 ? 0 : 1;
    // The measured time itself, without the one-second minimum used for the speed.
    result.duration = readMs;
    co_await saveMissionResult(m_arguments, result, mission);
    if (!self || m_closed)
        co_return std::nullopt;
    co_return result;
}

void RocketRunScreen::applyResult(const RocketMissionResult &result)
{
    if (m_closed || !m_run)
        return;
    if (result.type == MissionType::readingBoost) {
        m_run->applyReadingSegmentResult(result.accuracy, result.wpm);
    } else {
        const RocketRunState &state = m_run->state();
        // The controller replaces its counts, so the sums are made here: 2 right so far and 3 from
        // the mini-mission are passed as 5. The accuracy is the mini-mission's own.
        m_run->updateResultSummary(state.correctCount + result.correctCount, state.wrongCount + result.wrongCount, result.accuracy);
    }
    // Comes last, after the values are in place. The state change it sends disables the launch
    // button through refresh().
    m_run->markMissionComplete();
}

void RocketRunScreen::completeAndShowResults(std::optional<RocketMissionResult> result)
{
    if (!m_mission || m_closed)
        return;
    // Reached from the results button, which has no mini-mission result to pass: the summary is
    // made from the run as it stands. If the controller is gone too, the page opens without a
    // "result" entry.
    if (!result && m_run) {
        const RocketRunState &state = m_run->state();
        RocketMissionResult made;
        made.type = m_mission->type;
        made.wpm = state.currentWpm;
        made.accuracy = state.avgAccuracy;
        made.correctCount = state.correctCount;
        made.wrongCount = state.wrongCount;
        made.duration = state.elapsed;
        result = made;
    }
    Navigator *navigator = Navigator::of(this);
    // Goes on only while this screen is the top page. Otherwise pop() would close the page lying
    // above it, and a repeated click could open the results twice.
    if (!navigator || navigator->topPage() != this)
        return;
    QJsonObject arguments = m_arguments;
    arguments.insert(QStringLiteral("mission"), m_mission->toJson());
    if (result)
        arguments.insert(QStringLiteral("result"), result->toJson());
    // Built while the run still stands: the results show its outcome.
    auto *results = new MissionResultsScreen(arguments);
    // Popping closes this screen, so everything needed afterwards is already in local variables
    // and no member is read from here on.
    navigator->pop();
    ErrorZone::launch(navigator->push(results));
}

#include "moc_rocket_run_screen.cpp"
