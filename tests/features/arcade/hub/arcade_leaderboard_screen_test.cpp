#include "app_config_override.h"
#include "await_task.h"
#include "copy_table_english.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "reward_test_session.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "features/arcade/hub/arcade_leaderboard_screen.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "core/app_config.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/players/identity/player_portrait.h"
#include "features/arcade/hub/revez/zoralune_rewards_guide.h"
#include "platform/secure_storage.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

QVariantMap lbsEntry(int rank, const QString &alias)
{
    return QVariantMap{{QStringLiteral("rank"), rank}, {QStringLiteral("alias"), alias}, {QStringLiteral("gameXp"), 10}};
}

QDialog *lbsGuideDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("rewardsGuideDialog") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// Of `texts`, those that are an English text of the Arcade's or another copy table.
QStringList lbsEnglishTexts(const QStringList &texts)
{
    QStringList slips = englishCopyTexts(texts);
    for (const ArcadeCopy::Row &row : ArcadeCopy::table()) {
        if (row.english != row.afrikaans && texts.contains(row.english) && !slips.contains(row.english))
            slips.append(row.english);
    }
    return slips;
}

} // namespace

class ArcadeLeaderboardScreenTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;

    int requestsSent() { return m_fake.requestCount(QStringLiteral("/rewards/leaderboard")); }

    static void settle(ArcadeLeaderboardScreen &screen)
    {
        QVERIFY(QTest::qWaitFor([&] { return !screen.controller().isLoading(); }, 5000));
    }

    // A shown centre screen whose first load has ended.
    std::unique_ptr<ArcadeLeaderboardScreen> openScreen(bool centreMode = true)
    {
        auto screen = std::make_unique<ArcadeLeaderboardScreen>(
            ArcadeLeaderboardSettings{.centreMode = centreMode, .learnerKey = centreMode ? QString() : QStringLiteral("amy")});
        screen->resize(700, 900);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        settle(*screen);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(2000);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        m_fake.setLeaderboard(QStringLiteral("/rewards/leaderboard"),
                              QVariantMap{{QStringLiteral("entries"),
                                           QVariantList{lbsEntry(1, QStringLiteral("<b>Comet</b>")),
                                                        lbsEntry(4, QStringLiteral("Vega"))}}});
    }

    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                delete widget;
        }
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000));
        m_fixture.reset();
    }

    void reloadsOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("chip") << "chip";
        QTest::newRow("same chip") << "same chip";
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("try again") << "try again";
        QTest::newRow("F5") << "F5";
        QTest::newRow("scroll past the top") << "scroll";
    }

    void reloadsOnce()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("try again"))
            m_fake.failRoute(QStringLiteral("/rewards/leaderboard"),
                             FakeRewardsService::refusal(503, QStringLiteral("DOWN"), QStringLiteral("Board is resting.")));
        std::unique_ptr<ArcadeLeaderboardScreen> screen = openScreen();
        QVERIFY(screen);
        QSignalSpy pulls(screen.get(), &ArcadeLeaderboardScreen::pullEnded);
        const int before = requestsSent();
        QCOMPARE(before, 1);
        if (how == QLatin1String("chip")) {
            QTest::mouseClick(screen->chip(QStringLiteral("kestrova")), Qt::LeftButton);
            QCOMPARE(screen->controller().scope(), QStringLiteral("kestrova"));
            QVERIFY(screen->chip(QStringLiteral("kestrova"))->isChecked());
            QVERIFY(screen->board()->findChild<QWidget *>(QStringLiteral("spinner")));
        } else if (how == QLatin1String("same chip")) {
            QTest::mouseClick(screen->chip(QStringLiteral("centre")), Qt::LeftButton);
        } else if (how == QLatin1String("refresh")) {
            QCOMPARE(screen->refreshButton()->toolTip(), QStringLiteral("Refresh leaderboard"));
            QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        } else if (how == QLatin1String("try again")) {
            auto *failure = screen->board()->findChild<QLabel *>(QStringLiteral("failureText"));
            QVERIFY(failure);
            QCOMPARE(failure->text(), QStringLiteral("Board is resting."));
            QTest::mouseClick(screen->board()->findChild<QPushButton *>(QStringLiteral("tryAgain")), Qt::LeftButton);
        } else if (how == QLatin1String("F5")) {
            QTest::keyClick(screen.get(), Qt::Key_F5);
            QVERIFY(screen->isPulling());
        } else {
            QWidget *viewport = screen->board()->viewport();
            QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QVERIFY(screen->isPulling());
        }
        QCOMPARE(screen->controller().loadCounter(), 2);
        settle(*screen);
        QCOMPARE(requestsSent(), before + 1);
        const bool pulled = how == QLatin1String("F5") || how == QLatin1String("scroll");
        QCOMPARE(pulls.size(), pulled ? 1 : 0);
        QVERIFY(!screen->isPulling());
    }

    // Rows stay on screen under a progress line while the same board reloads; outside text stays plain.
    void reloadKeepsRows()
    {
        std::unique_ptr<ArcadeLeaderboardScreen> screen = openScreen();
        QVERIFY(screen);
        QCOMPARE(screen->board()->findChildren<SpacePanel *>(QStringLiteral("leaderboardRow")).size(), 2);
        QVERIFY(!screen->board()->findChild<QWidget *>(QStringLiteral("progressLine")));
        auto *first = screen->board()->findChild<QLabel *>(QStringLiteral("firstLine"));
        QCOMPARE(first->text(), QStringLiteral("1. <b>Comet</b>"));
        QCOMPARE(first->textFormat(), Qt::PlainText);
        QCOMPARE(screen->board()->findChildren<PlayerPortrait *>().size(), 2);
        QCOMPARE(screen->board()->findChildren<QLabel *>(QStringLiteral("trophy")).size(), 1);

        // The reader's place survives the refresh.
        screen->resize(700, 320);
        QScrollBar *scrollBar = screen->board()->verticalScrollBar();
        QVERIFY(QTest::qWaitFor([&] { return scrollBar->maximum() > 60; }, 5000));
        scrollBar->setValue(60);

        m_fake.setDelay(std::chrono::milliseconds(300));
        QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
        QTest::qWait(0);
        QCOMPARE(screen->board()->findChildren<SpacePanel *>(QStringLiteral("leaderboardRow")).size(), 2);
        QVERIFY(screen->board()->findChild<QWidget *>(QStringLiteral("progressLine")));
        settle(*screen);
        QTest::qWait(0);
        QVERIFY(!screen->board()->findChild<QWidget *>(QStringLiteral("progressLine")));
        QCOMPARE(scrollBar->value(), 60);
    }

    // The board in the page's language, written again on a change of the language; the guide it opens.
    void guideWording_data()
    {
        QTest::addColumn<bool>("centreMode");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("chip");
        QTest::newRow("centre") << true << "en_US" << "Centre leaderboard" << "Meet the explorers" << "My centre";
        QTest::newRow("learner") << false << "en_US" << "Leaderboards" << "Meet the explorers" << "My centre";
        QTest::newRow("centre, Afrikaans") << true << "af_ZA" << "Sentrumranglys" << "Ontmoet die ontdekkers" << "My sentrum";
        QTest::newRow("learner, Afrikaans") << false << "af_ZA" << "Ranglyste" << "Ontmoet die ontdekkers" << "My sentrum";
    }

    void guideWording()
    {
        QFETCH(bool, centreMode);
        QFETCH(QString, locale);
        const bool afrikaans = locale.startsWith(QLatin1String("af"));
        const QLocale before = QLocale();
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        std::unique_ptr<ArcadeLeaderboardScreen> screen = openScreen(centreMode);
        QVERIFY(screen);
        QTEST(screen->titleText(), "title");
        QTEST(screen->board()->findChild<QLabel *>(QStringLiteral("heading"))->text(), "heading");
        QTEST(screen->chip(QStringLiteral("centre"))->text(), "chip");
        auto *button = screen->board()->findChild<QPushButton *>(QStringLiteral("rewardsGuideButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), afrikaans ? QStringLiteral("Hoe XP en Revez werk") : QStringLiteral("How XP & Revez work"));
        if (afrikaans) {
            QStringList shown = shownTexts(screen.get());
            shown << screen->titleText() << screen->refreshButton()->toolTip();
            QCOMPARE(lbsEnglishTexts(shown), QStringList());
            // A change of the language writes the board again.
            screen->setLocale(QLocale(QStringLiteral("en_US")));
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(screen.get(), &change);
            QCOMPARE(screen->board()->findChild<QLabel *>(QStringLiteral("heading"))->text(), QStringLiteral("Meet the explorers"));
            QCOMPARE(screen->chip(QStringLiteral("centre"))->text(), QStringLiteral("My centre"));
            QCOMPARE(screen->refreshButton()->toolTip(), QStringLiteral("Refresh leaderboard"));
            button = screen->board()->findChild<QPushButton *>(QStringLiteral("rewardsGuideButton"));
            QCOMPARE(button->text(), QStringLiteral("How XP & Revez work"));
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QDialog *dialog = lbsGuideDialog();
        QVERIFY(dialog);
        auto *guide = dialog->findChild<ZoraluneRewardsGuide *>();
        QVERIFY(guide);
        QCOMPARE(guide->forCentre(), centreMode);
        dialog->reject();
    }

    void closingStopsTheTimer()
    {
        Navigator navigator(RouteTable{});
        navigator.replaceAll(new QWidget);
        navigator.resize(700, 900);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        auto *screen = new ArcadeLeaderboardScreen({.centreMode = true}, std::chrono::milliseconds(20));
        QPointer<ArcadeLeaderboardScreenController> controller(&screen->controller());
        QCoro::Task<QVariant> shown = navigator.push(screen);
        QVERIFY(QTest::qWaitFor([&] { return controller->loadCounter() >= 2; }, 5000));
        QVERIFY(controller->timerActive());
        QVERIFY(navigator.pop());
        QVERIFY(QTest::qWaitFor([&] { return controller.isNull(); }, 5000));
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000));
        const int sent = requestsSent();
        QTest::qWait(100);
        QCOMPARE(requestsSent(), sent);
        QVERIFY(shown.isReady());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeLeaderboardScreenTest)
#include "arcade_leaderboard_screen_test.moc"
