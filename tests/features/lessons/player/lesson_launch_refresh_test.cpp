/*
 * Checks how a lesson player's state is brought up to date after launch: cloud settings are merged
 * in, narration settings and centre story files are resolved, and a level's stories are listed. A
 * real LessonLaunchRefresh with a real settings service works on m_state and asks a local fake
 * backend, whose answers the tests choose and often delay to create races. init() puts the story
 * LOCAL in the state and CLOUD in the default answer, so the story field tells whether a merge was
 * applied. Late answers can outlast a test, so cleanup() waits for the longest delay before it
 * destroys what they might touch.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/gateway_client.h"
#include "backend/app_contract/kestrova_firestore_store.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/lessons/player/lesson_launch_refresh.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/records/stories/centre_story_repo.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "platform/firebase/firebase_app.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/repositories/settings_repository.h"
#include "features/services/app_services/student_settings_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

const QString kLaunchSlug = QStringLiteral("ana");
// The path ends in the slug above; the two have to change together, or the settings requests miss
// the routes the tests set.
const QString kLaunchSettingsPath = QStringLiteral("/v1/app/student-settings/ana");
const QString kLaunchCentre = QStringLiteral("centre1");

QJsonObject launchSettingsAnswer(const QVariantMap &settings)
{
    // The timestamp is the same in each answer, so answers differ by their settings alone.
    return QJsonObject{{"settings", QJsonObject::fromVariantMap(settings)}, {"updatedAtMs", 1}};
}

void writeLaunchFile(const QString &path, const QByteArray &bytes)
{
    // QFile doesn't create folders, so the parents are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed check marks the test as failed but returns only from this helper; the calling test
    // goes on.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QVariant launchSectionsOf(const std::optional<QStringList> &sections)
{
    // Maps "no selection" to an invalid QVariant, which a data table can hold and QCOMPARE can
    // tell apart from a list.
    return sections ? QVariant(*sections) : QVariant();
}
} // namespace

class LessonLaunchRefreshTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<Preferences> m_prefs;
    // The object whose life the refresh is tied to. lateAnswer() destroys it midway to see that a
    // late answer is then dropped.
    std::unique_ptr<QObject> m_owner;
    std::unique_ptr<CentreStoryRepo> m_repo;
    // The refresh under test writes into this object directly, so tests prepare it first and read
    // the outcome from it. init() assigns a fresh state for each test.
    LessonPlayerState m_state;
    // Answers still on their way when a test ends would hold the client's connections.
    std::chrono::milliseconds m_longestDelay{0};

    // Calling this again with another user is how a test switches accounts, since the saved token
    // is replaced.
    void signIn(const QString &user) { awaitTask(TokenStore().saveToken(identityJwt(user, QStringLiteral("t1"), QStringLiteral("c1")))); }

    // The real service over the gateway; the device copy and the settings document hold nothing.
    std::shared_ptr<StudentSettingsService> settingsService()
    {
        // With all three sources answering nothing, whatever a merge applies can only have come
        // from the gateway.
        StudentSettingsService::Sources sources;
        sources.localSettings = [](QString) -> QCoro::Task<std::optional<StudentSettings>> { co_return std::nullopt; };
        sources.cloudSnapshot = [](QString) -> QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> { co_return std::nullopt; };
        sources.pendingRevision = [](std::optional<QString>, QJsonObject, QString, qint64) -> QCoro::Task<bool> { co_return false; };
        return std::make_shared<StudentSettingsService>(sources, m_prefs.get());
    }

    std::unique_ptr<LessonLaunchRefresh> refresh(std::optional<QVariantMap> overrides = std::nullopt,
                                                 std::optional<QString> franchise = std::nullopt,
                                                 LessonLaunchRefresh::CentreStoryLister lister = {},
                                                 std::chrono::milliseconds launchLimit = 2s)
    {
        LessonLaunchRefresh::Services services;
        services.settings = settingsService();
        services.centreStories = m_repo.get();
        // An empty lister leaves the listing to the repository, so storyList() reads real files
        // unless it passes one that throws.
        services.listCentreStories = std::move(lister);
        services.preferences = m_prefs.get();
        // Only the launch limit varies between tests. The default of two seconds leaves ample time
        // for an immediate answer, while lateAnswer() cuts it to 60 ms.
        LessonLaunchRefresh::Limits limits{launchLimit, 2s, 2s};
        return std::make_unique<LessonLaunchRefresh>(m_state, m_owner.get(),
                                                     LessonLaunchRefresh::Arguments{std::move(overrides), std::move(franchise)},
                                                     services, limits);
    }

    void answer(const QVariantMap &settings, std::chrono::milliseconds delay = 0ms)
    {
        // Keeps the longest delay handed out in this test, because cleanup() has to wait that
        // long. A test that sets a delayed route by itself must set the member by hand.
        m_longestDelay = std::max(m_longestDelay, delay);
        m_cloud.overrideRoute("GET", kLaunchSettingsPath, FakeReply::json(launchSettingsAnswer(settings)).after(delay));
    }

    QString centreFolder(const QString &language, const QString &level) const
    {
        // For English level 2 this gives the repository's root followed by centre1/EN/2.
        return m_repo->centreStoriesRoot() + u'/' + kLaunchCentre + u'/' + language + u'/' + level;
    }

    void writeCentreStory(const QString &language, const QString &level, const QString &slug, const QString &name,
                          bool withSpelling)
    {
        // File names are in capitals while the metadata keeps the slug as given: "kat" is stored
        // as KAT.JSON with the slug "kat", and storyList() expects "kat" back.
        const QString base = centreFolder(language, level) + u'/' + slug.toUpper();
        const QJsonObject meta{{"slug", slug}, {"name", name}, {"language", language == QLatin1String("AF") ? "Afrikaans" : "English"},
                               {"level", level}, {"created_at", "2025-03-01T08:00:00Z"}, {"updated_at", "2025-03-01T08:00:00Z"}};
        writeLaunchFile(base + QStringLiteral(".JSON"), QJsonDocument(meta).toJson());
        writeLaunchFile(base + QStringLiteral(".TXT"), "The cat sat.");
        writeLaunchFile(base + QStringLiteral(".BGP"), "1) Who?\na) Cat\nb) Dog\n@A");
        // The spelling list is optional. Without it the story still counts as complete, and the
        // refresh has to leave splPath unset.
        if (withSpelling)
            writeLaunchFile(base + QStringLiteral(".SPL"), "cat\nsat\n");
    }

    // Lets work still running (late answers, optional refreshes) end before the next step.
    void settle(std::chrono::milliseconds atLeast = 0ms)
    {
        // Two waits in a row: the fixed one covers answers that no tracked task is waiting for,
        // the second lasts until ErrorZone reports no running task.
        QTest::qWait(int(atLeast.count()));
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/launch_bundle"));
    }

    void cleanupTestCase()
    {
        AssetManifestCache::setBundleRootForTesting({});
        AppConfig::setForTesting(m_savedConfig);
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        // Has to come before the default answer at the end of init(), which would otherwise be
        // lost with the old routes.
        m_cloud.reset();
        FirebaseApp::resetForTesting();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        // Each test gets a base folder of its own, base-1, base-2 and so on, so centre stories
        // written by one test can't turn up in another's listing.
        m_repo = std::make_unique<CentreStoryRepo>(m_dir.filePath(QStringLiteral("base-%1").arg(m_files)),
                                                  std::make_shared<const KestrovaFirestoreStore>(), 200ms);
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        // Stored tokens could outlast a test; accountSwitchDropsTheMerge() leaves "u2" signed in.
        // They are removed before "u1" signs in.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        signIn(QStringLiteral("u1"));
        resetPlayProgressProviderForTests();
        m_owner = std::make_unique<QObject>();
        m_state = LessonPlayerState();
        m_state.studentId = kLaunchSlug;
        // The record and the state fields below start with the same story, level and language, so
        // a later difference is the work of the code under test.
        m_state.student = {{"slug", kLaunchSlug}, {"online_story", "LOCAL"}, {"online_level", "2"}, {"online_language", "English"}};
        m_state.story = QStringLiteral("LOCAL");
        m_state.language = QStringLiteral("English");
        m_state.level = QStringLiteral("2");
        // The default answer. A test that calls answer() again replaces it.
        answer({{"online_story", "CLOUD"}});
    }

    void cleanup()
    {
        // Waits out the longest delay plus 100 ms while the owner and repository still exist, so a
        // late answer finds them alive. A delay of 250 ms, for example, gives a wait of 350 ms.
        settle(m_longestDelay + 100ms);
        m_longestDelay = 0ms;
        m_owner.reset();
        m_repo.reset();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- the launch refresh and its guards ---------------------------------------------------------

    void lateAnswer_data()
    {
        // A keyword for what happens between the time-out and the late answer; an empty one means
        // that nothing happens and the answer must still be applied.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("story");
        QTest::newRow("applied when nothing moved on") << "" << "CLOUD";
        QTest::newRow("a finished section drops it") << "done" << "LOCAL";
        QTest::newRow("a reward session being prepared drops it") << "preparing" << "LOCAL";
        QTest::newRow("practice without rewards drops it") << "practice" << "LOCAL";
        QTest::newRow("the owner gone drops it") << "gone" << "LOCAL";
    }

    void lateAnswer()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, story);
        answer({{"online_story", "CLOUD"}}, 300ms);
        LogCapture log;
        // The launch may wait 60 ms while the answer takes 300 ms. The launch therefore gives up
        // first, and the test has the time in between to change the state.
        auto subject = refresh({}, std::nullopt, {}, 60ms);
        subject->startLaunchRefresh();
        QVERIFY(m_state.launchRefresh);
        // awaitTask() takes a task, so the shared result is wrapped in a small coroutine. The
        // handle is passed by value, which puts a copy in the coroutine's own frame.
        awaitTask([](SharedResult<> done) -> QCoro::Task<> { co_await done; }(*m_state.launchRefresh));
        QVERIFY(log.contains(QStringLiteral("VaduZizovu launch refresh timed out; using local lesson settings.")));
        // Giving up leaves the local story in place. Only after this does the row's event happen,
        // well before the answer is due.
        QCOMPARE(*m_state.story, QStringLiteral("LOCAL"));

        if (meanwhile == QLatin1String("done"))
            LessonProgressStore(m_state, *m_prefs).progressCtrl()->markDone(0);
        else if (meanwhile == QLatin1String("preparing"))
            m_state.preparingReward = true;
        else if (meanwhile == QLatin1String("practice"))
            m_state.practiceOnly = true;
        else if (meanwhile == QLatin1String("gone"))
            m_owner.reset();
        // The abandoned merge goes on untracked: an applied answer is waited for (on a loaded
        // machine it can come well after its 300 ms); a dropped one is given the same time plus
        // a margin and must still leave the local settings.
        if (story == QLatin1String("CLOUD"))
            QTRY_COMPARE_WITH_TIMEOUT(*m_state.story, story, 10000);
        else
            settle(400ms);
        // This matters for the dropped rows, which have only waited so far: the answer has had its
        // time and LOCAL must still stand.
        QCOMPARE(*m_state.story, story);
        // A lower bound only, because the narration refresh may ask the same path again. It proves
        // that the merge did send its request, so a dropped answer was really on its way.
        QCOMPARE(m_cloud.requestCount("GET", kLaunchSettingsPath) >= 1, true);
    }

    // The one test that waits for the real default limit.
    void defaultLimitIsThreeSeconds()
    {
        // Only the merge's request is late; the narration refresh that follows answers at once.
        m_longestDelay = 3300ms;
        // The counter is shared with the handler instead of being a local variable, since a
        // request may still be served after this function has returned.
        m_cloud.overrideRoute("GET", kLaunchSettingsPath, [calls = std::make_shared<int>(0)](const FakeRequest &) {
            FakeReply reply = FakeReply::json(launchSettingsAnswer({{"online_story", "CLOUD"}}));
            return ++*calls == 1 ? reply.after(3300ms) : reply;
        });
        LessonLaunchRefresh::Services services;
        services.settings = settingsService();
        services.centreStories = m_repo.get();
        services.preferences = m_prefs.get();
        // No limits are passed, so the class's own defaults apply, unlike in refresh().
        LessonLaunchRefresh subject(m_state, m_owner.get(), {}, services);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        awaitTask(subject.refreshLaunchDataInBackground());
        QVERIFY(log.contains(QStringLiteral("VaduZizovu launch refresh timed out; using local lesson settings.")));
        // The lower bound allows 100 ms for timers that fire early. The upper bound is the
        // answer's own delay, so staying below it shows that the limit ended the wait and not the
        // answer.
        QVERIFY2(clock.elapsed() >= 2900 && clock.elapsed() < 3300, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(*m_state.story, QStringLiteral("LOCAL"));
    }

    void inTimeRebuildsAndStartsOptionalRefreshes()
    {
        LogCapture log;
        // A null id counts as no home task, so the merge runs; homeTaskSendsNothing() shows the
        // effect of a real id.
        m_state.homeTaskId = QString();
        auto subject = refresh({}, kLaunchCentre);
        QSignalSpy rebuilds(subject.get(), &LessonLaunchRefresh::rebuildRequested);
        awaitTask(subject->refreshLaunchDataInBackground());
        QCOMPARE(*m_state.story, QStringLiteral("CLOUD"));
        // Only the merge's rebuild is certain at this point, as the optional refreshes may still
        // be running. The exact count follows after settle().
        QVERIFY(rebuilds.count() >= 1);
        // The centre was handed to refresh() as an argument and no story was written for it, yet
        // the load of the files is started and recorded in the state.
        QVERIFY(m_state.centreStoryFilesLoad);
        settle(100ms);
        QVERIFY(m_state.centreStoryFilesLoad->isDone());
        // The merge, then the centre story files and the narration settings.
        QCOMPARE(rebuilds.count(), 3);
        QVERIFY(log.contains(QStringLiteral("PLAY NARRATION enabled=")));
        QVERIFY(!log.contains(QStringLiteral("launch refresh skipped")));
    }

    void gatewayFailureIsSkipped()
    {
        m_cloud.overrideRoute("GET", kLaunchSettingsPath, FakeReply::empty(500));
        auto subject = refresh();
        // The service treats a failing gateway as no answer: the merge ends without a change.
        LogCapture log;
        // The failed request neither throws nor runs into the limit: the call ends normally and
        // the local story stays.
        awaitTask(subject->refreshLaunchDataInBackground());
        QCOMPARE(*m_state.story, QStringLiteral("LOCAL"));
        QVERIFY(!log.contains(QStringLiteral("timed out")));
    }

    void laterMergeWins()
    {
        int calls = 0;
        m_longestDelay = 250ms;
        // The first request gets FIRST after 250 ms, the second gets SECOND at once, so the older
        // merge's answer arrives last.
        m_cloud.overrideRoute("GET", kLaunchSettingsPath, [&calls](const FakeRequest &) {
            return ++calls == 1 ? FakeReply::json(launchSettingsAnswer({{"online_story", "FIRST"}})).after(250ms)
                                : FakeReply::json(launchSettingsAnswer({{"online_story", "SECOND"}}));
        });
        auto subject = refresh();
        ErrorZone::launch(subject->mergeFirestoreStudentSettings(kLaunchSlug));
        // The second merge starts only when the first request has reached the backend. Otherwise
        // the two could arrive in either order and the answers be swapped.
        QVERIFY(detail::spinUntil([this] { return m_cloud.requestCount("GET", kLaunchSettingsPath) == 1; }, 5000));
        awaitTask(subject->mergeFirestoreStudentSettings(kLaunchSlug));
        QCOMPARE(*m_state.story, QStringLiteral("SECOND"));
        // Lasts beyond the 250 ms, so FIRST has arrived by the time the story is compared again.
        settle(300ms);
        QCOMPARE(*m_state.story, QStringLiteral("SECOND"));
        // Each merge raises the number when it starts. The first one holds 1 and finds 2 when its
        // answer comes, which is how it knows that it has been overtaken.
        QCOMPARE(m_state.settingsRefreshGeneration, quint64(2));
    }

    void accountSwitchDropsTheMerge()
    {
        answer({{"online_story", "CLOUD"}}, 200ms);
        auto subject = refresh();
        // A QCoro task starts running when it is called, so the request goes out here, before
        // anything awaits the task.
        QCoro::Task<> merge = subject->mergeFirestoreStudentSettings(kLaunchSlug);
        QVERIFY(detail::spinUntil([this] { return m_cloud.requestCount("GET", kLaunchSettingsPath) == 1; }, 5000));
        // The account changes while the answer for "u1" is still on its way, so that answer must
        // not be applied under "u2".
        signIn(QStringLiteral("u2"));
        awaitTask(std::move(merge));
        QCOMPARE(*m_state.story, QStringLiteral("LOCAL"));
    }

    void homeTaskSendsNothing()
    {
        m_state.homeTaskId = QStringLiteral("task-1");
        auto subject = refresh();
        awaitTask(subject->refreshLaunchDataInBackground());
        settle(100ms);
        QCOMPARE(m_cloud.requestCount("GET", kLaunchSettingsPath), 0);
        QCOMPARE(*m_state.story, QStringLiteral("LOCAL"));
        // Not even a merge was begun: a home task keeps the settings it was launched with, and the
        // generation stays 0.
        QCOMPARE(m_state.settingsRefreshGeneration, quint64(0));
    }

    // --- what a merge applies ----------------------------------------------------------------------

    void loadedData_data()
    {
        QTest::addColumn<QVariantMap>("loaded");
        // An invalid value stands for "no selection", both here and in the expected sections.
        QTest::addColumn<QVariant>("localSections");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QVariant>("sections");
        const QStringList spelling{QStringLiteral("spelling")};
        QTest::newRow("a story of spaces keeps the local story")
            << QVariantMap{{"online_story", "   "}} << QVariant(spelling) << "LOCAL" << QVariant(spelling);
        // The result is no selection at all, not an empty one: the state's optional is reset, and
        // launchSectionsOf() gives an invalid value.
        QTest::newRow("an empty selection list clears the selection")
            << QVariantMap{{"online_lesson_sections", QVariantList()}} << QVariant(spelling) << "LOCAL" << QVariant();
        // Both keys are in the answer with different lists, so the outcome shows which is read
        // first: "reading" stays and "ticket" is ignored.
        QTest::newRow("lessonSections wins over the column")
            << QVariantMap{{"lessonSections", QVariantList{"reading"}}, {"online_lesson_sections", QVariantList{"ticket"}}}
            << QVariant() << "LOCAL" << QVariant(QStringList{QStringLiteral("reading")});
        QTest::newRow("an empty map changes nothing")
            << QVariantMap{{"currentStats", QVariantMap()}} << QVariant(spelling) << "LOCAL" << QVariant(spelling);
    }

    void loadedData()
    {
        QFETCH(QVariantMap, loaded);
        QFETCH(QVariant, localSections);
        QFETCH(QString, story);
        QFETCH(QVariant, sections);
        // The selection goes into the record and the state alike, as init() does for the story, so
        // that the merge starts from a consistent launch.
        if (localSections.isValid()) {
            m_state.student.insert(QStringLiteral("online_lesson_sections"), localSections);
            m_state.lessonSections = localSections.toStringList();
        }
        answer(loaded);
        auto subject = refresh();
        // The padded slug has to be trimmed: only the path ending in "ana" has an answer prepared.
        awaitTask(subject->mergeFirestoreStudentSettings(QStringLiteral("  ana ")));
        QCOMPARE(*m_state.story, story);
        QCOMPARE(launchSectionsOf(m_state.lessonSections), sections);
        QCOMPARE(m_state.settingsRefreshGeneration, quint64(1));
    }

    void changedSelectionMovesProgress()
    {
        m_state.student.insert(QStringLiteral("online_lesson_sections"), QStringList{QStringLiteral("spelling")});
        m_state.lessonSections = QStringList{QStringLiteral("spelling")};
        LessonProgressStore steps(m_state, *m_prefs);
        // The pointer is kept over the merge, so that the progress found under the new scope can
        // be compared with the state of the old controller.
        PlayProgressController *before = steps.progressCtrl();
        before->setSessionId(QStringLiteral("session-7"));
        before->setPracticeSpellingMs(1500);
        const QString oldScope = steps.progressScope();

        answer({{"online_lesson_sections", QVariantList{"reading", "ticket"}}});
        auto subject = refresh();
        awaitTask(subject->mergeFirestoreStudentSettings(kLaunchSlug));
        // The answer lists reading before ticket, but the state holds ticket first, so the merge
        // doesn't keep the order in which sections were sent.
        QCOMPARE(launchSectionsOf(m_state.lessonSections), QVariant(QStringList{QStringLiteral("ticket"), QStringLiteral("reading")}));
        // The scope depends on the selected sections, so a new selection means a new scope. The
        // progress made so far, session id included, has to be carried over to it.
        QVERIFY(steps.progressScope() != oldScope);
        QCOMPARE(steps.progressRead(), before->state());
        QCOMPARE(steps.progressRead().sessionId(), QStringLiteral("session-7"));
        // The move happens in memory only; nothing may be written to the preferences by a merge.
        QVERIFY(m_prefs->keys().isEmpty());
    }

    // --- narration ---------------------------------------------------------------------------------

    void narration_data()
    {
        QTest::addColumn<QVariantMap>("overrides");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("wpm");
        QTest::newRow("home task defaults") << QVariantMap() << QVariantMap() << false << "en-ZA" << 120;
        // The record's values are text and get converted: "yes" becomes true, " af-ZA " is trimmed
        // and "95" becomes 95.
        QTest::newRow("record beats the defaults")
            << QVariantMap() << QVariantMap{{"narration_enabled", "yes"}, {"narration_language", " af-ZA "}, {"preferred_wpm", "95"}}
            << true << "af-ZA" << 95;
        QTest::newRow("overrides beat the record")
            << QVariantMap{{"narrationEnabled", false}, {"narrationLanguage", "en-GB"}, {"preferredWpm", 140}}
            << QVariantMap{{"narration_enabled", true}, {"narration_language", "af-ZA"}, {"preferred_wpm", "95"}}
            << false << "en-GB" << 140;
        // Precedence is decided key by key: the language comes from the top level, while the
        // speed, absent there, is still taken from the nested map as 80.
        QTest::newRow("top level beats nested overrides")
            << QVariantMap{{"lessonOverrides", QVariantMap{{"narrationLanguage", "nested"}, {"preferredWpm", "80"}}},
                           {"narrationLanguage", "top"}}
            << QVariantMap() << false << "top" << 80;
        // A blank language and the word "fast" are passed over. The record's "12.5" isn't a whole
        // number either, so the speed ends at the default of 120.
        QTest::newRow("blank and unreadable values fall through")
            << QVariantMap{{"narrationLanguage", "  "}, {"preferredWpm", "fast"}}
            << QVariantMap{{"preferred_wpm", "12.5"}} << false << "en-ZA" << 120;
    }

    void narration()
    {
        QFETCH(QVariantMap, overrides);
        QFETCH(QVariantMap, record);
        QFETCH(bool, enabled);
        QFETCH(QString, language);
        QFETCH(int, wpm);
        // A home task keeps the gateway out of it, as the request count at the end confirms, so
        // only overrides, record and defaults decide.
        m_state.homeTaskId = QStringLiteral("task-1");
        m_state.student.insert(record);
        LogCapture log;
        auto subject = refresh(overrides);
        awaitTask(subject->loadNarrationSettingsForStudent(kLaunchSlug));
        QCOMPARE(m_state.narrationEnabled, enabled);
        QCOMPARE(m_state.narrationLanguage, language);
        QCOMPARE(m_state.preferredWpm, wpm);
        QVERIFY(log.contains(QStringLiteral("PLAY NARRATION language=") + language));
        QVERIFY(log.contains(QStringLiteral("PLAY NARRATION preferredWpm=%1").arg(wpm)));
        QCOMPARE(m_cloud.requestCount("GET", kLaunchSettingsPath), 0);
    }

    // --- centre story files ------------------------------------------------------------------------

    void centreStoryFiles_data()
    {
        QTest::addColumn<bool>("withSpelling");
        // Names the place that supplies the centre: the player's state, the argument to the
        // refresh or the learner's record. Only that one is filled in.
        QTest::addColumn<QString>("franchiseFrom");
        QTest::addColumn<QString>("presetSpl");
        QTest::addColumn<QString>("presetLabel");
        QTest::addColumn<QString>("label");
        QTest::newRow("no spelling list, label from the name")
            << false << "state" << "" << "" << "Sunny Day";
        QTest::newRow("spelling list, franchise from the argument") << true << "argument" << "" << "" << "Sunny Day";
        QTest::newRow("franchise from the record, label kept") << true << "record" << "" << "Mine" << "Mine";
        // A spelling path that is already set wins over the centre's own list, although the story
        // has one. The text and question paths still come from the centre.
        QTest::newRow("overrides spelling path kept")
            << true << "state" << "assets/LEVEL2/OWN.SPL" << "" << "Sunny Day";
    }

    void centreStoryFiles()
    {
        QFETCH(bool, withSpelling);
        QFETCH(QString, franchiseFrom);
        QFETCH(QString, presetSpl);
        QFETCH(QString, presetLabel);
        QFETCH(QString, label);
        // The name is written with spaces around it, so the expected label "Sunny Day" also shows
        // that it is trimmed.
        writeCentreStory(QStringLiteral("EN"), QStringLiteral("2"), QStringLiteral("SUNNY"), QStringLiteral("  Sunny Day "),
                         withSpelling);
        m_state.story = QStringLiteral("SUNNY");
        if (franchiseFrom == QLatin1String("state"))
            m_state.franchiseId = kLaunchCentre;
        else if (franchiseFrom == QLatin1String("record"))
            m_state.student.insert(QStringLiteral("franchise_id"), kLaunchCentre);
        // An empty preset means "leave unset"; storing an empty string would count as a value
        // instead.
        if (!presetSpl.isEmpty())
            m_state.splPath = presetSpl;
        if (!presetLabel.isEmpty())
            m_state.storyLabel = presetLabel;

        LogCapture log;
        auto subject = refresh({}, franchiseFrom == QLatin1String("argument") ? std::optional<QString>(kLaunchCentre) : std::nullopt);
        awaitTask(subject->resolveCentreStoryFiles());
        const QString base = centreFolder(QStringLiteral("EN"), QStringLiteral("2")) + QStringLiteral("/SUNNY");
        QCOMPARE(m_state.txtPath, std::optional<QString>(base + QStringLiteral(".TXT")));
        QCOMPARE(m_state.bgpPath, std::optional<QString>(base + QStringLiteral(".BGP")));
        // Three outcomes in order of precedence: the preset path, the centre's file, or no path
        // when the story has no spelling list.
        if (!presetSpl.isEmpty())
            QCOMPARE(m_state.splPath, std::optional<QString>(presetSpl));
        else if (withSpelling)
            QCOMPARE(m_state.splPath, std::optional<QString>(base + QStringLiteral(".SPL")));
        else
            QVERIFY(!m_state.splPath);
        QCOMPARE(m_state.storyLabel.value_or(QString()), label);
        QVERIFY(log.contains(QStringLiteral("📚 Using centre story files ") + base + QStringLiteral(".TXT")));
    }

    void centreStoryFilesWithoutCentreOrStory()
    {
        m_state.story = QStringLiteral("SUNNY");
        // First there is a story but no centre to look in. Then the centre is set, but no file for
        // SUNNY was written, and the paths must stay unset again.
        auto subject = refresh();
        awaitTask(subject->resolveCentreStoryFiles());
        QVERIFY(!m_state.txtPath);
        m_state.franchiseId = kLaunchCentre;
        awaitTask(subject->resolveCentreStoryFiles());
        QVERIFY(!m_state.txtPath);
    }

    // --- the story list of a level -----------------------------------------------------------------

    void storyList_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("centre");
        QTest::addColumn<bool>("centreFails");
        QTest::addColumn<QStringList>("expected");
        // No centre stories are written for this row, so the list is made of the built-ins in the
        // bundle chosen by initTestCase().
        QTest::newRow("Afrikaans level 2") << "Afrikaans" << "2" << QStringList() << false << QStringList{"HOND", "KAT"};
        QTest::newRow("English level 3 leaves LEVEL30 and non-lists out")
            << "English" << "3" << QStringList() << false << QStringList{"ANT", "FROG"};
        // "kat" and the built-in KAT count as the same story, and the centre's spelling stays. The
        // remaining built-in, HOND, follows the centre's stories.
        QTest::newRow("a centre slug hides the built-in in another case")
            << "Afrikaans" << "2" << QStringList{"kat", "Muis"} << false << QStringList{"kat", "Muis", "HOND"};
        // The centre's "kat" is on disk here too, but the listing throws. With no centre slug to
        // hide it, the built-in KAT is back in the list.
        QTest::newRow("a failing centre listing still lists the built-ins")
            << "Afrikaans" << "2" << QStringList{"kat"} << true << QStringList{"HOND", "KAT"};
        QTest::newRow("no such level") << "English" << "9" << QStringList() << false << QStringList();
    }

    void storyList()
    {
        QFETCH(QString, language);
        QFETCH(QString, level);
        QFETCH(QStringList, centre);
        QFETCH(bool, centreFails);
        QFETCH(QStringList, expected);
        m_state.language = language;
        m_state.franchiseId = kLaunchCentre;
        const QString folder = language == QLatin1String("Afrikaans") ? QStringLiteral("AF") : QStringLiteral("EN");
        // The slug doubles as the story's name, and no spelling list is written, as the listing
        // looks at neither here.
        for (const QString &slug : centre)
            writeCentreStory(folder, level, slug, slug, false);
        LessonLaunchRefresh::CentreStoryLister lister;
        if (centreFails) {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The exception is then carried by the task and surfaces where that is awaited, not at
            // the call.
            lister = [](QString, QString, QString) -> QCoro::Task<QList<CentreStoryMeta>> {
                throw AppException(QStringLiteral("centre folder unreadable"));
                co_return {};
            };
        }
        LogCapture log;
        auto subject = refresh({}, std::nullopt, lister);
        QCOMPARE(awaitTask(subject->loadStorySlugsForLevel(level)), expected);
        // The warning has to appear exactly when the listing fails, so the other rows also check
        // that it is absent.
        QCOMPARE(log.contains(QStringLiteral("⚠️ Failed to load centre story slugs: ")), centreFails);
    }
};

// The refresh needs only a QObject as its owner and no widget, so this test runs without a GUI
// application.
KESTROVA_GUILESS_TEST_MAIN(LessonLaunchRefreshTest)
#include "lesson_launch_refresh_test.moc"
