/*
 * Checks the showcase of upcoming learning collections: how its panels are arranged, what they say
 * in English and Afrikaans, and how their lists open. The showcase takes its text scale and its
 * language from the widgets around it, so the tests set these on a parent and then read the
 * result. Layout is read after the widget has been sized and shown.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"
#include "core/kestrova_application.h"
#include "kit/ui/text_scale.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

// The panels' lists share one object name, so the search starts at the expander's own parent to
// stay within its panel. Hidden labels are found too, so the list need not be open.
QStringList showcaseItemTexts(const QToolButton *expander)
{
    QStringList texts;
    const QWidget *list = expander->parentWidget()->findChild<QWidget *>("showcase-items");
    for (const QLabel *label : list->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

class UpcomingLearningShowcaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Side by side starts at exactly 640 pixels with normal text. Larger text can undo that, as at
    // 640 with scale 1.5, while 900 at scale 1.4 still has room.
    void panelsSideBySideOnlyWhenWideWithNormalText_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("639") << 639 << 1.0 << false;
        QTest::newRow("640") << 640 << 1.0 << true;
        QTest::newRow("640 scale 1.5") << 640 << 1.5 << false;
        QTest::newRow("900 scale 1.4") << 900 << 1.4 << true;
    }
    void panelsSideBySideOnlyWhenWideWithNormalText()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, sideBySide);
        QWidget holder;
        setTextScaleFactor(&holder, scale);
        auto *showcase = new UpcomingLearningShowcase(std::nullopt, &holder);
        // Both widgets get the same size by hand because the holder has no layout to stretch the
        // showcase.
        showcase->resize(width, 900);
        holder.resize(width, 900);
        holder.show();
        QCoreApplication::processEvents();
        QCOMPARE(showcase->sideBySide(), sideBySide);
        QWidget *first = showcase->panel(0);
        QWidget *second = showcase->panel(1);
        if (sideBySide) {
            QCOMPARE(first->y(), second->y());
            // A panel is a third of the width after two gaps of 12 pixels: at 640 that is 616 / 3,
            // cut to 205.
            QCOMPARE(first->width(), (width - 24) / 3);
            // QRect::right() is the last pixel inside the panel, one less than x plus width, so 1
            // more is taken off to get the true gap. The stacked case does the same with bottom().
            QCOMPARE(second->x() - first->geometry().right() - 1, 12);
        } else {
            QCOMPARE(first->x(), second->x());
            QCOMPARE(first->width(), width);
            QCOMPARE(second->y() - first->geometry().bottom() - 1, 12);
        }
    }

    void collectionsAndTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("firstPack");
        QTest::addColumn<QString>("note");
        QTest::newRow("en") << "en" << "Next in your Arcade" << "Explore the collection (5)" << "Reading Booster"
                            << "Not available to play or purchase yet.";
        QTest::newRow("af") << "af" << "Volgende in jou Arcade" << "Verken die versameling (5)" << "Leesversterker"
                            << "Nog nie beskikbaar om te speel of te koop nie.";
    }
    void collectionsAndTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, heading);
        QFETCH(QString, packs);
        QFETCH(QString, firstPack);
        QFETCH(QString, note);
        auto *content = new QWidget;
        // The showcase gets no language itself; it is a child of content, which sits inside this
        // language scope.
        ArcadeInterfaceLanguage scope(code, content);
        auto *showcase = new UpcomingLearningShowcase(std::nullopt, content);
        scope.resize(1000, 900);
        scope.show();
        QCOMPARE(showcase->heading()->text(), heading);
        QCOMPARE(showcase->expander(0)->text(), packs);
        QVERIFY(showcase->expander(1)->text().endsWith("(10)"));
        // Two panels have a list to open; asking for a third expander gives null.
        QVERIFY(!showcase->expander(2));
        QCOMPARE(showcase->findChild<QLabel *>("showcase-note")->text(), note);

        const QStringList packTexts = showcaseItemTexts(showcase->expander(0));
        // Each item has two labels, its title and then its details, so 5 packs give 10 texts and
        // the 10 checks give 20.
        QCOMPARE(packTexts.size(), 10);
        QCOMPARE(packTexts.first(), firstPack);
        const QStringList checkTexts = showcaseItemTexts(showcase->expander(1));
        QCOMPARE(checkTexts.size(), 20);
        // Check titles are English in both languages; every item ends in "Coming soon".
        QCOMPARE(checkTexts.first(), QStringLiteral("Quick Reading Check"));
        // Index 1 is the details label of the first check; its last line is the translated status.
        QVERIFY(checkTexts[1].endsWith(code == "af" ? "\nBinnekort" : "\nComing soon"));

        // The list is built while still closed, and a click on the expander makes it visible.
        QWidget *items = showcase->expander(0)->parentWidget()->findChild<QWidget *>("showcase-items");
        QVERIFY(!items->isVisible());
        QTest::mouseClick(showcase->expander(0), Qt::LeftButton);
        QVERIFY(items->isVisible());
    }

    // Built before it is placed (as the parent's learning plan does), it reads its page's language
    // once it is shown there.
    void builtBeforeItIsPlacedFollowsItsPage()
    {
        auto *showcase = new UpcomingLearningShowcase(QStringLiteral("Thandi"));
        auto *content = new QWidget;
        ArcadeInterfaceLanguage scope(QStringLiteral("af"), content);
        // Placed before the scope is shown, because Qt does not by itself show a child that is
        // added to a parent already on screen.
        showcase->setParent(content);
        scope.resize(1000, 900);
        scope.show();
        QCOMPARE(showcase->heading()->text(), QStringLiteral("Leeravonture vir Thandi"));
        QCOMPARE(showcase->findChild<QLabel *>("showcase-note")->text(), QStringLiteral("Nog nie beskikbaar om te speel of te koop nie."));
    }

    void learnerNameIsPlainText()
    {
        // There is no language scope around this one, and the heading comes out in English. The
        // tags in the name must be shown as typed, not turned into italics.
        UpcomingLearningShowcase showcase(QStringLiteral("<i>Amy</i>"));
        QCOMPARE(showcase.heading()->text(), QStringLiteral("Learning adventures for <i>Amy</i>"));
        QCOMPARE(showcase.heading()->textFormat(), Qt::PlainText);
    }
};

// As the test class has Q_OBJECT and lives in this .cpp file, its moc source has to be included
// here.
KESTROVA_WIDGET_TEST_MAIN(UpcomingLearningShowcaseTest)
#include "upcoming_learning_showcase_test.moc"
