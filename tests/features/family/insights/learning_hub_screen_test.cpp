/*
 * Drives a LearningHubScreen, mounted in a Navigator, against a fake family service, and checks
 * what it shows, requests, caches and drops. A test stocks the service with documents, failures or
 * command replies, then calls open(), which mounts the screen and normally waits until it is idle;
 * later steps call load(), command(), replayRound() or setInputs() on that same hub. Documents are
 * keyed by the client's base plus the learning path, so a parent's fixture sits under
 * /families/f1/players/p1/learning and a child's under /player/learning. The presentation cache is
 * static state shared by the tests, so it is cleared both before and after each one.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/learning_progress_panel.h"
#include "features/family/insights/learning_story_overview.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/zori/zori_shell.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/session_scope_changes.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Relative to the client's base: parent() pairs it with "/families", so the document key becomes
// "/families/f1/players/p1/learning", while failRoute() is given the part without the base.
const QString kParentPath = QStringLiteral("/f1/players/p1/learning");
const QString kRouteText = QStringLiteral("Learning activation needs the Kestrova service update. You can browse the packs and checks below.");
// Expected when an answer cannot be used but access is not in doubt: the saved document stays on
// screen beside this text. A refusal must show something else.
const QString kRefreshFailed = QStringLiteral("Learning could not refresh. Your saved practice is safe.");
const QString kNotThisPlayer = QStringLiteral("These results are not available for this player.");
} // namespace

class LearningHubScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    // Built from m_service and m_secure, so it is declared after them and destroyed before them.
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;
    // Becomes null by itself once the hub is destroyed, for example together with its navigator,
    // so settle() can test it instead of reading a dangling pointer.
    QPointer<LearningHubScreen> m_hub;

    // Options for a managing adult. Each call makes a new FamilyRepository, so a test that needs
    // the client to stay the same must copy it from the hub's own options.
    static LearningHubScreen::Options parent(const QString &view)
    {
        LearningHubScreen::Options options;
        options.client = FamilyRepository(QStringLiteral("/families"));
        options.learningPath = kParentPath;
        options.view = view;
        options.manageMode = true;
        return options;
    }

    // Options for a child's own page. kidPlayerId "p1" is the id that the "playerId" of an answer
    // has to match.
    static LearningHubScreen::Options kid(const QString &view = QStringLiteral("insights"))
    {
        LearningHubScreen::Options options;
        options.client = FamilyRepository(QStringLiteral("/player"));
        options.learningPath = QStringLiteral("/learning");
        options.view = view;
        options.kidMode = true;
        options.kidPlayerId = QStringLiteral("p1");
        options.kidName = QStringLiteral("Ama");
        return options;
    }

    // Stock the service before calling this, because with settleLoad the first load is already
    // over on return. Pass false when the reply is held back: settle() could then only run into
    // its time limit. Any navigator from an earlier call is replaced.
    LearningHubScreen *open(LearningHubScreen::Options options, bool settleLoad = true)
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_hub = new LearningHubScreen(std::move(options));
        m_navigator->replaceAll(m_hub);
        m_navigator->resize(900, 1200);
        m_navigator->show();
        if (settleLoad)
            settle();
        return m_hub;
    }

    // Waits up to ten seconds for both loading and busy to end, so it serves after loads and after
    // commands. A hub that has gone away never counts as settled.
    void settle() const
    {
        QVERIFY(detail::spinUntil([this] { return m_hub && !m_hub->loading() && !m_hub->busy(); }, 10000));
        // Being idle says nothing about redraws still queued, so the event loop gets two turns
        // before a test reads widgets.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The body's texts, without the frame's.
    QStringList texts() const
    {
        QStringList found;
        // A missing body gives an empty list, so the comparisons in the tests fail instead of
        // crashing.
        QWidget *body = m_hub->findChild<QWidget *>("learning-hub-body");
        if (!body)
            return found;
        // isVisibleTo(body) asks whether a label would show if the body did, so hidden labels are
        // left out without depending on the state of the window.
        for (QLabel *label : body->findChildren<QLabel *>())
            if (label->isVisibleTo(body) && !label->text().isEmpty())
                found.append(label->text());
        return found;
    }

    // The name parameter lets the sharing switch go through the same visibility filter as the item
    // switches.
    QList<QCheckBox *> switches(const QString &name = QStringLiteral("learning-item-switch")) const
    {
        QList<QCheckBox *> found;
        for (QCheckBox *box : m_hub->findChildren<QCheckBox *>(name))
            if (box->isVisibleTo(m_hub))
                found.append(box);
        return found;
    }

    // Finds the switch by its "itemId" property, not by its label, and gives null when none
    // matches. Call it again after a redraw instead of keeping the pointer, since the widgets may
    // have been replaced.
    QCheckBox *switchFor(const QString &id) const
    {
        for (QCheckBox *box : switches())
            if (box->property("itemId").toString() == id)
                return box;
        return nullptr;
    }

    // Two packs and one check, with only reading_booster active. Without the right to manage, the
    // "canManage" key is left out altogether, not set to false.
    static QJsonObject packs(bool canManage = true)
    {
        QJsonObject document{{"activated", QJsonArray{"reading_booster"}},
                             {"catalogue", QJsonArray{QJsonObject{{"id", "reading_booster"}, {"kind", "pack"}, {"title", "Reading Booster"}},
                                                      QJsonObject{{"id", "memory_booster"}, {"kind", "pack"}, {"title", "Memory Booster"}},
                                                      QJsonObject{{"id", "memory_check"}, {"kind", "check"}, {"title", "Memory Check"}}}}};
        if (canManage)
            document.insert("canManage", true);
        return document;
    }

private Q_SLOTS:
    void init()
    {
        // Several tests open the same parent packs page and so share a cache key. A leftover entry
        // would give the next test a saved document it never stored.
        ZoriPresentationCache::resetForTesting();
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
    }

    void cleanup()
    {
        // The order matters: the screen goes first, the event loop then runs briefly for whatever
        // its closing left behind, and only after that do the session and the service it talked to
        // go.
        m_navigator.reset();
        QTest::qWait(1);
        m_session.reset();
        m_service.reset();
        ZoriPresentationCache::resetForTesting();
    }

    // The key joins base, path, view and two flags, the first of which follows manageMode. A
    // child's key also ends in the player id; base and path are the same for every kid() page, so
    // without it two children would share one saved document.
    void theCacheKeyNamesTheAudience()
    {
        LearningHubScreen parentHub(parent(QStringLiteral("packs")));
        QCOMPARE(parentHub.cacheKey(), QStringLiteral("learning:/families:/f1/players/p1/learning:packs:true:false"));
        LearningHubScreen kidHub(kid());
        QCOMPARE(kidHub.cacheKey(), QStringLiteral("learning:/player:/learning:insights:false:false:child:p1"));
    }

    void theTitleFollowsModeAndView_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<bool>("kidMode");
        QTest::addColumn<QString>("title");
        // Kid mode wins over the view: "checks" would otherwise be titled "My Checks", as the next
        // row shows. For packs the title depends on manage, and for insights the centre has its
        // own wording.
        QTest::newRow("kid") << "checks" << false << false << true << "My learning galaxy";
        QTest::newRow("checks") << "checks" << true << false << false << "My Checks";
        QTest::newRow("centre insights") << "insights" << false << true << false << "Learning guidance";
        QTest::newRow("parent insights") << "insights" << true << false << false << "Learning progress";
        QTest::newRow("leaderboard") << "leaderboard" << false << false << false << "Leaderboard";
        QTest::newRow("parent packs") << "packs" << true << false << false << "Learning packs";
        QTest::newRow("child packs") << "packs" << false << false << false << "My Skill Packs";
    }

    void theTitleFollowsModeAndView()
    {
        QFETCH(QString, view);
        QFETCH(bool, manage);
        QFETCH(bool, centre);
        QFETCH(bool, kidMode);
        QFETCH(QString, title);
        LearningHubScreen::Options options = parent(view);
        // parent() switches manageMode on, so all three flags are set from the row. The hub is
        // never opened here: the title comes from the options alone.
        options.manageMode = manage;
        options.centreMode = centre;
        options.kidMode = kidMode;
        LearningHubScreen hub(options);
        QCOMPARE(hub.title(), title);
    }

    // An answer without "items" counts as a failed refresh, not as an empty result. The saved
    // document therefore stays in the hub, on the page and in the cache, with the error text
    // beside it.
    void aKidAnswerWithoutItemsKeepsTheSavedDocument()
    {
        LearningHubScreen::Options options = kid();
        const QJsonObject saved{{"items", QJsonArray{}}, {"playerId", "p1"}, {"learnerId", "learner-1"}};
        // A temporary hub with the same options works out the key, so the entry is stored exactly
        // where the opened hub will look for it.
        ZoriPresentationCache::remember(LearningHubScreen(options).cacheKey(), saved.toVariantMap());
        m_service.learningDocuments["/player/learning/results"] = QJsonObject{{"playerId", "p1"}};
        open(options);
        QCOMPARE(m_hub->errorText(), std::optional<QString>(kRefreshFailed));
        QCOMPARE(m_hub->document(), std::optional<QJsonObject>(saved));
        QVERIFY(ZoriPresentationCache::read(m_hub->cacheKey()));
        QVERIFY(texts().contains(kRefreshFailed));
        QVERIFY(m_hub->findChild<LearningStoryOverview *>());
    }

    // The counterpart of the test above. The answer is well formed but names p2 while the page
    // belongs to p1, so this is a loss of access: even the saved p1 document is dropped and its
    // cache entry removed.
    void anotherChildsResultsAreRefused()
    {
        LearningHubScreen::Options options = kid();
        ZoriPresentationCache::remember(LearningHubScreen(options).cacheKey(),
                                        QJsonObject{{"items", QJsonArray{}}, {"playerId", "p1"}}.toVariantMap());
        m_service.learningDocuments["/player/learning/results"] = QJsonObject{{"items", QJsonArray{}}, {"playerId", "p2"}};
        open(options);
        QCOMPARE(m_hub->errorText(), std::optional<QString>(kNotThisPlayer));
        QVERIFY(!m_hub->document());
        QVERIFY(m_hub->accessLost());
        QVERIFY(!ZoriPresentationCache::read(m_hub->cacheKey()));
        QVERIFY(texts().contains(kNotThisPlayer));
        QVERIFY(!m_hub->findChild<LearningStoryOverview *>());
    }

    // The ids the screen offers by itself when the service has no learning route: five packs or
    // four checks. The test sorts both lists, so it does not fix the order on the page.
    void withoutTheRouteTheBuiltInCatalogueShows_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("packs") << "packs"
                               << QStringList{"reading_booster", "memory_booster", "focus_booster", "spelling_booster", "maths_booster"};
        QTest::newRow("checks") << "checks" << QStringList{"quick_reading_check", "memory_check", "attention_profile", "maths_profile"};
    }

    void withoutTheRouteTheBuiltInCatalogueShows()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, ids);
        // This code in a 404 means that the service lacks the feature, not that the user lacks the
        // right. That is why accessLost() stays false and a catalogue is still offered.
        m_service.failRoute("/f1/players/p1/learning", FakeFamilyService::refusal(404, "API_ROUTE_UNAVAILABLE"));
        open(parent(view));
        QCOMPARE(m_hub->errorText(), std::optional<QString>(kRouteText));
        QVERIFY(!m_hub->accessLost());
        QStringList shown;
        for (QCheckBox *box : switches()) {
            shown.append(box->property("itemId").toString());
            // Nothing could receive an activation, so the built-in items can be browsed but not
            // switched.
            QVERIFY(!box->isEnabled());
        }
        shown.sort();
        ids.sort();
        QCOMPARE(shown, ids);

        // A refusal offers no catalogue at all.
        m_service.reset();
        m_service.failRoute("/f1/players/p1/learning", FakeFamilyService::refusal(403, "FORBIDDEN", "Ask the family owner."));
        // The same hub loads again, which also shows that the built-in catalogue from the 404 does
        // not outlive a later refusal.
        awaitTask(m_hub->load());
        settle();
        // The exact refusal text is left open. It only has to differ from the missing-route and
        // failed-refresh texts, which would mislead here.
        QVERIFY(m_hub->errorText() && *m_hub->errorText() != kRouteText && *m_hub->errorText() != kRefreshFailed);
        QVERIFY(m_hub->accessLost());
        QVERIFY(switches().isEmpty());
    }

    void switchesNeedTheRightToManage()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning"] = packs(false);
        open(parent(QStringLiteral("packs")));
        // The catalogue has three entries, but memory_check is of kind "check" and gets no switch
        // in the packs view, which leaves two.
        QCOMPARE(switches().size(), 2);
        QVERIFY(switchFor("reading_booster")->isChecked());
        for (QCheckBox *box : switches())
            QVERIFY(!box->isEnabled());
        // Calls command() directly, past the disabled switch, to show that the right to manage is
        // tested there too and not only in the widget. No request may leave.
        awaitTask(m_hub->command(QJsonObject{{"kind", "activation"}, {"contentId", "memory_booster"}, {"active", true}}));
        QCOMPARE(m_service.requestCount("/learning/commands"), 0);
    }

    // Follows one document through a good change, a refused change and a fresh load. The cache
    // entry exists after a load, is gone after a change, and returns only with the next good load,
    // so a reopened page cannot start from the state before the change.
    void anActivationShowsTheAnswerAndLeavesNothingCached()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning"] = packs();
        open(parent(QStringLiteral("packs")));
        QVERIFY(ZoriPresentationCache::read(m_hub->cacheKey()));
        // The reply holds "activated" and nothing else. Since canManage is still true afterwards,
        // the hub must merge the reply into its document instead of replacing it.
        m_service.learningCommandReplies.append(FakeReply::json(QJsonObject{{"activated", QJsonArray{"reading_booster", "memory_booster"}}}));
        QCheckBox *memory = switchFor("memory_booster");
        QVERIFY(memory && memory->isEnabled() && !memory->isChecked());
        memory->click();
        settle();
        QTRY_COMPARE(m_service.learningCommands.size(), 1);
        QCOMPARE(m_service.learningCommands.first(),
                 (QJsonObject{{"kind", "activation"}, {"contentId", "memory_booster"}, {"active", true}}));
        QTRY_VERIFY(!m_hub->busy());
        QCOMPARE(m_hub->document()->value("activated").toArray(), (QJsonArray{"reading_booster", "memory_booster"}));
        QCOMPARE(m_hub->document()->value("canManage"), QJsonValue(true));
        QVERIFY(!ZoriPresentationCache::read(m_hub->cacheKey()));
        // The switch is looked up again because the redraw may have replaced the widget that was
        // clicked, and it is polled because that redraw can come after busy() ends.
        QTRY_VERIFY(switchFor("memory_booster") && switchFor("memory_booster")->isChecked());

        // A refused change drops the document and its message shows.
        m_service.learningCommandReplies.append(FakeFamilyService::refusal(403, "FORBIDDEN", "Ask the family owner."));
        // A 403 on a command is treated like a 403 on a load: the document goes and access is
        // lost. The text must not be the general one that invites another try.
        awaitTask(m_hub->command(QJsonObject{{"kind", "activation"}, {"contentId", "memory_booster"}, {"active", false}}));
        QVERIFY(!m_hub->document());
        QVERIFY(m_hub->accessLost());
        QVERIFY(m_hub->errorText() && *m_hub->errorText() != QStringLiteral("That change was not confirmed. Please try again."));

        // The next good load caches again.
        m_service.reset();
        // The document is stocked again after the reset, with access restored, so load() has a
        // good answer to recover with.
        m_service.learningDocuments["/families/f1/players/p1/learning"] = packs();
        awaitTask(m_hub->load());
        QVERIFY(ZoriPresentationCache::read(m_hub->cacheKey()));
        QVERIFY(!m_hub->accessLost());
    }

    void aSwitchDuringALoadSendsNothing()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning"] = packs();
        open(parent(QStringLiteral("packs")));
        // failRoute() serves here for its scripted reply, not for a failure: the body is the
        // ordinary packs document, held until releaseHeld().
        m_service.failRoute("/f1/players/p1/learning", FakeReply::json(packs()).heldUntilReleased());
        // Launched and not awaited, because this load cannot finish before the reply is released
        // further down. Awaiting it here would block the test.
        ErrorZone::launch(m_hub->load());
        // The request has to reach the service before anything else is tried; otherwise the
        // command below might run before the load had begun.
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        QVERIFY(m_hub->loading());
        QCoreApplication::processEvents();
        QCheckBox *memory = switchFor("memory_booster");
        QVERIFY(memory && !memory->isEnabled());
        awaitTask(m_hub->command(QJsonObject{{"kind", "activation"}, {"contentId", "memory_booster"}, {"active", true}}));
        // A second load while one runs is not sent either.
        awaitTask(m_hub->load());
        QCOMPARE(m_service.requestCount("/learning/commands"), 0);
        // Two requests: the one from open() and the held one. The load() awaited just above
        // returned without sending a third.
        QCOMPARE(m_service.requestCount("/f1/players/p1/learning"), 2);
        m_service.backend().releaseHeld();
        settle();
    }

    // An answer requested under one session must not be shown or cached under the next, even if it
    // arrives in good order.
    void aRevisionBumpDuringALoadEndsThePage()
    {
        m_service.failRoute("/f1/players/p1/learning", FakeReply::json(packs()).heldUntilReleased());
        // No settling here, since the reply is held and the hub stays in its loading state until
        // the release below.
        open(parent(QStringLiteral("packs")), false);
        QTRY_COMPARE(m_service.backend().heldCount(), 1);
        // The session changes while the request is still out and the reply is let go only
        // afterwards, which makes it a late answer.
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        QTRY_VERIFY(texts() == QStringList{QStringLiteral("Your account changed. Reopen this page.")});
        // The late answer has arrived and been dropped.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // These checks look for things that are absent. They prove something only because the
        // tasks have run out first; earlier they would pass simply because the answer had not been
        // handled yet.
        QCoreApplication::processEvents();
        QVERIFY(!m_hub->document());
        QVERIFY(!ZoriPresentationCache::read(m_hub->cacheKey()));
        QVERIFY(switches().isEmpty());
    }

    // A language switch draws the page again in the new language.
    void aLanguageSwitchRedrawsThePage()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning"] = packs();
        open(parent(QStringLiteral("packs")));
        QTemporaryDir dir;
        // The settings file lives in a temporary directory, so choosing a language here neither
        // reads nor changes the user's own preferences.
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        KestrovaLanguageScope scope(m_navigator.get(), nullptr, &preferences);
        // Declared after the scope, so it runs before the scope is destroyed. It takes the
        // navigator out of any parent, because a Qt parent deletes its children and m_navigator
        // owns this widget as well.
        const auto release = qScopeGuard([this] { m_navigator->setParent(nullptr); });
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("en"));
        scope.show();
        auto *shell = m_hub->findChild<ZoriShell *>();
        QVERIFY(shell);
        QTRY_COMPARE(shell->title(), QStringLiteral("Learning packs"));
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("af"));
        QTRY_COMPARE(shell->title(), FamilyCopy(true).text(QStringLiteral("Learning packs")));
        // Without this check a missing translation that falls back to English could satisfy the
        // comparison above.
        QVERIFY(shell->title() != QStringLiteral("Learning packs"));
        KestrovaLanguageScope::select(m_navigator.get(), QStringLiteral("en"));
        QTRY_COMPARE(shell->title(), QStringLiteral("Learning packs"));
    }

    // The second entry has no alias and must appear as "Explorer", with its rank and its 80 XP
    // intact. The text for an empty board must not appear beside real entries.
    void theLeaderboardNamesAnExplorer()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning/leaderboard"] =
            QJsonObject{{"entries", QJsonArray{QJsonObject{{"rank", 1}, {"alias", "Nova"}, {"lessonXp", 120}},
                                               QJsonObject{{"rank", 2}, {"lessonXp", 80}}}}};
        LearningHubScreen::Options options = parent(QStringLiteral("leaderboard"));
        options.manageMode = false;
        open(options);
        QTRY_VERIFY(texts().contains("Explorer"));
        const QStringList shown = texts();
        QVERIFY(shown.contains("Nova") && shown.contains("120 XP") && shown.contains("80 XP") && shown.contains("2"));
        QVERIFY(!shown.contains("Your journey is just beginning"));
    }

    // Both rows send an empty "items" list, so only the "shared" flag decides between the notice
    // and the progress panel. Exactly one of the two shows.
    void anUnsharedLearnerShowsOnlyTheNotice_data()
    {
        QTest::addColumn<QJsonValue>("shared");
        QTest::addColumn<bool>("panel");
        QTest::newRow("not shared") << QJsonValue(false) << false;
        QTest::newRow("shared") << QJsonValue(true) << true;
    }

    void anUnsharedLearnerShowsOnlyTheNotice()
    {
        QFETCH(QJsonValue, shared);
        QFETCH(bool, panel);
        m_service.learningDocuments["/app/arcade/students/ada/learning/results"] =
            QJsonObject{{"items", QJsonArray{}}, {"learnerId", "ada"}, {"shared", shared}};
        LearningHubScreen::Options options;
        options.client = FamilyRepository(QStringLiteral("/app/arcade"));
        options.learningPath = QStringLiteral("/students/ada/learning");
        options.view = QStringLiteral("insights");
        options.centreMode = true;
        open(options);
        QTRY_COMPARE(texts().contains("No shared guidance yet"), !panel);
        QCOMPARE(m_hub->findChild<LearningProgressPanel *>() != nullptr, panel);
    }

    void theSharingSwitchSendsItsCommand()
    {
        // The fixture names a centre and grants canManage, and the switch is expected to be there,
        // enabled and off.
        m_service.learningDocuments["/families/f1/players/p1/learning/results"] =
            QJsonObject{{"items", QJsonArray{}}, {"centreId", "c1"}, {"centreSharing", false}, {"canManage", true}};
        open(parent(QStringLiteral("insights")));
        QTRY_COMPARE(switches("learning-sharing-switch").size(), 1);
        QCheckBox *sharing = switches("learning-sharing-switch").first();
        QVERIFY(!sharing->isChecked() && sharing->isEnabled());
        // As with an activation, the reply carries only the changed field. The progress panel must
        // still be there once it has been taken into the document.
        m_service.learningCommandReplies.append(FakeReply::json(QJsonObject{{"centreSharing", true}}));
        sharing->click();
        QTRY_COMPARE(m_service.learningCommands.size(), 1);
        QCOMPARE(m_service.learningCommands.first(), (QJsonObject{{"kind", "centre-sharing"}, {"enabled", true}}));
        QTRY_VERIFY(m_hub->document() && m_hub->document()->value("centreSharing") == QJsonValue(true));
        QVERIFY(m_hub->findChild<LearningProgressPanel *>());
    }

    void aKidItemOpensThenReloads()
    {
        m_service.learningDocuments["/player/learning"] = packs();
        // The child's pack list: neither the parent's form nor the results galaxy.
        LearningHubScreen::Options options = kid(QStringLiteral("packs"));
        options.kidMode = false;
        QStringList opened;
        // Records "kind:id" and finishes at once. The hub waits for this handler and then loads
        // again, so that whatever was done in the item shows up on return.
        options.onOpenItem = [&opened](QString kind, QString id) -> QCoro::Task<> {
            opened.append(kind + ":" + id);
            co_return;
        };
        open(options);
        QPushButton *reading = nullptr;
        QPushButton *memory = nullptr;
        // Any button other than "Reading Booster" lands in memory, which works because this page
        // has just the two packs to open.
        for (QPushButton *button : m_hub->findChildren<QPushButton *>("learning-item-open"))
            (button->text() == "Reading Booster" ? reading : memory) = button;
        QVERIFY(reading && memory);
        // Only an activated pack can be opened: packs() activates reading_booster and not
        // memory_booster.
        QVERIFY(reading->isEnabled());
        QVERIFY(!memory->isEnabled());
        reading->click();
        // The first GET is the opening load and the second is the reload after the handler
        // returned.
        QTRY_COMPARE(m_service.requestCount("/player/learning", "GET"), 2);
        QCOMPARE(opened, QStringList{"pack:reading_booster"});
    }

    void aFailedReplayShowsItsText()
    {
        m_service.learningDocuments["/player/learning/results"] = QJsonObject{{"items", QJsonArray{}}, {"playerId", "p1"}};
        LearningHubScreen::Options options = kid();
        options.onReplayRound = [](QJsonObject) -> QCoro::Task<> {
            throw FamilyRequestException(QStringLiteral("No."), 500);
            // Never reached, but it makes the lambda a coroutine, so the exception travels through
            // the returned task to whoever awaits it instead of leaving the call directly.
            co_return;
        };
        open(options);
        awaitTask(m_hub->replayRound(QJsonObject{{"gameId", "meteor_maths"}}));
        // The page shows its own fixed text, not the "No." carried by the exception.
        QCOMPARE(m_hub->errorText(), std::optional<QString>(QStringLiteral("That adventure could not open. Try again when you are ready.")));
        QVERIFY(!m_hub->busy());
        // While the error shows, no replay starts.
        bool ran = false;
        options.onReplayRound = [&ran](QJsonObject) -> QCoro::Task<> {
            ran = true;
            co_return;
        };
        // The new handler would set ran if it were called. The same request is refused because the
        // error of the first attempt still stands.
        m_hub->setInputs(options);
        awaitTask(m_hub->replayRound(QJsonObject{{"gameId", "meteor_maths"}}));
        QVERIFY(!ran);
    }

    // closeClientOnDispose tells who owns the client: an owned one is closed along with the
    // screen, a borrowed one must stay usable for its other users.
    void closingClosesAnOwnedClient_data()
    {
        QTest::addColumn<bool>("owned");
        QTest::newRow("owned") << true;
        QTest::newRow("borrowed") << false;
    }

    void closingClosesAnOwnedClient()
    {
        QFETCH(bool, owned);
        LearningHubScreen::Options options = parent(QStringLiteral("packs"));
        options.closeClientOnDispose = owned;
        // A copy that outlives the hub. It has to share its closed state with the hub's client,
        // since it is read after the hub is gone.
        const FamilyRepository client = options.client;
        open(options);
        m_navigator.reset();
        QCOMPARE(client.isClosed(), owned);
    }

    void anotherPathEndsThePage()
    {
        m_service.learningDocuments["/families/f1/players/p1/learning"] = packs();
        open(parent(QStringLiteral("packs")));
        LearningHubScreen::Options same = parent(QStringLiteral("packs"));
        // The hub's own client is reused so that nothing differs from the current inputs. Only the
        // learning path changes in the second call, from p1 to p2, and that alone must end the
        // page.
        same.client = m_hub->options().client;
        m_hub->setInputs(same);
        QVERIFY(!m_hub->accountChanged());
        LearningHubScreen::Options other = same;
        other.learningPath = QStringLiteral("/f1/players/p2/learning");
        m_hub->setInputs(other);
        QVERIFY(m_hub->accountChanged());
        QTRY_VERIFY(texts() == QStringList{QStringLiteral("Your account changed. Reopen this page.")});
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated .moc has to be included after it
// for the slots to be found.
KESTROVA_WIDGET_TEST_MAIN(LearningHubScreenTest)
#include "learning_hub_screen_test.moc"
