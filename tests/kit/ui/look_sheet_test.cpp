#include "test_environment.h"

#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QImage>
#include <QLabel>
#include <QTest>

// Style sheets name the looks' colour roles; lookSheet writes the role's colour in their place and
// leaves every other "%" as it stands.
class LookSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesRoles_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("written");
        QTest::newRow("opaque role") << "color: %zori.accent%;"
                                     << "color: #b6a0ff;";
        QTest::newRow("role with an alpha of its own") << "border: %zori.chipOutline%;"
                                                       << "border: rgba(188, 198, 217, 153);";
        QTest::newRow("fraction kept as written") << "background: %arcade.text/0.06%;"
                                                  << "background: rgba(255, 255, 255, 0.06);";
        QTest::newRow("whole alpha") << "background: %zori.accent/153%;"
                                     << "background: rgba(182, 160, 255, 153);";
        QTest::newRow("every look") << "%lesson.accent% %family.primary% %dashboard.spacePurple% %arcade.gold%"
                                    << "#7c4dff #6550a1 #673ab7 #ffd782";
        QTest::newRow("the games' own looks") << "%memory.saveBanner% %memory.savingVeil% %wordMystery.hiddenBorder%"
                                              << "#fff3d6 rgba(255, 255, 255, 220) #eadfca";
        QTest::newRow("arg places and widths stay") << "%1 width: 50%; color: %zori.text%; %2"
                                                    << "%1 width: 50%; color: #f5f6ff; %2";
        QTest::newRow("unknown role stays") << "color: %zori.nothing%;"
                                            << "color: %zori.nothing%;";
        QTest::newRow("no role") << "QFrame#card { border-radius: 16px; }"
                                 << "QFrame#card { border-radius: 16px; }";
    }

    void writesRoles()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, written);
        QCOMPARE(lookSheet(sheet), written);
    }

    // A colour a form stores as text is written as the forms always wrote it.
    void recordTextAsWritten()
    {
        QCOMPARE(recordColourText(DashboardColour::sessionGreen), QStringLiteral("#5FBF3F"));
        QCOMPARE(recordColourText(DashboardColour::spacePurple), QStringLiteral("#673AB7"));
    }

    // A sheet that names a role draws exactly what the sheet spelling the colour drew.
    void drawsAsTheLiteral_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("named");
        QTest::newRow("opaque") << "color: #B6A0FF; background: #15132D;"
                                << "color: %zori.accent%; background: %arcade.page%;";
        QTest::newRow("translucent") << "color: white; background: rgba(16, 20, 37, 0.6);"
                                     << "color: white; background: %zori.page/0.6%;";
        QTest::newRow("panel with alpha") << "background: rgba(37, 35, 70, 240);"
                                          << "background: %arcade.panel%;";
        // A sheet's percentage alpha is that share of 255, rounded: the whole-number alpha draws the same
        // (over black, where each step of alpha shows).
        QTest::newRow("percent alpha 70")
            << "background: black; color: rgba(255, 255, 255, 70%); border: 6px solid rgba(255, 255, 255, 70%);"
            << "background: black; color: %arcade.veil/179%; border: 6px solid %arcade.veil/179%;";
        QTest::newRow("percent alpha 54") << "background: black; border: 6px solid rgba(255, 255, 255, 54%);"
                                          << "background: black; border: 6px solid %arcade.veil/138%;";
        QTest::newRow("percent alpha 60") << "background: black; border: 6px solid rgba(255, 255, 255, 60%);"
                                          << "background: black; border: 6px solid %arcade.veil/153%;";
        QTest::newRow("memory pill")
            << "QLabel { background: #FFD780; border-radius: 16px; padding: 8px 18px; color: #39245F; }"
            << "QLabel { background: %memory.rewardPill%; border-radius: 16px; padding: 8px 18px; "
               "color: %memory.darkPurple%; }";
        QTest::newRow("word mystery tile")
            << "QLabel { background: #D9F5E6; color: #17322B; border: 2px solid #2F9E6E; border-radius: 12px; }"
            << "QLabel { background: %wordMystery.mint%; color: %wordMystery.ink%; "
               "border: 2px solid %wordMystery.green%; border-radius: 12px; }";
        // A veil role holds the whole alpha a sheet's fraction meant: 0.14 of 255 is read as 35.
        QTest::newRow("veil from a fraction") << "color: rgba(255,255,255,0.8); background: rgba(255,255,255,0.14);"
                                              << "color: %inbox.bodyText%; background: %inbox.unreadCard%;";
        QTest::newRow("veil with a whole alpha") << "background: rgba(0,0,0,64);"
                                                 << "background: %dashboard.loadingVeil%;";
    }

    void drawsAsTheLiteral()
    {
        QFETCH(QString, literal);
        QFETCH(QString, named);
        const auto draw = [](const QString &sheet) {
            QLabel label(QStringLiteral("Aa"));
            label.setStyleSheet(sheet);
            label.resize(60, 30);
            return label.grab().toImage();
        };
        QCOMPARE(draw(lookSheet(named)), draw(literal));
    }

    // A widget painting a role at its own alpha paints the colour it spelled with that alpha; a role's
    // own alpha gives way to the widget's.
    void roleAtIsTheLiteral()
    {
        QCOMPARE(roleAt(LessonColour::veil, 40), QColor(255, 255, 255, 40));
        QCOMPARE(roleAt(DashboardColour::shade, 140), QColor(0, 0, 0, 140));
        QCOMPARE(roleAt(DashboardColour::revealNight, 0), QColor(0x07, 0x0b, 0x24, 0));
        QCOMPARE(roleAt(DashboardColour::identityRingOuter, 255), QColor(0x38, 0xbd, 0xf8));
        QCOMPARE(roleAt(ArcadeColour::hudGround, 170), QColor(4, 8, 20, 170));
        QCOMPARE(roleAt(ArcadeColour::journeyCyan, 60), QColor(0x22, 0xd3, 0xee, 60));
        QCOMPARE(roleAt(WordMysteryColour::ink, 40), QColor(0x17, 0x32, 0x2B, 40));
    }
};

KESTROVA_WIDGET_TEST_MAIN(LookSheetTest)
#include "look_sheet_test.moc"
