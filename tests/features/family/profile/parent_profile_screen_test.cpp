/*
 * Checks the whole profile page: the parent ID and its copy button, the family line, the count of
 * connected tenants, creating a family, and saving or loading an avatar with and without failures.
 * The tests seed the loopback service, open the page through the shared fixture and read back
 * visible texts, controller state and recorded requests. Answers to /parent-profile are overridden
 * before opening to affect the first load, or after it to affect a later read or save.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "parent_profile_fixture.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "features/family/profile/parent_profile_controller.h"
#include "features/family/profile/parent_profile_screen.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

class ParentProfileScreenTest : public QObject
{
    Q_OBJECT

    ParentProfileFixture m_fixture;
    // References into m_fixture, which has to be declared first because members are initialised in
    // declaration order.
    FakeFamilyService &m_service = m_fixture.service;
    QStringList &m_avatars = m_fixture.avatars;
    std::unique_ptr<Navigator> &m_navigator = m_fixture.navigator;
    QPointer<ParentProfileScreen> &m_screen = m_fixture.screen;
    std::unique_ptr<SessionManager> &m_manager = m_fixture.manager;

    ParentProfileScreen *open(std::optional<FamilySummary> family = std::nullopt) { return m_fixture.open(std::move(family)); }
    bool settled() const { return m_fixture.settled(); }

    // Matches the whole text of a label or button. isVisibleTo() asks whether the widget would be
    // shown within the screen, so text in a hidden part of the page does not count.
    bool showsText(const QString &text) const
    {
        for (QLabel *label : m_screen->findChildren<QLabel *>())
            if (label->isVisibleTo(m_screen) && label->text() == text)
                return true;
        for (QAbstractButton *button : m_screen->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(m_screen) && button->text() == text)
                return true;
        return false;
    }

    // Returns null when no visible button has exactly this text, so tests check the result before
    // clicking.
    QAbstractButton *buttonNamed(const QString &text) const
    {
        for (QAbstractButton *button : m_screen->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(m_screen) && button->text() == text)
                return button;
        return nullptr;
    }

    static FamilySummary family(const QString &id)
    {
        // The id f1 gives the name "The f1s".
        return FamilySummary::fromJson(QJsonObject{{"id", id}, {"name", "The " + id + "s"}});
    }

private Q_SLOTS:
    void init() { m_fixture.setUp(); }
    void cleanup() { m_fixture.tearDown(); }

    void avatarHelpers()
    {
        // The same ID is expected further down for a profile without a parentId, where it is
        // derived from the signed-in test user.
        QCOMPARE(stableParentId(QStringLiteral("u1")), QStringLiteral("P-54198B75E550EB4A"));
        // The picture lookup trims spaces, while the tiles and the controller accept exact ids
        // alone. An unknown value such as "../nova" gets the default picture and does not become
        // part of the path.
        QCOMPARE(parentAvatarAsset(QStringLiteral(" luna ")), QStringLiteral("assets/avatar/parent_luna.png"));
        QCOMPARE(parentAvatarAsset(QStringLiteral("zori")), QStringLiteral("assets/images/zoralune/yarla.png"));
        QCOMPARE(parentAvatarAsset(QStringLiteral("../nova")), QStringLiteral("assets/images/zoralune/yarla.png"));
        QCOMPARE(parentAvatarAsset(QString()), QStringLiteral("assets/images/zoralune/yarla.png"));
        QCOMPARE(parentAvatarLabel(QStringLiteral("orbit")), QStringLiteral("Orbit"));
        QCOMPARE(parentAvatarLabel(QStringLiteral("zori")), QStringLiteral("Yarla"));
        QCOMPARE(parentAvatarLabel(QStringLiteral("nova")), QStringLiteral("Yarla"));
        // The leading colon makes it a Qt resource path, so this fails, naming the id, when a
        // picture is not built into the program.
        for (const QString &id : parentAvatarIds())
            QVERIFY2(QFile::exists(QLatin1Char(':') + parentAvatarAsset(id)), qPrintable(id));
        // A numeric id wins over the name. Without one the name is trimmed and lower-cased, so "
        // Sam Lee " gives "sam lee", and a blank name ends in "default".
        QCOMPARE(guardianAvatarPreferenceKey(7, QStringLiteral("Sam Lee")), QStringLiteral("guardian_avatar_7"));
        QCOMPARE(guardianAvatarPreferenceKey(std::nullopt, QStringLiteral(" Sam Lee ")), QStringLiteral("guardian_avatar_sam lee"));
        QCOMPARE(guardianAvatarPreferenceKey(std::nullopt, QStringLiteral("  ")), QStringLiteral("guardian_avatar_default"));
    }

    void derivedIdAndUnknownAvatar()
    {
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "Lees"}}});
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "nova"}});
        // Opens the page twice in one session. The path list is not cleared in between, so visit 0
        // expects one entry and visit 1 expects two: one path handed out per opening, even for an
        // unknown avatar.
        for (int visit = 0; visit < 2; ++visit)
        {
            open();
            QVERIFY(settled());
            QTRY_COMPARE(m_avatars.size(), visit + 1);
            QCOMPARE(m_avatars.last(), QStringLiteral("assets/images/zoralune/yarla.png"));
            // The stored profile has no parentId, so the button shows the derived one.
            QCOMPARE(m_screen->copyButton()->text(), QStringLiteral("P-54198B75E550EB4A"));
            QVERIFY(m_screen->copyButton()->isEnabled());
            QVERIFY(showsText(QStringLiteral("Family: Lees")));
            const QList<QAbstractButton *> &tiles = m_screen->avatarTiles();
            QCOMPARE(tiles.size(), 6);
            QVERIFY(tiles.first()->isChecked());
            QCOMPARE(tiles.first()->text(), QStringLiteral("Yarla"));
            QCOMPARE(tiles.at(2)->accessibleName(), QStringLiteral("Choose Luna avatar"));
            for (int index = 1; index < 6; ++index)
                QVERIFY(!tiles.at(index)->isChecked());
        }
        // The first family of the first page was used.
        QCOMPARE(m_service.requestCount("/f1/parent-profile", "GET"), 2);
    }

    void withoutASessionTheIdAsksToSignIn()
    {
        // Unbinds the session that setUp() made before the page opens. Without a user there is
        // nothing to derive an ID from, so the button carries the prompt and is disabled, and the
        // tenant count is 0.
        SessionRuntime::bind(nullptr);
        open(family("f1"));
        QVERIFY(settled());
        QCOMPARE(m_screen->copyButton()->text(), QStringLiteral("Sign in to view your ID"));
        QVERIFY(!m_screen->copyButton()->isEnabled());
        QVERIFY(showsText(QStringLiteral("0 connected Vuvivovo Dereds")));
    }

    void tenantCount_data()
    {
        QTest::addColumn<QStringList>("tenants");
        QTest::addColumn<QString>("line");
        // The wording does not change between one and two; the number is the sole difference.
        QTest::newRow("one") << QStringList{"t1"} << "1 connected Vuvivovo Dereds";
        QTest::newRow("two") << QStringList{"t1", "t2"} << "2 connected Vuvivovo Dereds";
    }

    void tenantCount()
    {
        QFETCH(QStringList, tenants);
        // Changes the tenants on a copy of the current session and applies it before the page
        // opens, so the rest of the signed-in state stays as it was.
        AppSession session = m_manager->session();
        session.tenantIds = tenants;
        awaitTask(m_manager->applyGatewaySession(session, std::nullopt));
        open(family("f1"));
        QVERIFY(settled());
        QFETCH(QString, line);
        QVERIFY(showsText(line));
    }

    void createsTheFamilyWhenThereIsNone()
    {
        open();
        QVERIFY(settled());
        // Having no family is not an error. The page then has no tiles and offers the button.
        QVERIFY(!m_screen->controller()->error());
        QVERIFY(m_screen->avatarTiles().isEmpty());
        QAbstractButton *create = buttonNamed(QStringLiteral("Create my family"));
        QVERIFY(create);
        // Seeded before the click, because the new family gets the id f1 and its profile is read
        // straight after the creation.
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "comet"}, {"parentId", "P-OWN"}});
        QTest::mouseClick(create, Qt::LeftButton);
        // Waits for the profile before settled(), which looks at the loading flag and could also
        // be true before the work has begun.
        QTRY_VERIFY(m_screen->controller()->profile().has_value());
        QVERIFY(settled());
        QCOMPARE(m_screen->controller()->family()->id, QStringLiteral("f1"));
        QCOMPARE(m_service.requestCount("/families", "POST"), 1);
        // A parentId in the profile takes precedence over the derived one.
        QCOMPARE(m_screen->copyButton()->text(), QStringLiteral("P-OWN"));
        QVERIFY(m_screen->avatarTiles().at(3)->isChecked());
    }

    void avatarSaves()
    {
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "zori"}, {"parentId", "P-1"}});
        open(family("f1"));
        QVERIFY(settled());
        QTRY_COMPARE(m_avatars.size(), 1);

        // Set after the first load, so the 503 hits the save. The choice is then undone: the error
        // is shown, no new path is handed out and the first tile stays checked.
        m_service.failRoute("/parent-profile", FakeFamilyService::refusal(503, "UNAVAILABLE"));
        QTest::mouseClick(m_screen->avatarTiles().at(1), Qt::LeftButton);
        QTRY_COMPARE(m_screen->controller()->error().value_or(QString()), ParentProfileController::kAvatarFailed);
        QVERIFY(settled());
        QVERIFY(showsText(ParentProfileController::kAvatarFailed));
        QCOMPARE(m_avatars.size(), 1);
        QVERIFY(m_screen->avatarTiles().first()->isChecked());

        // Lifts the 503. The profile is seeded again after the reset, since the checks below
        // expect its parentId to survive the save.
        m_service.reset();
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "zori"}, {"parentId", "P-1"}});
        QTest::mouseClick(m_screen->avatarTiles().at(4), Qt::LeftButton);
        QTRY_COMPARE(m_avatars.size(), 2);
        QCOMPARE(m_avatars.last(), QStringLiteral("assets/avatar/parent_cosmo.png"));
        // The request carries the avatar and nothing else, yet the controller's profile must still
        // hold the parentId afterwards.
        QCOMPARE(m_service.requests("/f1/parent-profile", "POST").last().json().toObject(), (QJsonObject{{"avatar", "cosmo"}}));
        QVERIFY(m_screen->avatarTiles().at(4)->isChecked());
        QCOMPARE(m_screen->controller()->profile()->value("parentId").toString(), QStringLiteral("P-1"));
    }

    void aLateAnswerAfterAnAccountChangeIsNotHandedOut()
    {
        // Held before the page opens, so that it is the very first read that is in flight when the
        // account changes.
        m_service.failRoute("/parent-profile", FakeReply::json(QJsonObject{{"avatar", "luna"}}).heldUntilReleased());
        open(family("f1"));
        // Waits for the request to arrive, not for its answer. Changing the account before that
        // would let the read start in the new scope.
        QVERIFY(detail::spinUntil([this] { return m_service.requestCount("/parent-profile") >= 1; }, 10000));
        SessionScopeChanges::sessionChanged(true);
        m_service.backend().releaseHeld();
        QVERIFY(settled());
        QCoreApplication::processEvents();
        QVERIFY(m_avatars.isEmpty());
        QVERIFY(showsText(ParentProfileScreen::kAccountChanged));
        // The page replaces its content with the notice, so there is no copy button at all, not
        // just a disabled one.
        QVERIFY(!m_screen->copyButton());
    }

    void copyPutsTheIdOnTheClipboard()
    {
        m_service.parentProfiles.insert("f1", QJsonObject{{"parentId", "P-COPY"}});
        open(family("f1"));
        QVERIFY(settled());
        QTRY_COMPARE(m_screen->copyButton()->text(), QStringLiteral("P-COPY"));
        QTest::mouseClick(m_screen->copyButton(), Qt::LeftButton);
        // Compared without a retry, so the click handler has to copy the text and show the message
        // before it returns.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("P-COPY"));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Parent ID copied"));
    }

    void aFailedReadKeepsTheProfile()
    {
        m_service.parentProfiles.insert("f1", QJsonObject{{"avatar", "pixel"}});
        open(family("f1"));
        QVERIFY(settled());
        QTRY_VERIFY(m_screen->controller()->profile().has_value());
        // Set after a good load, so the second read fails while a profile is already held. The
        // error and the old profile must then exist side by side, and the page keeps its tiles and
        // offers a refresh.
        m_service.failRoute("/parent-profile", FakeFamilyService::refusal(503, "UNAVAILABLE"));
        awaitTask(m_screen->controller()->load());
        QCOMPARE(m_screen->controller()->error().value_or(QString()), ParentProfileController::kLoadFailed);
        QCOMPARE(m_screen->controller()->profile()->value("avatar").toString(), QStringLiteral("pixel"));
        QVERIFY(buttonNamed(QStringLiteral("Refresh")));
        QVERIFY(m_screen->avatarTiles().at(5)->isChecked());
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(ParentProfileScreenTest)
#include "parent_profile_screen_test.moc"
