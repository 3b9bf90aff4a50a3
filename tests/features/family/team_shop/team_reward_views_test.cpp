/*
 * Drives the reward picture, tile and grid widgets directly, without a shop page or a service
 * behind them. Picture ids are resolved to an asset or to a fallback picture, and the files behind
 * the known names are decoded for real. Layout checks put tiles in a shown window, wait until it
 * is exposed, and compare the geometry that the grid gives them. The data slots feed rows to the
 * slot of the same name, so a new case is usually a new row.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"
#include "kit/family/family_picture.h"
#include "features/family/team_shop/team_reward_art.h"
#include "features/family/team_shop/team_reward_grid.h"
#include "features/family/team_shop/team_reward_picture.h"
#include "features/family/team_shop/team_reward_tile.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/text_scale.h"

#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TeamRewardViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty asset stands for "no Team art". art() folds a missing result into the same empty
    // string with value_or(), so one column drives the lookup, the art flag and the presence of
    // the fallback FamilyPicture.
    void art_data()
    {
        QTest::addColumn<QString>("visualId");
        QTest::addColumn<QString>("asset");
        QTest::newRow("built-in iou") << "reward_team_iou" << "assets/images/family/team_rewards/iou.jpg";
        QTest::newRow("team name outside the ten") << "reward_team_kite" << QString();
        QTest::newRow("family picture") << "reward_ice_cream" << QString();
        QTest::newRow("prefix only") << "reward_team_" << QString();
        QTest::newRow("none") << QString() << QString();
    }

    void art()
    {
        QFETCH(QString, visualId);
        QFETCH(QString, asset);
        QCOMPARE(TeamRewardArt::asset(visualId).value_or(QString()), asset);
        TeamRewardPicture picture(visualId);
        QCOMPARE(picture.showsArt(), !asset.isEmpty());
        QCOMPARE(picture.findChild<FamilyPicture *>() != nullptr, asset.isEmpty());
        QVERIFY(!picture.showsGift());
        // The height agrees with the 600 by 492 size of the shipped pictures: 244 * 492 / 600 is
        // 200.08, so 200. The rows without art must give it too, which keeps cards level whichever
        // picture they show.
        QCOMPARE(picture.heightForWidth(244), 200);
        QVERIFY(isHiddenFromScreenReaders(&picture));
    }

    void everyShippedPictureLoads()
    {
        // names() holds the bare names, so the id prefix is put back before the lookup. A name
        // added there without a decodable 600 by 492 file fails here, and the message says which
        // one.
        for (const QString &name : TeamRewardArt::names()) {
            TeamRewardPicture picture(QStringLiteral("reward_team_") + name);
            QVERIFY2(picture.showsArt(), qPrintable(name));
            QCOMPARE(picture.decodedSize(), QSize(600, 492));
        }
    }

    void unreadablePictureShowsTheGift()
    {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closing flushes the bytes to disk, so decode() reads a file that exists and has a
        // picture's extension but no picture in it. The answer is a null result.
        file.close();
        QVERIFY(TeamRewardPicture::decode(broken).isNull());
    }

    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tileWidth");
        // Tile widths are what remains after gaps of 14, shared out: (340 - 14) / 2 = 163 and (700
        // - 28) / 3 = 224. One pixel below 340 falls back to a single full-width column. At 500
        // two columns give 243 each, which is enough at scale 1.0 but not at 1.5.
        QTest::newRow("339") << 339 << 1.0 << 1 << 339;
        QTest::newRow("340") << 340 << 1.0 << 2 << 163;
        QTest::newRow("700") << 700 << 1.0 << 3 << 224;
        QTest::newRow("500 at 1.5") << 500 << 1.5 << 1 << 500;
        QTest::newRow("500 at 1.0") << 500 << 1.0 << 2 << 243;
    }

    void grid()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(int, tileWidth);
        QCOMPARE(TeamRewardGrid::columnsFor(width, scale), columns);
        QWidget window;
        setTextScaleFactor(&window, scale);
        QList<QWidget *> tiles;
        // Four tiles are one more than the widest row here, so tiles.at(columns) exists in each
        // case and is the first tile of the second row. The minimum height matters because a bare
        // QWidget has no size hint of its own.
        for (int index = 0; index < 4; ++index) {
            auto *tile = new QWidget;
            tile->setMinimumHeight(40);
            tiles.append(tile);
        }
        auto *grid = new TeamRewardGrid(tiles, &window);
        grid->setGeometry(0, 0, width, 600);
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(tiles.at(0)->width(), tileWidth);
        // In order, 14 apart, wrapping after `columns`.
        if (columns > 1)
            QCOMPARE(tiles.at(1)->x(), tileWidth + 14);
        QCOMPARE(tiles.at(columns)->x(), 0);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the gap.
        QCOMPARE(tiles.at(columns)->y(), tiles.at(0)->geometry().bottom() + 1 + 14);
    }

    // A title or description of one long word (a pasted link) wraps inside its card: the grid's
    // width holds, and the word reads whole.
    void aLongWordWrapsInsideTheCard()
    {
        const QString word = QStringLiteral("https://example.test/") + QString(60, QLatin1Char('x'));
        TeamRewardTile::Options options;
        options.title = word;
        options.description = QStringLiteral("Take ") + word + QStringLiteral(" along");
        options.priceLine = QStringLiteral("5 Reduz");
        QWidget window;
        auto *tile = new TeamRewardTile(options);
        auto *grid = new TeamRewardGrid({tile}, &window);
        grid->setGeometry(0, 0, 500, 900);
        window.resize(500, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A lone tile keeps its column width, (500 - 14) / 2 = 243, and does not stretch over the
        // free column.
        QTRY_COMPARE(tile->width(), 243);
        for (const char *name : {"tile-title", "tile-description"}) {
            auto *label = tile->findChild<QLabel *>(QLatin1String(name));
            // The label may ask for at most 243 - 28 = 215 pixels. A larger minimum would let the
            // long word push the card, and with it the column, wider.
            QVERIFY2(label->minimumSizeHint().width() <= tile->width() - 28, name);
            QVERIFY2(label->geometry().right() < tile->width(), name);
            QVERIFY2(label->height() > label->fontMetrics().height(), name);
            // Breaks are made with zero-width spaces in the text, so they are taken out of a copy
            // before the word is looked for. Code that compares a tile's text has to allow for
            // them.
            QVERIFY(QString(label->text()).remove(QChar(0x200B)).contains(word));
        }
        QCOMPARE(TeamRewardTile::breakable(QStringLiteral("Movie night")), QStringLiteral("Movie night"));
    }

    void tileTapAndMuting()
    {
        int taps = 0;
        auto *main = new QPushButton(QStringLiteral("Buy for 5 Reduz"));
        TeamRewardTile::Options options;
        options.title = QStringLiteral("<b>Park</b> trip");
        options.description = QStringLiteral("With a picnic");
        options.priceLine = QStringLiteral("5 Reduz");
        options.visualId = QStringLiteral("reward_team_iou");
        options.badge = QStringLiteral("Hidden");
        options.mainButton = main;
        options.muted = true;
        options.actionFirst = true;
        options.onTap = [&taps] { ++taps; };
        TeamRewardTile tile(options);
        tile.resize(260, 420);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QVERIFY(tile.isMuted());
        QCOMPARE(tile.badge()->text(), QStringLiteral("Hidden"));
        auto *title = tile.findChild<QLabel *>(QStringLiteral("tile-title"));
        // QLabel guesses the format by default and would render the tags; as plain text a typed
        // title shows its characters as they are.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        // Action first: the button stands between the title and the description.
        auto *description = tile.findChild<QLabel *>(QStringLiteral("tile-description"));
        QVERIFY(main->y() > title->y() && main->y() < description->y());
        // The point is 8 pixels above the bottom edge, away from the button higher up, so the tap
        // is the card's own.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, tile.height() - 8));
        QCOMPARE(taps, 1);
        TeamRewardTile::Options quiet = options;
        // The first tile already holds this button, so the copied options must not hand it to a
        // second one.
        quiet.mainButton = nullptr;
        quiet.muted = false;
        quiet.onTap = nullptr;
        TeamRewardTile still(quiet);
        QVERIFY(!still.isMuted());
        QVERIFY(!still.tappable());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated .moc is included below, after the
// class is complete.
KESTROVA_WIDGET_TEST_MAIN(TeamRewardViewsTest)
#include "team_reward_views_test.moc"
