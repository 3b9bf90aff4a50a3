#include "../arcade_practice_rounds.h"
#include "test_environment.h"

#include "arcade/platform/pages/arcade_result_tile.h"
#include "core/kestrova_application.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ctime>

using practice_rounds::Round;

class ArcadeHubChecksStatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Days and months are read in local time: two hours ahead of UTC here.
        qputenv("TZ", "Africa/Johannesburg");
        tzset();
    }

    void resultTile_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("result");
        QTest::newRow("7 of 8 without an accuracy") << Round().score(7, 8).lasting(59499).build()
                                                    << "Meteor Maths" << "Difficulty 2 · 59 sec · 1/3" << "88%";
        QTest::newRow("half a second rounds up") << Round().accurate(0.5).lasting(59500).level(4).build()
                                                 << "Meteor Maths" << "Difficulty 4 · 60 sec · 1/3" << "50%";
        QTest::newRow("no attempt, no accuracy") << Round().score(0, 0).build()
                                                 << "Meteor Maths" << "Difficulty 2 · 60 sec · 1/3" << "Saved";
        QTest::newRow("local day across midnight")
            << Round().game("old_game").at("2024-03-31T23:30:00Z").accurate(1).build()
            << "Arcade mission" << "Difficulty 2 · 60 sec · 1/4" << "100%";
    }
    void resultTile()
    {
        QFETCH(ArcadeGameSession, round);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, result);
        ArcadeResultTile tile(round);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-title")->text(), title);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-subtitle")->text(), subtitle);
        QCOMPARE(tile.findChild<QLabel *>("hub-result-value")->text(), result);
    }

    void resultDialog_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::addColumn<QStringList>("lines");
        const QStringList base{"Saved on this device", "6 correct · 2 incorrect", "8 attempts · difficulty 2",
                               "30 practice XP"};
        const Round rewarded = Round().earning(30, 12, 2500);
        QTest::newRow("confirmed rewards") << Round(rewarded).metric("rewardConfirmed", 1).build()
                                           << base + QStringList{"12 confirmed XP · 2.5 confirmed Revez"};
        QTest::newRow("amounts without the mark") << rewarded.build() << base;
        QTest::newRow("another mark value") << Round(rewarded).metric("rewardConfirmed", 0).build() << base;
        QTest::newRow("signals recorded")
            << Round().earning(30, 0, 0).responses(812.5, 3, 0).build()
            << base + QStringList{"Median response: 813 ms", "Missed signals: 3", "Distractor responses: 0"};
    }
    void resultDialog()
    {
        QFETCH(ArcadeGameSession, round);
        QFETCH(QStringList, lines);
        QWidget host;
        host.show();
        ArcadeResultTile *tile = new ArcadeResultTile(round, true, &host);
        QTest::mouseClick(tile, Qt::LeftButton);
        QPointer<QDialog> dialog = host.findChild<QDialog *>("hub-result-dialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("hub-result-dialog-body")->text().split('\n'), lines);
        QTest::mouseClick(dialog->findChild<QPushButton *>("hub-result-done"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubChecksStatsTest)

#include "arcade_hub_checks_stats_test.moc"
