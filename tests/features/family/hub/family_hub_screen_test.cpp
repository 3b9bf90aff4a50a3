/*
 * Runs the family hub page against a fake family service and checks what it draws, what it
 * requests and how often it reports a change. init() signs in a fresh session against the emptied
 * service, a test fills in families, players or candidates, open() shows the page, and idle()
 * waits until its controller has finished loading. Checks then read the visible widgets through
 * the probe helpers or the controller's state. Two tests go round the page: one drives the
 * controller alone, the other enters through openFamilyWorkspace() as the dashboard does.
 * cleanup() takes the page down before the session it works with.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "../family_screen_probe.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/family/devices/player_devices_controller.h"
#include "features/family/devices/player_devices_screen.h"
#include "features/family/hub/family_hub_controller.h"
#include "features/family/hub/family_hub_screen.h"
#include "features/family/hub/family_stars_controller.h"
#include "features/family/hub/family_workspace.h"
#include "features/family/zori_hub/zori_hub.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
// The linkPlayers capability travels with the family: the missions test finds it again as
// canLinkPlayers in the inputs of the hub it opens.
QJsonObject family(const QString &id, const QString &name, bool linkPlayers = true)
{
    return QJsonObject{{"id", id}, {"name", name}, {"capabilities", QJsonObject{{"linkPlayers", linkPlayers}}}};
}

// The "extra" key is there to be carried along. The linking test expects it back in the POST body,
// which proves that the source object is sent whole and not rebuilt from kind and id.
QJsonObject candidate(const QString &id, const QString &name, const QString &kind)
{
    return QJsonObject{{"displayName", name}, {"source", QJsonObject{{"kind", kind}, {"id", id}, {"extra", "kept"}}}};
}

// A home player whose rewards account exists already, so reading it needs no migration.
QJsonObject member(const QString &playerId, const QString &name)
{
    QJsonObject player = FakeFamilyService::player(playerId, name);
    player.insert("progress", QJsonObject{{"source", "rewards_account"}});
    return player;
}

// Overwrites the sourceKind of the player the fake made. The page labels such a child "Linked
// learner", and a plain member() "Home Player".
QJsonObject student(const QString &playerId, const QString &name)
{
    QJsonObject player = member(playerId, name);
    player.insert("sourceKind", "student");
    return player;
}
} // namespace

// The service and the secure storage live as long as the test object and are shared by its tests,
// while the configuration, the session manager and the navigator are made anew. A test that leaves
// something in the service relies on the reset in init().
class FamilyHubScreenTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::unique_ptr<Navigator> m_navigator;
    // A QPointer because the page is handed to the navigator and can be deleted with it. It then
    // reads null instead of dangling, which idle() depends on.
    QPointer<FamilyHubScreen> m_screen;
    // Counts the calls of the change callback given to the page or the controller. Creating a
    // family or linking a child must raise it by exactly one, a cancelled or dropped link by
    // nothing.
    int m_changes = 0;

    // Shows the page without waiting for its first load, so a test can look at the state before
    // any reply. Tests that need the loaded page call idle() next. An initial family and its
    // players are what a caller already knows and wants drawn at once.
    FamilyHubScreen *open(bool devices = false, std::optional<FamilySummary> initial = std::nullopt, QList<FamilyPlayer> players = {})
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_screen = new FamilyHubScreen(devices, initial, players, [this] { ++m_changes; });
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(1000, 1400);
        m_navigator->show();
        return m_screen;
    }

    // Spins the event loop for up to ten seconds. A page that was deleted meanwhile ends in false,
    // not in a crash. The controller also counts as idle while the link dialog is open, so after a
    // choice in the dialog a test first waits for the request and only then calls idle(), which
    // could otherwise return too early.
    bool idle() const
    {
        return detail::spinUntil([this] { return m_screen && !m_screen->controller()->busy(); }, 10000);
    }

    // Searches the page unless another root is given. Buttons of the link dialog are looked up
    // with the dialog as root.
    QAbstractButton *buttonNamed(const QString &text, QWidget *in = nullptr) const
    {
        return family_probe::button(in ? in : m_screen.data(), text);
    }
    bool showsText(const QString &text) const { return family_probe::shows(m_screen, text); }

    QStringList memberNames() const
    {
        QStringList names;
        // isVisibleTo() asks whether the label would show if the page did, so labels of an earlier
        // drawing that are hidden but not yet deleted do not count as members.
        for (QLabel *label : m_screen->findChildren<QLabel *>("memberName"))
            if (label->isVisibleTo(m_screen))
                names << label->text();
        return names;
    }

    // Buttons of an earlier drawing linger hidden until their deferred deletion.
    QAbstractButton *refresh() const
    {
        for (QToolButton *button : m_screen->findChildren<QToolButton *>("hubRefresh"))
            if (button->isVisibleTo(m_screen))
                return button;
        return nullptr;
    }

    // Waits until the dialog is visible, not merely created, because the tests click into it. The
    // result is null if no dialog came within ten seconds, so callers check it before use.
    QDialog *waitForDialog() const
    {
        QDialog *dialog = nullptr;
        detail::spinUntil([&] { return (dialog = m_screen->linkDialog()) != nullptr && dialog->isVisible(); }, 10000);
        return dialog;
    }

private Q_SLOTS:
    // The configuration has to point at the fake's origin before the session is signed in.
    // Resetting the service drops families, held replies and request counts of the test before, on
    // which the exact counts below depend.
    void init()
    {
        m_config = std::make_unique<AppConfigOverride>(m_service.origin());
        m_service.reset();
        // The page needs this capability to be the boolean true. With the string "yes",
        // theServiceMayNotOfferIt() gets the unavailable message.
        m_service.setCapabilities(QJsonObject{{"familyHub", true}});
        m_manager = signInFamilyTestSession(m_secure);
        m_changes = 0;
    }

    // The navigator goes first, so that the page is gone while the session and the configuration
    // still exist. The scope changes are reset because some tests announce an account change,
    // which would otherwise reach into the next test.
    void cleanup()
    {
        m_navigator.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        m_config.reset();
    }

    void chipsOnlyWithTwoFamilies_data()
    {
        QTest::addColumn<int>("families");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }

    // The family chips make sense only when there is something to choose. With one family, both
    // the "Family context" label and the "Naidoo" button must be missing, and with two, both must
    // show. The members come from f1 in either row, since the first family listed is the one
    // selected.
    void chipsOnlyWithTwoFamilies()
    {
        QFETCH(int, families);
        QList<QJsonObject> list{family("f1", "Dube")};
        if (families == 2)
            list.append(family("f2", "Naidoo"));
        m_service.setFamilies(list);
        m_service.setPlayers("f1", {member("p1", "Ava"), student("p2", "Sipho")});
        open();
        QVERIFY(idle());
        QCOMPARE(showsText("Family context"), families == 2);
        QCOMPARE(buttonNamed("Naidoo") != nullptr, families == 2);
        QCOMPARE(memberNames(), (QStringList{"Ava", "Sipho"}));
        QVERIFY(showsText("Home Player"));
        QVERIFY(showsText("Linked learner"));
        QVERIFY(showsText("Your team, together."));
        QVERIFY(buttonNamed("Link an existing child"));
        QCOMPARE(refresh()->toolTip(), QStringLiteral("Refresh"));
        QVERIFY(refresh()->isEnabled());
    }

    void afrikaans_data()
    {
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::newRow("members") << false << "Spanlede" << "Jou span, saam.";
        QTest::newRow("devices") << true << "My toestelle" << "Jou kinders se toestelle";
    }

    void afrikaans()
    {
        QFETCH(bool, devices);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        // Set before the page is built, since its texts are chosen while it is drawn.
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setPlayers("f1", {student("p1", "Sipho")});
        open(devices);
        QVERIFY(idle());
        // Put back before the texts are checked, because a failing check returns from the function
        // at once and would leave the later tests in Afrikaans. The page keeps the words it has
        // already drawn.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(showsText(title));
        QVERIFY(showsText(heading));
        QVERIFY(showsText("Lede"));
        QVERIFY(showsText("Gekoppelde leerder"));
        QVERIFY(showsText("Gesinsmissies"));
        QCOMPARE(refresh()->toolTip(), QStringLiteral("Verfris"));
    }

    // "Family missions" opens the family hub on the child it showed last for the family, else on the
    // first member, from the members page and from the devices page alike; a family without members
    // has no entry.
    void familyMissionsOpensTheHubOnTheRememberedChild_data()
    {
        QTest::addColumn<bool>("devices");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("opened");
        QTest::newRow("remembered") << false << "p2" << "p2";
        // p9 is not among the players p1 and p2 that the test sets up, so the remembered id is
        // passed over and the first member, p1, opens.
        QTest::newRow("remembered child left") << false << "p9" << "p1";
        QTest::newRow("nothing remembered") << false << "" << "p1";
        QTest::newRow("devices page") << true << "p2" << "p2";
    }
    void familyMissionsOpensTheHubOnTheRememberedChild()
    {
        QFETCH(bool, devices);
        QFETCH(QString, remembered);
        QFETCH(QString, opened);
        // The remembered child is static state that outlives the page and the session, so it is
        // cleared before the row sets its own and again at the end.
        ZoriFamilySelection::resetForTesting();
        if (!remembered.isEmpty())
            ZoriFamilySelection::remember("f1", remembered);
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setPlayers("f1", {member("p1", "Ava"), member("p2", "Ben")});
        open(devices);
        QVERIFY(idle());
        QAbstractButton *entry = nullptr;
        // Takes the entry that is visible now. Hidden ones from an earlier drawing carry the same
        // object name and would swallow the click.
        for (QAbstractButton *button : m_screen->findChildren<QAbstractButton *>("family-missions-entry"))
            entry = button->isVisibleTo(m_screen) ? button : entry;
        QCOMPARE(entry != nullptr, !opened.isEmpty());
        if (!entry)
            return;
        QVERIFY(showsText("Set missions and earn Reduz together"));
        QTest::mouseClick(entry, Qt::LeftButton);
        ZoriHub *hub = nullptr;
        // The assignment inside the macro is repeated on each try, so hub is set as soon as the
        // top page is a ZoriHub, and stays null for other pages.
        QTRY_VERIFY(hub = qobject_cast<ZoriHub *>(m_navigator->topPage()));
        const ZoriHubInputs &inputs = hub->state()->inputs();
        QVERIFY(!inputs.kidMode);
        QCOMPARE(inputs.familyId, std::optional<QString>("f1"));
        QCOMPARE(inputs.playerId, opened);
        QCOMPARE(inputs.initialTab, QStringLiteral("Home"));
        // The hub is handed the members the page has already loaded, here Ava and Ben.
        QVERIFY(inputs.children && inputs.children->size() == 2);
        QVERIFY(inputs.canLinkPlayers);
        // Back leads to the members.
        QVERIFY(m_navigator->maybePop());
        QCOMPARE(m_navigator->topPage(), m_screen.data());
        ZoriFamilySelection::resetForTesting();
    }

    // No players are set for f1, so the page shows its invitation to add a child in place of the
    // members and the missions entry.
    void theEmptyFamilyHasNoMissionsEntry()
    {
        m_service.setFamilies({family("f1", "Dube")});
        open();
        QVERIFY(idle());
        QVERIFY(showsText("Bring their adventures together"));
        QVERIFY(!showsText("Family missions"));
    }

    // Starts from a service without families. The fake gives the created family the id f1, and the
    // page must select it and move on to the empty members view by itself. The single POST and the
    // single change show that one click creates one family.
    void creatingTheFirstFamily()
    {
        open();
        QVERIFY(idle());
        QVERIFY(showsText("Your family starts here"));
        QTest::mouseClick(buttonNamed("Create my family"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_changes, 1);
        QCOMPARE(m_screen->controller()->selected()->id, QStringLiteral("f1"));
        QCOMPARE(m_screen->controller()->families().size(), 1);
        QVERIFY(showsText("Members"));
        QVERIFY(showsText("Bring their adventures together"));
        QVERIFY(!showsText("Your family starts here"));
        QCOMPARE(m_service.requestCount("/families", "POST"), 1);
    }

    void theSelectionSurvivesARefreshWhileListed()
    {
        m_service.setFamilies({family("f1", "Dube"), family("f2", "Naidoo")});
        m_service.setPlayers("f1", {member("p1", "Ava")});
        m_service.setPlayers("f2", {member("p2", "Lerato")});
        // f3 is not listed yet, but its players are set up now because the list is changed to
        // include it below.
        m_service.setPlayers("f3", {member("p3", "Thabo")});
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("Naidoo"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(memberNames(), QStringList{"Lerato"});

        // Another family came first: the chosen one stays.
        m_service.setFamilies({family("f3", "Mokoena"), family("f2", "Naidoo"), family("f1", "Dube")});
        QTest::mouseClick(refresh(), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(m_screen->controller()->selected()->id, QStringLiteral("f2"));
        QCOMPARE(memberNames(), QStringList{"Lerato"});

        // The chosen one is gone: the first is chosen, its members emptied before they arrive.
        m_service.setFamilies({family("f3", "Mokoena"), family("f1", "Dube")});
        // failRoute() serves a perfectly good page here. It is used because its reply can be held,
        // which keeps the page between choosing f3 and receiving Thabo, so the test can see that
        // Lerato is no longer shown under the wrong family.
        m_service.failRoute("/f3/players", FakeReply::json(QJsonObject{{"items", QJsonArray{member("p3", "Thabo")}}})
                                               .heldUntilReleased());
        QTest::mouseClick(refresh(), Qt::LeftButton);
        // One held reply means that the list of families has been answered and the request for
        // f3's players is waiting. Checking earlier could still find the old selection.
        QVERIFY(detail::spinUntil([this] { return m_service.backend().heldCount() == 1; }, 10000));
        QCOMPARE(m_screen->controller()->selected()->id, QStringLiteral("f3"));
        QVERIFY(memberNames().isEmpty());
        m_service.backend().releaseHeld();
        QVERIFY(idle());
        QCOMPARE(memberNames(), QStringList{"Thabo"});
    }

    // Two lists page independently. The first page of families names the cursor "fam2" and that of
    // f1's players "pl2", and laterPages answers each cursor with one more entry. The last page of
    // families has a null nextCursor and that of players none at all. Both must end the paging, so
    // the "More" button goes away.
    void morePagesAppend()
    {
        m_service.setFamilies({family("f1", "Dube"), family("f2", "Naidoo")});
        m_service.setFamiliesCursor(QStringLiteral("fam2"));
        m_service.laterPages.insert("fam2", QJsonObject{{"items", QJsonArray{family("f3", "Mokoena")}}, {"nextCursor", QJsonValue::Null}});
        m_service.setPlayers("f1", {member("p1", "Ava")}, QStringLiteral("pl2"));
        m_service.laterPages.insert("pl2", QJsonObject{{"items", QJsonArray{member("p2", "Bongi")}}});
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("More members"), Qt::LeftButton);
        QVERIFY(idle());
        QCOMPARE(memberNames(), (QStringList{"Ava", "Bongi"}));
        QVERIFY(!buttonNamed("More members"));
        QTest::mouseClick(buttonNamed("More families"), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(buttonNamed("Mokoena"));
        QVERIFY(!buttonNamed("More families"));
    }

    // The emptied column tells what becomes of members already shown. A 403 or 404 says the family
    // is no longer open to this account, so Ava must vanish. A 500 is only a failed refresh, and
    // she stays.
    void failuresShowTheirMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("404") << 404 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("500") << 500 << false;
    }

    void failuresShowTheirMessage()
    {
        QFETCH(int, status);
        QFETCH(bool, emptied);
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setPlayers("f1", {member("p1", "Ava")});
        open();
        QVERIFY(idle());
        QCOMPARE(memberNames(), QStringList{"Ava"});
        // Installed after the first load, so there is a member on the page that the failing
        // refresh can clear or keep.
        m_service.failRoute("/f1/players", FakeFamilyService::refusal(status, "REFUSED", "That family is closed."));
        QTest::mouseClick(refresh(), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(showsText("A little pause"));
        // Compares with the controller's own error, so the test proves that the message reaches
        // the page without fixing its wording here.
        QVERIFY(showsText(*m_screen->controller()->error()));
        QCOMPARE(memberNames().isEmpty(), emptied);
    }

    void theServiceMayNotOfferIt()
    {
        m_service.setCapabilities(QJsonObject{{"familyHub", "yes"}});
        open();
        QVERIFY(idle());
        QVERIFY(showsText("Family is not available"));
        QVERIFY(!showsText("Your family starts here"));
        QVERIFY(!buttonNamed("Create my family"));
    }

    // Follows a link from the page through both pages of the dialog to the POST. Sipho is on the
    // first page of candidates and Ava on the second, behind the cursor "cand2". Choosing Ava must
    // send her source object exactly as the service gave it, including the key the app has no use
    // for.
    void linkingSendsTheSourceUnchanged()
    {
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setCandidates({candidate("s9", "Sipho", "student")});
        m_service.setCandidatesCursor(QStringLiteral("cand2"));
        m_service.laterPages.insert("cand2", QJsonObject{{"items", QJsonArray{candidate("h1", "Ava", "personal")}}});
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("Link an existing child"), Qt::LeftButton);
        QDialog *dialog = waitForDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->maximumWidth() <= 420);
        // The page behind the dialog is idle.
        QVERIFY(!m_screen->controller()->busy());
        // A candidate's button holds the name and the kind on two lines: "student" reads "Linked
        // learner" and "personal" reads "Home Player".
        QVERIFY(buttonNamed("Sipho\nLinked learner", dialog));
        QTest::mouseClick(buttonNamed("More Players", dialog), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return buttonNamed("Ava\nHome Player", dialog) != nullptr; }, 10000));
        QVERIFY(!buttonNamed("More Players", dialog));
        QTest::mouseClick(buttonNamed("Ava\nHome Player", dialog), Qt::LeftButton);
        // Waits for the POST before idle(), because the controller is not busy while the dialog is
        // open and might not have begun the link when the click returns.
        QVERIFY(detail::spinUntil([this] { return m_service.requestCount("/f1/players/link", "POST") == 1; }, 10000));
        QVERIFY(idle());
        QCOMPARE(m_service.requests("/f1/players/link").last().json().toObject(),
                 (QJsonObject{{"kind", "personal"}, {"id", "h1"}, {"extra", "kept"}}));
        QCOMPARE(m_changes, 1);
        // The fake names a linked child "Ava".
        QCOMPARE(memberNames(), QStringList{"Ava"});
    }

    // With no candidates set the dialog still opens and explains what to do. Cancelling it must
    // leave no trace: no link request and no reported change.
    void anEmptyCandidateListSaysSo()
    {
        m_service.setFamilies({family("f1", "Dube")});
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("Link an existing child"), Qt::LeftButton);
        QDialog *dialog = waitForDialog();
        QVERIFY(dialog);
        bool said = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            said = said || label->text() == QStringLiteral("No linked profiles are available. Add a Player from your parent "
                                                           "dashboard, then refresh.");
        QVERIFY(said);
        QTest::mouseClick(buttonNamed("Cancel", dialog), Qt::LeftButton);
        QVERIFY(idle());
        QVERIFY(detail::spinUntil([this] { return !m_screen->linkDialog(); }, 5000));
        QCOMPARE(m_service.requestCount("/players/link"), 0);
        QCOMPARE(m_changes, 0);
    }

    void anAccountChangeClosesTheLinkDialog()
    {
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setCandidates({candidate("s9", "Sipho", "student")});
        open();
        QVERIFY(idle());
        QTest::mouseClick(buttonNamed("Link an existing child"), Qt::LeftButton);
        // Held in a QPointer because closing may delete the dialog. The wait below accepts both a
        // deleted and a hidden one.
        QPointer<QDialog> dialog = waitForDialog();
        QVERIFY(dialog);
        SessionScopeChanges::sessionChanged(true);
        QVERIFY(detail::spinUntil([&] { return !dialog || !dialog->isVisible(); }, 5000));
        QVERIFY(showsText("Your account changed"));
        QVERIFY(showsText(FamilyHubController::kAccountChanged));
        QVERIFY(!refresh()->isEnabled());
        QVERIFY(!buttonNamed("Link an existing child"));
        // It never loads again.
        const int before = int(m_service.backend().requests().size());
        // Calls load() directly because the refresh button is disabled by now. The request count
        // must stay what it was, and the button must not come back.
        ErrorZone::launch(m_screen->controller()->load());
        QCOMPARE(int(m_service.backend().requests().size()), before);
        QVERIFY(!refresh()->isEnabled());
        QCOMPARE(m_service.requestCount("/players/link"), 0);
    }

    // Covers the moment between asking for a candidate and getting the answer. The chooser reports
    // through asked that it was offered someone, then waits on choice. The account changes, and
    // only afterwards is Sipho chosen. The controller has to check again after the wait: a POST
    // sent now would link a child under another account.
    void aCandidateChosenAfterTheAccountChangedLinksNothing()
    {
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setCandidates({candidate("s9", "Sipho", "student")});
        FamilyHubController controller(false, std::nullopt, {}, [this] { ++m_changes; });
        SharedResult<std::optional<FamilyLinkCandidate>> choice;
        bool asked = false;
        controller.setLinkChooser([&](FamilyHubController::LinkChoice offered) -> QCoro::Task<std::optional<FamilyLinkCandidate>> {
            asked = !offered.candidates.isEmpty();
            // The shared result is passed as a parameter so that it is kept in the coroutine's
            // frame. A capture would belong to the temporary lambda, which is gone before the
            // coroutine resumes.
            return [](SharedResult<std::optional<FamilyLinkCandidate>> result) -> QCoro::Task<std::optional<FamilyLinkCandidate>> {
                co_return co_await result;
            }(choice);
        });
        awaitTask(controller.start());
        QCOMPARE(controller.selected()->id, QStringLiteral("f1"));
        QCoro::Task<> linking = controller.link();
        QVERIFY(detail::spinUntil([&] { return asked; }, 10000));
        SessionScopeChanges::sessionChanged(true);
        choice.complete(std::optional<FamilyLinkCandidate>(FamilyLinkCandidate{"Sipho", QJsonObject{{"kind", "student"}}}));
        // The link must also end, not hang, once the late choice arrives. Only then do the counts
        // below prove anything.
        awaitTask(std::move(linking));
        QCOMPARE(m_service.requestCount("/players/link"), 0);
        QCOMPARE(m_changes, 0);
        QVERIFY(controller.closed());
    }

    // In devices mode a member's button opens that child's devices, and linking is not offered
    // although the family's capability allows it.
    void devicesModeLeadsToEachChildsDevices()
    {
        m_service.setFamilies({family("f1", "Dube", true)});
        m_service.setPlayers("f1", {member("p1", "Ava")});
        open(true);
        QVERIFY(idle());
        QVERIFY(showsText("Your children’s devices"));
        QVERIFY(!buttonNamed("Link an existing child"));
        QAbstractButton *member = buttonNamed("Ava");
        QVERIFY(member);
        QTest::mouseClick(member, Qt::LeftButton);
        QVERIFY(detail::spinUntil([this] { return qobject_cast<PlayerDevicesScreen *>(m_navigator->topPage()) != nullptr; }, 5000));
        QCOMPARE(m_navigator->topSettings().name, QStringLiteral("/family/devices"));
        auto *devices = qobject_cast<PlayerDevicesScreen *>(m_navigator->topPage());
        QVERIFY(detail::spinUntil([&] { return !devices->controller()->busy(); }, 10000));
        QCOMPARE(m_service.requestCount("/f1/players/p1/devices", "GET"), 1);
        // Opening the devices from here only reads them. A pairing code must not be requested
        // until someone asks for one.
        QCOMPARE(m_service.requestCount("/pairing", "POST"), 0);
    }

    void theInitialFamilyShowsAtOnce()
    {
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setPlayers("f1", {member("p1", "Ava"), member("p2", "Bongi")});
        // Holds back the list of families, so whatever the page shows before the release can only
        // come from the initial values. Ava was passed in and shows at once, while Bongi is known
        // only to the service and appears after the load.
        m_service.failRoute("/families", FakeReply::json(QJsonObject{{"items", QJsonArray{family("f1", "Dube")}}}).heldUntilReleased());
        open(false, FamilySummary{"f1", "Dube", true}, {FamilyPlayer::fromJson(member("p1", "Ava"))});
        QCOMPARE(memberNames(), QStringList{"Ava"});
        QVERIFY(showsText("Connecting your family…"));
        QVERIFY(detail::spinUntil([this] { return m_service.backend().heldCount() == 1; }, 10000));
        m_service.backend().releaseHeld();
        QVERIFY(idle());
        QCOMPARE(memberNames(), (QStringList{"Ava", "Bongi"}));
    }

    // The dashboard's controller outlives the workspace opened above it. It has to load its
    // players again if something changed there, and must spare the request if nothing did.
    void theDashboardReloadsItsStarsAfterAChange_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("linked a child") << true;
        QTest::newRow("nothing changed") << false;
    }

    void theDashboardReloadsItsStarsAfterAChange()
    {
        QFETCH(bool, link);
        m_service.setFamilies({family("f1", "Dube")});
        m_service.setPlayers("f1", {member("p1", "Ava")});
        m_service.setCandidates({candidate("s9", "Sipho", "student")});
        FamilyStarsController stars;
        awaitTask(stars.load());
        QVERIFY(stars.loaded());
        m_navigator = std::make_unique<Navigator>(RouteTable());
        // A plain page stands in for the dashboard, so that the workspace has something below it
        // to be popped back to.
        m_navigator->replaceAll(new QWidget());
        m_navigator->resize(1000, 1400);
        m_navigator->show();
        SharedResult<> closed;
        // openFamilyWorkspace() does not finish until the page has closed and the stars are up to
        // date, so it is launched and reports its end through closed. The lambda captures nothing
        // and gets all it needs as parameters, since the lambda itself is gone after this
        // statement.
        ErrorZone::launch([](Navigator &navigator, FamilyStarsController *stars, SharedResult<> closed) -> QCoro::Task<> {
            co_await openFamilyWorkspace(navigator, stars, false, [] { return true; });
            closed.complete();
        }(*m_navigator, &stars, closed));
        m_screen = qobject_cast<FamilyHubScreen *>(m_navigator->topPage());
        QVERIFY(m_screen);
        QCOMPARE(m_navigator->topSettings().name, QStringLiteral("/family/home"));
        // Checked before idle() on purpose: Ava comes from the players the stars controller had
        // loaded, not from a reply to the page.
        QCOMPARE(memberNames(), QStringList{"Ava"});
        QVERIFY(idle());
        if (link) {
            QTest::mouseClick(buttonNamed("Link an existing child"), Qt::LeftButton);
            QDialog *dialog = waitForDialog();
            QVERIFY(dialog);
            QTest::mouseClick(buttonNamed("Sipho\nLinked learner", dialog), Qt::LeftButton);
            QVERIFY(detail::spinUntil([this] { return m_service.requestCount("/players/link", "POST") == 1; }, 10000));
            QVERIFY(idle());
        }
        // Counted when the page has settled, so a further GET can only be the dashboard's reload
        // after the pop. It must occur in the linked row alone, where the stars then know two
        // players instead of one.
        const int hubLoads = m_service.requestCount("/f1/players", "GET");
        QVERIFY(m_navigator->pop());
        QVERIFY(detail::spinUntil([&] { return closed.isDone(); }, 10000));
        QCOMPARE(m_service.requestCount("/f1/players", "GET") > hubLoads, link);
        QCOMPARE(stars.players().size(), link ? 2 : 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc file has to be included below it.
// Without that the meta-object would be missing when linking.
KESTROVA_WIDGET_TEST_MAIN(FamilyHubScreenTest)
#include "family_hub_screen_test.moc"
