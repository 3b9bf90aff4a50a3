/*
 * Drives the page that creates, edits and deletes an arcade player through its own widgets, then
 * checks the database rows, the fake rewards service and the value the page closes with. Each test
 * gets a fresh database, session and navigator from init; cleanup takes them down in an order that
 * lets running tasks end first. A test calls open(), which pushes the page in a background task,
 * and that task writes m_result once the page is popped. An empty m_result therefore means that
 * the page is still open.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/db_write_lock.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "screens/arcade_player_create_controller.h"
#include "screens/arcade_player_create_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

// The fake service and the config override last for the whole run, while the other members are
// rebuilt around each slot and each data row, so no row sees the players of the one before.
class ArcadePlayerCreateScreenTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    // Optional so that the override can begin in initTestCase, with the fake's origin, and end in
    // cleanupTestCase.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A connection of the test's own to the fixture's file, so the checks read what was stored and
    // not what the page believes.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_navigator;
    // Two levels: no value while the page is open, an invalid QVariant after Back, and true after
    // a save.
    std::optional<QVariant> m_result;

    int players() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM arcade_players")).toInt(); }

    // Writes the row directly, without the page or the service. The grade is stored as '3', which
    // the page shows as "Grade 3". A failed QVERIFY here leaves only this helper; the test is
    // marked as failed but its caller runs on.
    void addPlayer(qint64 id, qint64 parent, const QString &avatar)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_players (id, parent_id, screen_name, avatar, language, school_grade, "
                                            "cloud_id, cloud_owner_uid, is_arcade_only, created_at, updated_at) VALUES (?, ?, 'Zed', ?, "
                                            "'English', '3', 'zed-local', 'u1', 1, '2026-03-01T10:00:00', '2026-03-01T10:00:00')"),
                             {id, parent, avatar}));
    }

    // init signs every test in, so a signed-out test calls this before open(). The service is
    // reset with timing() again to keep the short request limit.
    void signOut()
    {
        awaitTask(TokenStore().clearToken());
        ArcadeCloudService::resetForTesting(timing());
    }

    // The 400 ms limit ends an unanswered request well within the time QTRY macros wait by
    // default. The period of 3600000 ms is one hour, so work repeating on it does not come round
    // again during a test.
    static ArcadeCloudService::Timing timing()
    {
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(400);
        timing.period = std::chrono::milliseconds(3600000);
        return timing;
    }

    // Gives an empty map when the id has no row, so a comparison on a missing player sees empty
    // strings.
    QVariantMap playerRow(qint64 id)
    {
        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT * FROM arcade_players WHERE id = ?"), {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    // Suspends at the push until the page is popped, so m_result is written after the page has
    // closed, not when it opens.
    QCoro::Task<> pushAndRecord(ArcadePlayerCreateScreen *page)
    {
        m_result = co_await m_navigator->push(page);
    }

    // Without a row the page creates a player; with one it edits that player. The parent is always
    // 1, which is what makes a row of parent 2 foreign to the page. Events are processed once so
    // that the launched push takes effect before the test looks for widgets.
    ArcadePlayerCreateScreen *open(std::optional<QVariantMap> row = std::nullopt)
    {
        auto *page = new ArcadePlayerCreateScreen(1, std::move(row));
        ErrorZone::launch(pushAndRecord(page));
        QCoreApplication::processEvents();
        return page;
    }

    // A negative gradeIndex leaves the grade as the page set it. Index 0 is "Grade R", so index 4
    // is the grade stored as "4".
    static void fill(ArcadePlayerCreateScreen *page, const QString &name, int gradeIndex)
    {
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("nameField"));
        // An edited player's name is already in the field, and typed keys would be added to it.
        field->clear();
        QTest::keyClicks(field, name);
        auto *grade = page->findChild<QComboBox *>(QStringLiteral("gradeList"));
        if (gradeIndex >= 0) {
            grade->setCurrentIndex(gradeIndex);
            // Qt emits activated only for a person's choice, not for setCurrentIndex, so it is
            // sent by hand for a page that listens to it.
            Q_EMIT grade->activated(gradeIndex);
        }
    }

    // Looked up by object name because the button's text changes between creating, editing and
    // saving.
    static QAbstractButton *saveButton(ArcadePlayerCreateScreen *page)
    {
        return page->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The fixture comes before the first use of LocalDatabase, and m_side opens the file only
        // after the program has opened it.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        awaitTask(ArcadeRows::getArcadePlayersByParent(1));
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting(timing());
        m_fake.reset();
        m_result.reset();
        // The bottom page of the navigator, which gives the tested page something to return to
        // when it is popped.
        auto *home = new QWidget;
        m_navigator = std::make_unique<Navigator>(RouteTable{{QStringLiteral("/"), [home](const RouteSettings &) { return home; }}},
                                                  QStringLiteral("/"));
        m_navigator->resize(480, 900);
        // The window has to be shown, since isVisible() on the progress bar is false inside a
        // hidden one.
        m_navigator->show();
    }

    void cleanup()
    {
        // A test that stops halfway may leave the fake in its hanging mode.
        m_fake.setMode(FakeRewardsService::Mode::normal);
        // The navigator goes first, then the launched tasks are waited for, because a task still
        // running could use the database that is removed below.
        m_navigator.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        resetDbWriteLockForTesting();
        ArcadeCloudService::resetForTesting();
        // The test's own connection is closed before the fixture that owns the database file goes.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    // A new player has no purchases, so the built-in avatar is the one choice and is already
    // checked. The grade starts at -1, which forces a choice, while the language starts at
    // English.
    void newPlayerTextsAndChoices()
    {
        ArcadePlayerCreateScreen *page = open();
        QCOMPARE(page->controller()->avatarChoices(), QStringList{ArcadePlayerCreateScreenController::kBuiltInAvatar});
        QCOMPARE(saveButton(page)->text(), QStringLiteral("Create and play"));
        QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("deleteButton")));
        const QList<ArcadeAvatarChoice *> avatars = page->findChildren<ArcadeAvatarChoice *>();
        QCOMPARE(avatars.size(), 1);
        QCOMPARE(avatars.first()->accessibleName(), QStringLiteral("Avatar 1"));
        QVERIFY(avatars.first()->isChecked());
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("languageList"))->currentText(), QStringLiteral("English"));
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("gradeList"))->currentIndex(), -1);
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("gradeList"))->itemText(0), QStringLiteral("Grade R"));

        auto *field = page->findChild<QLineEdit *>(QStringLiteral("nameField"));
        // Of 45 typed letters the field keeps 40 and drops the last five.
        QTest::keyClicks(field, QString(45, QLatin1Char('a')));
        QCOMPARE(field->text().size(), 40);
    }

    // An empty error text means that the label stays blank. The "neither" row shows that both
    // fields are checked in one press, not just the first one at fault.
    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("gradeError");
        QTest::newRow("spaces only") << QStringLiteral("   ") << 2 << ArcadePlayerCreateScreenController::kNameRequiredText << QString();
        QTest::newRow("no grade") << QStringLiteral("Zed") << -1 << QString() << ArcadePlayerCreateScreenController::kGradeRequiredText;
        QTest::newRow("neither") << QString() << -1 << ArcadePlayerCreateScreenController::kNameRequiredText
                                 << ArcadePlayerCreateScreenController::kGradeRequiredText;
    }
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(int, grade);
        QFETCH(QString, nameError);
        QFETCH(QString, gradeError);
        ArcadePlayerCreateScreen *page = open();
        fill(page, name, grade);
        // The labels are read right after the click without waiting, so the checks must run within
        // the click itself.
        QTest::mouseClick(saveButton(page), Qt::LeftButton);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("nameError"))->text(), nameError);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("gradeError"))->text(), gradeError);
        // A refused form sends nothing to the service and leaves the page open.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/players")), 0);
        QVERIFY(!m_result);
    }

    // Guards against duplicates: the first save gets no answer and fails after the 400 ms limit,
    // and pressing the button again must still leave one player on the service and one in the
    // database.
    void createAgainAfterAFailureMakesOnePlayer()
    {
        ArcadePlayerCreateScreen *page = open();
        fill(page, QStringLiteral("  Zed Star "), 3);
        m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        QTest::mouseClick(saveButton(page), Qt::LeftButton);
        // Read while the request is still pending: every input is locked, so neither a second
        // press nor an edit can interfere with the save.
        QCOMPARE(saveButton(page)->text(), QStringLiteral("Saving your explorer\u2026"));
        QVERIFY(!saveButton(page)->isEnabled());
        QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("nameField"))->isEnabled());
        QVERIFY(!page->findChild<QComboBox *>(QStringLiteral("gradeList"))->isEnabled());
        QVERIFY(!page->findChildren<ArcadeAvatarChoice *>().first()->isEnabled());
        QVERIFY(page->findChild<QProgressBar *>(QStringLiteral("progress"))->isVisible());
        QTRY_VERIFY(!page->controller()->isSaving());
        QVERIFY(m_navigator->snackBarMessage().startsWith(QStringLiteral("Failed to save: ")));
        // Nothing is stored locally until the service has answered, and the form keeps the typed
        // text, spaces included, for another try.
        QCOMPARE(players(), 0);
        QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("nameField"))->text(), QStringLiteral("  Zed Star "));

        m_fake.setMode(FakeRewardsService::Mode::normal);
        QTest::mouseClick(saveButton(page), Qt::LeftButton);
        QTRY_VERIFY(m_result.has_value());
        QCOMPARE(*m_result, QVariant(true));
        QCOMPARE(players(), 1);
        // The name is trimmed when stored: "  Zed Star " becomes "Zed Star".
        QCOMPARE(m_side->value(QStringLiteral("SELECT screen_name FROM arcade_players")).toString(), QStringLiteral("Zed Star"));
        QCOMPARE(m_fake.personalPlayers().size(), 1);
    }

    // Name and grade are valid here (index 0 is "Grade R"), so the failure comes from the missing
    // session and not from the form's checks.
    void createWithoutASessionStoresNothing()
    {
        signOut();
        ArcadePlayerCreateScreen *page = open();
        fill(page, QStringLiteral("Zed"), 0);
        QTest::mouseClick(saveButton(page), Qt::LeftButton);
        QTRY_VERIFY(!page->controller()->isSaving());
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Failed to save: ") + ArcadePlayerSync::kSignInToAddText);
        QCOMPARE(players(), 0);
    }

    // Back does complete the push, but with an invalid QVariant, which tells a caller apart from a
    // save's true.
    void backGivesNoResult()
    {
        ArcadePlayerCreateScreen *page = open();
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_VERIFY(m_result.has_value());
        QVERIFY(!m_result->isValid());
    }

    // An empty outcome means that the save succeeds; avatar is the row's column afterwards and
    // equipped the id in the cosmetics progress. Each row starts from "old.png". Untouched, the
    // built-in picture is written but nothing is equipped; tapping that same picture also equips
    // "avatar_profile". Tapping the store avatar equips it and leaves the column at "old.png".
    void editing_data()
    {
        QTest::addColumn<qint64>("parent");
        QTest::addColumn<int>("tap");   // -1: no avatar tapped
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("equipped");
        const QString builtIn = ArcadePlayerCreateScreenController::kBuiltInAvatar;
        QTest::newRow("untouched") << qint64(1) << -1 << QString() << builtIn << QString();
        QTest::newRow("built-in tapped") << qint64(1) << 0 << QString() << builtIn << QStringLiteral("avatar_profile");
        QTest::newRow("owned store avatar") << qint64(1) << 1 << QString() << QStringLiteral("old.png")
                                            << QStringLiteral("zoralune_lumi");
        QTest::newRow("other parent") << qint64(2) << -1 << QStringLiteral("Failed to save: Player not found for this parent.")
                                      << QStringLiteral("old.png") << QString();
    }
    // Runs signed out, which shows that an edit needs no session.
    void editing()
    {
        QFETCH(qint64, parent);
        QFETCH(int, tap);
        QFETCH(QString, outcome);
        QFETCH(QString, avatar);
        QFETCH(QString, equipped);
        signOut();
        addPlayer(5, parent, QStringLiteral("old.png"));
        // Owned: a grant-only character and a retired avatar, which is never offered.
        awaitTask(ArcadeRows::updateGameProgress(
            QStringLiteral("arcade_player:5"), QStringLiteral("arcade_cosmetics"), [](const QVariantMap &) {
                // The current progress is ignored and replaced whole, so nothing is equipped at
                // the start.
                return QVariantMap{{QStringLiteral("purchases"),
                                    QVariantMap{{QStringLiteral("zoralune_lumi"), QVariantMap{{QStringLiteral("price"), 1}}},
                                                {QStringLiteral("avatar_fox"), QVariantMap{{QStringLiteral("price"), 450}}}}}};
            }));
        ArcadePlayerCreateScreen *page = open(playerRow(5));
        QCOMPARE(saveButton(page)->text(), QStringLiteral("Save changes"));
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("gradeList"))->currentText(), QStringLiteral("Grade 3"));
        // The owned avatars are loaded: the worn built-in picture is chosen.
        QTRY_COMPARE(page->controller()->avatarChoices().size(), 2);
        // Two choices result from two purchases: the built-in picture and lumi, while avatar_fox
        // is left out.
        QCOMPARE(page->controller()->avatarChoices().last(), QStringLiteral("assets/images/zoralune/lumi.png"));
        QCOMPARE(page->controller()->chosenAvatar(), ArcadePlayerCreateScreenController::kBuiltInAvatar);
        QCOMPARE(page->findChildren<ArcadeAvatarChoice *>().last()->accessibleName(), QStringLiteral("Avatar 2"));
        fill(page, QStringLiteral("Zed Two"), 4);
        // Index 1 exists only once the owned avatars have loaded, which the wait above ensures.
        if (tap >= 0)
            QTest::mouseClick(page->findChildren<ArcadeAvatarChoice *>().at(tap), Qt::LeftButton);
        QTest::mouseClick(saveButton(page), Qt::LeftButton);
        // A successful save is awaited through the page's result; a refused one keeps the page
        // open, so the end of saving is awaited instead.
        if (outcome.isEmpty()) {
            QTRY_VERIFY(m_result.has_value());
            QCOMPARE(playerRow(5).value(QStringLiteral("screen_name")).toString(), QStringLiteral("Zed Two"));
            QCOMPARE(playerRow(5).value(QStringLiteral("school_grade")).toString(), QStringLiteral("4"));
        } else {
            QTRY_VERIFY(!page->controller()->isSaving());
            QCOMPARE(m_navigator->snackBarMessage(), outcome);
        }
        // Checked after a refusal too: the other parent's player must keep "old.png".
        QCOMPARE(playerRow(5).value(QStringLiteral("avatar")).toString(), avatar);
        const QVariantMap cosmetics = awaitTask(ArcadeRows::getGameProgress(QStringLiteral("arcade_player:5"),
                                                                                     QStringLiteral("arcade_cosmetics")));
        // A missing "equipped" or "avatar" entry reads as an empty string, which is how the data
        // rows write "nothing equipped".
        QCOMPARE(cosmetics.value(QStringLiteral("equipped")).toMap().value(QStringLiteral("avatar")).toString(),
                 equipped);
    }

    // left counts the players that remain, and also stands for the stats rows and for whether the
    // page closes. A signed-out delete succeeds locally, while a signed-in one whose service call
    // fails must keep the player.
    void deleting_data()
    {
        QTest::addColumn<QString>("answer");   // "Cancel", "Delete", "escape" or "close"
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("cloudFails");
        QTest::addColumn<int>("left");
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false << false << 1;
        QTest::newRow("escape") << QStringLiteral("escape") << false << false << 1;
        QTest::newRow("close") << QStringLiteral("close") << false << false << 1;
        QTest::newRow("never online, signed out") << QStringLiteral("Delete") << false << false << 0;
        QTest::newRow("signed in") << QStringLiteral("Delete") << true << false << 0;
        QTest::newRow("cloud fails") << QStringLiteral("Delete") << true << true << 1;
    }
    void deleting()
    {
        QFETCH(QString, answer);
        QFETCH(bool, signedIn);
        QFETCH(bool, cloudFails);
        QFETCH(int, left);
        if (!signedIn) {
            signOut();
        }
        addPlayer(6, 1, QStringLiteral("old.png"));
        // A dependent row, to show that the statistics go with the player and stay when the player
        // stays.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (arcade_player_id) VALUES (6)")));
        ArcadePlayerCreateScreen *page = open(playerRow(6));
        // Moves the cloud origin away from the fake after the page is open, so the delete's
        // request cannot reach it.
        if (cloudFails) {
            AppConfig::Values values = AppConfig::values();
            values.cloudApiOrigin = QStringLiteral("http://127.0.0.1:9");
            AppConfig::setForTesting(values);
        }
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("deleteButton")), Qt::LeftButton);
        // The click returns with the dialog still open, so the test can answer it from here.
        QMessageBox *dialog = page->deleteDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete player?"));
        // Escape and closing the window must count as Cancel; the other answers are matched by the
        // button's text.
        if (answer == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (answer == QLatin1String("close"))
            dialog->close();
        else
            for (QAbstractButton *button : dialog->buttons())
                if (button->text() == answer)
                    QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!page->deleteDialog());
        // Each ending has its own sign: a declined delete never starts, a finished one closes the
        // page, and a failed one reports in the snack bar.
        if (answer != QLatin1String("Delete"))
            QVERIFY(!page->controller()->isDeleting());
        else if (left == 0)
            QTRY_VERIFY(m_result.has_value());
        else
            QTRY_VERIFY(m_navigator->snackBarMessage().startsWith(QStringLiteral("Failed to delete: ")));
        // The configuration is shared by the whole run, so the fake's origin is put back for later
        // tests.
        AppConfig::Values values = AppConfig::values();
        values.cloudApiOrigin = m_fake.origin();
        AppConfig::setForTesting(values);
        QCOMPARE(players(), left);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM arcade_stats")).toInt(), left);
        // Only the "signed in" row expects a request at the fake: signed out none is sent, and
        // with the moved origin none arrives.
        QCOMPARE(m_fake.requests(QStringLiteral("/players/resolve")).isEmpty(), !signedIn || cloudFails);
        QCOMPARE(m_result.has_value(), left == 0);
    }
};

// The class is declared with Q_OBJECT in this source file, so its moc output is included after the
// entry point.
KESTROVA_WIDGET_TEST_MAIN(ArcadePlayerCreateScreenTest)
#include "arcade_player_create_screen_test.moc"
