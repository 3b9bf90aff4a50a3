/*
 * Drives the pages that follow a sign-in against a scripted local backend, and checks which route
 * ends on top, what stays in the token and session stores and what text is shown. A case seeds the
 * stores, scripts replies, then either awaits routeAfterAuth() or puts a page on the navigator and
 * clicks through it while waits keep the event loop turning. Tokens, preferences and the session
 * singletons outlive a single case, so init() clears them before each row and cleanup() takes
 * things down in a fixed order. Stores must be seeded and replies scripted before the page or
 * scope that reads them is created.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/tenant/active_tenant_store.h"
#include "kit/zori/zori_look.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "screens/institution_access_required_screen.h"
#include "screens/post_login_error_screen.h"
#include "screens/post_login_router.h"
#include "screens/route_after_auth.h"
#include "screens/username_pick_screen.h"
#include "startup/app_routes.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
using namespace std::chrono_literals;

// The same constants name the scripted route and the counted requests, so a count cannot look at a
// different path from the one that was answered.
const QString kMe = QStringLiteral("/v1/me");
const QString kCheck = QStringLiteral("/v1/usernames/check");
const QString kSetUsername = QStringLiteral("/v1/me/username");
const QString kParentToken = QStringLiteral("parent-identity-token");

// Returns null when nothing matches, and most callers hand the result straight to a click, so the
// page must already show the button. isHidden() reports the button's own state, not that of its
// ancestors. An empty text is a valid search: usernameMessages() uses it to find the button whose
// label gave way to progress.
QPushButton *visibleButton(QWidget *page, const QString &text)
{
    for (QPushButton *candidate : page->findChildren<QPushButton *>()) {
        if (candidate->text() == text && !candidate->isHidden())
            return candidate;
    }
    return nullptr;
}

// A missing label, a hidden label and a label without text all come back as an empty string, so
// comparing with QString() means that the user sees no such text.
QString visibleLabelText(QWidget *page, const QString &name)
{
    const QLabel *label = page->findChild<QLabel *>(name);
    return label && !label->isHidden() ? label->text() : QString();
}

// The texts keep the order in which the chips sit among their parent's children, so comparing with
// a list also checks the order of the suggestions.
QStringList chips(QWidget *page)
{
    QStringList texts;
    for (QPushButton *chip : page->findChildren<QPushButton *>(QStringLiteral("suggestionChip"))) {
        if (!chip->isHidden())
            texts.append(chip->text());
    }
    return texts;
}

// The object name is matched as well as the text, so an ordinary button with the same caption is
// not taken for a suggestion.
QPushButton *chip(QWidget *page, const QString &text)
{
    for (QPushButton *candidate : page->findChildren<QPushButton *>(QStringLiteral("suggestionChip"))) {
        if (!candidate->isHidden() && candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The app's routes with a plain page for sign-in, so no automatic restore runs under the test.
RouteTable testRoutes()
{
    RouteTable routes = appRoutes();
    routes.insert(QStringLiteral("/apiLogin"), [](const RouteSettings &) -> QWidget * { return new QLabel("sign-in"); });
    return routes;
}

QJsonObject argumentsOf(const RouteSettings &settings)
{
    // A route opened without arguments gives an empty object here, and lookups in it read as empty
    // strings. That is why the /apiLogin rows can expect an empty franchiseId.
    return QJsonValue::fromVariant(settings.arguments).toObject();
}
} // namespace

// Qt Test runs each private slot as a case, once per row of the slot with the same name plus
// _data. initTestCase() runs once, while init() and cleanup() run around every row, so rows do not
// build on each other.
class PostSignInRoutingTest : public QObject
{
    Q_OBJECT
private:
    // One backend serves the whole run. The request counts asserted in the cases are per row,
    // which relies on the reset() in init().
    FakeBackend m_cloud;
    // Taken once before the first case. init() starts from this copy each time and changes only
    // the origin, and cleanup() puts it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<Navigator> m_navigator;
    // Owned here, while SessionRuntime is given only the raw pointer. The runtime therefore has to
    // let go before this is reset, as cleanup() does.
    std::unique_ptr<SessionManager> m_manager;

    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }
    // Tells only whether a value exists; a stored empty string would count as present.
    bool stored(const QString &key) { return awaitTask(m_secure.read(key)).has_value(); }

    // The manager is bound before the session is applied, so code that asks SessionRuntime during
    // the apply already finds this manager.
    void bindManager(const AppSession &session)
    {
        m_manager = std::make_unique<SessionManager>(SessionStorage());
        SessionRuntime::bind(m_manager.get());
        awaitTask(m_manager->applyGatewaySession(session, std::nullopt));
    }

    // Leaves a saved sign-in that reads back as signedIn, so a case can tell whether an action
    // wiped it. The values go in by position and many neighbours are strings, so a change in the
    // field order of AuthSession could still compile and quietly shift them.
    void saveStaffRecord()
    {
        awaitTask(SessionStorage().write(AuthSession{QString(), QStringLiteral("teacher"), QStringLiteral("c1"),
                                                     QStringLiteral("staff-1"), QStringLiteral("North"), QString(),
                                                     QString(), {}, {}, {}}));
    }

    // Builds a signed-in, resolved session without asking the server. An empty activeTenant or
    // centre leaves that field at its default instead of assigning an empty string, so rows can
    // use "" for "not set". Leaving out access means the bootstrap carries no access decision at
    // all, which differs from one that denies.
    static AppSession session(UserRole role, const QString &activeTenant, const QStringList &tenantIds,
                              const QString &centre, const QString &name, const QJsonArray &centres,
                              std::optional<QJsonObject> access = std::nullopt)
    {
        AppSession result;
        result.userId = QStringLiteral("user-1");
        result.role = role;
        result.tenantIds = tenantIds;
        if (!activeTenant.isEmpty())
            result.activeTenantId = activeTenant;
        if (!centre.isEmpty())
            result.centreId = centre;
        result.displayName = name;
        result.signedIn = true;
        result.resolved = true;
        AppBootstrap bootstrap;
        for (const QJsonValue &entry : centres)
            bootstrap.centres.append(entry.toObject());
        bootstrap.institutionAccess = access;
        result.bootstrap = bootstrap;
        return result;
    }

    // Spins the event loop until the top page is a Page or the time runs out, and then returns
    // null. It returns at once if such a page is already on top, so a case waiting for a second
    // page of the same type must first see the earlier one go.
    template<typename Page>
    Page *waitForTop(int timeoutMs = 10000)
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<Page *>(m_navigator->topPage()) != nullptr; }, timeoutMs))
            return nullptr;
        return qobject_cast<Page *>(m_navigator->topPage());
    }

    // The /me answers in order; the last one repeats.
    void scriptMe(QList<FakeReply> replies)
    {
        // The handler outlives this call and changes the list between requests, so the list is
        // shared instead of being a local. It must hold at least one reply, because first() needs
        // an element. With replies A, B and C, request one gets A, request two gets B, and the
        // third and later ones get C, since a single remaining entry is never taken out.
        auto queue = std::make_shared<QList<FakeReply>>(std::move(replies));
        m_cloud.route("GET", kMe, [queue](const FakeRequest &) {
            return queue->size() > 1 ? queue->takeFirst() : queue->first();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        m_cloud.route("POST", QStringLiteral("/v1/auth/logout"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        // Starting from the saved values keeps one row's settings from leaking into the next.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        // By default the bootstrap endpoint accepts the token. The unconfirmed 401 row of
        // routerFailures() depends on this answer, and the confirmed row replaces it with a 401.
        m_cloud.route("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::json(QJsonObject{{"tenantId", "t1"}}));
        // cleanup() does not remove tokens, so this loop is what separates the cases. It covers
        // just these three keys: a case that stores under another key has to remove it itself.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kIdentityParentTokenKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        ActiveTenantStore::resetForTesting();
        // Created after the configuration and the singletons are reset, so the first page already
        // starts from the clean state. Its initial route is /apiLogin at depth 1, which is also
        // where several cases expect to end.
        m_navigator = std::make_unique<Navigator>(testRoutes(), QStringLiteral("/apiLogin"));
        m_navigator->resize(800, 600);
        // The window has to be shown, since the clicks and the isHidden() checks work on pages
        // that are really on screen.
        m_navigator->show();
        appNavigatorKey().attach(m_navigator.get());
    }

    void cleanup()
    {
        // The pages go first, while the session objects they use still exist.
        m_navigator.reset();
        // A centre dashboard opened by a case loads its learners in the background: that work ends
        // here, before the singletons it reads are reset.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        // Drops the raw pointer to the manager before the next line frees it.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // One row per way of picking the destination. An empty activeTenant or centre stands for "not
    // set", and franchiseName is compared only for the institution dashboard.
    void routeAfterAuthTargets_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("activeTenant");
        QTest::addColumn<QStringList>("tenantIds");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonArray>("centres");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("franchiseId");
        QTest::addColumn<QString>("franchiseName");

        // Roles travel as int because a value streamed into a row must have exactly the type of
        // its column; the test casts it back to UserRole.
        const int staff = int(UserRole::institutionStaff);
        const QJsonArray none;
        QTest::newRow("staff without any tenant") << staff << "" << QStringList() << "" << "" << none << "/apiLogin" << "" << "";
        QTest::newRow("guest") << int(UserRole::guest) << "t1" << QStringList{"t1"} << "" << "" << none << "/apiLogin" << ""
                               << "";
        // With neither a centre nor any entries, the tenant id serves as both the id and the name.
        QTest::newRow("tenant only") << staff << "t1" << QStringList() << "" << "" << none << "/institutionDashboard" << "t1"
                                     << "t1";
        // No tenant is active, so the first of t2 and t3 is used.
        QTest::newRow("first tenant id") << int(UserRole::institutionAdmin) << "" << QStringList{"t2", "t3"} << "" << ""
                                         << none << "/institutionDashboard" << "t2" << "t2";
        // The display name beats the active entry and loses its outer spaces, so " Pat " becomes
        // "Pat". The centre c1 is preferred to the tenant t1 for the id.
        QTest::newRow("session name wins")
            << staff << "t1" << QStringList() << "c1" << " Pat " << QJsonArray{QJsonObject{{"isActive", true}, {"name", "Active"}}}
            << "/institutionDashboard" << "c1" << "Pat";
        // The first entry that is either active or matches the tenant gives the name. Entry x is
        // active and comes first, so "Active" is expected although the second entry has the id t1.
        QTest::newRow("active entry before a later id match")
            << int(UserRole::superAdmin) << "t1" << QStringList() << "c1" << ""
            << QJsonArray{QJsonObject{{"id", "x"}, {"isActive", true}, {"name", "Active"}},
                          QJsonObject{{"id", "t1"}, {"name", "Id match"}}}
            << "/institutionDashboard" << "c1" << "Active";
        // Id and name come from different entries here. No centre is set, so the id is that of the
        // first entry, x, while the name is that of the entry matching t1. The row also shows that
        // display_name is accepted where name is absent.
        QTest::newRow("id match, centre from the entries")
            << staff << "t1" << QStringList() << ""
            << QString() << QJsonArray{QJsonObject{{"id", "x"}, {"name", "Other"}}, QJsonObject{{"id", "t1"}, {"display_name", "Id match"}}}
            << "/institutionDashboard" << "x" << "Id match";
        // Parents reach their dashboard whether or not a centre is known. The affiliated row has
        // neither tenant nor centre and still gets there, where staff in the same position are
        // sent to /apiLogin.
        QTest::newRow("parent") << int(UserRole::parent) << "t1" << QStringList() << "c1" << "" << none << "/parentDashboard"
                                << "c1" << "";
        QTest::newRow("affiliated parent") << int(UserRole::affiliatedParent) << "" << QStringList() << "" << "" << none
                                           << "/parentDashboard" << "" << "";
    }

    void routeAfterAuthTargets()
    {
        QFETCH(int, role);
        QFETCH(QString, activeTenant);
        QFETCH(QStringList, tenantIds);
        QFETCH(QString, centre);
        QFETCH(QString, name);
        QFETCH(QJsonArray, centres);
        QFETCH(QString, route);
        QFETCH(QString, franchiseId);
        QFETCH(QString, franchiseName);

        // The call is awaited to its end, so the checks below need no polling. In the /apiLogin
        // rows the route and depth equal the starting state, and the preference checked last is
        // what shows that the routing ran.
        awaitTask(routeAfterAuth(m_navigator->topPage(),
                                 session(UserRole(role), activeTenant, tenantIds, centre, name, centres)));

        const RouteSettings top = m_navigator->topSettings();
        QCOMPARE(top.name, route);
        // The stack was replaced, not added to, so going back cannot return to an earlier page.
        QCOMPARE(m_navigator->depth(), 1);
        const QJsonObject args = argumentsOf(top);
        QCOMPARE(args.value(QLatin1String("franchiseId")).toString(), franchiseId);
        if (route == QLatin1String("/institutionDashboard"))
            QCOMPARE(args.value(QLatin1String("franchiseName")).toString(), franchiseName);
        if (route == QLatin1String("/parentDashboard")) {
            auto *home = qobject_cast<ParentDashboardScreen *>(m_navigator->topPage());
            QCOMPARE(home->showAffiliationCard(), UserRole(role) == UserRole::affiliatedParent);
        }
        // The sign-in form must stay: a restore would rebuild this session and loop.
        QCOMPARE(Preferences::instance().getBool(TokenStore::kSkipAutoRestoreOnceKey).value_or(false),
                 route == QLatin1String("/apiLogin"));
    }

    void deniedCentreAccess_data()
    {
        // The reason is a raw JSON value so that a row can use Undefined for "the key is not
        // sent", which a string column could not tell from an empty reason.
        QTest::addColumn<QJsonValue>("reason");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tokenKept");
        QTest::newRow("default reason, back")
            << QJsonValue(QJsonValue::Undefined) << "Back"
            << "Your user is not authorized for this centre. Please contact your administrator." << true;
        QTest::newRow("inactive access, log out")
            << QJsonValue("access_inactive") << "Log Out and Back to Login"
            << "Your institution access is not active for this user. Please contact your Kestrova administrator." << false;
    }

    void deniedCentreAccess()
    {
        QFETCH(QJsonValue, reason);
        QFETCH(QString, clicked);
        QFETCH(QString, message);
        QFETCH(bool, tokenKept);
        // Token and record have to be in place before the scope creates its notifier, which is
        // then expected to come up signed in.
        const QString token = identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        saveStaffRecord();
        RootScope scope;
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        // Without this wait the later check that the notifier is signed out could pass merely
        // because it had not loaded yet.
        QTRY_VERIFY(notifier.state().signedIn);
        QJsonObject access{{"userAllowed", false}, {"centreId", "c1"}};
        if (!reason.isUndefined())
            access.insert(QStringLiteral("reason"), reason);
        // Role, tenant and centre would lead to the institution dashboard; only the access object,
        // with userAllowed false, turns this session away.
        const AppSession denied = session(UserRole::institutionStaff, "t1", {"t1"}, "c1", "",
                                          QJsonArray{QJsonObject{{"isActive", true}, {"name", "North"}}}, access);
        // The manager now holds a staff role, so finding a guest below proves that the denial
        // cleared the live session as well as the saved one.
        bindManager(denied);

        awaitTask(routeAfterAuth(m_navigator->topPage(), denied));

        auto *page = qobject_cast<InstitutionAccessRequiredScreen *>(m_navigator->topPage());
        QVERIFY(page);
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(visibleLabelText(page, "title"), QStringLiteral("Access Required"));
        QCOMPARE(visibleLabelText(page, "heading"), QStringLiteral("North"));
        QCOMPARE(visibleLabelText(page, "message"), message);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("content"))->maximumWidth() <= 520);
        // Nothing saved may reopen the centre dashboard without the server.
        QVERIFY(!awaitTask(SessionStorage().read()).signedIn);
        QVERIFY(!notifier.state().signedIn);
        QCOMPARE(m_manager->session().role, UserRole::guest);
        // The denial alone keeps the token. Only the log-out row loses it, after the click below.
        QVERIFY(stored(TokenStore::kMainTokenKey));

        QTest::mouseClick(visibleButton(page, clicked), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->topSettings().name, QStringLiteral("/apiLogin"), 10000);
        // Polled, because the removal need not be finished when the route changes.
        QTRY_COMPARE_WITH_TIMEOUT(stored(TokenStore::kMainTokenKey), tokenKept, 10000);
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_manager->session().role, UserRole::guest);
    }

    void affiliatedAccountChoosesUsername()
    {
        put(TokenStore::kIdentityParentTokenKey, kParentToken);
        const QJsonObject withoutName{{"roles", QJsonArray{" Member "}}, {"isAffiliated", true}, {"hasGuardian", false}};
        QJsonObject withName = withoutName;
        withName.insert(QStringLiteral("username"), QStringLiteral("sam"));
        // The account has no username in the first two answers and has one in the third, as after
        // a save. The last answer would repeat for further requests, so the exact count of 3 at
        // the end is what rules out extra loads.
        scriptMe({FakeReply::json(withoutName), FakeReply::json(withoutName), FakeReply::json(withName)});
        m_cloud.route("POST", kSetUsername, FakeReply::json(QJsonObject{{"ok", true}}));
        auto *router = new PostLoginRouter(kParentToken);
        m_navigator->replaceAll(router);

        QVERIFY(waitForTop<UsernamePickScreen>());
        // The affiliation is already stored while the username is still missing.
        QVERIFY(awaitTask(AffiliationStore().isAffiliated()));
        // Leaving the username page without choosing must not strand the user: the router
        // underneath then offers the choice again, next to the ways out.
        QVERIFY(m_navigator->maybePop());
        QTRY_COMPARE(visibleLabelText(router, "heading"), QStringLiteral("Your account needs a username."));
        QCOMPARE(visibleLabelText(router, "title"), QStringLiteral("Finish signing in"));
        QCOMPARE(visibleLabelText(router, "message"), QStringLiteral("Choose a username to finish setting up your account."));
        QVERIFY(visibleButton(router, "Back to Login") && visibleButton(router, "Log Out"));

        QTest::mouseClick(visibleButton(router, "Choose username"), Qt::LeftButton);
        UsernamePickScreen *pick = waitForTop<UsernamePickScreen>();
        QVERIFY(pick);
        // Both answers without a username are used up by now, so the next load is the one that
        // reports "sam".
        QCOMPARE(m_cloud.requestCount("GET", kMe), 2);
        // The outer spaces are typed on purpose; the body compared at the end holds "sam" without
        // them.
        QTest::keyClicks(pick->findChild<QLineEdit *>(), QStringLiteral(" sam "));
        QTest::mouseClick(visibleButton(pick, "Save"), Qt::LeftButton);

        auto *home = waitForTop<ParentDashboardScreen>();
        QVERIFY(home);
        QVERIFY(home->showAffiliationCard());
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_cloud.requestCount("GET", kMe), 3);
        QCOMPARE(m_cloud.requestCount("POST", kSetUsername), 1);
        // The loop would keep the last matching request, and the count of 1 above makes that the
        // only one.
        FakeRequest save;
        for (const FakeRequest &request : m_cloud.requests()) {
            if (request.path == kSetUsername)
                save = request;
        }
        QCOMPARE(save.json().toObject(), (QJsonObject{{"username", "sam"}}));
    }

    void parentGoesStraightHome_data()
    {
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<bool>("card");
        // "Guardian" counts as a parent role despite its capital letter, and such an account goes
        // home without being asked for a username although it is affiliated. The affiliation still
        // decides whether the card is shown.
        QTest::newRow("parent role without username")
            << QJsonObject{{"roles", QJsonArray{"Guardian"}}, {"isAffiliated", true}} << true;
        QTest::newRow("not affiliated") << QJsonObject{{"roles", QJsonArray{}}, {"isAffiliated", false}} << false;
    }

    void parentGoesStraightHome()
    {
        QFETCH(QJsonObject, me);
        QFETCH(bool, card);
        put(TokenStore::kIdentityParentTokenKey, kParentToken);
        scriptMe({FakeReply::json(me)});
        m_navigator->replaceAll(new PostLoginRouter(kParentToken));

        auto *home = waitForTop<ParentDashboardScreen>();
        QVERIFY(home);
        QCOMPARE(home->showAffiliationCard(), card);
        QCOMPARE(m_cloud.requestCount("GET", kMe), 1);
    }

    void suggestionsFillTheField()
    {
        put(TokenStore::kIdentityParentTokenKey, kParentToken);
        m_cloud.route("GET", kCheck,
                      FakeReply::json(QJsonObject{{"available", true}, {"suggestions", QJsonArray{"sam2", "sam3"}}}));
        // The refusal carries its own suggestions, one of them a number, to check that the page
        // replaces the old chips and turns 7 into text.
        m_cloud.route("POST", kSetUsername, FakeReply::json(QJsonObject{{"suggestions", QJsonArray{"sam2", 7}}}, 409));
        auto *pick = new UsernamePickScreen();
        // Launched instead of awaited, so that the test can go on to work with the page.
        ErrorZone::launch(m_navigator->push(pick));
        auto *field = pick->findChild<QLineEdit *>();
        QCOMPARE(field->placeholderText(), QStringLiteral("username"));

        QTest::keyClicks(field, QStringLiteral("sam"));
        QTest::mouseClick(visibleButton(pick, "Check"), Qt::LeftButton);
        QTRY_COMPARE(visibleLabelText(pick, "available"), QStringLiteral("Available"));
        // A positive answer moves the accent to Save, marking it as the next step.
        QVERIFY(visibleButton(pick, "Save")->property("accent").toBool());
        QCOMPARE(m_cloud.lastRequest().queryValue("u"), QStringLiteral("sam"));
        QCOMPARE(chips(pick), (QStringList{"sam2", "sam3"}));

        // Typing checks nothing and leaves the last answer showing.
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(visibleLabelText(pick, "available"), QStringLiteral("Available"));
        QCOMPARE(m_cloud.requestCount("GET", kCheck), 1);

        // Picking a chip replaces the typed "samx" with "sam2". Unlike typing, it also withdraws
        // the last answer and the accent, because that answer was about another name, but it keeps
        // the chips and sends no request.
        QTest::mouseClick(chip(pick, QStringLiteral("sam2")), Qt::LeftButton);
        QCOMPARE(field->text(), QStringLiteral("sam2"));
        QCOMPARE(visibleLabelText(pick, "available"), QString());
        QVERIFY(!visibleButton(pick, "Save")->property("accent").toBool());
        QCOMPARE(chips(pick), (QStringList{"sam2", "sam3"}));
        QCOMPARE(m_cloud.requestCount("GET", kCheck), 1);

        QTest::mouseClick(visibleButton(pick, "Save"), Qt::LeftButton);
        QTRY_COMPARE(visibleLabelText(pick, "message"), QStringLiteral("Username not available"));
        QCOMPARE(chips(pick), (QStringList{"sam2", "7"}));
        // After a refusal the page stays open with Save enabled, so another name can be tried.
        QCOMPARE(m_navigator->topPage(), pick);
        QVERIFY(visibleButton(pick, "Save")->isEnabled());
    }

    void usernameMessages_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        // A name made only of spaces is refused before any request goes out, so the status in the
        // two blank rows is never used.
        QTest::newRow("blank check") << "Check" << "   " << 200 << "Enter a username" << 0;
        QTest::newRow("blank save") << "Save" << "  " << 200 << "Enter a username" << 0;
        QTest::newRow("check fails") << "Check" << "sam" << 500 << "Check failed: Username check failed: 500" << 1;
        QTest::newRow("save fails") << "Save" << "sam" << 500 << "Save failed: Set username failed: 500" << 1;
        // A 201 is reported as a failure: the save does not accept every 2xx answer as success.
        QTest::newRow("save answered 201") << "Save" << "sam" << 201 << "Save failed: Set username failed: 201" << 1;
    }

    void usernameMessages()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, input);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, requests);
        put(TokenStore::kIdentityParentTokenKey, kParentToken);
        // The delay keeps the request open long enough to look at the busy state. Both endpoints
        // get the row's status, so it does not matter here which button the row clicks.
        m_cloud.route("GET", kCheck, FakeReply::empty(status).after(200ms));
        m_cloud.route("POST", kSetUsername, FakeReply::empty(status).after(200ms));
        auto *pick = new UsernamePickScreen();
        ErrorZone::launch(m_navigator->push(pick));
        QTest::keyClicks(pick->findChild<QLineEdit *>(), input);

        QTest::mouseClick(visibleButton(pick, clicked), Qt::LeftButton);
        if (requests > 0) {
            // Busy: only this button is disabled and shows its progress instead of the label.
            const QString other = clicked == QLatin1String("Check") ? QStringLiteral("Save") : QStringLiteral("Check");
            // The busy button has lost its label, so it is found by its empty text.
            QPushButton *busy = visibleButton(pick, QString());
            QVERIFY(busy && !busy->isEnabled());
            QVERIFY(!busy->findChild<QProgressBar *>()->isHidden());
            QVERIFY(visibleButton(pick, other)->isEnabled());
        }
        QTRY_COMPARE(visibleLabelText(pick, "message"), message);
        QVERIFY(visibleButton(pick, clicked)->isEnabled());
        // Counts requests to every path, so an unexpected call elsewhere would fail the row too.
        QCOMPARE(m_cloud.requests().size(), requests);
        QCOMPARE(m_navigator->topPage(), pick);
    }

    void lateAnswerAfterTheUsernamePageClosed()
    {
        // The answer is held back for 300 ms so that the page can be closed while its check is
        // still under way.
        m_cloud.route("GET", kCheck, FakeReply::json(QJsonObject{{"available", true}}).after(300ms));
        auto *pick = new UsernamePickScreen();
        ErrorZone::launch(m_navigator->push(pick));
        QTest::keyClicks(pick->findChild<QLineEdit *>(), QStringLiteral("sam"));
        QTest::mouseClick(visibleButton(pick, "Check"), Qt::LeftButton);
        // Becomes null when the page is destroyed, so the test can look at it later without
        // touching a dead object.
        const QPointer<UsernamePickScreen> closed(pick);
        QVERIFY(m_navigator->maybePop());

        QTRY_COMPARE(m_cloud.requestCount("GET", kCheck), 1);
        // Waiting 500 ms outlasts the 300 ms reply, so the answer has come in with the page
        // already gone. The check after it also confirms that the page was really deleted, not
        // just taken off the stack.
        QTest::qWait(500);
        QVERIFY(!closed);
        QCOMPARE(m_navigator->depth(), 1);
    }

    void routerFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << "503" << "Could not load your account. Check your connection and try again.";
        QTest::newRow("time-out") << "hang" << "Could not finish signing in. Check your connection and try again.";
        QTest::newRow("401 the authority does not confirm")
            << "401" << "Could not load your account. Check your connection and try again.";
        // An empty message marks the row in which no help text may appear.
        QTest::newRow("401 the authority confirms") << "401 confirmed" << "";
    }

    void routerFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        // A hanging reply makes the router's own time limit end the load. In the other rows the
        // first three characters are the status, so "401 confirmed" gives 401.
        if (failure == QLatin1String("hang"))
            scriptMe({FakeReply::hang()});
        else
            scriptMe({FakeReply::empty(failure.left(3).toInt())});
        // A 401 from /me alone does not end the session. It counts only when the bootstrap
        // endpoint rejects the token as well, which this row arranges.
        if (failure == QLatin1String("401 confirmed"))
            m_cloud.route("GET", QStringLiteral("/v1/app/bootstrap"), FakeReply::empty(401));
        // The limit also bounds the retry below, which reads the keychain first: short, but not tight.
        auto *router = new PostLoginRouter(token, nullptr, failure == QLatin1String("hang") ? 1500ms : 5000ms);
        m_navigator->replaceAll(router);

        // Once the session has ended, the router itself stays silent. The short wait gives a stray
        // message time to appear before its absence is checked, and the retry part below does not
        // apply to this row.
        if (message.isEmpty()) {
            QTRY_VERIFY(KestrovaSessionAuth::instance().sessionEnded());
            QTest::qWait(50);
            QCOMPARE(visibleLabelText(router, "message"), QString());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(visibleLabelText(router, "message"), message, 10000);
        QCOMPARE(visibleLabelText(router, "title"), QStringLiteral("Sign-in help"));
        QCOMPARE(visibleLabelText(router, "heading"), QStringLiteral("We could not finish signing you in."));
        QVERIFY(!KestrovaSessionAuth::instance().sessionEnded());

        // The failing script gives way to a parent's answer, so "Try again" has to send a new
        // request from the same router to get home.
        m_cloud.reset();
        scriptMe({FakeReply::json(QJsonObject{{"roles", QJsonArray{"parent"}}, {"isAffiliated", false}})});
        QTest::mouseClick(visibleButton(router, "Try again"), Qt::LeftButton);
        QVERIFY(waitForTop<ParentDashboardScreen>());
    }

    // Back to Login drops only the parent identity token, while Log Out also drops the main token,
    // the node token and the saved record.
    void leavingTheLandingPage_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("full");
        QTest::newRow("back to login") << "Back to Login" << false;
        QTest::newRow("log out") << "Log Out" << true;
    }

    void leavingTheLandingPage()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, full);
        put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        put(TokenStore::kNodeTokenKey, QStringLiteral("node-token"));
        put(TokenStore::kIdentityParentTokenKey, kParentToken);
        saveStaffRecord();
        // The 503 brings up the router's help page, which is where both buttons appear.
        scriptMe({FakeReply::empty(503)});
        auto *router = new PostLoginRouter(kParentToken);
        m_navigator->replaceAll(router);
        QTRY_VERIFY(visibleButton(router, clicked));

        QTest::mouseClick(visibleButton(router, clicked), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->topSettings().name, QStringLiteral("/apiLogin"), 10000);
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(!stored(TokenStore::kIdentityParentTokenKey));
        QCOMPARE(stored(TokenStore::kMainTokenKey), !full);
        QCOMPARE(stored(TokenStore::kNodeTokenKey), !full);
        QCOMPARE(awaitTask(SessionStorage().read()).signedIn, !full);
        // Set in both rows: even with the main token and the record kept, the sign-in page must
        // not restore them on its own right away.
        QCOMPARE(Preferences::instance().getBool(TokenStore::kSkipAutoRestoreOnceKey), std::optional<bool>(true));
    }

    void errorPageButtons_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("kept");
        QTest::newRow("back to login") << "Back to Login" << true;
        QTest::newRow("reset saved sign-in") << "Reset saved sign-in" << false;
    }

    void errorPageButtons()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, kept);
        put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        saveStaffRecord();
        // The page holds the callback for as long as it lives, so the counter is shared instead of
        // being captured by reference from this function.
        auto retries = std::make_shared<int>(0);
        // The lambda is a plain function that returns a task, so the counter goes up as soon as it
        // is called. That is why the check after the click needs no waiting.
        auto *page = new PostLoginErrorScreen(QStringLiteral("Offline"), [retries]() -> QCoro::Task<> {
            ++*retries;
            return yieldToEventLoop();
        });
        ErrorZone::launch(m_navigator->push(page));
        QTest::mouseClick(visibleButton(page, "Retry"), Qt::LeftButton);
        QCOMPARE(*retries, 1);

        QTest::mouseClick(visibleButton(page, clicked), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->topSettings().name, QStringLiteral("/apiLogin"), 10000);
        QCOMPARE(m_navigator->depth(), 1);
        // Both stores follow the button: Back to Login leaves token and record alone, while the
        // reset removes both.
        QCOMPARE(stored(TokenStore::kMainTokenKey), kept);
        QCOMPARE(awaitTask(SessionStorage().read()).signedIn, kept);
        // Either way the sign-in screen does not restore the saved session straight back here.
        QCOMPARE(Preferences::instance().getBool(TokenStore::kSkipAutoRestoreOnceKey), std::optional<bool>(true));
    }

    void messagePagesShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("window");
        // 960 x 640 is the smallest window the app allows.
        for (const QSize &window : {QSize(1280, 800), QSize(960, 640)}) {
            // Adds the size to the row name, as in "error page 960x640", so a failure shows which
            // window was too small. Qt Test copies the name, so the temporary byte array may go
            // away after the call.
            const QByteArray size = QByteArray::number(window.width()) + "x" + QByteArray::number(window.height());
            QTest::newRow(("not authorized " + size).constData()) << "notAuthorized" << window;
            QTest::newRow(("access inactive " + size).constData()) << "inactive" << window;
            QTest::newRow(("error page " + size).constData()) << "error" << window;
        }
    }

    void messagePagesShowTheirWholeText()
    {
        QFETCH(QString, page);
        QFETCH(QSize, window);
        // These pages are shown on their own, without the navigator, so the test owns them.
        std::unique_ptr<QWidget> screen;
        if (page == QLatin1String("error")) {
            const QString longMessage = QStringLiteral("The centre server did not answer in time. Check the connection "
                                                       "of this computer, then try again; your saved work is kept.");
            screen = std::make_unique<PostLoginErrorScreen>(longMessage, []() -> QCoro::Task<> { return yieldToEventLoop(); });
        } else {
            screen = std::make_unique<InstitutionAccessRequiredScreen>(
                QStringLiteral("North"), page == QLatin1String("inactive") ? QStringLiteral("access_inactive")
                                                                            : InstitutionAccessRequiredScreen::kNotAuthorizedReason);
        }
        screen->resize(window);
        screen->show();
        // Sizes and pixels are only meaningful once the window has really been laid out and
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));

        auto *content = screen->findChild<QWidget *>(QStringLiteral("content"));
        QVERIFY(content);
        // The column is as wide as it may be, centred on the page.
        QTRY_COMPARE(content->width(), 520);
        // Geometry is relative to the direct parent, so the position is mapped to the whole page
        // before it is compared.
        const QRect column(content->mapTo(screen.get(), QPoint(0, 0)), content->size());
        // The tolerance allows for integer rounding. In a window 1280 wide the column covers 380
        // to 899, so its centre comes out as 639 against 640.
        QVERIFY2(qAbs(column.center().x() - screen->width() / 2) <= 2, qPrintable(QString::number(column.center().x())));

        QList<QLabel *> labels = screen->findChildren<QLabel *>();
        QVERIFY(labels.size() >= 3);
        for (QLabel *label : labels) {
            // isVisibleTo() also takes hidden containers inside the page into account, so labels
            // in a part that is not shown are not measured.
            if (!label->isVisibleTo(screen.get()) || label->text().isEmpty())
                continue;
            // A wrapping label has no single natural height: it depends on the width it was given.
            // Other labels are compared with their size hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(label->height() >= needed,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(label->text()).arg(label->height()).arg(needed)));
            // Height alone would miss a word too long for its line, which is cut off at the side.
            QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
            const QRect box(label->mapTo(screen.get(), QPoint(0, 0)), label->size());
            QVERIFY2(screen->rect().contains(box), qPrintable(label->text()));
        }
        // The message wraps onto more than one line and all of it is drawn.
        auto *message = screen->findChild<QLabel *>(QStringLiteral("message"));
        // One and a half line heights separate one line from two. With a line height of 20 the
        // limit is 30, so a single line at 20 fails and two at 40 pass.
        QVERIFY(message->heightForWidth(message->width()) > message->fontMetrics().height() * 3 / 2);

        // Drawn in the sign-in screen's dark look, not the toolkit's default grey.
        const QImage image = screen->grab().toImage();
        // The points are meant to hit bare background. Three lie outside the 520 wide column in
        // both window sizes, and the fourth is near the bottom edge.
        for (const QPoint &point : {QPoint(4, screen->height() - 4), QPoint(24, screen->height() / 2),
                                    QPoint(screen->width() / 2, screen->height() - 40), QPoint(screen->width() - 24, 80)})
            QCOMPARE(QColor(image.pixel(point)), ZoriLook::theme().page);
        // The back arrow (where there is one) is drawn in the page's text colour.
        if (auto *arrow = screen->findChild<QToolButton *>(QStringLiteral("backArrow"))) {
            // One pixel brighter than 200 out of 255 is enough to show that the arrow stands out
            // from the dark page, and the scan stops at the first.
            const QImage glyph = arrow->grab().toImage();
            bool light = false;
            for (int y = 0; y < glyph.height() && !light; ++y) {
                for (int x = 0; x < glyph.width() && !light; ++x)
                    light = qGray(glyph.pixel(x, y)) > 200;
            }
            QVERIFY(light);
        }
        // The back arrow is a QToolButton, so this minimum height does not apply to it.
        for (QPushButton *button : screen->findChildren<QPushButton *>())
            QVERIFY2(button->height() >= ZoriLook::theme().minButtonHeight, qPrintable(button->text()));
    }
};

// Supplies the program's main function. The test class is declared in a .cpp, so its generated
// meta-object code has to be included here, after the class.
KESTROVA_WIDGET_TEST_MAIN(PostSignInRoutingTest)
#include "post_sign_in_routing_test.moc"
