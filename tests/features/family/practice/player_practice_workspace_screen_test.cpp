/*
 * Runs the practice workspace page against a fake family service and checks its modes, navigation,
 * tabs, figures, sending and the two ways other pages open it. init() starts the service and
 * stores a document for player p1; open() then builds the page, and settled() waits for its loads
 * and sends to end. Widgets are found by object name and only when visible, because hidden tabs
 * stay alive inside the page. A test that needs another answer from the service must set it before
 * open(), since the page reads on opening. cleanup() takes things down in a fixed order, page
 * first and service last.
 */
#include "../zori_hub/zori_hub_fixture.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/insights/parent_arcade_insights.h"
#include "features/family/practice/player_practice_workspace.h"
#include "features/family/hub/family_card_action_screen.h"
#include "kit/family/player_sections.h"
#include "kit/zori/zori_shell.h"
#include "kit/rail/desktop_destination_rail.h"
#include "backend/session/session_scope_changes.h"
#include "startup/app_bindings.h"
#include "kit/ui/text_scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using WorkspaceState = PlayerPracticeWorkspaceState;

namespace {
// A workspace document in which `paid` games carry Reduz at their first level in English.
QJsonObject ppwsDocument(const QStringList &paid = {}, const QJsonObject &extra = {})
{
    // One activity for each game named, under the service's id for the game and at its first
    // level.
    QJsonArray activities;
    for (const QString &game : paid)
        activities.append(QJsonObject{{"game", WorkspaceState::serviceGame(game)},
                                      {"band", WorkspaceState::levels(game).constFirst()},
                                      {"language", "en"}});
    QJsonObject document{{"canManage", true},
                         {"player", QJsonObject{{"language", "en"}}},
                         {"focusPlan", QJsonArray()},
                         {"practiceActivities", activities},
                         {"allowance", QJsonObject{{"balance", 40}}},
                         {"timeZone", "Africa/Johannesburg"}};
    // insert() replaces a whole top-level value and does not merge, so an extra "allowance" drops
    // the default balance of 40 rather than adding to it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        document.insert(it.key(), it.value());
    return document;
}
} // namespace

class PlayerPracticeWorkspaceScreenTest : public QObject
{
    Q_OBJECT

    ZoriHubFixture m_fx;
    // Owns the page built by open() or by the card test. The hub test leaves it empty, because
    // there the navigator shows the page.
    std::unique_ptr<PlayerPracticeWorkspace> m_page;

    // Builds, shows and settles a page, replacing any earlier one. The returned pointer is
    // borrowed from m_page and ends with it. The defaults give a 900 × 700 window, in which the
    // tabs are shown as chips.
    PlayerPracticeWorkspace *open(bool missionMode = false, int tab = 0, QSize size = QSize(900, 700), double scale = 1.0,
                                  std::optional<QString> game = std::nullopt)
    {
        m_page = std::make_unique<PlayerPracticeWorkspace>(PracticeWorkspaceInputs{.client = FamilyRepository(QStringLiteral("/families")),
                                                                                  .familyId = "f1",
                                                                                  .playerId = "p1",
                                                                                  .childName = "Ava",
                                                                                  .ownsClient = true,
                                                                                  .missionMode = missionMode,
                                                                                  .initialTab = tab,
                                                                                  .initialGame = game});
        // The scale is set before the page is sized and shown, so its first visible layout already
        // uses it.
        if (scale != 1.0)
            setTextScaleFactor(m_page.get(), scale);
        m_page->resize(size);
        m_page->show();
        // Aborts with qFatal() because QVERIFY can only leave a function that returns void, and
        // this one returns the page.
        if (!QTest::qWaitForWindowExposed(m_page.get()) || !settled(m_page.get()))
            qFatal("the workspace did not settle");
        return m_page.get();
    }

    // True once the page is neither loading nor sending, false if that takes more than 10 seconds.
    // On success it lets the event loop run for another 20 ms; the comma expression does that wait
    // and then yields true, and a timeout skips it.
    static bool settled(PlayerPracticeWorkspace *page)
    {
        return detail::spinUntil([page] {
            // Delivers the calls queued for the page first, so that the state read below is up to
            // date.
            QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
            // Carries out pending deletions for all objects. Otherwise widgets already replaced
            // could still be found by name after the page has settled.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !page->state()->loading() && !page->state()->sending();
        }, 10000) && (QTest::qWait(20), true);
    }

    // Returns the first visible descendant with this name, or null. Tabs keep their widgets when
    // hidden, so a plain findChild() could return one the user can't see. isVisibleTo() looks only
    // at hiding below root, so the window itself need not be on screen.
    template<typename T = QWidget>
    static T *find(QWidget *root, const QString &name)
    {
        // Delivers calls queued for root itself, so that an update it has still to make is in
        // place before the search.
        QCoreApplication::sendPostedEvents(root, QEvent::MetaCall);
        for (T *found : root->findChildren<T *>(name))
            if (found->isVisibleTo(root))
                return found;
        return nullptr;
    }

    // Texts of the visible labels only, so a text left in a hidden tab can't satisfy or spoil a
    // check.
    static QStringList labels(QWidget *root)
    {
        QStringList texts;
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root))
                texts << label->text();
        return texts;
    }

    // The drop-down's object name ends with the current tab's number, such as workspace-tab-0, so
    // it is matched by its prefix whichever tab is open.
    static QComboBox *dropDown(QWidget *root)
    {
        for (QComboBox *combo : root->findChildren<QComboBox *>())
            if (combo->isVisibleTo(root) && combo->objectName().startsWith(QLatin1String("workspace-tab-")))
                return combo;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_fx.start();
        installAppBindings();
        // The service has to be started before its documents are set. Tests that want other
        // figures insert again under "p1", which replaces this document.
        m_fx.service().practiceWorkspaces.insert("p1", ppwsDocument({"meteor_maths"}));
    }

    void cleanup()
    {
        // The page and the navigator go first, then the wait lets tasks they started run out, and
        // only then does the service stop. In another order a running task could still need the
        // service.
        m_page.reset();
        m_fx.navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        m_fx.stop();
    }

    void missionModeShowsOnlyThePlan()
    {
        // Tab 0 is asked for, yet mission mode must open the plan, which is tab 1. The window has
        // the size that shows the rail in normal mode, so the missing rail comes from the mode and
        // not from a lack of room.
        PlayerPracticeWorkspace *page = open(true, 0, QSize(1280, 800));
        QCOMPARE(page->shell()->title(), QStringLiteral("Send mission to Ava"));
        QVERIFY(!page->shell()->rail());
        QVERIFY(!find(page, "workspace-chips"));
        QVERIFY(!dropDown(page));
        QCOMPARE(page->state()->tab(), 1);
        // The overview is not merely hidden in this mode, it is never built.
        QVERIFY(!page->tabContent(0));
        QVERIFY(find(page, "workspace-plan"));
        QCOMPARE(find<QLabel>(page, "plan-heading")->text(), QStringLiteral("Choose a game mission"));
        find<QCheckBox>(page, "workspace-pick-meteor_maths")->click();
        QVERIFY(settled(page));
        find<QCheckBox>(page, "workspace-zori-meteor_maths")->click();
        QVERIFY(settled(page));
        // Ticking the second box brings the choice of stars; the target choice must not appear in
        // mission mode.
        QVERIFY(find<QComboBox>(page, "workspace-stars-meteor_maths"));
        QVERIFY(!find<QComboBox>(page, "workspace-target-meteor_maths"));
        QCOMPARE(find<QPushButton>(page, "workspace-send")->text(), QStringLiteral("Send mission"));
    }

    // A refused player leaves only its title, the refusal and "Retry access"; a session change
    // only the "Kestrova" page saying so.
    void lostAccessAndAChangedAccountShowOnlyTheirPages()
    {
        // The failure is set before the page opens, so its very first read is refused.
        m_fx.service().failRoute("/learning/workspace", FakeFamilyService::refusal(403, "FORBIDDEN"));
        PlayerPracticeWorkspace *page = open();
        QVERIFY(page->state()->accessLost());
        QCOMPARE(page->shell()->title(), QStringLiteral("Ava’s Kestrova"));
        QCOMPARE(find<QLabel>(page, "workspace-lost-text")->text(),
                 QStringLiteral("This Family or Player is no longer available to your account."));
        QVERIFY(!find(page, "workspace-overview"));
        auto *retry = find<QPushButton>(page, "workspace-retry-access");
        QVERIFY(retry && retry->isEnabled());
        // Counts the reads of the workspace so far. The test compares with the count before the
        // click, as the number of reads made while opening is not what it checks.
        const auto reads = [this] { return m_fx.service().requestCount("/families/f1/players/p1/learning/workspace", "GET"); };
        const int before = reads();
        retry->click();
        QTRY_COMPARE(reads(), before + 1);
        QVERIFY(settled(page));
        // The route still refuses, so the new read ends on the same page and the button must still
        // be offered.
        QVERIFY(find<QPushButton>(page, "workspace-retry-access"));

        // The changed account replaces the lost access page, and the title no longer carries the
        // player's name.
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(settled(page));
        QCOMPARE(page->shell()->title(), QStringLiteral("Kestrova"));
        QVERIFY(page->shell()->isVisibleTo(page));
        // Comparing the filtered list with a list of one shows that the message is there exactly
        // once.
        QCOMPARE(labels(page->shell()).filter(QStringLiteral("Your account changed")),
                 QStringList{PlayerPracticeWorkspaceState::kAccountChanged});
        QVERIFY(!find(page->shell(), "workspace-overview"));
    }

    void theNavigationFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wide desktop") << QSize(1280, 800) << 1.0 << "rail";
        QTest::newRow("900 wide") << QSize(900, 700) << 1.0 << "chips";
        QTest::newRow("340 wide") << QSize(340, 700) << 1.0 << "drop-down";
        // The same 900 pixels that hold the chips at scale 1.0 must give the drop-down at 1.5, so
        // the choice depends on the text size as well as the width.
        QTest::newRow("900 wide at scale 1.5") << QSize(900, 700) << 1.5 << "drop-down";
    }

    void theNavigationFollowsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, shown);
        PlayerPracticeWorkspace *page = open(false, 0, size, scale);
        QCOMPARE(page->shell()->title(), QStringLiteral("Ava’s Kestrova"));
        QCOMPARE(page->shell()->railShown(), shown == QLatin1String("rail"));
        // Together with the lines around it this checks that one form of navigation is shown and
        // the other two are not.
        QCOMPARE(find(page, "workspace-chips") != nullptr, shown == QLatin1String("chips"));
        QComboBox *combo = dropDown(page);
        QCOMPARE(combo != nullptr, shown == QLatin1String("drop-down"));
        if (combo) {
            QCOMPARE(combo->objectName(), QStringLiteral("workspace-tab-0"));
            QVERIFY(labels(page).contains(QStringLiteral("Explore Kestrova")));
            // Emits the signal a user's choice would send. Setting the current index from code
            // does not emit activated(), so the page would not hear of it.
            combo->activated(1);
            QVERIFY(settled(page));
            QCOMPARE(page->state()->tab(), 1);
            // Looked up again instead of using combo, because the name has to change with the tab.
            QVERIFY(dropDown(page) && dropDown(page)->objectName() == QStringLiteral("workspace-tab-1"));
        }
        if (shown == QLatin1String("rail")) {
            auto *rail = page->findChild<DesktopDestinationRail *>();
            QVERIFY(rail && rail->isVisibleTo(page));
            QCOMPARE(rail->title(), QStringLiteral("Kestrova"));
            QCOMPARE(rail->entryButtons().size(), 5);
            // The choice follows the window: narrower, the chips take the rail's place.
            page->resize(900, 700);
            // Retried because the switch to the chips may need a few turns of the event loop after
            // the resize.
            QTRY_VERIFY(find(page, "workspace-chips"));
            QVERIFY(!page->shell()->railShown());
        }
    }

    void tabsAreBuiltOnTheirFirstVisitAndKept()
    {
        // The answer the packs tab will read. Its path ends in the learnerPath() checked below.
        m_fx.service().learningDocuments["/families/f1/players/p1/learning"] =
            QJsonObject{{"activated", QJsonArray{"reading_booster"}}, {"canManage", true}};
        // Opens on tab 2, so that tab alone may exist at first. The default window size matters
        // too, as the test clicks the chips.
        PlayerPracticeWorkspace *page = open(false, 2);
        QVERIFY(qobject_cast<ParentArcadeInsights *>(page->tabContent(2)));
        QVERIFY(!page->tabContent(0));
        QVERIFY(!page->tabContent(3));
        find<QAbstractButton>(page, "workspace-chip-3")->click();
        QVERIFY(settled(page));
        auto *packs = qobject_cast<LearningHubScreen *>(page->tabContent(3));
        QVERIFY(packs && packs->isVisibleTo(page));
        QCOMPARE(packs->view(), QStringLiteral("packs"));
        QCOMPARE(packs->learnerPath(), QStringLiteral("/f1/players/p1/learning"));
        // The embedded page is told not to close the client when it goes, because the client was
        // handed to the workspace around it.
        QVERIFY(packs->options().manageMode && packs->options().embedded && !packs->options().closeClientOnDispose);
        find<QAbstractButton>(page, "workspace-chip-0")->click();
        QVERIFY(settled(page));
        // Leaving a tab hides its page but must not delete it.
        QVERIFY(!packs->isVisibleTo(page));
        find<QAbstractButton>(page, "workspace-chip-3")->click();
        QVERIFY(settled(page));
        // The same pointer as on the first visit: the page was kept and not built again.
        QCOMPARE(page->tabContent(3), static_cast<QWidget *>(packs));
        QVERIFY(packs->isVisibleTo(page));
    }

    void theOverviewReadsTheFigures_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("reduz");
        QTest::addColumn<QString>("xp");
        // The total is read from inside the xp object, and the 40 comes from the default document,
        // as this row leaves the allowance alone.
        QTest::newRow("xp total") << QJsonObject{{"progress", QJsonObject{{"xp", QJsonObject{{"total", 340}}}}}}
                                  << "40 family Reduz available" << "340 confirmed learning XP";
        // An xp value that is text and not an object must give no XP line, even though it reads as
        // a number. The null allowance is a mark for the test below, which removes the key.
        QTest::newRow("xp a text, no allowance")
            << QJsonObject{{"progress", QJsonObject{{"xp", "340"}}}, {"allowance", QJsonValue()}} << "— family Reduz available" << "";
    }

    void theOverviewReadsTheFigures()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, reduz);
        QFETCH(QString, xp);
        QJsonObject document = ppwsDocument({}, extra);
        // value() gives null only when the row holds a null. For a missing key it gives undefined,
        // so the first row keeps its allowance and only the second loses it.
        if (extra.value("allowance").isNull())
            document.remove("allowance");
        // Replaces the document from init(), before open() makes the page read it.
        m_fx.service().practiceWorkspaces.insert("p1", document);
        PlayerPracticeWorkspace *page = open();
        QCOMPARE(find<QLabel>(page, "overview-heading")->text(), QStringLiteral("What’s next for Ava?"));
        for (const char *key : {"workspace-practice", "workspace-insights", "workspace-packs", "workspace-checks"})
            QVERIFY2(find<PlayerActionTile>(page, QLatin1String(key)), key);
        QCOMPARE(find<QLabel>(page, "overview-reduz")->text(), reduz);
        QCOMPARE(find<QLabel>(page, "overview-revez")->text(), QStringLiteral("Confirmed learning totals appear when available."));
        // The label may rightly be missing, so null is turned into empty text, which is what the
        // second row expects.
        QLabel *xpLine = find<QLabel>(page, "overview-xp");
        QCOMPARE(xpLine ? xpLine->text() : QString(), xp);
        find<PlayerActionTile>(page, "workspace-practice")->click();
        QVERIFY(settled(page));
        QCOMPARE(page->state()->tab(), 1);
        // The plan shows the same line as the overview, so the two must not differ for a missing
        // allowance either.
        QCOMPARE(find<QLabel>(page, "plan-reduz")->text(), reduz);
    }

    // A complete send leaves "Plan sent" with a check mark, disabled until a pick changes; "Review"
    // in the confirmation sends nothing.
    void aSendIsConfirmedFirst()
    {
        PlayerPracticeWorkspace *page = open(false, 1);
        auto *coming = find<QToolButton>(page, "workspace-coming-soon");
        QVERIFY(coming);
        QVERIFY(!find(page, "workspace-coming-soon-list"));
        // Counted from the catalogue, so the expected line follows it when games are added. Each
        // planned game that is not a check adds 1.
        qsizetype planned = 0;
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all())
            planned += game.planned && !game.isCheck;
        QCOMPARE(find<QLabel>(page, "workspace-coming-soon-line")->text(),
                 QString::number(planned) + QStringLiteral(" catalogue previews; these are not playable yet."));
        // Covers planned checks too, though the count above leaves them out. It uses findChild()
        // and not find(), so that even a hidden tick box for a planned game would fail.
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all())
            if (game.planned)
                QVERIFY2(!page->findChild<QCheckBox *>(QStringLiteral("workspace-pick-") + game.id), qPrintable(game.id));

        QPushButton *send = find<QPushButton>(page, "workspace-send");
        // With nothing picked there is nothing to send.
        QVERIFY(!send->isEnabled());
        find<QCheckBox>(page, "workspace-pick-meteor_maths")->click();
        QVERIFY(settled(page));
        // The pick alone promises no Reduz, although the document from init() lists an activity
        // for this game.
        QCOMPARE(find<QLabel>(page, "workspace-send-summary")->text(), QStringLiteral("1 games selected · 0 possible Reduz"));
        // The button is fetched again after each change, so the test does not depend on the page
        // keeping the same widget.
        send = find<QPushButton>(page, "workspace-send");
        QCOMPARE(send->text(), QStringLiteral("Send practice plan"));
        send->click();
        QTRY_VERIFY(page->openDialog() && page->openDialog()->isVisible());
        QCOMPARE(find<QLabel>(page->openDialog(), "workspace-confirm-title")->text(), QStringLiteral("Send to Ava?"));
        find<QPushButton>(page->openDialog(), "workspace-confirm-review")->click();
        QVERIFY(settled(page));
        // Going back to review closes the question without a single command reaching the service.
        QCOMPARE(m_fx.service().requestCount("/families/f1/players/p1/learning/commands", "POST"), 0);

        find<QPushButton>(page, "workspace-send")->click();
        QTRY_VERIFY(page->openDialog() && page->openDialog()->isVisible());
        QCOMPARE(find<QLabel>(page->openDialog(), "workspace-confirm-text")->text(),
                 QStringLiteral("1 practice picks · 0 possible Reduz.\nZori missions are funded and verified separately. Existing "
                                "missions stay in their history."));
        find<QPushButton>(page->openDialog(), "workspace-confirm-send")->click();
        // Waits for the finished send first, since settled() alone could pass before the sending
        // has begun.
        QTRY_VERIFY(page->state()->sent());
        QVERIFY(settled(page));
        // One command in all: the reviewed round added none and the confirmed one was not sent
        // twice.
        QCOMPARE(m_fx.service().requestCount("/families/f1/players/p1/learning/commands", "POST"), 1);
        send = find<QPushButton>(page, "workspace-send");
        QCOMPARE(send->text(), QStringLiteral("Plan sent"));
        QVERIFY(send->property("sentMark").toBool());
        QVERIFY(!send->isEnabled());
        QCOMPARE(find<QLabel>(page, "workspace-notice")->text(), QStringLiteral("Plan sent. 0 Zori missions confirmed."));

        // Choosing the second language changes the pick, so the plan differs from the one sent and
        // can be sent again.
        find<QComboBox>(page, "workspace-language-meteor_maths")->activated(1);
        QVERIFY(settled(page));
        send = find<QPushButton>(page, "workspace-send");
        QCOMPARE(send->text(), QStringLiteral("Send practice plan"));
        QVERIFY(send->isEnabled());
    }

    // The hub's "New mission" opens mission mode on the hub's client; back returns to the hub.
    void theHubOpensMissionMode()
    {
        // Starts from the hub, so the workspace opened here sits on the fixture's navigator and
        // not in m_page.
        ZoriHubState *state = m_fx.openReady(ZoriHubFixture::parentInputs());
        auto *create = m_fx.shown<QAbstractButton>("hub-new-mission");
        QVERIFY(create);
        create->click();
        QTRY_VERIFY(qobject_cast<PlayerPracticeWorkspace *>(m_fx.navigator->topPage()));
        auto *page = qobject_cast<PlayerPracticeWorkspace *>(m_fx.navigator->topPage());
        QVERIFY(page->state()->missionMode());
        QCOMPARE(m_fx.navigator->topSettings().name, QStringLiteral("/family/practice-workspace"));
        QVERIFY(settled(page));
        QCOMPARE(page->shell()->title(), QStringLiteral("Send mission to Ava"));
        QTest::mouseClick(page->shell()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_fx.navigator->topPage(), static_cast<QWidget *>(m_fx.hub.data()));
        // The workspace only borrowed the hub's client. Closing it on the way back would leave the
        // hub unable to load anything more.
        QVERIFY(!state->c->repository.isClosed());
    }

    // A card's "challenge" opens mission mode with the card's game picked, on the card's client.
    void aCardChallengeOpensMissionMode()
    {
        FamilyCardPageRequest request;
        request.action = QStringLiteral("challenge");
        request.family = FamilySummary{QStringLiteral("f1"), QStringLiteral("Mokoena"), true};
        request.playerId = QStringLiteral("p1");
        request.name = QStringLiteral("Ava");
        request.client = FamilyRepository(QStringLiteral("/families"));
        request.missionGame = QStringLiteral("meteor_maths");
        // Asks the hook directly for the page that would stand in for the card's action;
        // installAppBindings() in init() is what fills the hooks. If another kind of page comes
        // back the cast gives null and the next check stops the test.
        m_page.reset(qobject_cast<PlayerPracticeWorkspace *>(FamilyCardActionHooks::instance().replacementPage(request)));
        QVERIFY(m_page);
        m_page->resize(900, 700);
        m_page->show();
        QVERIFY(settled(m_page.get()));
        QVERIFY(m_page->state()->missionMode());
        // The card's game arrives already picked, both in the state and in the tick box.
        QVERIFY(m_page->state()->pick("meteor_maths"));
        QVERIFY(find<QCheckBox>(m_page.get(), "workspace-pick-meteor_maths")->isChecked());
        m_page.reset();
        // The opposite of the hub's case: here the page takes over the client from the request, so
        // destroying the page must close it.
        QVERIFY(request.client.isClosed());
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerPracticeWorkspaceScreenTest)
#include "player_practice_workspace_screen_test.moc"
