/*
 * Exercises the parent's side of the hub: the Home, Rewards, Create and More pages and the routes
 * that their cards and rows open. openParent opens the hub with one child, and showPresentation
 * changes the loaded data in memory without asking the service. Tests then click widgets found by
 * object name or call the state's own methods. The outcome is read from the current tab, from the
 * navigator, or from the route names and arguments that the fixture collects in opened once
 * recordPages has been called.
 */
#include "zori_hub_fixture.h"

#include "features/family/insights/learning_hub_screen.h"
#include "kit/family/family_views.h"
#include "kit/family/family_wallet_cards.h"
#include "features/family/zori_hub/zori_controller.h"

#include "platform/preferences.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QPushButton>
#include <QTemporaryDir>

class ZoriHubParentPagesTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;

    // Opens the hub as a parent with one child. A confirmed read is demanded only when a family id
    // is given; without one the state is returned as it stands.
    ZoriHubState *openParent(bool familyId = true, bool offerKidMode = false)
    {
        ZoriHubInputs inputs = ZoriHubFixture::parentInputs();
        if (!familyId)
            inputs.familyId.reset();
        inputs.offerKidMode = offerKidMode;
        inputs.canLinkPlayers = true;
        inputs.children = ZoriHubFixture::family(1);
        m_fx.open(inputs);
        // QVERIFY returns from the enclosing function without a value, which does not fit a
        // function that returns a pointer, so a failed setup ends the run here instead.
        if (familyId && !m_fx.confirmed())
            qFatal("no confirmed read");
        return m_fx.state();
    }

    // Merges at the top level only: a key in extra replaces the whole earlier value, and keys it
    // does not name stay. A later call with just "redemptions" therefore keeps the
    // "pendingReviews" of an earlier one.
    void showPresentation(ZoriHubState *state, const QVariantMap &extra)
    {
        QVariantMap presentation = state->c->presentation.value_or(QVariantMap());
        for (auto it = extra.begin(); it != extra.end(); ++it)
            presentation.insert(it.key(), it.value());
        state->c->presentation = presentation;
        // Writing to the controller's presentation tells nobody, so the state's change handler is
        // called by hand to bring the pages up to date.
        state->_changed();
    }

private Q_SLOTS:
    void init()
    {
        m_fx.start();
        // The fixture lives as long as the test object and is shared by its tests, so the routes
        // recorded by the previous test have to be dropped before the counts below mean anything.
        m_fx.opened.clear();
        m_fx.recordPages();
    }
    void cleanup() { m_fx.stop(); }

    void learningCardsOnlyWithAFamily()
    {
        ZoriHubState *state = openParent(false);
        QVERIFY(m_fx.shown("hub-page-Home"));
        QVERIFY(m_fx.shown("team-parent-budget"));
        QVERIFY(!m_fx.shown("hub-home-packs"));
        QVERIFY(!m_fx.shown("hub-home-progress"));
        state->_learningAdult("packs");
        state->_learningAdult("insights");
        // Gives a page opening that was merely queued the chance to happen, so that the two checks
        // below do not pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!state->lastOpenedPage());
        // The depth is still that of the hub just opened: neither learning call has pushed a page.
        QCOMPARE(m_fx.navigator->depth(), 2);
    }

    void theHomePageCountsReviewsAndRequests()
    {
        ZoriHubState *state = openParent();
        QVERIFY(m_fx.shown("hub-home-packs"));
        QVERIFY(!m_fx.shown("hub-home-reviews"));
        QVERIFY(!m_fx.shown("hub-home-requests"));
        const QVariantMap approved{{"id", "r1"}, {"status", "APPROVED"}};
        const QVariantMap declined{{"id", "r2"}, {"status", "DECLINED"}};
        // Two reviews give the text "2 waiting for your approval". The approved and declined
        // redemptions are already answered and must not be counted.
        showPresentation(state, {{"pendingReviews", QVariantList{QVariantMap{{"id", "m1"}}, QVariantMap{{"id", "m2"}}}},
                                 {"redemptions", QVariantMap{{"items", QVariantList{approved, declined}}}},
                                 {"rewards", QVariantMap{{"items", QVariantList()}}}});
        QVERIFY(m_fx.texts().contains("2 waiting for your approval"));
        // Only answered requests: no request row on the home page...
        QVERIFY(!m_fx.shown("hub-home-requests"));
        // Set to another value first, so that the "Incomplete" found after the click can only come
        // from the click.
        state->missionFilter = "Completed";
        QTest::mouseClick(m_fx.shown<QAbstractButton>("hub-home-reviews"), Qt::LeftButton);
        QCOMPARE(state->_tab, QStringLiteral("Missions"));
        QCOMPARE(state->missionFilter, QStringLiteral("Incomplete"));
        // ...but the rewards page offers the earlier rewards.
        state->_go("Rewards");
        QVERIFY(m_fx.shown("hub-rewards-shop"));
        QVERIFY(m_fx.shown("hub-rewards-earlier"));
        // Replaces the redemptions alone. The two reviews stay in place, so the "1 waiting for
        // your approval" found on Home below belongs to the single PENDING request.
        showPresentation(state, {{"redemptions", QVariantMap{{"items", QVariantList{QVariantMap{{"id", "r3"}, {"status", "PENDING"}}}}}}});
        QVERIFY(m_fx.shown("hub-rewards-earlier"));
        state->_go("Home");
        QVERIFY(m_fx.texts().contains("1 waiting for your approval"));
        QVERIFY(m_fx.shown("hub-home-requests"));
        // The banner reads the derived figures.
        auto *banner = m_fx.shown<ParentZoriBudgetBanner>("team-parent-budget");
        QCOMPARE(banner->findChild<QLabel *>("team-parent-budget-amount")->text(), QStringLiteral("100 Reduz to reward with"));
        QTest::mouseClick(banner, Qt::LeftButton);
        QCOMPARE(state->_tab, QStringLiteral("Zori"));
    }

    void aPendingCommandDisablesCreationAndKidMode()
    {
        int starts = 0;
        // Replaces the function that would hand the phone to the child with one that only counts,
        // so the test can tell whether a start was attempted.
        ZoriHubState::sharedPhoneStarter() = [&](QWidget *, QString, QString, ChildLearningIntent, QString) -> QCoro::Task<> {
            ++starts;
            co_return;
        };
        ZoriHubState *state = openParent(true, true);
        QVERIFY(m_fx.shown<QPushButton>("hub-home-create")->isEnabled());
        state->_go("More");
        QVERIFY(m_fx.shown("hub-more-play")->isEnabled());
        QVERIFY(m_fx.shown("hub-more-members"));

        // The service's answer is lost after the command. send() then returns nothing and the
        // command remains in pendingCommand, the condition that the rest of this test depends on.
        m_fx.zori().afterApply = FakeZori::AfterApply::drop;
        QVERIFY(!awaitTask(state->c->send(QVariantMap{{"kind", "mission_review"}, {"missionId", "m1"}, {"occurrence", 0},
                                                      {"decision", "not_yet"}})));
        QVERIFY(state->c->pendingCommand);
        QVERIFY(!m_fx.shown("hub-more-play")->isEnabled());
        // Called directly, past the disabled button, to show that the method itself also refuses
        // while a command is pending.
        awaitTask(state->_playOnThisPhone());
        QCOMPARE(starts, 0);
        state->_go("Home");
        QVERIFY(!m_fx.shown<QPushButton>("hub-home-create")->isEnabled());
        // The Create page can still be reached and keeps its heading; it is its two cards that are
        // disabled.
        state->_go("Create");
        QVERIFY(!m_fx.shown("parent-create-mission")->isEnabled());
        QVERIFY(!m_fx.shown("parent-create-reward")->isEnabled());
        QVERIFY(m_fx.texts().contains("What would you like to create?"));
    }

    void theCreateCardsOpenTheWorkspaceAndTheShop()
    {
        ZoriHubState *state = openParent();
        state->_go("Create");
        QVERIFY(m_fx.shown("parent-create-mission")->isEnabled());
        QTest::mouseClick(m_fx.shown<QAbstractButton>("parent-create-mission"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_fx.opened.size() == 1; }, 5000));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/practice-workspace"));
        QCOMPARE(m_fx.opened.last().second.value("missionMode").toBool(), true);
        QCOMPARE(m_fx.opened.last().second.value("tab").toInt(), 1);
        // No game has been chosen on this path, so the key must be absent altogether. The
        // suggested-game path does pass one.
        QVERIFY(!m_fx.opened.last().second.contains("game"));
        // The workspace covers the hub. It has to be popped before the reward card can be found
        // and clicked.
        QVERIFY(m_fx.navigator->pop());
        QVERIFY(detail::spinUntil([&] { return m_fx.shown("parent-create-reward") != nullptr; }, 5000));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("parent-create-reward"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_fx.opened.size() == 2; }, 5000));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/team-shop"));
        QCOMPARE(m_fx.opened.last().second.value("path").toString(), QStringLiteral("/f1/team-shop"));
        QCOMPARE(m_fx.opened.last().second.value("create").toBool(), true);
    }

    void aGameChosenInTheLearningHubStartsAMission()
    {
        ZoriHubState *state = openParent();
        state->_learningAdult("packs");
        QVERIFY(detail::spinUntil([&] { return qobject_cast<LearningHubScreen *>(m_fx.navigator->topPage()); }, 5000));
        auto *learning = qobject_cast<LearningHubScreen *>(m_fx.navigator->topPage());
        QCOMPARE(learning->learnerPath(), QStringLiteral("/f1/players/p1/learning"));
        QCOMPARE(learning->view(), QStringLiteral("packs"));
        QCOMPARE(m_fx.opened.size(), 1);
        // Stands in for a choice made on the learning page. The id "hangman" reaches the workspace
        // as "diraziru", so the two pages use different ids for one game.
        state->learningGameChosen("hangman");
        QVERIFY(detail::spinUntil([&] { return m_fx.opened.size() == 2; }, 5000));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/practice-workspace"));
        QCOMPARE(m_fx.opened.last().second.value("game").toString(), QStringLiteral("diraziru"));
        QCOMPARE(m_fx.opened.last().second.value("missionMode").toBool(), true);
        // The learning page has left the stack, so going back from the workspace leads to the hub.
        // The pointer is only compared here, not followed, as the page may already be gone.
        QVERIFY(!m_fx.navigator->pages().contains(learning));

        state->_learningAdult("insights");
        QVERIFY(detail::spinUntil([&] { return m_fx.opened.size() == 3; }, 5000));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/practice-workspace"));
        // Insights opens the same workspace as a new mission does, but on tab 2 and with
        // missionMode false instead of tab 1 and true.
        QCOMPARE(m_fx.opened.last().second.value("tab").toInt(), 2);
        QCOMPARE(m_fx.opened.last().second.value("missionMode").toBool(), false);
    }

    void theMorePageRowsInOrder()
    {
        openParent(true, true);
        m_fx.state()->_go("More");
        QStringList rows;
        // findChildren returns widgets in child order, so what is compared is the order in which
        // the rows were added to the page.
        for (ZoriDestination *row : m_fx.shown("hub-page-More")->findChildren<ZoriDestination *>())
            rows.append(row->objectName());
        QCOMPARE(rows, (QStringList{"hub-more-encourage", "hub-more-progress", "hub-more-history", "hub-more-devices",
                                    "hub-more-members", "hub-more-wallet", "hub-more-play", "hub-more-sign-out"}));
        QTest::mouseClick(m_fx.shown<QAbstractButton>("hub-more-devices"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_fx.opened.isEmpty(); }, 5000));
        QCOMPARE(m_fx.opened.last().first, QStringLiteral("/family/devices"));
        QCOMPARE(m_fx.opened.last().second,
                 (QVariantMap{{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"}, {"issue", false}}));
        QCOMPARE(m_fx.navigator->topSettings().name, QStringLiteral("/family/devices"));
    }

    // The More page in Afrikaans, its heading, rows and the names in them.
    void afrikaansMorePage()
    {
        // The language choice is written to a settings file in a temporary directory, so it does
        // not reach the preferences of other tests. The directory is declared first and so is
        // removed last, after the objects that use it.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("parent-pages.ini")));
        auto scope = std::make_unique<KestrovaLanguageScope>(m_fx.navigator.get(), nullptr, &preferences);
        KestrovaLanguageScope::select(m_fx.navigator.get(), QStringLiteral("af"));
        scope->resize(700, 1000);
        scope->show();
        ZoriHubState *state = openParent(true, true);
        state->_go("More");
        QVERIFY(detail::spinUntil([&] { return m_fx.shown("hub-page-More") != nullptr; }, 5000));
        const QStringList texts = m_fx.texts();
        for (const char *text : {"Jou gesin, op jou manier.", "Moedig Ava aan", "’n Bietjie liefde van die huis af",
                                 "Kestrova-vordering", "Bevestigde gesinsoomblikke", "Speel as Ava",
                                 "Maak Kindermodus vir hierdie speler oop.", "Meld af", "Meld slegs op hierdie toestel af"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // Finding the Afrikaans texts would not rule out leftovers, so some of the English ones
        // are checked to be gone.
        for (const char *text : {"Your family, your way.", "Sign out", "Kestrova progress"})
            QVERIFY2(!texts.contains(QString::fromUtf8(text)), text);
        // The fixture owns the navigator. It is detached before scope is destroyed, because a Qt
        // parent deletes its children and the navigator would then be deleted twice.
        m_fx.navigator->setParent(nullptr);
    }

    void signOutClearsTheSessionAndShowsSignIn()
    {
        openParent();
        m_fx.state()->_go("More");
        QTest::mouseClick(m_fx.shown<QAbstractButton>("hub-more-sign-out"), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return m_fx.navigator->topSettings().name == "/apiLogin"; }, 10000));
        // Sign-in replaces the whole stack instead of lying on top of it, so no step back leads
        // into the signed-out hub.
        QCOMPARE(m_fx.navigator->depth(), 1);
        QVERIFY(SessionScopeChanges::signedOut());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriHubParentPagesTest)
#include "zori_hub_parent_pages_test.moc"
