/*
 * Drives the section launches of a lesson player against a navigator whose pages close themselves,
 * and checks the arguments a screen receives, the value the launch answers with and what ends up
 * saved. Before a test row, init() rebuilds the process-wide services, the database, the login
 * token and the navigator; the test then builds a player, optionally after storing a reward
 * account. A launch pushes a route, recordingPage() notes its arguments in m_opened and pops with
 * the value from m_results, and the launch's task finishes with that value interpreted. Results
 * must therefore be filled in before launching, and m_opened read afterwards. Saved progress is
 * checked through a second store reading the same preferences.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "silent_audio.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/asset_manifest_cache.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "core/values/lesson_sections.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/lessons/player/activities/eye_kinetics_screen.h"
#include "features/lessons/player/lesson_section_launches.h"
#include "features/lessons/player/section_arguments.h"
#include "features/lessons/player/state/lesson_progress_store.h"
#include "features/lessons/player/state/play_progress_controller.h"
#include "features/lessons/player/vadu_zizovu_controller.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "backend/sync/node_sync_service.h"

#include <QComboBox>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The one learner used throughout: the player's arguments, the fake service's account and the
// stored snapshot carry this id, so they all concern the same account.
const QString kSlaLearner = QStringLiteral("amy");

// Both the fake service and storeAccount() take their account from here, so the remote and the
// stored copy agree. The policy fingerprint is overwritten last, with the constant of the local
// reward factory, so that the documents name the policy that factory works with.
RewardDocs slaAccountDocs()
{
    RewardDocs docs = RewardDocs::centreLearner();
    docs.withPolicy().withProgress().set(QStringLiteral("policy.fingerprint"),
                                         LocalLessonRewardFactory::kLocalLessonPolicyFingerprint);
    return docs;
}

// The looked-up section is dereferenced unchecked, so the id has to be a known section id.
// results() therefore swaps an empty id for "reading" before calling this.
int slaIndexOf(const QString &sectionId)
{
    return lessonSectionProgressIndex(*lessonSectionFromId(sectionId));
}

} // namespace

class LessonSectionLaunchesTest : public QObject
{
    Q_OBJECT

private:
    // Its origin becomes the cloud API address in init(). Being the first member, it is destroyed
    // last, after everything that might still talk to it.
    FakeRewardsService m_fake;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    QTemporaryDir m_dir;
    // Numbers the preferences files, so that a new player never reads the progress an earlier one
    // saved in the shared directory.
    int m_prefsFiles = 0;
    // The order from here to the player matters: members are destroyed in reverse, so the player
    // goes before the page, navigator and preferences it was given access to, and the database
    // goes last of these.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<QObject> m_page;
    std::unique_ptr<VaduZizovuController> m_player;
    // Route → the arguments of its latest opening; route → the value its page closes with.
    QHash<QString, QVariantMap> m_opened;
    // A route without an entry yields an invalid QVariant, which is how a page closing without a
    // result is played.
    QHash<QString, QVariant> m_results;

    LessonPlayerState &state() { return m_player->state(); }
    LessonSectionLaunches &launches() { return m_player->sectionLaunches(); }

    // Stands for a real screen. The pop is queued with a zero delay because the page is still
    // being built here; it runs once control returns to the event loop, after the push. The result
    // is captured now, so later changes to m_results affect only later openings. Using the
    // navigator as timer context drops the pop if the navigator is destroyed first.
    QWidget *recordingPage(const QString &route, const QVariantMap &arguments)
    {
        m_opened.insert(route, arguments);
        auto *page = new QWidget;
        QTimer::singleShot(0, m_nav.get(), [nav = m_nav.get(), result = m_results.value(route)] { nav->pop(result); });
        return page;
    }

    // Passing a route leaves it out of the table, which is how missingRoute() gets a navigator
    // that cannot open it. Spelling and practice spelling share "/spelling", and eye kinetics has
    // no entry because it is pushed without a route.
    void makeNavigator(const QString &leftOut = QString())
    {
        RouteTable routes{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }}};
        for (const char *name : {"/perceptReading", "/perceptSpelling", "/perceptSpellingAdvanced", "/spelling", "/ticket", "/reading"}) {
            const QString route = QString::fromLatin1(name);
            if (route != leftOut)
                routes.insert(route, [this, route](const RouteSettings &settings) {
                    return recordingPage(route, sectionArgumentsOf(settings.arguments));
                });
        }
        m_nav = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_nav->resize(600, 400);
    }

    // A shown lesson player for amy: English level 3 of story "S" with `sections`.
    void makePlayer(const QStringList &sections = lessonSectionOrder())
    {
        // The old player goes first, since it holds plain pointers to the page and preferences
        // that the next lines replace.
        m_player.reset();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_prefsFiles)));
        m_page = std::make_unique<QObject>();
        VaduZizovuArguments arguments;
        arguments.studentId = kSlaLearner;
        m_player = std::make_unique<VaduZizovuController>(
            arguments, m_page.get(),
            [] {
                return silentAudioService();
            },
            m_prefs.get());
        // The player gets a function and not a pointer, so it sees whichever navigator m_nav holds
        // at the moment it asks.
        m_player->setNavigatorSource([this] { return m_nav.get(); });
        state().student = QVariantMap{{QStringLiteral("slug"), kSlaLearner}, {QStringLiteral("name"), QStringLiteral("Amy")}};
        state().language = QStringLiteral("English");
        state().level = QStringLiteral("3");
        state().story = QStringLiteral("S");
        state().lessonSections = sections;
        state().loading = false;
        // Hydrating from an empty object starts the progress controller with no section done, so a
        // mark seen later comes from the test.
        m_player->steps().progressCtrl()->hydrateFromPrefs(QJsonObject());
    }

    // The scope key is built from the same user, tenant and centre as the token saved in init().
    // Tests that want a reward session call this before launching; without it the launches run
    // without one.
    void storeAccount()
    {
        const RewardAccountSnapshot snapshot
            = RewardAccountSnapshot::fromJson(slaAccountDocs().map(), kSlaLearner, RewardDocs::kTenant);
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            kSlaLearner, RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre),
            snapshot)));
    }

    // Maps a row's name to the launch it tests. This is a plain function that hands on the
    // launch's own task, so the name is needed only during the call. "practice" has no branch: it,
    // like any unlisted name, reaches the last return.
    QCoro::Task<bool> launch(const QString &name)
    {
        LessonSectionLaunches &l = launches();
        if (name == QLatin1String("perceptReading"))
            return l.openPerceptReading();
        if (name == QLatin1String("perceptSpelling"))
            return l.openPerceptSpelling();
        if (name == QLatin1String("perceptSpellingAdvanced"))
            return l.openPerceptSpellingAdvanced();
        if (name == QLatin1String("spelling"))
            return l.openSpelling();
        if (name == QLatin1String("ticket"))
            return l.openTicket();
        if (name == QLatin1String("reading"))
            return l.openReading();
        return l.openPracticeSpellingScreen();
    }

    // Returns the done flags by section index, to be read with slaIndexOf(). Loading works on a
    // copy of the state, which keeps it apart from the player's own, and going through the
    // preferences proves that a mark was written and not just held in memory.
    QList<bool> savedDone()
    {
        // A second set of steps over the same preferences reads what was saved.
        LessonPlayerState copy = state();
        LessonProgressStore steps(copy, *m_prefs);
        awaitTask(steps.loadProgress());
        return steps.progressRead().done();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If the directory could not be made, Qt Test skips the test functions, as the preferences
        // files would have nowhere to go.
        QVERIFY(m_dir.isValid());
        // Kept as the starting point for init() as well as for the final restore, so settings do
        // not pile up from row to row.
        m_savedConfig = AppConfig::values();
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/lesson_rewards_fixture"));
    }

    void cleanupTestCase()
    {
        AssetManifestCache::setBundleRootForTesting(QString());
        AppConfig::setForTesting(m_savedConfig);
    }

    // Qt Test runs this before every test function and again for every data row, so rows cannot
    // see each other's tokens, accounts or recorded openings.
    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waiting here means the fresh database is open before the services below are reset and
        // the stores start writing.
        awaitTask(LocalDatabase::instance().database());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // Both tokens are removed before the new one is saved, so that the identity below is the
        // only one a session can be read from.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        // User u1 with this tenant and centre is the identity storeAccount() files the reward
        // account under. Changing one without the other would leave the account in a scope the
        // session does not match.
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // A coroutine that ends at once, so reward recovery does no work in the background of a
        // test.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        RewardAccountStore::instance().resetForTesting();
        LessonRewardJournal::instance().resetForTesting();
        ArcadeCloudService::Timing timing;
        // A short limit keeps a request that gets no answer from holding up a test for long.
        timing.requestLimit = 150ms;
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        // Must follow the reset above, which would otherwise take the account away again.
        m_fake.setAccount(kSlaLearner, slaAccountDocs().map());
        m_opened.clear();
        m_results.clear();
        makeNavigator();
    }

    void cleanup()
    {
        // Waits for tasks still running in the error zone, since they may use the player,
        // navigator or database destroyed below.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Users go before what they use: the player first, then its page, the navigator and the
        // preferences.
        m_player.reset();
        m_page.reset();
        m_nav.reset();
        m_prefs.reset();
        // One pass of the event loop lets callbacks and deletions queued by the teardown run while
        // the database still exists.
        QTest::qWait(0);
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    // Without a reward account every launch opens without a reward session: the arguments are
    // the lesson's own.
    void arguments_data()
    {
        QTest::addColumn<QString>("launchName");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QVariantMap>("expected");
        // Only whether this is empty counts: a filled cell means the screen must receive a
        // completion operation, an empty one that it must not.
        QTest::addColumn<QString>("completion");

        // An invalid value in an expected map means that the key must be passed, but with nothing
        // in it. That differs from a key left out.
        const QVariant none;
        // A marker for the session id, which is not known until the player has made one;
        // arguments() puts the real id in its place.
        const QString sid = QStringLiteral("<sid>");
        const QVariantMap common{{QStringLiteral("student_slug"), kSlaLearner},
                                 {QStringLiteral("language"), QStringLiteral("English")},
                                 {QStringLiteral("level"), QStringLiteral("3")},
                                 {QStringLiteral("session_id"), sid}};
        // Adds the shared entries to a row's own ones. A key the row already has is kept, and the
        // map is taken by value, so the shared entries stay as they are for the next row.
        auto with = [&common](QVariantMap extra) {
            for (auto it = common.cbegin(); it != common.cend(); ++it)
                if (!extra.contains(it.key()))
                    extra.insert(it.key(), it.value());
            return extra;
        };

        // With no percept reading story set, the lesson's "S" fills story, story_name and title,
        // while the label comes from the state's "Label". A speed of 0 gives 0 ms.
        QTest::newRow("percept reading at 0")
            << QStringLiteral("perceptReading") << QStringLiteral("/perceptReading") << QVariantMap{}
            << with({{QStringLiteral("readingWpm"), 0}, {QStringLiteral("wpm"), 0}, {QStringLiteral("ms"), 0},
                     {QStringLiteral("mode"), QStringLiteral("full")}, {QStringLiteral("story"), QStringLiteral("S")},
                     {QStringLiteral("story_name"), QStringLiteral("S")}, {QStringLiteral("title"), QStringLiteral("S")},
                     {QStringLiteral("storyLabel"), QStringLiteral("Label")}})
            << QStringLiteral("perceptual_reading");
        // Its own story P9 replaces the lesson's in all four texts, the label included, so "Label"
        // must not show up. The speed of 120 goes out under both wpm keys, with ms at 1.
        QTest::newRow("percept reading at 120 with its own story")
            << QStringLiteral("perceptReading") << QStringLiteral("/perceptReading")
            << QVariantMap{{QStringLiteral("perceptReadingWpm"), 120}, {QStringLiteral("perceptReadingStory"), QStringLiteral("P9")}}
            << with({{QStringLiteral("readingWpm"), 120}, {QStringLiteral("wpm"), 120}, {QStringLiteral("ms"), 1},
                     {QStringLiteral("mode"), QStringLiteral("full")}, {QStringLiteral("story"), QStringLiteral("P9")},
                     {QStringLiteral("story_name"), QStringLiteral("P9")}, {QStringLiteral("title"), QStringLiteral("P9")},
                     {QStringLiteral("storyLabel"), QStringLiteral("P9")}})
            << QStringLiteral("perceptual_reading");
        // Without a file the story falls back to DA1 and not to the lesson's "S". The 300 is the
        // state's perceptSpellingMs, sent under the general key spellingMs.
        QTest::newRow("percept spelling without a file")
            << QStringLiteral("perceptSpelling") << QStringLiteral("/perceptSpelling") << QVariantMap{}
            << with({{QStringLiteral("story"), QStringLiteral("DA1")}, {QStringLiteral("storyLabel"), QStringLiteral("DA1")},
                     {QStringLiteral("spellingMs"), 300}})
            << QString();
        // Same fallback to DA1, but the time is taken from perceptSpellingAdvMs, hence 400 and not
        // 300.
        QTest::newRow("sight words without a file")
            << QStringLiteral("perceptSpellingAdvanced") << QStringLiteral("/perceptSpellingAdvanced") << QVariantMap{}
            << with({{QStringLiteral("story"), QStringLiteral("DA1")}, {QStringLiteral("storyLabel"), QStringLiteral("DA1")},
                     {QStringLiteral("spellingMs"), 400}})
            << QString();
        QTest::newRow("sight words with a file")
            << QStringLiteral("perceptSpellingAdvanced") << QStringLiteral("/perceptSpellingAdvanced")
            << QVariantMap{{QStringLiteral("perceptSpellingAdvFile"), QStringLiteral("DE2")}}
            << with({{QStringLiteral("story"), QStringLiteral("DE2")}, {QStringLiteral("storyLabel"), QStringLiteral("DE2")},
                     {QStringLiteral("spellingMs"), 400}})
            << QString();
        // Here spellingMs carries the lesson's own spellingMs, 200, which tells it apart from the
        // 300, 400 and 700 of the other spelling screens.
        QTest::newRow("spelling") << QStringLiteral("spelling") << QStringLiteral("/spelling")
                                  << QVariantMap{{QStringLiteral("splPath"), QStringLiteral("/c/S.SPL")}}
                                  << with({{QStringLiteral("story"), QStringLiteral("S")},
                                           {QStringLiteral("storyLabel"), QStringLiteral("Label")},
                                           {QStringLiteral("readingWpm"), 150}, {QStringLiteral("spellingMs"), 200},
                                           {QStringLiteral("splPath"), QStringLiteral("/c/S.SPL")}})
                                  << QStringLiteral("spelling");
        // The lesson's language reaches the ticket screen, whose answer feedback speaks it.
        for (const char *language : {"English", "Afrikaans"})
            QTest::newRow(qPrintable(QStringLiteral("ticket, %1 lesson").arg(QLatin1String(language))))
                << QStringLiteral("ticket") << QStringLiteral("/ticket")
                << QVariantMap{{QStringLiteral("language"), QString::fromLatin1(language)}}
                << QVariantMap{{QStringLiteral("group"), QStringLiteral("4")},
                               {QStringLiteral("ticketMs"), 900},
                               {QStringLiteral("mode"), QStringLiteral("letters")},
                               {QStringLiteral("student_slug"), kSlaLearner},
                               {QStringLiteral("language"), QString::fromLatin1(language)},
                               {QStringLiteral("session_id"), sid}}
                << QString();
        // The one reading mode is sent under three keys, and all three have to agree.
        QTest::newRow("reading with centre files")
            << QStringLiteral("reading") << QStringLiteral("/reading")
            << QVariantMap{{QStringLiteral("txtPath"), QStringLiteral("/c/S.TXT")}, {QStringLiteral("bgpPath"), QStringLiteral("/c/S.BGP")}}
            << with({{QStringLiteral("story"), QStringLiteral("S")}, {QStringLiteral("storyLabel"), QStringLiteral("Label")},
                     {QStringLiteral("mode"), QStringLiteral("line")}, {QStringLiteral("readingMode"), QStringLiteral("line")},
                     {QStringLiteral("reading_mode"), QStringLiteral("line")}, {QStringLiteral("readingWpm"), 150},
                     {QStringLiteral("txtPath"), QStringLiteral("/c/S.TXT")}, {QStringLiteral("bgpPath"), QStringLiteral("/c/S.BGP")}})
            << QString();
        // The two paths must still be present as keys, with invalid values, when the lesson has no
        // files.
        QTest::newRow("reading without centre files")
            << QStringLiteral("reading") << QStringLiteral("/reading") << QVariantMap{}
            << with({{QStringLiteral("story"), QStringLiteral("S")}, {QStringLiteral("storyLabel"), QStringLiteral("Label")},
                     {QStringLiteral("mode"), QStringLiteral("line")}, {QStringLiteral("readingMode"), QStringLiteral("line")},
                     {QStringLiteral("reading_mode"), QStringLiteral("line")}, {QStringLiteral("readingWpm"), 150},
                     {QStringLiteral("txtPath"), none}, {QStringLiteral("bgpPath"), none}})
            << QString();
        // Practice gets no student_slug, and its session_id is present but invalid even though the
        // lesson has one. Its time is practiceSpellingMs, 700. The map is written out in full
        // because the shared entries would add the slug and the session id.
        QTest::newRow("practice spelling")
            << QStringLiteral("practice") << QStringLiteral("/spelling") << QVariantMap{}
            << QVariantMap{{QStringLiteral("language"), QStringLiteral("English")},
                           {QStringLiteral("level"), QStringLiteral("3")},
                           {QStringLiteral("story"), QStringLiteral("S")},
                           {QStringLiteral("storyLabel"), QStringLiteral("Label")},
                           {QStringLiteral("readingWpm"), 150},
                           {QStringLiteral("spellingMs"), 700},
                           {QStringLiteral("splPath"), none},
                           {QStringLiteral("session_id"), none},
                           {QStringLiteral("practice"), true}}
            << QStringLiteral("practice_spelling");
    }

    void arguments()
    {
        QFETCH(QString, launchName);
        QFETCH(QString, route);
        QFETCH(QVariantMap, settings);
        QFETCH(QVariantMap, expected);
        QFETCH(QString, completion);

        makePlayer();
        LessonPlayerState &s = state();
        // The times and speeds all differ (150, 200, 300, 400, 700, 900), so a launch that reads
        // the wrong field fails with a telling number.
        s.storyLabel = QStringLiteral("Label");
        s.readingMode = QStringLiteral("line");
        s.readingWpm = 150;
        s.spellingMs = 200;
        s.perceptSpellingMs = 300;
        s.perceptSpellingAdvMs = 400;
        s.practiceSpellingMs = 700;
        s.ticketGroup = QStringLiteral("4");
        s.ticketSpeedMs = 900;
        s.ticketMode = QStringLiteral("letters");
        // A row that names no speed gets 0, which is what the "at 0" row relies on.
        s.perceptReadingWpm = settings.value(QStringLiteral("perceptReadingWpm"), 0).toInt();
        if (settings.contains(QStringLiteral("language")))
            s.language = settings.value(QStringLiteral("language")).toString();
        // Pairs a settings key with the state member it fills, so a row sets only what it names.
        // Members without a key keep the value from makePlayer(), which is how the rows without a
        // file or path come about. The list compiles only while all five members have the same
        // type.
        for (auto [key, field] : {std::pair{"perceptReadingStory", &LessonPlayerState::perceptReadingStory},
                                  std::pair{"perceptSpellingAdvFile", &LessonPlayerState::perceptSpellingAdvFile},
                                  std::pair{"splPath", &LessonPlayerState::splPath},
                                  std::pair{"txtPath", &LessonPlayerState::txtPath},
                                  std::pair{"bgpPath", &LessonPlayerState::bgpPath}}) {
            if (settings.contains(QString::fromLatin1(key)))
                s.*field = settings.value(QString::fromLatin1(key)).toString();
        }
        // The lesson holds a session id; practice still opens without one.
        awaitTask(m_player->steps().ensureSessionId());
        const QString sessionId = m_player->steps().sessionId();
        QVERIFY(!sessionId.isEmpty());

        // False is right here: m_results is empty, so the page closes without a value and nothing
        // counts as completed.
        QVERIFY(!awaitTask(launch(launchName)));
        QVERIFY(m_opened.contains(route));
        // A copy, because the checks below take entries out until only those listed in the row
        // remain.
        QVariantMap opened = m_opened.value(route);

        // The learner record goes to every screen; the completion operation only where listed.
        QCOMPARE(opened.take(QStringLiteral("student")).toMap(), s.student);
        // take() gives an invalid value when the key is absent, so validity tells whether an
        // operation was passed, and the key is gone before the key lists are compared.
        const QVariant operation = opened.take(QStringLiteral("onSectionCompleted"));
        QCOMPARE(operation.isValid(), !completion.isEmpty());
        if (!completion.isEmpty())
            QVERIFY(sectionCompletedOf({{QStringLiteral("onSectionCompleted"), operation}}));
        QVERIFY(!opened.contains(QStringLiteral("rewardAttempt")));

        // Swaps the marker for the real id. Rows without the marker, such as practice, pass
        // through unchanged.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it.value() == QVariant(QStringLiteral("<sid>")))
                it.value() = sessionId;
        // QMap returns its keys sorted, so equal lists mean the same set of keys: an extra
        // argument fails just as a missing one does.
        QCOMPARE(QStringList(opened.keys()), QStringList(expected.keys()));
        // Validity is compared besides the value, so that an empty text cannot pass where no value
        // is expected.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(opened.value(it.key()) == it.value() && opened.value(it.key()).isValid() == it.value().isValid(),
                     qPrintable(it.key()));
    }

    // What a screen's result means, what the launch marks and what it keeps for the review.
    void results_data()
    {
        QTest::addColumn<QString>("launchName");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("completed");
        // The section id whose done flag the launch must save, or empty if no flag may change.
        QTest::addColumn<QString>("marked");
        // The key under which the whole result must be kept, or empty if nothing may be kept.
        QTest::addColumn<QString>("reviewKey");

        const QVariant done = true;
        const QVariant doneMap = QVariantMap{{QStringLiteral("completed"), true}};
        const QString none;
        // This screen and the sight words one complete only on a bare true; a map that says
        // completed is not enough for them, though it is for percept reading, spelling, reading
        // and the ticket.
        QTest::newRow("percept spelling map") << QStringLiteral("perceptSpelling") << QStringLiteral("/perceptSpelling")
                                              << doneMap << false << none << none;
        QTest::newRow("percept spelling true") << QStringLiteral("perceptSpelling") << QStringLiteral("/perceptSpelling")
                                               << done << true << QStringLiteral("perceptual_spelling") << none;
        QTest::newRow("sight words map") << QStringLiteral("perceptSpellingAdvanced")
                                         << QStringLiteral("/perceptSpellingAdvanced") << doneMap << false << none << none;
        QTest::newRow("sight words true") << QStringLiteral("perceptSpellingAdvanced")
                                          << QStringLiteral("/perceptSpellingAdvanced") << done << true
                                          << QStringLiteral("perceptual_spelling_adv") << none;
        QTest::newRow("percept reading map") << QStringLiteral("perceptReading") << QStringLiteral("/perceptReading")
                                             << doneMap << true << QStringLiteral("perceptual_reading") << none;
        QTest::newRow("spelling review map")
            << QStringLiteral("spelling") << QStringLiteral("/spelling")
            << QVariant(QVariantMap{{QStringLiteral("completed"), true}, {QStringLiteral("section"), QStringLiteral("spelling")},
                                    {QStringLiteral("score"), 7}})
            << true << QStringLiteral("spelling") << QStringLiteral("spelling");
        // Keeping a review does not depend on completion: the map is stored although nothing is
        // marked and the launch answers false.
        QTest::newRow("spelling map not completed")
            << QStringLiteral("spelling") << QStringLiteral("/spelling")
            << QVariant(QVariantMap{{QStringLiteral("completed"), false}, {QStringLiteral("section"), QStringLiteral("spelling")}})
            << false << none << QStringLiteral("spelling");
        // The mark follows the launch, "reading", while the review key follows the section named
        // inside the result, "comprehension".
        QTest::newRow("reading comprehension map")
            << QStringLiteral("reading") << QStringLiteral("/reading")
            << QVariant(QVariantMap{{QStringLiteral("completed"), true},
                                    {QStringLiteral("section"), QStringLiteral("comprehension")},
                                    {QStringLiteral("correct"), 4}})
            << true << QStringLiteral("reading") << QStringLiteral("comprehension");
        QTest::newRow("reading closed without result")
            << QStringLiteral("reading") << QStringLiteral("/reading") << QVariant() << false << none << none;
        // The text "true" is not the boolean true and does not complete the section.
        QTest::newRow("reading other value") << QStringLiteral("reading") << QStringLiteral("/reading")
                                             << QVariant(QStringLiteral("true")) << false << none << none;
        // Completing and marking are separate: the launch answers true, yet no done flag changes.
        // Practice below behaves alike.
        QTest::newRow("ticket map not marked") << QStringLiteral("ticket") << QStringLiteral("/ticket") << doneMap << true
                                               << none << none;
        QTest::newRow("practice true not marked") << QStringLiteral("practice") << QStringLiteral("/spelling") << done
                                                  << true << none << none;
    }

    void results()
    {
        QFETCH(QString, launchName);
        QFETCH(QString, route);
        QFETCH(QVariant, result);
        QFETCH(bool, completed);
        QFETCH(QString, marked);
        QFETCH(QString, reviewKey);

        makePlayer();
        // Has to be in place before the launch, as the page reads its closing value when it is
        // built.
        m_results.insert(route, result);
        QCOMPARE(awaitTask(launch(launchName)), completed);
        QVERIFY(m_opened.contains(route));
        const QList<bool> saved = savedDone();
        // Checks every section and not just the marked one, so a launch that marks a second
        // section fails. With an empty `marked` no id matches and all flags must be false.
        for (const QString &id : lessonSectionOrder())
            QVERIFY2(saved.value(slaIndexOf(id)) == (id == marked), qPrintable(id));
        // The player's progress in memory must agree with the saved one. When nothing is marked,
        // "reading" serves as a valid id to look up, and its flag must be false.
        QCOMPARE(m_player->steps().progressRead().done().value(slaIndexOf(marked.isEmpty() ? QStringLiteral("reading") : marked)),
                 !marked.isEmpty());
        if (reviewKey.isEmpty())
            QVERIFY(state().sectionReviewDetails.isEmpty());
        else
            QCOMPARE(state().sectionReviewDetails, (QVariantMap{{reviewKey, result}}));
    }

    void reviewDetailsKeepTheNewestResult()
    {
        makePlayer();
        // The same player is used for both rounds and both results name "comprehension", so the 5
        // must replace the 3. The maps have no completed entry, which is why the launches answer
        // false.
        for (int score : {3, 5}) {
            m_results.insert(QStringLiteral("/reading"),
                             QVariantMap{{QStringLiteral("section"), QStringLiteral("comprehension")}, {QStringLiteral("score"), score}});
            QVERIFY(!awaitTask(launch(QStringLiteral("reading"))));
        }
        QCOMPARE(state().sectionReviewDetails.value(QStringLiteral("comprehension")).toMap().value(QStringLiteral("score")).toInt(), 5);
    }

    void missingRoute_data()
    {
        QTest::addColumn<QString>("launchName");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("notice");
        QTest::newRow("ticket") << QStringLiteral("ticket") << QStringLiteral("/ticket") << QStringLiteral("Ticket screen not found.");
        QTest::newRow("reading") << QStringLiteral("reading") << QStringLiteral("/reading")
                                 << QStringLiteral("Reading screen not found.");
        QTest::newRow("percept reading") << QStringLiteral("perceptReading") << QStringLiteral("/perceptReading")
                                         << QStringLiteral("Percept Reading screen not found.");
        QTest::newRow("percept spelling") << QStringLiteral("perceptSpelling") << QStringLiteral("/perceptSpelling")
                                          << QStringLiteral("Percept Spelling screen not found.");
        QTest::newRow("sight words") << QStringLiteral("perceptSpellingAdvanced") << QStringLiteral("/perceptSpellingAdvanced")
                                     << QStringLiteral("B.A.B.E.s (Sight Words) screen not found.");
        // Practice goes through the spelling route, so it is "/spelling" that must be missing
        // here.
        QTest::newRow("practice") << QStringLiteral("practice") << QStringLiteral("/spelling")
                                  << QStringLiteral("Spelling screen not found.");
    }

    void missingRoute()
    {
        QFETCH(QString, launchName);
        QFETCH(QString, route);
        QFETCH(QString, notice);
        // Replaces the navigator from init() before the player is used, this time without the
        // row's route.
        makeNavigator(route);
        makePlayer();
        QVERIFY(!awaitTask(launch(launchName)));
        QCOMPARE(m_nav->snackBarMessage(), notice);
        // A depth of 1 is the root page alone: the failed opening left nothing on the stack.
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(!savedDone().contains(true));
    }

    // With a reward session, each launch hands over a new attempt for its module when that module
    // was issued, and spelling gets exactly one of the attempt and the completion operation.
    void rewardTieIn_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("launchName");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("attempt");
        QTest::newRow("spelling issued") << QStringLiteral("S") << QStringLiteral("spelling") << QStringLiteral("/spelling") << true;
        // Story T belongs to the same stored account, but no spelling was issued for it, so the
        // completion operation is expected in place of an attempt.
        QTest::newRow("spelling not issued") << QStringLiteral("T") << QStringLiteral("spelling") << QStringLiteral("/spelling")
                                             << false;
        QTest::newRow("reading issued") << QStringLiteral("S") << QStringLiteral("reading") << QStringLiteral("/reading") << true;
        // The section is part of the lesson and a session exists, yet no attempt is expected,
        // because this module was not issued.
        QTest::newRow("percept spelling not issued")
            << QStringLiteral("S") << QStringLiteral("perceptSpelling") << QStringLiteral("/perceptSpelling") << false;
    }

    void rewardTieIn()
    {
        QFETCH(QString, story);
        QFETCH(QString, launchName);
        QFETCH(QString, route);
        QFETCH(bool, attempt);
        storeAccount();
        makePlayer({QStringLiteral("perceptual_spelling"), QStringLiteral("spelling"), QStringLiteral("reading")});
        state().story = story;
        QVERIFY(!awaitTask(launch(launchName)));
        // The session exists in every row, the ones without an attempt included; what differs is
        // whether it holds the launched module.
        QVERIFY(state().rewardSession);
        const QVariantMap opened = m_opened.value(route);
        const std::shared_ptr<SpellingRewardAttempt> given = rewardAttemptOf(opened);
        QCOMPARE(bool(given), attempt);
        if (given) {
            // Launch names and module ids differ for percept spelling: "perceptSpelling" stands
            // for "perceptual_spelling". Spelling and reading use the same word for both.
            QCOMPARE(given->module(), launchName == QLatin1String("perceptSpelling") ? QStringLiteral("perceptual_spelling") : launchName);
            // The attempt must carry the key the session holds for that module. The dereference
            // relies on the assessment being there, which an attempt implies.
            QCOMPARE(given->key(), *state().rewardSession->assessment(given->module()));
        }
        // For spelling the two are opposites: with an attempt there is no completion operation,
        // without one there is. The other launches here never pass the operation.
        if (launchName == QLatin1String("spelling"))
            QCOMPARE(opened.contains(QStringLiteral("onSectionCompleted")), !attempt);
        else
            QVERIFY(!opened.contains(QStringLiteral("onSectionCompleted")));

        // Every opening gets an attempt of its own.
        if (given) {
            QVERIFY(!awaitTask(launch(launchName)));
            // The second opening has overwritten the entry in m_opened. `given` still holds the
            // first attempt, so its address cannot be reused and the pointer comparison is
            // reliable.
            QVERIFY(rewardAttemptOf(m_opened.value(route)) != given);
        }
    }

    void spellingFileMustMatchTheIssuedOne()
    {
        storeAccount();
        makePlayer({QStringLiteral("spelling")});
        // Differs from the path issued with the reward account, so the launch has to stop with a
        // notice.
        state().splPath = QStringLiteral("/centre/S.SPL");
        QVERIFY(!awaitTask(launch(QStringLiteral("spelling"))));
        // The session was prepared even though the launch was refused, and the issued spelling in
        // it supplies the right path below.
        QVERIFY(state().rewardSession && state().rewardSession->spelling());
        QCOMPARE(m_nav->snackBarMessage(), LessonSectionLaunches::kSpellingFileDiffers);
        QVERIFY(m_opened.isEmpty());

        // With the issued path in the state, the same player may open the screen; the refusal
        // leaves nothing behind that blocks a second try.
        state().splPath = state().rewardSession->spelling()->value(QStringLiteral("assetPath")).toString();
        m_results.insert(QStringLiteral("/spelling"), true);
        QVERIFY(awaitTask(launch(QStringLiteral("spelling"))));
        QCOMPARE(m_opened.value(QStringLiteral("/spelling")).value(QStringLiteral("splPath")), QVariant(*state().splPath));
    }

    void preparationAnsweringNoOpensNothing()
    {
        // The mark is filed under user u9 while the token names u1. The launches that prepare
        // rewards must stop for this learner all the same.
        awaitTask(RewardAccountStore::instance().markUpgradeRequired(
            kSlaLearner, RewardAccountStore::scopeKeyFor(QStringLiteral("u9"), RewardDocs::kTenant, RewardDocs::kCentre)));
        makePlayer();
        for (const char *name : {"ticket", "spelling", "reading", "perceptSpelling", "perceptSpellingAdvanced"}) {
            // Clears the previous notice, so that the comparison below sees the one this launch
            // has shown.
            m_nav->clearSnackBars();
            QVERIFY(!awaitTask(launch(QString::fromLatin1(name))));
            QCOMPARE(m_nav->snackBarMessage(), QStringLiteral("Refresh this learner’s rewards account before continuing."));
        }
        QVERIFY(m_opened.isEmpty());
        // Perceptual reading prepares nothing and opens.
        QVERIFY(!awaitTask(launch(QStringLiteral("perceptReading"))));
        QVERIFY(m_opened.contains(QStringLiteral("/perceptReading")));
    }

    void closedPlayerOpensNothing()
    {
        makePlayer();
        // Only the page object goes; the player, the navigator and all routes remain. If a launch
        // opens nothing, it is because its page is gone.
        m_page.reset();
        for (const char *name : {"perceptReading", "ticket", "practice"})
            QVERIFY(!awaitTask(launch(QString::fromLatin1(name))));
        QVERIFY(m_opened.isEmpty());
    }

    void completionOperationRunsThePlayersSave()
    {
        makePlayer();
        // The page closes without a value, so the launch itself saves nothing, and the mark
        // checked at the end can come only from the operation.
        QVERIFY(!awaitTask(launch(QStringLiteral("perceptReading"))));
        QVERIFY(!savedDone().contains(true));
        // The operation is still callable after its page has closed, because the recorded
        // arguments keep it.
        const SectionSubmitAction save = sectionCompletedOf(m_opened.value(QStringLiteral("/perceptReading")));
        QVERIFY(save);
        const SectionRewardFeedback feedback = awaitTask(save());
        // No reward account was stored, so the section is saved and the message says that rewards
        // are unavailable.
        QCOMPARE(feedback.message(), QStringLiteral("Section saved · Practice only; rewards unavailable."));
        QVERIFY(savedDone().value(slaIndexOf(QStringLiteral("perceptual_reading"))));
    }

    void eyeKineticsScreenIsPushedDirectly_data()
    {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<bool>("completed");
        QTest::newRow("true") << QVariant(true) << true;
        // Like percept spelling, eye kinetics completes only on a bare true.
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("completed"), true}}) << false;
    }

    void eyeKineticsScreenIsPushedDirectly()
    {
        QFETCH(QVariant, result);
        QFETCH(bool, completed);
        makePlayer();
        QString pushed;
        // Queued before the launch and run while awaitTask() turns the event loop, when the screen
        // is on top. It pops only a real EyeKineticsScreen. An empty route name shows that the
        // page was pushed directly, and "direct" sets that apart from the callback not having
        // found the screen. `pushed` outlives the callback because the launch is awaited below.
        QTimer::singleShot(0, m_nav.get(), [this, &pushed, result] {
            if (auto *screen = qobject_cast<EyeKineticsScreen *>(m_nav->topPage())) {
                pushed = m_nav->topSettings().name.isEmpty() ? QStringLiteral("direct") : m_nav->topSettings().name;
                m_nav->pop(result);
            }
        });
        QCOMPARE(awaitTask(launches().openEyeKinetics()), completed);
        QCOMPARE(pushed, QStringLiteral("direct"));
        // The launch answers true in one row, yet saves no mark of its own; saving is left to the
        // operation the screen receives.
        QVERIFY(!savedDone().contains(true));
    }

    void eyeKineticsArguments()
    {
        makePlayer();
        // With an empty label the story "S" must be sent as storyLabel too.
        state().storyLabel = QString();
        QVariantMap given;
        SectionSubmitAction operation;
        // Takes the place of the real screen to capture what it would be given. The operation
        // arrives as a separate parameter and not inside the arguments. The locals are captured by
        // reference, so the launch must finish within this function.
        m_player->setEyeKineticsPageFactory([&](const QVariantMap &arguments, SectionSubmitAction onCompleted) {
            given = arguments;
            operation = std::move(onCompleted);
            auto *page = new QWidget;
            QTimer::singleShot(0, m_nav.get(), [nav = m_nav.get()] { nav->pop(true); });
            return page;
        });
        QVERIFY(awaitTask(launches().openEyeKinetics()));
        // The whole map is compared, so no further key may be present; unlike the routed lesson
        // screens, this one gets no level.
        QCOMPARE(given, (QVariantMap{{QStringLiteral("student_slug"), kSlaLearner},
                                     {QStringLiteral("story"), QStringLiteral("S")},
                                     {QStringLiteral("storyLabel"), QStringLiteral("S")},
                                     {QStringLiteral("session_id"), m_player->steps().sessionId()},
                                     {QStringLiteral("language"), QStringLiteral("English")}}));
        QVERIFY(operation);
        // Running the operation by hand, after the page has closed, is what saves the eye kinetics
        // mark checked next.
        awaitTask(operation());
        QVERIFY(savedDone().value(slaIndexOf(QStringLiteral("eye_kinetics"))));
    }
};

// Supplies main() for this test. The moc file is included after it because the Q_OBJECT class is
// defined in a source file, so its generated code has to be compiled here, where the class is
// visible.
KESTROVA_WIDGET_TEST_MAIN(LessonSectionLaunchesTest)
#include "lesson_section_launches_test.moc"
