#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/family/presentation/player_start_sheet.h"
#include "ui/kestrova_language_scope.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class PlayerStartSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachChoiceRunsItsAction_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("ran");

        QTest::newRow("create") << "player-start-create" << "create";
        QTest::newRow("connect") << "player-start-connect" << "connect";
        QTest::newRow("close") << "player-start-close" << "close";
    }

    void eachChoiceRunsItsAction()
    {
        QFETCH(QString, button);
        QFETCH(QString, ran);
        QStringList runs;
        PlayerStartSheet sheet({[&] { runs << QStringLiteral("create"); }, [&] { runs << QStringLiteral("connect"); },
                                [&] { runs << QStringLiteral("close"); }});
        sheet.show();
        auto *target = sheet.findChild<QPushButton *>(button);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(runs, QStringList{ran});
    }

    void missingActionIsHarmless()
    {
        PlayerStartSheet sheet({});
        QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
        QVERIFY(sheet.createButton()->isEnabled());
    }

    void textsInBothLanguages()
    {
        auto *content = new QWidget;
        new QVBoxLayout(content);
        auto *sheet = new PlayerStartSheet({}, content);
        content->layout()->addWidget(sheet);
        KestrovaLanguageScope scope(content);
        KestrovaLanguageScope::select(content, QStringLiteral("en"));
        scope.show();
        QTRY_COMPARE(sheet->createButton()->text(), QStringLiteral("Create a game player"));
        QCOMPARE(sheet->connectButton()->text(), QStringLiteral("Connect to a Vuvivovo Dered"));
        QCOMPARE(sheet->closeButton()->text(), QStringLiteral("Close"));

        KestrovaLanguageScope::select(content, QStringLiteral("af"));
        QTRY_COMPARE(sheet->createButton()->text(), QStringLiteral("Skep ’n speletjiespeler"));
        QCOMPARE(sheet->connectButton()->text(), QStringLiteral("Koppel aan ’n Leerwêreld"));
        QCOMPARE(sheet->closeButton()->text(), QStringLiteral("Maak toe"));
        KestrovaLanguageScope::select(content, QStringLiteral("en"));
        QTRY_COMPARE(sheet->closeButton()->text(), QStringLiteral("Close"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerStartSheetTest)
#include "player_start_sheet_test.moc"
