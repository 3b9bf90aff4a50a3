/*
 * Checks PlayerStartSheet as a widget on its own: which callback a click runs, the texts and
 * spacing it shows, and that its texts ignore the app language. The sheet takes its three
 * callbacks in the order create, connect, close, and the tests either record their calls or leave
 * them empty. Buttons and labels are found by object name or through the sheet's accessors, so
 * renaming an object breaks these tests.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/family/hub/player_start_sheet.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QLabel>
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
        // Comparing the whole list also catches a click that runs its callback twice or runs
        // another one as well.
        QCOMPARE(runs, QStringList{ran});
    }

    void sheetShowsTheTwoWays()
    {
        PlayerStartSheet sheet({});
        // A fixed size, set before show(), gives the layout real positions for the gap check
        // below.
        sheet.resize(600, 700);
        sheet.show();
        QCOMPARE(sheet.findChild<QLabel *>("player-start-eyebrow")->text(), QStringLiteral("YOUR NEXT ADVENTURE"));
        QCOMPARE(sheet.findChild<QLabel *>("player-start-heading")->text(), QStringLiteral("Ready for lift-off?"));
        QCOMPARE(sheet.findChild<QLabel *>("player-start-line")->text(),
                 QStringLiteral("A new player. A new world. Choose where your adventure begins."));
        QCOMPARE(sheet.createButton()->description(),
                 QStringLiteral("Create a fun player profile for arcade and word games. No evaluation needed."));
        QCOMPARE(sheet.createButton()->eyebrow(), QStringLiteral("PLAY & EXPLORE"));
        QCOMPARE(sheet.connectButton()->description(), QStringLiteral("Find your learning provider, or connect to another world."));
        QCOMPARE(sheet.connectButton()->eyebrow(), QStringLiteral("LEARN & GROW"));
        // QRect::bottom() is top + height - 1, hence the extra - 1. A tile at y 0 with height 100
        // has bottom 99; if the next starts at y 112, the gap is 112 - 99 - 1 = 12.
        QCOMPARE(sheet.connectButton()->y() - sheet.createButton()->geometry().bottom() - 1, PlayerStartSheet::kChoiceGap);
        // A tap on the tile's text still presses the tile.
        int created = 0;
        PlayerStartSheet tapped({[&created] { ++created; }, {}, {}});
        tapped.show();
        // Picks the third label inside the tile by child order, so adding or moving a label in the
        // tile changes which text is tapped.
        auto *title = tapped.createButton()->findChildren<QLabel *>().at(2);
        QTest::mouseClick(tapped.createButton(), Qt::LeftButton, {}, title->geometry().center());
        QCOMPARE(created, 1);
    }

    void missingActionIsHarmless()
    {
        PlayerStartSheet sheet({});
        // No close callback was given, so the click must find nothing to run and return quietly.
        QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
        QVERIFY(sheet.createButton()->isEnabled());
    }

    // The sheet reads the same in an Afrikaans app, also after a switch of language.
    void textsStayEnglishInEitherLanguage()
    {
        auto *content = new QWidget;
        // A layout constructed with a widget installs itself on it, so content->layout() is not
        // null two lines on.
        new QVBoxLayout(content);
        auto *sheet = new PlayerStartSheet({}, content);
        content->layout()->addWidget(sheet);
        KestrovaLanguageScope scope(content);
        KestrovaLanguageScope::select(content, QStringLiteral("af"));
        scope.show();
        // Afrikaans is already selected before the sheet is shown, so the first pass checks the
        // initial state and the next two check a switch in each direction.
        for (const QString &language : {QStringLiteral("af"), QStringLiteral("en"), QStringLiteral("af")}) {
            KestrovaLanguageScope::select(content, language);
            // Proves that the language really changed; otherwise unchanged texts would show
            // nothing.
            QCOMPARE(scope.language(), language);
            QCOMPARE(sheet->createButton()->text(), QStringLiteral("Create a game player"));
            QCOMPARE(sheet->connectButton()->text(), QStringLiteral("Connect to a Vuvivovo Dered"));
            QCOMPARE(sheet->connectButton()->eyebrow(), QStringLiteral("LEARN & GROW"));
            QCOMPARE(sheet->findChild<QLabel *>("player-start-heading")->text(), QStringLiteral("Ready for lift-off?"));
            QCOMPARE(sheet->closeButton()->toolTip(), QStringLiteral("Close"));
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(PlayerStartSheetTest)
#include "player_start_sheet_test.moc"
