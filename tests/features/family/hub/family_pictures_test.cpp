/*
 * Checks how family pictures, the picture chooser, bubble groups and the player avatar turn loose
 * input into what is drawn and what a screen reader hears. Several cases are table driven: a slot
 * ending in _data fills the rows, and Qt Test runs the slot of the same name once per row. Where
 * layout or clicks matter, the widget is shown and exposed before it is measured. The chooser case
 * runs two sheets in the same window, one to a choice and one to a dismissal, so its steps depend
 * on their order. FamilyPictureHooks is shared state, and the case that replaces a hook puts the
 * old one back.
 */
#include "test_environment.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_portrait.h"
#include "core/kestrova_application.h"
#include "features/family/hub/family_player_avatar.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_picture_picker.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/text_scale.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// Family pictures, the picture chooser, bubbles and the player avatar's look.
class FamilyPicturesTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows fix which source wins: a known visualId first, then the activity's kind, then a
    // default that depends on mission. Values are streamed in column order, and each type must
    // match the one QFETCH asks for.
    void pictures_data()
    {
        QTest::addColumn<QString>("visualId");
        QTest::addColumn<QVariantMap>("activity");
        QTest::addColumn<bool>("mission");
        // Holds a resource path for a built-in picture, but a bare icon name for a picture chosen
        // by the activity.
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("gameImage");
        QTest::newRow("pizza") << "reward_pizza" << QVariantMap() << false << ":/assets/images/family/visuals/reward_pizza.svg"
                               << FamilyPicture::kPictureColour << "Pizza picture" << false;
        // An unknown id is not an error. With mission true it becomes the help picture; the next
        // row shows an empty id with mission false becoming the surprise picture.
        QTest::newRow("unknown mission") << "nope" << QVariantMap() << true << ":/assets/images/family/visuals/chore_help.svg"
                                         << FamilyPicture::kPictureColour << "Help out picture" << false;
        QTest::newRow("unknown reward") << "" << QVariantMap() << false << ":/assets/images/family/visuals/reward_surprise.svg"
                                        << FamilyPicture::kPictureColour << "Surprise picture" << false;
        // No picture is called "nope", so the kind decides icon and name, and the colour changes
        // to kActivityColour.
        QTest::newRow("lesson") << "nope" << QVariantMap{{"kind", "lesson"}} << true << "book" << FamilyPicture::kActivityColour
                                << "Kestrova lesson picture" << false;
        QTest::newRow("arcade") << "nope" << QVariantMap{{"kind", "arcade"}} << true << "game_controller"
                                << FamilyPicture::kActivityColour << "Arcade activity picture" << false;
        // Has the same kind as the lesson row, but chore_read is a known id, so the kind has no
        // say.
        QTest::newRow("a built-in picture wins over the kind")
            << "chore_read" << QVariantMap{{"kind", "lesson"}} << true << ":/assets/images/family/visuals/chore_read.svg"
            << FamilyPicture::kPictureColour << "Read picture" << false;
        // The one row with a game image. It still reports an icon name, and it keeps
        // kPictureColour where the lesson and arcade rows use kActivityColour.
        QTest::newRow("practice game") << "" << QVariantMap{{"kind", "arcade_practice"}, {"game", "diraziru"}} << true
                                       << "game_controller" << FamilyPicture::kPictureColour << "Dod-uduvo Redav picture" << true;
        QTest::newRow("practice game not in the catalogue")
            << "" << QVariantMap{{"kind", "arcade_practice"}, {"game", "no_such_game"}} << true << "game_controller"
            << FamilyPicture::kPictureColour << "Kestrova activity picture" << false;
        // The number 7 must not be turned into text and looked up: the result is the same generic
        // name as for an unknown game.
        QTest::newRow("game that is no text") << "" << QVariantMap{{"kind", "arcade_practice"}, {"game", 7}} << true
                                              << "game_controller" << FamilyPicture::kPictureColour << "Kestrova activity picture"
                                              << false;
    }

    void pictures()
    {
        QFETCH(QString, visualId);
        QFETCH(QVariantMap, activity);
        QFETCH(bool, mission);
        QFETCH(QString, icon);
        QFETCH(QRgb, colour);
        QFETCH(QString, name);
        QFETCH(bool, gameImage);
        FamilyPicture picture(visualId, activity, mission, 56);
        QCOMPARE(picture.iconName(), icon);
        // fromRgba keeps the alpha stored in the QRgb, while fromRgb would replace it with full
        // opacity.
        QCOMPARE(picture.colour(), QColor::fromRgba(colour));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&picture);
        QCOMPARE(face->role(), QAccessible::Graphic);
        QCOMPARE(face->text(QAccessible::Name), name);
        // Without accessible children the picture is read as a single graphic, so the name above
        // has to say everything.
        QCOMPARE(face->childCount(), 0);
        QCOMPARE(picture.showsGameImage(), gameImage);
        if (gameImage) {
            QCOMPARE(picture.gameImagePath(), QStringLiteral(":/assets/images/zoralune/revazav.png"));
            // The image is decoded at twice the size of 56 given to the constructor.
            QCOMPARE(picture.decodedSize().width(), 112);
        }
    }

    // The replaced hook names a JSON resource as the image, so there is nothing to decode. The
    // picture must fall back to the icon yet keep the hook's title: "Broken" gives "Broken
    // picture".
    void aGameImageThatCannotBeDecodedShowsTheIcon()
    {
        FamilyPictureHooks &hooks = FamilyPictureHooks::instance();
        const auto real = hooks.game;
        hooks.game = [](const QString &) -> std::optional<FamilyGameArt> {
            return FamilyGameArt{QStringLiteral("Broken"), QStringLiteral(":/assets/images/zoralune/journey.json")};
        };
        FamilyPicture picture(QString(), {{QStringLiteral("kind"), QStringLiteral("arcade_practice")}, {QStringLiteral("game"), QStringLiteral("x")}},
                              true, 40);
        // Restored before the first check, because a failing QVERIFY or QCOMPARE returns from the
        // slot at once and would leave the replaced hook in place for later cases. The picture
        // therefore has to query the hook during construction.
        hooks.game = real;
        QVERIFY(!picture.showsGameImage());
        QCOMPARE(picture.iconName(), QStringLiteral("game_controller"));
        QCOMPARE(picture.accessibleName(), QStringLiteral("Broken picture"));
        QVERIFY(!picture.pixmap().isNull());
    }

    // Each step starts from the category and query that the step before it left behind, so moving
    // one changes what the following checks see.
    void pickerFilters()
    {
        QWidget window;
        window.resize(900, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SharedResult<std::optional<FamilyVisual>> result;
        // The answer comes only after a bubble is clicked, so it is collected in result and polled
        // further down. Until something is typed, the title drives the suggestion: "Movie night"
        // gives reward_movie.
        feedSharedResult(chooseFamilyPicture(&window, false, QStringLiteral("Movie night")), result);
        auto *picker = window.findChild<FamilyPicturePicker *>();
        QVERIFY(picker);
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("zori-sheet-title"))->property("text").toString(),
                 QStringLiteral("Choose a picture"));
        QStringList chips;
        for (QPushButton *chip : picker->chips())
            chips.append(chip->text());
        // The order matters beyond looks, since the clicks below address chips by index: 0 is
        // Suggested and 2 is Food.
        QCOMPARE(chips, (QStringList{"Suggested", "All", "Food", "Fun", "Family", "Sports", "Other", "School", "Home"}));
        QCOMPARE(picker->shownIds(), QStringList{QStringLiteral("reward_movie")});

        QTest::mouseClick(picker->chips().at(2), Qt::LeftButton);
        // Case and outer spaces are ignored and part of a word is enough, so "  PIZ " finds the
        // pizza picture.
        QTest::keyClicks(picker->searchField(), QStringLiteral("  PIZ "));
        QCOMPARE(picker->category(), QStringLiteral("Food"));
        QCOMPARE(picker->shownIds(), QStringList{QStringLiteral("reward_pizza")});
        // A single letter is a loose query, so this shows that the chosen category still limits
        // the result.
        picker->setQuery(QStringLiteral("e"));
        for (const QString &id : picker->shownIds())
            QCOMPARE(FamilyVisualLibrary::byId(id)->category, QStringLiteral("Food"));
        picker->setQuery(QStringLiteral("  PIZ "));
        // Suggested does not filter like the other chips. The fragment "PIZ" matched under Food,
        // but here it gives the surprise picture, while the full word "pizza" gives reward_pizza.
        QTest::mouseClick(picker->chips().at(0), Qt::LeftButton);
        QCOMPARE(picker->shownIds(), QStringList{QStringLiteral("reward_surprise")});
        picker->setQuery(QStringLiteral("pizza"));
        QCOMPARE(picker->shownIds(), QStringList{QStringLiteral("reward_pizza")});

        picker->setCategory(QStringLiteral("All"));
        picker->setQuery(QStringLiteral("zzz"));
        QVERIFY(picker->shownIds().isEmpty());
        QVERIFY(picker->showsEmptyPanel());
        QCOMPARE(picker->findChild<QLabel *>(QStringLiteral("zori-empty-title"))->text(), QStringLiteral("Try another word"));

        // The word "cake" is neither in the id reward_treat nor in the name "Treat", so a picture
        // can be found by other words too.
        picker->setQuery(QStringLiteral("cake"));
        auto *bubble = picker->findChild<QAbstractButton *>(QStringLiteral("picture-reward_treat"));
        // The click needs a visible bubble, so the test waits for the filtered list to settle
        // first.
        QTRY_VERIFY(bubble && bubble->isVisible());
        QCOMPARE(bubble->accessibleName(), QStringLiteral("Treat"));
        QTest::mouseClick(bubble, Qt::LeftButton);
        QTRY_VERIFY(result.isDone());
        QCOMPARE(result.get()->id, QStringLiteral("reward_treat"));
        // The first sheet must be gone before the second one opens, or the findChild below could
        // return the old picker.
        QTRY_VERIFY(OverlaySheet::openOver(&window).isEmpty());

        SharedResult<std::optional<FamilyVisual>> closed;
        feedSharedResult(chooseFamilyPicture(&window, true, QString()), closed);
        // The lookup is part of the retried condition, so picker is assigned afresh on each try
        // until the new sheet has one.
        QTRY_VERIFY((picker = window.findChild<FamilyPicturePicker *>()));
        QVERIFY(picker->query().isEmpty());
        QCOMPARE(picker->category(), QStringLiteral("Suggested"));
        // Without a title the suggestion is the general help picture, and neither query nor
        // category carries over from the first sheet.
        QCOMPARE(picker->shownIds(), QStringList{QStringLiteral("chore_help")});
        // Dismissing the sheet has to finish the request with nullopt; a caller waiting for the
        // answer would otherwise never continue.
        QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("zori-sheet-close")), Qt::LeftButton);
        QTRY_VERIFY(closed.isDone());
        QCOMPARE(closed.get(), std::nullopt);
    }

    // At 1000 wide, four bubbles of 240 and three gaps of 12 take 996. At 500, three bubbles share
    // 500 - 24 = 476, which gives 158 each, slightly under the 160 passed to the group. At 100,
    // the single bubble shrinks to the full width.
    void bubbleGroupColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("bubble");
        QTest::newRow("1000 wide") << 1000 << 1.0 << 4 << 240;
        // Doubling the text scale must change neither the column count nor the bubble size at this
        // width.
        QTest::newRow("1000 wide, large text") << 1000 << 2.0 << 4 << 240;
        // One bubble could fill all 300, but it stops growing at 240.
        QTest::newRow("300 wide") << 300 << 1.0 << 1 << 240;
        QTest::newRow("500 wide") << 500 << 1.0 << 3 << 158;
        QTest::newRow("100 wide") << 100 << 1.0 << 1 << 100;
    }

    void bubbleGroupColumns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(int, bubble);
        QCOMPARE(FamilyBubbleGroup::columnsFor(width, 160, scale), columns);
        QList<QWidget *> bubbles;
        // Five bubbles are one more than the widest expected row holds, so the group wraps in each
        // data row.
        for (int i = 0; i < 5; ++i)
            bubbles.append(new FamilyBubble(QStringLiteral("B%1").arg(i), QIcon(), {}));
        FamilyBubbleGroup group(bubbles, 160);
        setTextScaleFactor(&group, scale);
        group.resize(width, 800);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        // Sizes arrive with the layout, so the first width is retried; the positions after it can
        // then be read directly.
        QTRY_COMPARE(bubbles.first()->width(), bubble);
        // Rows are centred.
        const int inRow = std::min(columns, 5);
        // For 500 wide: 3 x 158 + 2 x 12 = 498, which leaves 2, so x is 1. For 300 wide: one
        // bubble of 240 leaves 60, so x is 30.
        QCOMPARE(bubbles.first()->x(), (width - (inRow * bubble + (inRow - 1) * 12)) / 2);
        // The bubble at index columns is the first of the second row, and the guard keeps that
        // index inside the list. Rows are 10 apart, unlike the 12 between columns.
        if (columns < 5)
            QCOMPARE(bubbles.at(columns)->y(), bubbles.first()->height() + 10);
    }

    // Title, subtitle and attention text are joined with ". " into one accessible name. Leaving
    // out onTap is what makes the first bubble disabled.
    void bubbleReadsAsOneButton()
    {
        FamilyBubble::Options options;
        options.subtitle = QStringLiteral("3 ready");
        options.attention = true;
        FamilyBubble bubble(QStringLiteral("Games"), QIcon(), options);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&bubble);
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Games. 3 ready. New activity"));
        QVERIFY(face->state().disabled);
        QVERIFY(bubble.attentionBadge());
        QCOMPARE(bubble.attentionBadge()->objectName(), QStringLiteral("family-bubble-attention"));
        QCOMPARE(bubble.ringWidth(), 2.5);

        // options is reused, so the subtitle and the attention flag carry over. The label takes
        // the place of the default words "New activity".
        options.attentionLabel = QStringLiteral("Lesson waiting");
        options.selected = true;
        // Declared before the bubble because the callback holds a reference to it and must not
        // outlive it.
        int taps = 0;
        options.onTap = [&taps] { ++taps; };
        FamilyBubble chosen(QStringLiteral("Lessons"), QIcon(), options);
        QCOMPARE(chosen.accessibleName(), QStringLiteral("Lessons. 3 ready. Lesson waiting"));
        QVERIFY(QAccessible::queryAccessibleInterface(&chosen)->state().selected);
        chosen.resize(160, 160);
        chosen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chosen));
        QTest::mouseClick(&chosen, Qt::LeftButton);
        QCOMPARE(taps, 1);

        FamilyBubble plain(QStringLiteral("Plain"), QIcon(), {});
        QCOMPARE(plain.ringWidth(), 1.5);
        QVERIFY(!plain.attentionBadge());
    }

    // A wallet needs both ownedIds and equipped. storeItems may be missing, as in the first row,
    // but when present it has to be a list whose items are accepted.
    void appearance_data()
    {
        QTest::addColumn<QVariant>("appearance");
        QTest::addColumn<bool>("wallet");
        const QVariantMap item{{"id", "hat_comet"}};
        // The number 3 among the owned ids is dropped without spoiling the rest, so the purchases
        // end up as "a" and "b".
        QTest::newRow("full") << QVariant(QVariantMap{{"ownedIds", QVariantList{"a", 3, "b"}}, {"equipped", QVariantMap{{"hat", "a"}}}})
                              << true;
        QTest::newRow("no ownedIds") << QVariant(QVariantMap{{"equipped", QVariantMap()}}) << false;
        QTest::newRow("no equipped") << QVariant(QVariantMap{{"ownedIds", QVariantList()}}) << false;
        QTest::newRow("store items not a list")
            << QVariant(QVariantMap{{"ownedIds", QVariantList()}, {"equipped", QVariantMap()}, {"storeItems", "x"}}) << false;
        // One refused item rejects the whole appearance, even though ownedIds and equipped have
        // the right types.
        QTest::newRow("refused store item") << QVariant(QVariantMap{{"ownedIds", QVariantList()}, {"equipped", QVariantMap()},
                                                                    {"storeItems", QVariantList{item}}})
                                            << false;
        QTest::newRow("not a map") << QVariant(QStringLiteral("hat")) << false;
    }

    void appearance()
    {
        QFETCH(QVariant, appearance);
        QFETCH(bool, wallet);
        const std::optional<RevezWallet> read = FamilyPlayerAvatar::appearance(appearance);
        QCOMPARE(read.has_value(), wallet);
        if (wallet) {
            QCOMPARE(read->purchases.keys(), (QStringList{"a", "b"}));
            QCOMPARE(read->purchases.value("a").toMap().value("price").toInt(), 0);
            QCOMPARE(read->equipped.value("hat"), QStringLiteral("a"));
        }
        // A player with no appearance at all ends like one with an unreadable appearance: no
        // wallet.
        QVERIFY(!FamilyPlayerAvatar::appearance(std::nullopt));
    }

    // Follows the choice of view. A readable appearance gives a PlayerPortrait, an unreadable one
    // with a slug gives a PlayerAvatar, and without a usable slug it is a PlayerPortrait again.
    // qobject_cast returns null for any other class, which is how the kind of view is told.
    void avatarFallsBack()
    {
        FamilyPlayerLook own{QStringLiteral("Ana"), std::nullopt, QStringLiteral("player"), QString(),
                             QVariant(QVariantMap{{"ownedIds", QVariantList{"a"}}, {"equipped", QVariantMap()}})};
        FamilyPlayerAvatar withWallet(own, 64);
        auto *portrait = qobject_cast<PlayerPortrait *>(withWallet.view());
        QVERIFY(portrait);
        QCOMPARE(portrait->borderColor(), QColor(0xB3, 0xBD, 0xE9));

        // ownedIds is left out on purpose: the appearance cannot be read, so the slug decides.
        FamilyPlayerLook learner{QStringLiteral("Ben"), std::nullopt, QStringLiteral("student"), QStringLiteral("ben-1"),
                                 QVariant(QVariantMap{{"equipped", QVariantMap()}})};
        FamilyPlayerAvatar centre(learner, 64);
        QVERIFY(qobject_cast<PlayerAvatar *>(centre.view()));

        // A slug made of spaces counts as no slug.
        learner.studentSlug = QStringLiteral("  ");
        FamilyPlayerAvatar plain(learner, 64);
        QVERIFY(qobject_cast<PlayerPortrait *>(plain.view()));
    }
};

// The test class is defined in a .cpp, so its moc output has to be included below the class;
// without it the meta-object would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(FamilyPicturesTest)
#include "family_pictures_test.moc"
