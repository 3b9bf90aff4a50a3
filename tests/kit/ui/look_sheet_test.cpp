#include "test_environment.h"

#include "kit/ui/look_sheet.h"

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
        QTest::newRow("opaque role") << "color: %zori.accent%;" << "color: #b6a0ff;";
        QTest::newRow("role with an alpha of its own") << "border: %zori.chipOutline%;" << "border: rgba(188, 198, 217, 153);";
        QTest::newRow("fraction kept as written") << "background: %arcade.text/0.06%;"
                                                  << "background: rgba(255, 255, 255, 0.06);";
        QTest::newRow("whole alpha") << "background: %zori.accent/153%;" << "background: rgba(182, 160, 255, 153);";
        QTest::newRow("every look") << "%lesson.accent% %family.primary% %dashboard.spacePurple% %arcade.gold%"
                                    << "#7c4dff #6550a1 #673ab7 #ffd782";
        QTest::newRow("arg places and widths stay") << "%1 width: 50%; color: %zori.text%; %2"
                                                    << "%1 width: 50%; color: #f5f6ff; %2";
        QTest::newRow("unknown role stays") << "color: %zori.nothing%;" << "color: %zori.nothing%;";
        QTest::newRow("no role") << "QFrame#card { border-radius: 16px; }" << "QFrame#card { border-radius: 16px; }";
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
        QTest::newRow("opaque") << "color: #B6A0FF; background: #15132D;" << "color: %zori.accent%; background: %arcade.page%;";
        QTest::newRow("translucent") << "color: white; background: rgba(16, 20, 37, 0.6);"
                                     << "color: white; background: %zori.page/0.6%;";
        QTest::newRow("panel with alpha") << "background: rgba(37, 35, 70, 240);" << "background: %arcade.panel%;";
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
};

KESTROVA_WIDGET_TEST_MAIN(LookSheetTest)
#include "look_sheet_test.moc"
