/*
 * Checks how the family screen kit adapts to window size, text scale and language, and how its
 * parts behave without a callback or portrait. Widgets are given a size and shown, and their
 * geometry is then read, often with a retry because layout runs through the event loop. Navigation
 * is tested both as a rail for wide windows and as a bar for smaller ones, with buttons found by
 * object names that start with "family-nav-". Limits are tested with values on both sides, so a
 * shifted breakpoint fails a named row.
 */
#include "test_environment.h"
#include "features/players/identity/player_portrait.h"
#include "core/kestrova_application.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_navigation.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/rail/desktop_destination_rail.h"
#include "platform/preferences.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/text_scale.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
// Makes filler content without a parent, so whoever receives it has to take ownership. The minimum
// height keeps it from collapsing to nothing in a layout.
QWidget *box(int height = 60)
{
    auto *widget = new QWidget;
    widget->setMinimumHeight(height);
    return widget;
}

// Five entries make an odd count, which leaves a last row with a single button when the bar wraps
// in twos. The names are the untranslated ones that the callback reports.
QList<FamilyNavigation::Destination> fiveDestinations()
{
    QList<FamilyNavigation::Destination> destinations;
    for (const char *name : {"Home", "Do", "Worlds", "Rewards", "You"})
        destinations.append({QString::fromLatin1(name), zoriIcon(QStringLiteral("home"))});
    return destinations;
}
} // namespace

// The family screen kit: navigation, frames, flows, cards and the identity block.
class FamilyScreenKitTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // At 400 wide the bar has 400 - 2 x 12 = 376, so two buttons per row get 188 each. Five
    // entries then need three rows.
    void barWrapsTwoPerRowWithLargeTextOnAPhone()
    {
        auto *navigation = new FamilyNavigation(QStringLiteral("Home"), {}, fiveDestinations());
        DesktopWorkspace workspace(box(), navigation);
        setTextScaleFactor(&workspace, 2.0);
        workspace.resize(400, 800);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QVERIFY(!navigation->showsRail());
        QTRY_COMPARE(navigation->bar()->width(), 376);
        QList<int> rows;
        // Counts buttons by their y position. QMap sorts its keys, so the values come out from the
        // top row to the bottom row: 2, 2, 1.
        QMap<int, int> perRow;
        for (const char *name : {"Home", "Do", "Worlds", "Rewards", "You"}) {
            auto *item = navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-") + QLatin1String(name));
            QCOMPARE(item->width(), 188);
            perRow[item->y()] += 1;
        }
        QCOMPARE(perRow.values(), (QList<int>{2, 2, 1}));
        // The bar keeps its margins: 12 at the sides and the bottom.
        const QRect bar(navigation->bar()->mapTo(&workspace, QPoint(0, 0)), navigation->bar()->size());
        QCOMPARE(bar.left(), 12);
        // QRect::bottom() is the last row inside the rectangle, not the edge after it, hence the
        // extra 1. With a height of 800 the bar ends at 787, and 800 - 787 - 1 = 12.
        QCOMPARE(workspace.height() - bar.bottom() - 1, 12);
    }

    // Switches the language while the widgets are live, then shrinks the window so the same
    // navigation changes from rail to bar. Display text is translated, but the selected entry and
    // the callback keep using the untranslated name.
    void afrikaansLabelsInTheRailAndTheBar()
    {
        // The settings file sits in a temporary directory that is removed with the test object, so
        // the chosen language stays out of the user's own settings. preferences is declared before
        // scope because scope is given a pointer to it and is destroyed first.
        Preferences preferences(m_dir.filePath(QStringLiteral("nav.ini")));
        QStringList chosen;
        auto *navigation = new FamilyNavigation(QStringLiteral("Do"), [&](const QString &name) { chosen.append(name); },
                                                fiveDestinations());
        auto *workspace = new DesktopWorkspace(box(), navigation);
        KestrovaLanguageScope scope(workspace, nullptr, &preferences);
        scope.resize(1280, 800);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // The language is selected through a widget inside the scope, which must pass the change
        // on to the navigation without rebuilding the window by hand.
        KestrovaLanguageScope::select(workspace, QStringLiteral("af"));
        // In the rail this button's object name carries the translated label, so finding it also
        // proves that the translation has arrived.
        QTRY_VERIFY(navigation->showsRail() && navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-My Missies")));
        auto *rail = qobject_cast<DesktopDestinationRail *>(navigation->rail());
        QCOMPARE(rail->title(), QStringLiteral("Kestrova"));
        auto *missions = navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-My Missies"));
        QVERIFY(QAccessible::queryAccessibleInterface(missions)->state().selected);
        QVERIFY(navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-Worlds")));
        QTest::mouseClick(missions, Qt::LeftButton);
        // The click on "My Missies" must report "Do"; code that compares destination names would
        // break if the label came back instead.
        QCOMPARE(chosen, QStringList{QStringLiteral("Do")});

        // 900 is below the width the rail needs, so the bar takes over.
        scope.resize(900, 800);
        QTRY_VERIFY(!navigation->showsRail() && navigation->bar());
        // In the bar the object name uses the untranslated "Do", unlike the rail's. The visible
        // text is the short "Missies", while the accessible name keeps the full "My Missies".
        auto *item = navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-Do"));
        QTRY_VERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Missies"));
        QCOMPARE(item->accessibleName(), QStringLiteral("My Missies"));
        auto *worlds = navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-Worlds"));
        QCOMPARE(worlds->text(), QStringLiteral("Wêrelde"));
        QCOMPARE(worlds->accessibleName(), QStringLiteral("Leerwêrelde"));
        QCOMPARE(navigation->findChild<QAbstractButton *>(QStringLiteral("family-nav-Home"))->text(), QStringLiteral("Tuis"));
        // The selection has to survive the change from rail to bar, and it must mark this entry
        // but not its neighbour.
        QVERIFY(QAccessible::queryAccessibleInterface(item)->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(worlds)->state().selected);
    }

    // A current name that matches no entry leaves the rail without a selection instead of falling
    // back to the first one.
    void railHighlightsOnlyAMatchingEntryAndCallsBackOnTheSelectedOne()
    {
        QStringList tapped;
        DesktopDestinationRail rail(QStringLiteral("Kestrova"), QStringLiteral("Nowhere"),
                                    {{QStringLiteral("Home"), QIcon()}, {QStringLiteral("Play"), QIcon()}},
                                    [&](const QString &label) { tapped.append(label); });
        for (QAbstractButton *entry : rail.entryButtons())
            QVERIFY(!QAccessible::queryAccessibleInterface(entry)->state().selected);
        DesktopDestinationRail selected(QStringLiteral("Kestrova"), QStringLiteral("Play"),
                                        {{QStringLiteral("Home"), QIcon()}, {QStringLiteral("Play"), QIcon()}},
                                        [&](const QString &label) { tapped.append(label); });
        selected.show();
        auto *play = selected.findChild<QAbstractButton *>(QStringLiteral("family-nav-Play"));
        QVERIFY(QAccessible::queryAccessibleInterface(play)->state().selected);
        QCOMPARE(QAccessible::queryAccessibleInterface(play)->role(), QAccessible::Button);
        QTest::mouseClick(play, Qt::LeftButton);
        // The second click matters: an entry that is already selected must still call back, so
        // tapped holds "Play" twice.
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(tapped, (QStringList{QStringLiteral("Play"), QStringLiteral("Play")}));
    }

    // Each of the first three rows misses one condition: width by one pixel, height by one pixel,
    // or text scale at 1.7. The last row sits at 1100 x 600 with 1.6 and still gets the rail.
    void railShowsOnlyOnTheDesktopWorkspace_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1099 x 800") << QSize(1099, 800) << 1.0 << false;
        QTest::newRow("1280 x 599") << QSize(1280, 599) << 1.0 << false;
        QTest::newRow("text scale 1.7") << QSize(1280, 800) << 1.7 << false;
        QTest::newRow("1100 x 600 at 1.6") << QSize(1100, 600) << 1.6 << true;
    }

    void railShowsOnlyOnTheDesktopWorkspace()
    {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QFETCH(bool, shown);
        ZoriShell::Options options;
        // The empty callback is fine here, since the test looks at whether the rail is shown and
        // how wide it is, not at clicks.
        options.rail = new DesktopDestinationRail(QStringLiteral("Kestrova"), QStringLiteral("Home"),
                                                  {{QStringLiteral("Home"), QIcon()}}, {});
        ZoriShell shell(QStringLiteral("Practice"), box(), options);
        setTextScaleFactor(&shell, scale);
        shell.resize(window);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QTRY_COMPARE(shell.railShown(), shown);
        if (shown)
            QTRY_COMPARE(shell.rail()->width(), DesktopWorkspace::kNavigationWidth);
    }

    // The break is at 680. Two columns share 680 less one gap of 16, so each cell is (680 - 16) /
    // 2 = 332. One pixel less gives a single column over the full 679.
    void flowColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        QTest::newRow("679") << 679 << 1 << 679;
        QTest::newRow("680") << 680 << 2 << 332;
    }

    void flowColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cell);
        QList<QWidget *> children{box(), box(), box()};
        FamilyFlow flow(children);
        // The height is taken from the grid itself, so rows are not stretched by spare space and
        // the y check below can rely on the gap alone.
        flow.resize(width, flow.grid()->heightForWidth(width));
        flow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flow));
        QCOMPARE(flow.grid()->columnsFor(width), columns);
        QTRY_COMPARE(children.first()->width(), cell);
        // Three children fill two rows: the second starts at 332 + 16 = 348, and the third goes
        // below the first after the same gap.
        if (columns == 2) {
            QCOMPARE(children.at(1)->x(), cell + 16);
            QCOMPARE(children.at(2)->y(), children.at(0)->height() + 16);
        }
    }

    // An empty callback is what locks a card: it shows the lock, is disabled and still reads as a
    // button under its title. The second card has a callback, so it has no lock and a click
    // reaches it.
    void actionCardWithoutActionIsLocked()
    {
        FamilyActionCard locked(QStringLiteral("Shop"), QStringLiteral("Soon"), zoriIcon(QStringLiteral("shop")), {},
                                QColor(0xFFBD9A));
        QVERIFY(locked.showsLock());
        QVERIFY(locked.findChild<QLabel *>(QStringLiteral("family-action-card-lock")));
        QVERIFY(!locked.isEnabled());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&locked);
        QCOMPARE(face->role(), QAccessible::Button);
        QVERIFY(face->state().disabled);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Shop"));

        int opened = 0;
        FamilyActionCard open(QStringLiteral("Play"), QString(), zoriIcon(QStringLiteral("play")), [&opened] { ++opened; },
                              QColor(0x9BDCFF));
        // With text at 1.6 on a card 360 wide, the icons are expected on a row of their own at the
        // top.
        setTextScaleFactor(&open, 1.6);
        open.resize(360, 200);
        open.show();
        QVERIFY(QTest::qWaitForWindowExposed(&open));
        QVERIFY(!open.showsLock());
        QVERIFY(open.iconsOnTopRow());
        QTest::mouseClick(&open, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    void destinationAndPanels()
    {
        // The title contains markup on purpose. A QLabel guesses the format by default and would
        // show it as italics, so the tile has to set plain text for names to appear as written.
        FamilyDestination still(QStringLiteral("<i>Reports</i>"), QStringLiteral("Term 2"), QIcon(), {});
        QVERIFY(!still.isEnabled());
        QCOMPARE(still.accessibleName(), QStringLiteral("<i>Reports</i>"));
        QCOMPARE(still.findChild<QLabel *>(QStringLiteral("family-tile-title"))->textFormat(), Qt::PlainText);
        FamilyEmpty empty(QStringLiteral("Nothing yet"), QStringLiteral("Come back soon"), zoriIcon(QStringLiteral("stars")));
        QCOMPARE(empty.colour(), QColor(0xEC, 0xE5, 0xFA));
        QCOMPARE(empty.findChild<QLabel *>(QStringLiteral("family-empty-icon"))->width(), 42);
        // findChild returns null when nothing matches, so this proves that the empty panel offers
        // nothing to press.
        QVERIFY(!empty.findChild<QAbstractButton *>());
    }

    // With no portrait passed in, the block makes its own PlayerPortrait, with the same border
    // colour as a wallet portrait and a fixed size of 76 by 76.
    void identityWithoutPortraitDrawsAnEmptyWalletPortrait()
    {
        FamilyIdentity identity(QStringLiteral("Lindiwe Nomvula Dlamini-Zuma of the very long name"), {});
        auto *portrait = qobject_cast<PlayerPortrait *>(identity.portrait());
        QVERIFY(portrait);
        QCOMPARE(portrait->borderColor(), QColor(0xB3, 0xBD, 0xE9));
        QCOMPARE(portrait->size(), QSize(76, 76));
        QCOMPARE(identity.nameLabel()->maxLines(), 2);
        identity.resize(220, 200);
        identity.show();
        QVERIFY(QTest::qWaitForWindowExposed(&identity));
        // Two lines need at most one line break, so a long name in a width of 220 must not produce
        // a second one.
        QVERIFY(identity.nameLabel()->text().count(QLatin1Char('\n')) <= 1);
    }

    // The taller toolbar starts above 1.5: that scale still gives 64, while 1.6 gives 104.
    void liveFrameToolbarAndColumn_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("toolbar");
        QTest::newRow("plain") << 1.0 << 64;
        QTest::newRow("1.5") << 1.5 << 64;
        QTest::newRow("large text") << 1.6 << 104;
    }

    void liveFrameToolbarAndColumn()
    {
        QFETCH(double, scale);
        QFETCH(int, toolbar);
        auto *child = box();
        FamilyLiveFrame frame(QStringLiteral("Home"), {child});
        setTextScaleFactor(&frame, scale);
        frame.resize(1600, 900);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTRY_COMPARE(frame.appBar()->height(), toolbar);
        // The window is 1600 wide so that the column reaches its limit instead of following the
        // window.
        QCOMPARE(frame.column()->width(), FamilyLiveFrame::kMaxWidth);
        // The frame was given no action, so its toolbar must not contain a button.
        QVERIFY(!frame.findChild<QAbstractButton *>());
    }

    void loadingPanelBars()
    {
        FamilyLoadingPanel panel(QStringLiteral("Getting your players ready"));
        panel.resize(400, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.bars().size(), 3);
        // The first bar fills the panel's 400, which shows that the layout has run. The other two
        // are shorter, 320 and 220, and can then be read without a retry.
        QTRY_COMPARE(panel.bars().at(0)->width(), 400);
        QCOMPARE(panel.bars().at(1)->width(), 320);
        QCOMPARE(panel.bars().at(2)->width(), 220);
        QCOMPARE(panel.bars().at(0)->height(), 36);
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyScreenKitTest)
#include "family_screen_kit_test.moc"
