/*
 * Builds the action grid, section headers and play tile as live widgets and checks their geometry,
 * theme colours, accessible roles and response to the mouse. Two of the tests run once per row of
 * the matching `_data` slot and read the row with QFETCH. The grid takes its text scale from a
 * factor set on the grid widget, while the headers and tiles take their theme from a page that the
 * look was applied to, so that setup comes first. The reduced motion override outlives a test,
 * which is why it is taken back after each one.
 */
#include "test_environment.h"
#include "core/kestrova_application.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_look.h"
#include "kit/family/player_sections.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QAccessible>
#include <QLabel>

// Player sections, their action grid and the play tile.
class PlayerSectionsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every row, also when a failed check has left the test early, so the
    // override from playTileLooks cannot reach the next one.
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    void actionGridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tile");
        // Two columns share the width less one gap of 12: (620 - 12) / 2 = 304.
        QTest::newRow("620") << 620 << 1.0 << 2 << 304;
        // A single column takes the full width, here because of the text scale alone.
        QTest::newRow("620, large text") << 620 << 1.4 << 1 << 620;
        QTest::newRow("290") << 290 << 1.0 << 1 << 290;
        // Scale 1.3 still gives two columns, (300 - 12) / 2 = 144, although 1.4 forces one at more
        // than twice this width.
        QTest::newRow("300") << 300 << 1.3 << 2 << 144;
    }

    void actionGridColumns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(int, tile);
        // The column rule is static, so it is checked before there is a widget; the positions
        // below then show that the layout follows it.
        QCOMPARE(PlayerActionGrid::columnsFor(width, scale), columns);
        QList<QWidget *> tiles;
        // The tiles' callbacks hold a reference to this list, so it is declared before the grid
        // and outlives it. Each title is captured by value, as the loop variable is gone by the
        // time of the click.
        QStringList tapped;
        for (const char *name : {"Games", "Missions", "Rewards", "Worlds"}) {
            const QString title = QString::fromLatin1(name);
            tiles.append(new PlayerActionTile(title, QStringLiteral("Open"), QIcon(), QColor(0x9BDCFF), [&tapped, title] {
                tapped.append(title);
            }));
        }
        PlayerActionGrid grid(tiles);
        setTextScaleFactor(&grid, scale);
        grid.resize(width, 900);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Polled, because the layout may settle only after the window is exposed.
        QTRY_COMPARE(tiles.first()->width(), tile);
        if (columns == 2) {
            // With 304 wide tiles the second starts at 304 + 12 = 316, and the third wraps to the
            // left edge of the next row.
            QCOMPARE(tiles.at(1)->x(), tile + 12);
            QCOMPARE(tiles.at(1)->y(), tiles.at(0)->y());
            QCOMPARE(tiles.at(2)->x(), 0);
            QCOMPARE(tiles.at(2)->y(), tiles.at(0)->height() + 12);
            QCOMPARE(tiles.at(3)->y(), tiles.at(2)->y());
        } else {
            QCOMPARE(tiles.at(1)->y(), tiles.at(0)->height() + 12);
        }
        QTest::mouseClick(tiles.at(3), Qt::LeftButton);
        // Comparing the whole list also shows that no other tile's callback ran and that this one
        // ran once.
        QCOMPARE(tapped, QStringList{QStringLiteral("Worlds")});
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tiles.at(3));
        QCOMPARE(face->role(), QAccessible::Button);
        QVERIFY(!face->state().disabled);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Worlds"));
    }

    void sectionColoursFollowTheTheme()
    {
        // The same kind of section is built under two pages, so a difference in colour can only
        // come from the look of the page.
        QWidget dark;
        ZoriLook::applyTo(&dark);
        auto *onDark = new PlayerSectionHeader(PlayerSectionKind::learning, QStringLiteral("Learning"), QStringLiteral("Lessons"), &dark);
        QWidget light;
        FamilyLook::applyTo(&light);
        auto *onLight = new PlayerSectionHeader(PlayerSectionKind::learning, QStringLiteral("Learning"), QStringLiteral("Lessons"), &light);
        dark.show();
        light.show();
        QVERIFY(onDark->titleLabel()->styleSheet().contains(QStringLiteral("#9bdcff")));
        QVERIFY(onLight->titleLabel()->styleSheet().contains(QStringLiteral("#145b88")));
        QCOMPARE(PlayerSectionStyle::of(PlayerSectionKind::learning).foreground(onDark), QColor(0x9B, 0xDC, 0xFF));
        QCOMPARE(PlayerSectionStyle::of(PlayerSectionKind::learning).foreground(onLight), QColor(0x14, 0x5B, 0x88));
        QCOMPARE(PlayerSectionStyle::of(PlayerSectionKind::family).deepAccent, QColor(0x8A, 0x3E, 0x14));
        QCOMPARE(PlayerSectionStyle::of(PlayerSectionKind::revez).accent, QColor(0x7D, 0xE2, 0xBD));
        QCOMPARE(QAccessible::queryAccessibleInterface(onDark->titleLabel())->role(), QAccessible::Heading);
        // The emblem is decoration: without a role, a screen reader has just the title's heading
        // to announce.
        QCOMPARE(QAccessible::queryAccessibleInterface(onDark->emblem())->role(), QAccessible::NoRole);
        // The tint is the accent at 8 % over the surface.
        const QColor tint = PlayerSectionStyle::of(PlayerSectionKind::revez).background(&light);
        // Green of the accent is 0xE2 = 226, so 226 * 0.08 + 255 * 0.92 = 252.68, rounded to 253;
        // one step either way is allowed for rounding.
        QVERIFY(std::abs(tint.green() - qRound(0xE2 * 0.08 + 255 * 0.92)) <= 1);
    }

    void playTileLooks_data()
    {
        QTest::addColumn<bool>("darkTheme");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QRgb>("icon");
        QTest::addColumn<QRgb>("title");
        // The leading FF is the alpha byte, which QColor::fromRgba keeps, so the expected colours
        // are opaque.
        QTest::newRow("dark") << true << false << QRgb(0xFFB9A7FF) << QRgb(0xFFFFFFFF);
        QTest::newRow("light, compact") << false << true << QRgb(0xFF6550A1) << QRgb(0xFF252044);
    }

    void playTileLooks()
    {
        QFETCH(bool, darkTheme);
        QFETCH(bool, compact);
        QFETCH(QRgb, icon);
        QFETCH(QRgb, title);
        QWidget page;
        darkTheme ? ZoriLook::applyTo(&page) : FamilyLook::applyTo(&page);
        int taps = 0;
        auto *tile = new FamilyPlayTile(QStringLiteral("Play"), QStringLiteral("Resume"), QIcon(), [&taps] { ++taps; },
                                        QColor(0x9BDCFF), compact, &page);
        page.resize(400, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(tile->dark(), darkTheme);
        QCOMPARE(tile->iconColour(), QColor::fromRgba(icon));
        QCOMPARE(tile->titleColour(), QColor::fromRgba(title));
        QCOMPARE(tile->showsArrow(), !compact);
        QCOMPARE(tile->iconSize(), compact ? 26 : 32);
        // With reduced motion the scale is expected at its end value at once, so it is read
        // straight after press and release with no wait between.
        ReducedMotion::setForTesting(true);
        QTest::mousePress(tile, Qt::LeftButton);
        QCOMPARE(tile->pressScale(), 0.97);
        QTest::mouseRelease(tile, Qt::LeftButton);
        QCOMPARE(tile->pressScale(), 1.0);
        QCOMPARE(taps, 1);
    }

    // An empty callback leaves the tile disabled, and a press must not shrink it.
    void playTileWithoutActionDoesNotReact()
    {
        FamilyPlayTile tile(QStringLiteral("Play"), QString(), QIcon(), {}, QColor(0x9BDCFF), true);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QVERIFY(!tile.isEnabled());
        QTest::mousePress(&tile, Qt::LeftButton);
        QCOMPARE(tile.pressScale(), 1.0);
    }
};

// The Q_OBJECT class is declared in a source file, so its moc output has to be included below it.
KESTROVA_WIDGET_TEST_MAIN(PlayerSectionsTest)
#include "player_sections_test.moc"
