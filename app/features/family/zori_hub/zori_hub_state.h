#pragma once

#include "features/players/revez/revez_wallet.h"
#include "core/timer_factory.h"
#include "features/family/lesson_launch/child_learning_intent.h"
#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"
#include "kit/family/family_home_records.h"
#include "features/family/zori_hub/zori_attempt_recovery.h"
#include "features/family/zori_hub/zori_mission_presentation.h"
#include "kit/family/family_copy.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class KidCentreScheduleRepository;
class LearningAssignmentController;
class PushInboxBinding;
class QWidget;
class ZoriCardGroup;
class ZoriController;

// An action of the hub's host that the hub waits for (a launch ends when it ends).
using ZoriHubTask = std::function<QCoro::Task<>()>;

// What the family hub is opened with. The hosts are the family home, a family card action and the
// player mode screen; all inputs are read-only for the hub.
struct ZoriHubInputs
{
    bool kidMode = false;
    std::optional<QString> familyId;
    QString playerId;
    QString playerName;
    QString initialTab = QStringLiteral("Home");
    bool focused = false;
    bool openCreation = false;
    std::optional<QString> initialAction;
    std::optional<QString> suggestedGame;
    std::optional<QString> arcadeId;
    std::optional<FamilyRepository> repository;
    // The family's children as the host knows them. Compared by object: a new list replaces the
    // controller's children, the same list does not.
    std::shared_ptr<const QList<FamilyPlayer>> children;
    bool canLinkPlayers = false;
    bool offerKidMode = false;
    bool centreLearning = false;

    // Kid mode: the child's figures and lesson.
    std::optional<int> schoolGrade;
    std::optional<RevezWallet> wallet;
    std::optional<qint64> xp;
    std::optional<qint64> revezUnits;
    std::optional<QVariantMap> homeLesson;
    bool homeLessonCached = false;
    bool homeLessonPreparing = false;
    std::optional<LearningWorld> learningWorld;
    std::optional<QVariantMap> learning;

    ZoriHubTask onOpenLearning;
    ZoriHubTask onOpenLesson;
    ZoriHubTask onOpenStore;
    std::function<QCoro::Task<>(QString assignmentId)> onOpenHomeLesson;
    std::function<QCoro::Task<>(QString game, int level, QString language)> onSavedPractice;
    std::function<QCoro::Task<>(QString game, int level, QString language)> onAssignedPractice;
    std::function<QCoro::Task<>(QString kind, QString id)> onOpenArcadeItem;
    std::function<void()> onPacks;
    std::function<void()> onChecks;
    std::function<void()> onLeaderboard;
    ZoriHubTask onManageFamily;
    std::function<void()> onSignOut;
    std::function<void()> onParentMode;
    std::function<void()> onFamilyMessages;
    std::function<void()> onMyStuff;
};

// The wording of one mission (type, reward, checker, start, instructions, home task, targeted
// practice). The app binds it to the mission copy; unset parts fall back to plain wording.
struct ZoriMissionWording
{
    std::function<QString(const QVariantMap &mission, bool afrikaans)> type;
    std::function<QString(const QVariantMap &mission, bool afrikaans)> reward;
    std::function<QString(const QVariantMap &mission, bool afrikaans)> checker;
    std::function<QString(const QVariantMap &mission, bool afrikaans)> start;
    std::function<QString(const QVariantMap &mission, bool kidMode, bool afrikaans)> instructions;
    std::function<bool(const QVariantMap &mission)> homeTask;
    std::function<bool(const QVariantMap &mission)> targeted;
};

// The family hub's state: owns the hub's ZoriController, reacts to its changes and to learner
// progress changes, keeps the flow state of the child shown (reset when the parent picks another
// child or the session changes) and releases everything on teardown(). The ZoriHub widget renders
// it and calls the operations. GUI thread only.
class ZoriHubState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSettlementDelay{250};

    explicit ZoriHubState(ZoriHubInputs inputs, TimerFactory &timers = TimerFactory::system(), QObject *parent = nullptr);
    ~ZoriHubState() override;

    const ZoriHubInputs &inputs() const { return m_inputs; }
    bool kidMode() const { return m_inputs.kidMode; }

    // Start-up: `host` is the hub's screen (the push-tap binding's host in kid mode).
    void start(QWidget *host);
    // The host's new inputs (parent mode: a new children list object replaces the controller's).
    void updateInputs(ZoriHubInputs inputs);
    // The screen closed: everything is released, every flow in flight drops its result.
    void teardown();
    bool closed() const { return m_closed; }

    // Kid mode maps the parent's page names: "Family Missions" and "Missions" -> "Do",
    // "Existing Rewards" -> "Rewards".
    static QString kidPage(const QString &tab);
    QString mappedTab(const QString &tab) const;
    void _go(const QString &tab);

    // The hub is open, the controller is neither locked nor removed, shows `playerId`, and the
    // session is steady at `revision`.
    bool _sameIdentity(const QString &playerId, int revision) const;

    void _changed();
    void _progressChanged(const QString &learnerId);
    QCoro::Task<> _reloadSavedAttempts();
    void _scheduleSettlement();

    // Derived values the pages read.
    QString _childName() const;
    std::optional<qint64> _balance() const;
    std::optional<qint64> _allowance() const;
    std::optional<QString> _revez() const;
    QVariantList _pendingRewards() const;
    bool _showZoriFeedback() const { return !m_inputs.kidMode; }
    bool _canPlayOnThisPhone() const { return !m_inputs.kidMode && m_inputs.offerKidMode; }
    bool _learningFromCentre() const { return m_inputs.centreLearning; }
    // The number of Reduz to celebrate now: the last confirmed award, unless acknowledged.
    std::optional<int> celebrationStars() const;
    void acknowledgeCelebration();

    // Scroll offsets, one per player and page ("<playerId>:<page>").
    QString scrollKey() const;
    int scrollOffset() const { return _scroll.value(scrollKey()); }
    void setScrollOffset(int offset) { _scroll.insert(scrollKey(), offset); }

    // Pages of other areas the hub opens. The app's bindings make them from the route name and the
    // arguments (the hub itself is under "hub", so a page can report a change or open an item);
    // without a maker, or when it makes none, a page framed with the title stands in. Routes:
    // "/family/calendar", "/family/centre-schedule", "/family/team-shop", "/family/practice-workspace",
    // "/family/devices", "/family/members", "/family/lesson-launch"; "/family/encouragement" and
    // "/family/learning" are the hub's own.
    using PageMaker = std::function<QWidget *(const QString &route, const QVariantMap &arguments)>;
    static PageMaker &pageMaker();
    // The page the hub opens for `route`: the maker's, else the hub's own, else a message that it
    // could not be opened.
    QWidget *makePage(const QString &route, const QVariantMap &arguments, const QString &title);
    // Hands this phone to the child in Kid Mode (startSharedPhone).
    using SharedPhoneStarter = std::function<QCoro::Task<>(QWidget *context, QString familyId, QString playerId,
                                                           ChildLearningIntent intent, QString childName)>;
    static SharedPhoneStarter &sharedPhoneStarter();

    // Flows the frame's controls run; each checks when it is allowed (see the moves of the hub).
    QCoro::Task<> _refreshKidView();
    // The child's learning assignments ("/learning/assignments-v1" on the controller's client), made on
    // first use and kept until teardown, which disposes them.
    LearningAssignmentController *assignments();
    // The child's learning galaxy: the learning hub on "insights" for the child shown; it plays a chosen
    // game as a saved practice pick while the same child is shown. Ends when the page closes.
    QCoro::Task<> _kidProgress();
    QCoro::Task<> _openLearning();
    QCoro::Task<> _openCurrentLesson();
    QCoro::Task<> _playKidGame(QString gameId, int difficulty, QString language, bool assigned);
    QCoro::Task<> _playOnThisPhone();
    void _finishLaunch();
    void _openCalendar(std::optional<QDate> day = std::nullopt, std::optional<QString> calendarId = std::nullopt);
    QCoro::Task<> openCalendar(std::optional<QDate> day, std::optional<QString> calendarId);
    // The calendar's open action for one of its items.
    QCoro::Task<> _openCalendarItem(QVariantMap item);
    QCoro::Task<> _teamShop(std::optional<QVariantMap> copy = std::nullopt, bool create = false);
    void _createMission(std::optional<QVariantMap> suggestion = std::nullopt);
    QCoro::Task<> _practiceWorkspace(std::optional<QString> game = std::nullopt, bool missionMode = false, int tab = 1);
    void _messages();
    void _devices(bool issue = false);
    void _progressDetails();
    QCoro::Task<> _manageFamily();
    QCoro::Task<> _logoutParent();
    void _createReward();
    void _compose(std::optional<QVariantMap> copy = std::nullopt);
    QCoro::Task<> _editPicture(QVariantMap item, QString targetKind);
    QCoro::Task<> _confirm(QVariantMap command, QString title, QString message);
    void _learningAdult(const QString &section);
    // A game chosen in the learning hub to make a mission of: the learning page closes and mission
    // creation starts with it.
    void learningGameChosen(const QString &gameId);
    // A page the hub opened reports a change (the calendar, the team shop): on return the hub reloads.
    void noteChange() { m_changeNotice = true; }
    // The page a flow opened last (tests, and the way back).
    QWidget *lastOpenedPage() const;
    // Open to commands: not locked, not sending, no pending command.
    bool openToCommands() const;

    // Missions.
    static ZoriMissionWording &missionWording();
    QString missionType(const QVariantMap &mission, bool afrikaans) const;
    QString missionReward(const QVariantMap &mission, bool afrikaans) const;
    QString missionChecker(const QVariantMap &mission, bool afrikaans) const;
    QString missionStart(const QVariantMap &mission, bool afrikaans) const;
    QString missionInstructions(const QVariantMap &mission, bool afrikaans) const;
    bool missionHomeTask(const QVariantMap &mission) const;
    bool missionTargeted(const QVariantMap &mission) const;
    // "" without "repeatDays", " · daily" for 1, else " · every <n> days".
    static QString _repeat(const QVariantMap &mission);
    // The mission filter's group ("Running" for any other value).
    ZoriMissionGroup filterGroup() const;
    // A copy of presentation[section].items (or of presentation.pendingReviews for _reviews).
    QList<QVariantMap> _rows(const QString &section) const;
    QList<QVariantMap> _reviews() const;
    // The missions the page lists: the merged rows kept by the filter's group.
    QList<QVariantMap> filteredMissions() const;
    // The freshest copy of a mission: missions first, then pending reviews, else as given.
    QVariantMap freshestMission(const QVariantMap &mission) const;
    // {"kind", "missionId", "occurrence"}.
    static QVariantMap _missionCommand(const QString &kind, const QVariantMap &mission);
    // The next page of presentation[section] from `path` under the controller's Zori path.
    QCoro::Task<> _more(QString section, QString path);
    static const QString kMoreFailed;
    // The hub's way back to the top of the current page after the next frame.
    void _revealMissionStatus();
    // Sends the unconfirmed command again, byte for byte.
    void _retryPending();
    // Opens the accepted mission's activity again ("Open mission").
    void _resumeAccepted();
    // Switches the parent's view to `player`.
    void selectChild(const FamilyPlayer &player);

    // Mission start and launch. `_start` tells the service a mission started and opens its activity;
    // `_openAcceptedMission` opens the activity of an accepted start for the identity read before it.
    QCoro::Task<> _start(QVariantMap mission);
    QCoro::Task<> _openAcceptedMission(QVariantMap mission, QVariantMap answer, QString playerId, int revision);
    // Ties a game's issued reward round to the mission attempt; SessionChangedError when the
    // session, account or child is no longer the one that started it.
    QCoro::Task<> _bindAttempt(QVariantMap activity, QString learnerId, QString missionId, qint64 occurrence,
                               QString playerId, int revision, ZoriBoundSession session);
    // The awaited forms of _retryPending and _resumeAccepted (a failure reaches the caller).
    QCoro::Task<> retryPending();
    QCoro::Task<> resumeAccepted();
    static const QString kStartSaved;      // "Your mission start is saved. Tap Open mission to continue."
    static const QString kLearningSaved;   // "Your learning stays saved. Connect to check the mission result."
    static const QString kResultSaved;     // "Your result stays saved on this device. Connect and check again."
    static constexpr std::chrono::milliseconds kSyncLimit{15000};

    // Mission outcomes.
    QCoro::Task<> _verifyOutcome(QVariantMap mission);
    QCoro::Task<> _checkOutcome(QVariantMap row);
    QCoro::Task<> _syncSavedResult();
    // The presentation's mission row with the same "id" and "occurrence".
    std::optional<QVariantMap> missionRow(const QVariantMap &mission) const;
    // The row the result panel shows: the approved outcome item, else its mission row, else the item.
    QVariantMap outcomeRow() const;
    QString outcomeRevezLine(const FamilyCopy &copy = FamilyCopy()) const;
    QString outcomeZoriLine(const QVariantMap &row, const FamilyCopy &copy = FamilyCopy()) const;
    std::optional<QString> outcomeAccuracyLine(const QVariantMap &row, const FamilyCopy &copy = FamilyCopy()) const;
    // The saved-progress panel's heading and text (kid mode, saved attempts, no outcome).
    QString savedProgressHeading(const FamilyCopy &copy = FamilyCopy()) const;
    QString savedProgressText(const FamilyCopy &copy = FamilyCopy()) const;
    bool savedProgressComplete() const;

    // Reduz views. The sum of "stars" of the open ("ACTIVE" or "PENDING") missions listed.
    qint64 openBonusTotal() const;
    // Ideas from the family service: `missions` starts mission creation; otherwise the reward ideas
    // sheet (parent mode, open to commands), whose draft is sent for its child, or without the
    // catalogue a note and the reward editor.
    QCoro::Task<> _catalogue(bool missions);
    static const QString kCatalogueMissing;

    // The open confirmation dialog and detail sheet, closed by a session change.
    void setOpenDialog(QObject *dialog) { _openDialog = dialog; }
    void setOpenSheet(QObject *sheet) { _openSheet = sheet; }
    QObject *openDialog() const { return _openDialog; }
    QObject *openSheet() const { return _openSheet; }

    // The child's centre lesson schedule reader, made on first use.
    KidCentreScheduleRepository &kidSchedule();
    // The same repository, for the schedule page that reads through it.
    std::shared_ptr<KidCentreScheduleRepository> kidScheduleRepository();
    PushInboxBinding *pushBinding() const { return _push; }
    // The push-tap binding's rules: the taps it accepts, when it is ready, and what an open does.
    static bool acceptsTap(const QVariantMap &tap);
    bool pushReady() const;
    void openTap(const QVariantMap &detail);

    // Called whenever the calendar's recent copy must be read again. The app binds it to the shared
    // calendar store; unset, nothing is called.
    static std::function<void()> &calendarInvalidation();

    // The state, readable by the frame and the pages.
    ZoriController *c = nullptr;
    LearningAssignmentController *_assignments = nullptr;
    QString _tab;
    QString _selected;
    QString missionFilter = QStringLiteral("Running");
    bool launching = false;
    bool confirming = false;
    bool initialActionDone = false;
    ZoriCardGroup *cardGroup = nullptr;
    std::optional<QVariantMap> launchingMission;
    std::optional<QVariantMap> acceptedMission;
    std::optional<QVariantMap> acceptedAnswer;
    std::optional<QVariantMap> outcomeItem;
    std::optional<QString> watchedLearnerId;
    bool settlementPending = false;
    bool syncingSavedResult = false;
    QList<ZoriRecoveredAttempt> savedAttempts;
    int attemptsGeneration = 0;
    int attemptsRevisionSeen = 0;
    std::optional<QString> lastCommandSeen;
    std::optional<QString> lastFilterCommand;
    std::optional<QString> lastScrolledCommand;
    std::optional<QString> lastVerification;
    std::optional<QString> acknowledgedCelebration;

    // Tests: how many settlement refreshes ran.
    int settlementRuns() const { return m_settlementRuns; }
    bool settlementScheduled() const { return m_settlementTimer && m_settlementTimer->isActive(); }

Q_SIGNALS:
    // The screen must be rebuilt.
    void rebuild();
    // The current page must scroll to its top.
    void scrollToTop();
    // A flow whose destination lives in another area: "create-mission" {"suggestion"},
    // "messages", "devices" {"issue"}, "progress", "calendar" {"day", "calendarId"}, "mission-detail" (the mission).
    void flowRequested(const QString &flow, const QVariantMap &arguments);

private:
    // Opens a page (made by the page maker, else a placeholder titled `title`) and waits for it to close.
    QCoro::Task<QVariant> openPage(QString route, QVariantMap arguments, QString title);
    void resetChild();
    void closeHandle(QPointer<QObject> &handle);
    void runInitialAction();
    void afterNextFrame(std::function<void()> work);
    void setChildren(const std::shared_ptr<const QList<FamilyPlayer>> &children);
    // The result view after a Reduz practice mission's game.
    QWidget *completionPage(const QVariantMap &mission, const QString &learner, const QVariantMap &activity,
                            QWidget *parent);
    std::optional<QString> missionStatus(const QVariantMap &command, const QVariant &answerItem) const;

    ZoriHubInputs m_inputs;
    TimerFactory &m_timers;
    QPointer<QWidget> m_host;
    bool m_started = false;
    bool m_closed = false;
    QHash<QString, int> _scroll;
    QPointer<QObject> _openDialog;
    QPointer<QObject> _openSheet;
    PushInboxBinding *_push = nullptr;
    std::shared_ptr<KidCentreScheduleRepository> _kidSchedule;
    TimerHandle m_settlementTimer;
    int m_settlementRuns = 0;
    QMetaObject::Connection m_progress;
    bool m_changeNotice = false;
    QPointer<QWidget> m_lastPage;
    QPointer<QWidget> m_learningPage;
};
