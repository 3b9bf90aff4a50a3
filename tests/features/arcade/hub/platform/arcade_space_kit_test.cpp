/*
 * Checks the widgets and helpers that give the arcade its space look: avatar paths, accent
 * colours, backdrop, buttons, panels, portraits and store pictures. Many checks start from a
 * wallet made by spaceKitWallet, because what a player owns and wears decides the accent, frame,
 * picture and badge. The results are read in two ways: through the widgets' own accessors, and by
 * painting a widget into an image and comparing single pixels. The colours written as hex numbers
 * are in alpha, red, green, blue order, as QColor::fromRgba reads them.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "core/kestrova_application.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "features/players/identity/player_portrait.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(SpaceButtonShape)

namespace {
// A local-record wallet that owns and wears the given built-in or store items.
RevezWallet spaceKitWallet(const QList<ArcadeCosmetic> &worn, const QList<ArcadeCosmetic> &storeItems = {})
{
    // A worn item gets both a purchase and an equipped entry, since wearing without owning does
    // not count. A store item must be passed in both lists: as worn, and as a store item so that
    // the wallet knows its details.
    RevezWallet wallet;
    wallet.storeItems = storeItems;
    for (const ArcadeCosmetic &item : worn) {
        wallet.purchases.insert(item.id, QVariantMap{{"price", item.price}});
        // Entries are keyed by kind, so the wallet wears one item per kind and a later item of the
        // same kind takes the place of the earlier one.
        wallet.equipped.insert(cosmeticKindName(item.kind), item.id);
    }
    return wallet;
}

ArcadeCosmetic spaceKitStoreItem(CosmeticKind kind)
{
    // One store document serves for several kinds: only the kind is replaced, and the rest, such
    // as the accent colour and the name, stays as in the document.
    ArcadeCosmetic item = ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(1));
    item.kind = kind;
    return item;
}

QColor spaceKitPixel(QWidget &widget, QPoint at)
{
    // Grabbing paints the widget even if it was never shown, but it needs a size first. The point
    // counts image pixels, which equal widget coordinates at a device pixel ratio of 1.
    return widget.grab().toImage().pixelColor(at);
}

QString spaceKitAccessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty name, so the comparison fails
    // instead of the test crashing.
    return face ? face->text(QAccessible::Name) : QString();
}
} // namespace

class ArcadeSpaceKitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolver_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("path");
        const QString crew = "assets/images/zoralune/yarla.png";
        // A string column cannot hold "no value", so the present column tells an absent avatar
        // from a blank one. Both end at the crew picture.
        QTest::newRow("none") << QString() << false << crew;
        QTest::newRow("blank") << "  " << true << crew;
        // Numbered avatars lead to the crew picture in each old spelling: bare, as a file or as a
        // folder path.
        QTest::newRow("number") << "3" << true << crew;
        QTest::newRow("legacy file") << "assets/avatar/3.png" << true << crew;
        QTest::newRow("legacy folder") << "assets/avatar/3" << true << crew;
        QTest::newRow("old default") << "assets/png/student_avatar.png" << true << crew;
        // A value with a folder in it is used as it stands. A bare name is trimmed and placed
        // under assets/avatar, so " fox.png " becomes assets/avatar/fox.png.
        QTest::newRow("with folder") << "x/y.png" << true << "x/y.png";
        QTest::newRow("bare name") << " fox.png " << true << "assets/avatar/fox.png";
    }

    void resolver()
    {
        QFETCH(QString, avatar);
        QFETCH(bool, present);
        QFETCH(QString, path);
        QCOMPARE(resolveStudentAvatarAsset(present ? std::optional<QString>(avatar) : std::nullopt), path);
    }

    void accent_data()
    {
        QTest::addColumn<RevezWallet>("wallet");
        QTest::addColumn<QColor>("accent");
        ArcadeCosmetic ownAccent = spaceKitStoreItem(CosmeticKind::theme);
        // The item's own accent colour is used here; the two rows after it get theirs from
        // built-in themes.
        QTest::newRow("own accent") << spaceKitWallet({ownAccent}, {ownAccent}) << QColor::fromRgba(0xFF12AB34);
        QTest::newRow("mint") << spaceKitWallet({cosmeticById("theme_mint")}) << QColor::fromRgba(0xFF9BE7CF);
        QTest::newRow("sunset") << spaceKitWallet({cosmeticById("theme_sunset")}) << QColor::fromRgba(0xFFFFBAA0);
        QTest::newRow("empty wallet") << RevezWallet{} << QColor::fromRgba(0xFFC4B0FF);
        // Worn but not owned: the default theme.
        RevezWallet notOwned;
        // The entry goes straight into equipped because spaceKitWallet would record a purchase as
        // well and make the item owned.
        notOwned.equipped.insert("theme", "theme_mint");
        QTest::newRow("not owned") << notOwned << QColor::fromRgba(0xFFC4B0FF);
    }

    void accent()
    {
        QFETCH(RevezWallet, wallet);
        QFETCH(QColor, accent);
        QCOMPARE(arcadeAccent(wallet), accent);
    }

    void backdropLayers()
    {
        // With an empty wallet the backdrop has the garden picture and the dark veil, but no
        // accent veil. The window text is white so that text placed on it can take the colour from
        // the palette.
        SpaceBackdrop starlight(new QLabel("hi"), RevezWallet{});
        QCOMPARE(starlight.artworkPath(), QString("assets/images/arcade/space_garden.png"));
        QVERIFY(starlight.hasDarkVeil());
        QVERIFY(!starlight.hasAccentVeil());
        QCOMPARE(starlight.palette().color(QPalette::WindowText), QColor(Qt::white));

        SpaceBackdrop sunset(new QLabel("hi"), spaceKitWallet({cosmeticById("theme_sunset")}));
        QVERIFY(sunset.hasAccentVeil());
        for (SpaceBackdrop *backdrop : {&starlight, &sunset})
            backdrop->resize(200, 150);
        // The garden shows through the veils, tinted by the accent only under the sunset theme.
        const QPoint sky(10, 10);
        // The plain pixel must differ from the flat background, which shows that the picture was
        // really painted. The sunset accent has full red, so its veil has to raise the red part of
        // the same pixel.
        const QColor plain = spaceKitPixel(starlight, sky);
        QVERIFY(plain != QColor::fromRgba(SpaceBackdrop::kBackground));
        QVERIFY(spaceKitPixel(sunset, sky).red() > plain.red());

        auto *own = new QWidget;
        // Qt fills a plain child widget with its palette colour only when this flag is set;
        // without it the red would not be painted.
        own->setAutoFillBackground(true);
        QPalette red = own->palette();
        red.setColor(QPalette::Window, Qt::red);
        own->setPalette(red);
        SpaceBackdrop custom(new QWidget, spaceKitWallet({cosmeticById("theme_sunset")}), own);
        custom.resize(200, 150);
        // A background handed in replaces the picture and both veils, even under the sunset theme
        // that otherwise brings an accent veil.
        QVERIFY(custom.artworkPath().isEmpty());
        QVERIFY(!custom.hasDarkVeil() && !custom.hasAccentVeil());
        QCOMPARE(spaceKitPixel(custom, sky), QColor(Qt::red));
    }

    void buttons()
    {
        const QColor mint = QColor::fromRgba(0xFF9BE7CF);
        // Whether a button is enabled depends on the callback: none given means disabled, while an
        // empty lambda is enough to enable it.
        SpaceButton idle("Play", QIcon(":/assets/images/icons/sparkle.svg"), mint);
        SpaceButton live("Play", QIcon(":/assets/images/icons/sparkle.svg"), mint, 16, [] {});
        for (SpaceButton *button : {&idle, &live}) {
            button->resize(button->sizeHint());
            button->show();
            QVERIFY(button->height() >= 50);
        }
        QVERIFY(!idle.isEnabled());
        // The spy is attached before the click, or a signal sent by the disabled button would go
        // unnoticed.
        QSignalSpy idleClicks(&idle, &QPushButton::clicked);
        QTest::mouseClick(&idle, Qt::LeftButton);
        QCOMPARE(idleClicks.count(), 0);
        QCOMPARE(idle.textColor(), QColor::fromRgba(SpaceButton::kDisabledText));
        // An alpha of 41 out of 255 is about 16 percent, so the idle fill is only a faint tint of
        // the accent.
        QCOMPARE(idle.fillColor().alpha(), 41);

        int pressed = 0;
        SpaceButton counted("Go", QIcon(), mint, 16, [&pressed] { ++pressed; });
        counted.resize(counted.sizeHint());
        counted.show();
        QTest::mouseClick(&counted, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        QCOMPARE(counted.textColor(), QColor::fromRgba(SpaceButton::kEnabledText));
        // The point lies near the left edge at half height, away from the corners and the text, so
        // only the fill colour is there.
        QCOMPARE(spaceKitPixel(counted, QPoint(8, counted.height() / 2)), mint);

        SpaceIconButton closeIdle(QIcon(":/assets/images/icons/info.svg"), "Close");
        SpaceIconButton closeLive(QIcon(":/assets/images/icons/info.svg"), "Close", [] {});
        QVERIFY(!closeIdle.isEnabled());
        QVERIFY(closeLive.isEnabled());
        QCOMPARE(closeLive.toolTip(), QString("Close"));
        closeLive.resize(closeLive.sizeHint());
        QCOMPARE(closeLive.size(), QSize(48, 48));
        // The sample is taken at the top middle, inside the 48 pixel square but above the icon.
        QCOMPARE(spaceKitPixel(closeLive, QPoint(24, 4)), QColor::fromRgba(SpaceIconButton::kFill));

        SpacePanel panel(new QLabel("x"));
        QCOMPARE(panel.fill(), QColor::fromRgba(SpacePanel::kDefaultFill));
        QCOMPARE(panel.border(), QColor::fromRgba(SpacePanel::kDefaultBorder));
    }

    void shapedButtonsWithACustomLabel_data()
    {
        QTest::addColumn<SpaceButtonShape>("shape");
        // Whether the outline of a 160 x 50 button covers (3, 3), (9, 6) and (2, 10).
        QTest::addColumn<QList<bool>>("covers");
        // With radius 17 the corner centre is (17, 17). (3, 3) is about 19.8 away and outside; (9,
        // 6) is about 13.6 and (2, 10) about 16.6 away, both inside.
        QTest::newRow("rounded 17") << SpaceButtonShape::rounded << QList<bool>{false, true, true};
        // Half the height gives radius 25 and centre (25, 25). (9, 6) is about 24.8 away and just
        // inside, (2, 10) about 27.5 away and outside.
        QTest::newRow("pill") << SpaceButtonShape::pill << QList<bool>{false, true, false};
        // The cut runs along x + y = 16. The sums of the three points are 6, 15 and 12, so all of
        // them fall in the corner cut off.
        QTest::newRow("bevelled 16") << SpaceButtonShape::bevelled << QList<bool>{false, false, false};
        // With radius 8, (3, 3) is about 7.1 from the centre (8, 8) and inside. The other two
        // points lie beyond the rounded part.
        QTest::newRow("rounded 8") << SpaceButtonShape::roundedSmall << QList<bool>{true, true, true};
    }

    void shapedButtonsWithACustomLabel()
    {
        QFETCH(SpaceButtonShape, shape);
        QFETCH(QList<bool>, covers);
        const QColor mint = QColor::fromRgba(0xFF9BE7CF);
        int pressed = 0;
        QWidget page;
        auto *label = new QLabel("Custom");
        auto *live = new SpaceButton(label, QIcon(":/assets/images/icons/sparkle.svg"), mint, [&pressed] { ++pressed; }, shape);
        auto *idle = new SpaceButton(new QLabel("Custom"), QIcon(), mint, {}, shape);
        for (SpaceButton *button : {live, idle}) {
            // The page becomes the parent and deletes both buttons when it goes out of scope.
            button->setParent(&page);
            // The width is at least 160, but the height comes from the size hint, so the next
            // check really tests the button's own height of 50.
            button->resize(std::max(160, button->sizeHint().width()), button->sizeHint().height());
            QCOMPARE(button->height(), 50);
            QCOMPARE(button->shape(), shape);
        }
        // Both buttons start at the top left corner; 60 places the idle one below the 50 pixel
        // high live one.
        idle->move(0, 60);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // The label lets a click through to the button and takes the button's text colour.
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor::fromRgba(SpaceButton::kEnabledText));
        auto *idleLabel = qobject_cast<QLabel *>(idle->labelWidget());
        QCOMPARE(idleLabel->palette().color(QPalette::WindowText), QColor::fromRgba(SpaceButton::kDisabledText));
        QVERIFY(!idle->isEnabled());
        QCOMPARE(idle->fillColor().alpha(), 41);
        QCOMPARE(live->fillColor(), mint);
        // The top middle lies above the label and icon. The shapes differ only at the corners, so
        // the point is filled in every row.
        QCOMPARE(spaceKitPixel(*live, QPoint(live->width() / 2, 3)), mint);

        const QPainterPath outline = SpaceButton::outline(QRectF(0, 0, 160, 50), shape);
        // The order of the three points must stay the same as in the covers column.
        const QList<bool> covered{outline.contains(QPointF(3, 3)), outline.contains(QPointF(9, 6)),
                                  outline.contains(QPointF(2, 10))};
        QCOMPARE(covered, covers);
    }

    void spaceAvatar()
    {
        // The store item takes the id of a built-in theme and loses its own accent. The colour
        // must then come from the built-in theme of that id, 0xFFFFBAA0.
        ArcadeCosmetic sunset = spaceKitStoreItem(CosmeticKind::theme);
        sunset.id = QStringLiteral("theme_sunset");
        sunset.accentColor.reset();
        const RevezWallet wallet = spaceKitWallet({sunset}, {sunset});
        // No path, an empty path and a blank path all lead to the default picture. That is a
        // normal picture and not the stand-by, so showsFallback stays false.
        for (const std::optional<QString> &path : {std::optional<QString>(), std::optional<QString>(QString()),
                                                   std::optional<QString>(QStringLiteral("  "))}) {
            SpaceAvatar avatar(wallet, path, 64);
            QCOMPARE(avatar.picturePath(), SpaceAvatar::kDefaultAvatar);
            QVERIFY(!avatar.showsFallback());
            QCOMPARE(avatar.borderColor(), arcadeAccent(wallet));
            QCOMPARE(avatar.borderColor(), QColor::fromRgba(0xFFFFBAA0));
        }
        // A picture that cannot be had shows the stand-by instead of failing.
        SpaceAvatar missing(wallet, QStringLiteral("assets/images/arcade/not_there.png"), 64);
        QVERIFY(missing.showsFallback());
    }

    void portrait_data()
    {
        QTest::addColumn<RevezWallet>("wallet");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("covers");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<qreal>("glow");

        const QString crew = "assets/images/zoralune/yarla.png";
        // This is the border colour the test passes to each portrait. It shows unless a worn frame
        // or companion brings its own colour, as in the gold and lavender rows.
        const QColor frame = QColor::fromRgba(0xFFB3BDE9);
        const QColor gold = QColor::fromRgba(0xFFFFD782);
        const QColor lavender = QColor::fromRgba(0xFFC4B0FF);
        // The covers flag depends on the avatar given, not on the picture found: this row ends at
        // the crew picture yet is true, while the next row shows the same picture and is false.
        QTest::newRow("legacy own avatar") << RevezWallet{} << "assets/avatar/7.png" << "Amy" << 78.0 << crew << true
                                           << false << frame << 3.0 << 2.0 << 0.0;
        QTest::newRow("no own avatar") << RevezWallet{} << "" << "Amy" << 78.0 << crew << false << false << frame << 3.0
                                       << 2.0 << 0.0;
        // Wearing the default avatar is a choice too, so it wins over the player's own picture.
        QTest::newRow("default worn explicitly")
            << spaceKitWallet({cosmeticById("avatar_profile")}) << "assets/images/zoralune/zode.png" << "Amy" << 78.0
            << crew << false << false << frame << 3.0 << 2.0 << 0.0;
        QTest::newRow("worn companion") << spaceKitWallet({cosmeticById("zoralune_lumi")}) << "7" << "Amy" << 48.0
                                        << "assets/images/zoralune/lumi.png" << false << false << frame << 3.0 << 2.0
                                        << 0.0;
        // At size 24 the padding and border shrink to 1 each. The glow is a fifth of the size: 24
        // gives 4.8 here, and 50 gives 10 in the star explorer row.
        QTest::newRow("small nebula") << spaceKitWallet({cosmeticById("frame_nebula")}) << "" << "Amy" << 24.0 << crew
                                      << false << false << lavender << 1.0 << 1.0 << 4.8;
        QTest::newRow("orbit") << spaceKitWallet({cosmeticById("frame_orbit")}) << "" << "Amy" << 40.0 << crew << false
                               << false << gold << 3.0 << 4.0 << 0.0;
        QTest::newRow("star explorer") << spaceKitWallet({cosmeticById("zoralune_star_explorer")}) << "" << "Amy"
                                       << 50.0 << crew << false << false << gold << 3.0 << 4.0 << 10.0;
        // The address is kept as the picture path but not loaded, so the letter is drawn. The name
        // is in lower case here to show that the letter is raised to "A".
        QTest::newRow("web address") << RevezWallet{} << "https://example.com/me.png" << "amy" << 78.0
                                     << "https://example.com/me.png" << true << true << frame << 3.0 << 2.0 << 0.0;
        // An absolute path is not treated as a bundled picture and leads to the letter as well.
        QTest::newRow("device path") << RevezWallet{} << "/etc/passwd" << "Amy" << 78.0 << "/etc/passwd" << true << true
                                     << frame << 3.0 << 2.0 << 0.0;
        // The bare name resolves to a bundled path where no picture exists, so the path is
        // reported and the letter shown.
        QTest::newRow("missing picture") << RevezWallet{} << "fox.png" << "Amy" << 78.0 << "assets/avatar/fox.png" << true
                                         << true << frame << 3.0 << 2.0 << 0.0;
    }

    void portrait()
    {
        QFETCH(RevezWallet, wallet);
        QFETCH(QString, avatar);
        QFETCH(QString, name);
        QFETCH(qreal, size);
        QFETCH(QString, picture);
        QFETCH(bool, covers);
        QFETCH(bool, fallback);
        QFETCH(QColor, border);
        QFETCH(qreal, padding);
        QFETCH(qreal, borderWidth);
        QFETCH(qreal, glow);

        PlayerPortrait portrait(wallet, avatar, name, size, QColor::fromRgba(0xFFB3BDE9));
        QCOMPARE(portrait.picturePath(), picture);
        QCOMPARE(portrait.coversPicture(), covers);
        QCOMPARE(portrait.showsFallback(), fallback);
        QCOMPARE(portrait.borderColor(), border);
        QCOMPARE(portrait.padding(), padding);
        QCOMPARE(portrait.borderWidth(), borderWidth);
        QCOMPARE(portrait.glowBlurRadius(), glow);
        // A graphics effect is attached only when there is a glow; other portraits have none.
        QCOMPARE(portrait.graphicsEffect() != nullptr, glow > 0);
        // The letter is worked out even when a picture is shown. Each name in the table begins
        // with an a in either case, so one expected value serves all rows.
        QCOMPARE(portrait.fallbackText(), QString("A"));
        QCOMPARE(spaceKitAccessibleName(&portrait), name + QString::fromUtf8("\u2019s avatar"));
        QCOMPARE(portrait.size(), QSize(int(std::ceil(size)), int(std::ceil(size))));
    }

    void portraitDrawing()
    {
        const QColor frame = QColor::fromRgba(0xFFB3BDE9);
        // A web address forces the letter to be drawn, and the blank name leaves no letter to
        // take, so "?" and a general accessible name are used.
        PlayerPortrait letter(RevezWallet{}, QString("https://example.com/me.png"), "  ", 78, frame);
        QCOMPARE(letter.fallbackText(), QString("?"));
        QCOMPARE(spaceKitAccessibleName(&letter), QString("Player avatar"));
        // Row 1 lies within the 2 pixel border. Row 10 is past the border and the 3 pixel padding,
        // where the backdrop shows above the letter.
        QCOMPARE(spaceKitPixel(letter, QPoint(39, 1)), frame);
        QCOMPARE(spaceKitPixel(letter, QPoint(39, 10)), QColor::fromRgba(PlayerPortrait::kBackdrop));
        // The letter sits in the middle, white.
        const QImage drawn = letter.grab().toImage();
        // Where the strokes fall depends on the font, so one pure white pixel anywhere in the 18
        // by 18 block around the centre is enough. The flag ends both loops at the first hit.
        bool white = false;
        for (int x = 30; x < 48 && !white; ++x)
            for (int y = 30; y < 48 && !white; ++y)
                white = drawn.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(white);

        PlayerPortrait crew(RevezWallet{}, std::nullopt, "Amy", 78, frame);
        QVERIFY(!crew.showsFallback());
        // The same centre area must not show the bare backdrop when a picture is there.
        QVERIFY(spaceKitPixel(crew, QPoint(39, 39)) != QColor::fromRgba(PlayerPortrait::kBackdrop));
    }

    void portraitBadge()
    {
        ArcadeCosmetic badge = spaceKitStoreItem(CosmeticKind::badge);
        PlayerPortrait withBadge(spaceKitWallet({badge}, {badge}), std::nullopt, "Amy", 50, Qt::white);
        QVERIFY(withBadge.badge());
        // The end of the text, "Badge 1", is the name from the store document.
        QCOMPARE(withBadge.badge()->toolTip(), QString("Collectible badge: Badge 1"));
        QCOMPARE(withBadge.badge()->width(), 19);
        // A store address is not fetched here: the badge draws nothing.
        QVERIFY(withBadge.badge()->showsFallback());
        // A badge makes the portrait 2 pixels larger than the size asked for. Without one, a size
        // of 50 gives 50 by 50, as the star explorer row shows.
        QCOMPARE(withBadge.size(), QSize(52, 52));

        PlayerPortrait plain(RevezWallet{}, std::nullopt, "Amy", 50, Qt::white);
        QVERIFY(!plain.badge());
    }

    void storeAssetImage()
    {
        StoreAssetImage builtIn("assets/images/arcade/space_garden.png", ArtworkFit::contain, 60, 40);
        QVERIFY(!builtIn.showsFallback());
        QCOMPARE(builtIn.image().width(), 60);
        // None of these is a bundled picture that can be loaded: a web address, a device path, a
        // missing file, a path that climbs with "..", and an empty text.
        for (const QString &text : {QString("https://example.com/a.png"), QString("/etc/hosts"),
                                    QString("assets/images/none.png"), QString("assets/../x.png"), QString()}) {
            StoreAssetImage other(text, ArtworkFit::cover, 60, 40);
            // The text is printed on failure, since the line number alone would not tell which
            // entry of the loop failed.
            QVERIFY2(other.showsFallback(), qPrintable(text));
        }
        // A width of 0 gives no useful size, so 512 is used. Otherwise the width is multiplied by
        // the pixel ratio and rounded up, 40.2 times 2 being 80.4 and so 81, and 4000 is held to
        // the limit of 2048.
        QCOMPARE(StoreAssetImage::decodeWidthFor(0, 1), 512);
        QCOMPARE(StoreAssetImage::decodeWidthFor(40.2, 2), 81);
        QCOMPARE(StoreAssetImage::decodeWidthFor(4000, 1), 2048);

        // Small decodes are kept per picture and width; a list of avatars decodes each once.
        const QString garden = QStringLiteral("assets/images/arcade/space_garden.png");
        const QImage first = StoreAssetImage::decodeAsset(garden, 112);
        const QImage again = StoreAssetImage::decodeAsset(garden, 112);
        const QImage wider = StoreAssetImage::decodeAsset(garden, 136);
        QCOMPARE(first.width(), 112);
        // Copies of a QImage share one cache key until one is changed, so equal keys show that the
        // second call returned the kept image. At 1024 the keys differ, because a decode that
        // large is done anew for each call.
        QCOMPARE(again.cacheKey(), first.cacheKey());
        QCOMPARE(wider.width(), 136);
        QVERIFY(StoreAssetImage::decodeAsset(garden, 1024).cacheKey()
                != StoreAssetImage::decodeAsset(garden, 1024).cacheKey());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeSpaceKitTest)
#include "arcade_space_kit_test.moc"
