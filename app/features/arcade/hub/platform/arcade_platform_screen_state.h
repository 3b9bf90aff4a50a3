#pragma once

#include "features/arcade/hub/platform/arcade_platform_page.h"
#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/launch/arcade_practice_launch.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/developmental_progress.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/players/revez/revez_wallet.h"
#include "backend/sync/node_sync_service.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ArcadePlatformStore;
class IssuedRewardSession;
class ArcadeGameSession;
struct ArcadeCosmetic;
class QuickReadingCheckResult;
class ArcadeAssessmentResult;
struct ArcadePlatformLaunch;
struct ArcadeLaunchOptions;
class ArcadeContentAccess;
class ArcadePracticeGrades;
class ArcadeStage;
struct RouteSettings;
class DevelopmentalProgressStore;
struct SkillPackDefinition;
class QWidget;

// What the hub is opened with.
struct ArcadePlatformInputs
{
    // The owner key of the player's journal and wallet: a learner slug, a family player id or
    // "arcade_guest".
    QString playerKey = QStringLiteral("arcade_guest");
    QString playerName = QStringLiteral("Explorer");
    std::optional<QString> avatar;
    // "games", "packs", "checks", "stats" or "store".
    std::optional<QString> initialTab;
    // The player's record; its "learning_language" (else "language") seeds the Arcade language.
    std::optional<QVariantMap> student;
    // The language of the page the hub opens on ("en" or "af"): it seeds the Arcade language of a
    // new player whose record names none.
    std::optional<QString> pageLanguage;
    bool restricted = false;
    bool localPractice = false;
    bool parentView = false;
    bool childHome = false;
    bool studentLibrary = false;
    bool destinationOnly = false;
    bool missionChoice = false;
    std::optional<QString> initialPackId;
    std::optional<QString> initialCheckId;
    std::optional<ArcadePracticeLaunch> initialPractice;
    std::function<QCoro::Task<std::optional<bool>>(QString)> isLearningActive;
    std::function<void()> onExit;
    std::function<void(const ArcadeGameDefinition &)> onCreateMission;
    std::function<void()> onRequestProfessionalAssessment;
    // Supplies the wallet instead of the Revez store; the account XP then stays 0 and the reward
    // display is never refreshed.
    std::function<QCoro::Task<RevezWallet>()> walletLoader;
    std::function<void()> onRewardSessionIssued;
    // Gets each reward round a game issues, at the moment onRewardSessionIssued hears of it (the
    // family hub ties the round to the mission the game was opened for).
    std::function<void(const IssuedRewardSession &)> onIssuedRewardSession;
    std::function<QWidget *(QWidget *)> assignedPracticePanel;
    std::optional<QString> practiceNamespace;
};

// The hub's state without widgets: the player's journal snapshot, profile, developmental progress,
// wallet and XP, the page, and the guards that drop late results. changed() asks for a redraw.
class ArcadePlatformScreenState : public QObject
{
    Q_OBJECT
public:
    static inline const QString kLoadFailed = QStringLiteral("Could not load saved progress. Tap to try again.");
    static inline const QString kScopeChanged =
        QStringLiteral("Your account changed. Reopen Arcade for your current player.");
    static inline const QString kAskParent =
        QStringLiteral("Ask your parent to add this adventure, then connect and try again.");
    static inline const QString kPurchaseFailed =
        QStringLiteral("Your purchase was not completed. Your saved collection is safe.");

    explicit ArcadePlatformScreenState(ArcadePlatformInputs inputs, QObject *parent = nullptr);
    ~ArcadePlatformScreenState() override;

    // The first page for an initial tab.
    static ArcadePlatformPage initialPage(const std::optional<QString> &initialTab, bool childHome);

    // Sets the first page, listens to the session revision and to progress changes, and loads.
    void start();
    // A new configuration; another player key, local practice, wallet loader, initial practice or
    // mission choice starts over with a fresh load.
    void updateInputs(ArcadePlatformInputs inputs);
    // Stops everything; after the current frame the identity revision moves once more.
    void dispose();

    QCoro::Task<> load();
    QCoro::Task<> refreshRewardDisplay();
    // Saves a new Arcade language; SessionChangedError when it cannot be applied.
    QCoro::Task<> changeArcadeLanguage(QString code);
    // changeArcadeLanguage with the failure shown through `showMessage` in the hub's language.
    void selectArcadeLanguage(const QString &code);
    void scopeChanged();
    void invalidateIdentity();
    void go(ArcadePlatformPage page);
    // The hub's texts: the profile's language once a snapshot exists, before that the language
    // around `context`.
    ArcadeCopy copy(const QWidget *context) const;
    // The play page's section filter and search text (trimmed, lower-cased); both outlive page
    // changes and reloads.
    const std::optional<DevelopmentalSection> &section() const { return m_section; }
    void setSection(std::optional<DevelopmentalSection> section);
    const QString &query() const { return m_query; }
    void setQuery(const QString &typed);
    // Tells the state a redraw is under way: identity increments then wait for its end.
    void setBuilding(bool building) { m_building = building; }

    const ArcadePlatformInputs &inputs() const { return m_inputs; }
    const std::optional<ArcadePlatformSnapshot> &snapshot() const { return m_snapshot; }
    bool hasStore() const { return bool(m_store); }
    // The player's journal, or null before the first load.
    const std::shared_ptr<ArcadePlatformStore> &store() const { return m_store; }
    // Puts a snapshot the journal returned in place while the load generation is still
    // `generation` and the hub is shown; false when it came too late.
    bool applySnapshot(int generation, const ArcadePlatformSnapshot &snapshot);
    const RevezWallet &wallet() const { return m_wallet; }
    ArcadePlatformPage page() const { return m_page; }
    const QList<DevelopmentalProgress> &developmentalProgress() const { return m_progress; }
    bool hasDevelopmentalStore() const { return bool(m_developmentalStore); }
    qint64 arcadeXp() const { return m_arcadeXp; }
    int generation() const { return m_generation; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    bool locked() const { return m_locked; }
    bool initialOpeningDone() const { return m_initialOpeningDone; }
    bool childDevice() const { return m_childDevice; }
    const std::optional<QString> &message() const { return m_message; }
    bool rewardsPending() const { return m_rewardsPending; }
    int rewardRefreshCount() const { return m_rewardRefreshCount; }
    const QString &appVersion() const { return m_appVersion; }
    IntNotifier *identityRevision() const { return m_identityRevision; }
    // The hub was opened restricted, or found itself on a child's device.
    bool restricted() const { return m_inputs.restricted || m_childDevice; }
    // The profile's language once a snapshot exists, else empty (the app's language).
    QString language() const;
    // The learner record's language ("learning_language", else "language"): "af" or "en" by its
    // first letters, none for anything else.
    static std::optional<QString> seededLanguage(const std::optional<QVariantMap> &student);
    bool disposed() const { return m_disposed; }

    // Saves a game its launch finished: ties it to its pack run, adventure trail and ladder stage,
    // writes it through the journal, records the stage and publishes its completion. Returns the
    // practice XP the save added, 0..1000.
    QCoro::Task<qint64> save(std::shared_ptr<ArcadePlatformLaunch> launch, ArcadeGameSession game);
    // The journal write of a save, the developmental import and the hub's new snapshot and rows.
    QCoro::Task<qint64> saveProgress(ArcadeGameSession game, ArcadePlatformStore journal, int generation);
    // The game with the hub's app version and this platform's name where its own are empty.
    ArcadeGameSession stampSession(const ArcadeGameSession &game) const;
    // Whether the parent turned this pack or check on; a refusal is shown while the hub is unchanged.
    QCoro::Task<bool> learningActive(QString contentId);
    // Equips an owned store item or buys any other with Revez, one at a time under busy.
    QCoro::Task<> purchase(ArcadeCosmetic item);
    // The checks' own saves: the reading check with its round stamped, the battery as given; the
    // returned snapshot shows in the hub. SessionChangedError once the hub moved on.
    QCoro::Task<> saveReadingCheck(QuickReadingCheckResult check, int generation);
    QCoro::Task<> saveBattery(ArcadeAssessmentResult check, int generation);
    // Opens a game or check: refusals stop silently; a launch game without a stage, pack or
    // practice opens its levels instead. Completes once the child has left the game.
    QCoro::Task<> launch(ArcadeGameDefinition game, int level, ArcadeLaunchOptions options);
    // The levels of a launch game; each stage chosen there (or next on a stage result) is launched.
    QCoro::Task<> launchLevels(ArcadeGameDefinition game);
    // A skill pack's own page, its games launched as the pack's run; the hub reloads afterwards.
    QCoro::Task<> launchPack(SkillPackDefinition pack, std::function<void()> onOpened = {});
    // The initial pack or check, and the initial practice, that a family screen asked for; the
    // hub is left once they were played.
    QCoro::Task<> launchInitialContent();
    QCoro::Task<> launchInitialPractice();
    // Which games may be played in the journal profile's language.
    ArcadeContentAccess access() const;
    // The launch's page wrappers: the stage frame (or the practice caption), the scope guard at the
    // launch's identity revision and the Arcade theme around it.
    QWidget *protect(const std::shared_ptr<ArcadePlatformLaunch> &launch, QWidget *page);
    QWidget *stageFrame(const std::shared_ptr<ArcadePlatformLaunch> &launch, QWidget *page);

    // Tests: runs after a save's journal write and before its developmental import.
    static void setBeforeDevelopmentalImportForTesting(std::function<void()> hook);

    // Where a failed language save is shown (the hub's snack bar).
    std::function<void(const QString &)> showMessage;
    // Opens the initial pack or check, or the initial practice; the hub's launch fills them.
    std::function<void()> openInitialContent;
    std::function<void()> openInitialPractice;
    // Opens a game from a card: the level ladder of a levelled game, else its detail sheet.
    std::function<void(const ArcadeGameDefinition &)> openDetail;
    // Opens a skill pack's own screen; the hub reloads when it closes.
    std::function<void(const SkillPackDefinition &)> openPack;
    // Pushes a page of the hub's launches and completes with what it closed with.
    std::function<QCoro::Task<QVariant>(QWidget *page, RouteSettings settings)> pushPage;
    // The skill pack page: given the pack, the journal, the launch of one of its games (game id, run
    // id, position) and the launch of a game outside the pack.
    using PackPlay = std::function<QCoro::Task<>(QString gameId, QString runId, int index)>;
    using PackPlayOutside = std::function<QCoro::Task<>(QString gameId)>;
    std::function<QWidget *(const SkillPackDefinition &, std::shared_ptr<ArcadePlatformStore>, PackPlay, PackPlayOutside)>
        packScreen;

Q_SIGNALS:
    void changed();
    // The initial pack or check, or the initial practice, was scheduled for after this frame.
    void initialContentScheduled();
    void initialPracticeScheduled();

private:
    struct Loaded;
    static QCoro::Task<> runLoad(QPointer<ArcadePlatformScreenState> self, int generation, ArcadePlatformInputs inputs);
    static QCoro::Task<> runRefresh(QPointer<ArcadePlatformScreenState> self, int generation, int count,
                                    QString playerKey);
    static QCoro::Task<> runLanguageSelection(QPointer<ArcadePlatformScreenState> self, QString code, QString message);
    bool current(int generation) const { return !m_disposed && m_generation == generation; }
    void clearForScope();
    void scheduleInitialOpenings(int generation);
    QCoro::Task<QWidget *> launchPage(std::shared_ptr<ArcadePlatformLaunch> launch);
    static QCoro::Task<> runStages(QPointer<ArcadePlatformScreenState> self, ArcadeGameDefinition game,
                                   ArcadePracticeGrades grades, int revision, QString scope, QString player,
                                   ArcadeStage first);
    static QCoro::Task<> syncStages(QPointer<ArcadePlatformScreenState> self, ArcadePracticeGrades grades, QString gameId);
    static QCoro::Task<> changeLanguageThrough(QPointer<ArcadePlatformScreenState> self, QString code);
    static QCoro::Task<> playFromPack(QPointer<ArcadePlatformScreenState> self, QString gameId,
                                      std::optional<QString> packId, std::optional<QString> runId,
                                      std::optional<int> index);
    bool samePlayer(int identityRevision, const QString &scope, const QString &player) const;

    ArcadePlatformInputs m_inputs;
    std::shared_ptr<ArcadePlatformStore> m_store;
    std::optional<ArcadePlatformSnapshot> m_snapshot;
    RevezWallet m_wallet;
    ArcadePlatformPage m_page = ArcadePlatformPage::home;
    std::shared_ptr<DevelopmentalProgressStore> m_developmentalStore;
    QList<DevelopmentalProgress> m_progress;
    qint64 m_arcadeXp = 0;
    int m_generation = 0;
    bool m_loading = true;
    bool m_busy = false;
    bool m_locked = false;
    bool m_initialOpeningDone = false;
    bool m_childDevice = true;
    std::optional<QString> m_message;
    bool m_rewardsPending = false;
    int m_rewardRefreshCount = 0;
    QString m_appVersion = QStringLiteral("unknown");
    IntNotifier *m_identityRevision;
    bool m_building = false;
    bool m_disposed = false;
    bool m_started = false;
    std::optional<DevelopmentalSection> m_section;
    QString m_query;
    bool m_openingInitialContent = false;
};
