/*
 * Builds the dashboard's hero, crew cards, card grid, settings panel, launchpad and collection
 * inside a dashboard scope and checks their texts, geometry, clicks and painted colours. The
 * colour helpers read a grabbed picture of the scope, so widget positions are first mapped to the
 * scope's coordinates. Callbacks passed to the views count or list their runs in locals, which
 * shows both that an action ran and how often. Reduced motion is forced on around each test, and
 * the one test about animation switches it off for itself.
 */
#include "test_environment.h"

#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/zoralune_collection.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "features/student/dashboard/zoralune_views.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Holds a view inside a dashboard scope of the given mode; the scope owns the view.
struct ViewsHost
{
    // The view is passed as a raw pointer and lives as long as the host. In the tests below, the
    // locals captured by callbacks are declared before the host, so they are still alive while the
    // widgets are being destroyed.
    explicit ViewsHost(QWidget *view, DashboardViewMode mode = DashboardViewMode::colourful)
        : scope(std::make_unique<DashboardViewScope>(mode, DashboardPalette::forMode(mode), view))
    {
    }
    // Because the host is a local, the scope and its view go away even when a failed QVERIFY
    // returns early from the test.
    std::unique_ptr<DashboardViewScope> scope;
};

// The colour drawn at `at` inside `widget`, as its dashboard scope paints it.
QColor drawnAt(const QImage &picture, const QWidget *scope, const QWidget *widget, QPoint at)
{
    // `scope` must be an ancestor of `widget`, as mapTo() requires, and `picture` a grab of that
    // same scope. Mapped positions are used directly as pixel positions, which holds at a device
    // pixel ratio of 1.
    return QColor(picture.pixel(widget->mapTo(scope, at)));
}

// The colour drawn most often inside `widget`: the ground its words stand on.
QColor groundOf(const QImage &picture, const QWidget *scope, const QWidget *widget)
{
    // Counts pixels by exact colour, so the smoothed edges of letters scatter over many small
    // entries while a flat ground collects in one.
    QHash<QRgb, int> seen;
    const QRect box(widget->mapTo(scope, QPoint(0, 0)), widget->size());
    // QRect::bottom() and right() are the last row and column inside the box, hence `<=`: a box 40
    // high starting at 0 covers rows 0 to 39.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ++seen[picture.pixel(x, y)];
    }
    // Zero is only a starting key. If it was not drawn, value() gives a count of 0 without
    // inserting anything, so the first real colour replaces it and the hash does not change during
    // the loop. With 900 ground pixels and 100 text pixels the ground wins.
    QRgb most = 0;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.value() > seen.value(most))
            most = it.key();
    }
    // Building a QColor from a QRgb drops the alpha, so the result is opaque.
    return QColor(most);
}

// The contrast of the strongest colour drawn in the right half of `widget` (its words, clear of a
// coloured emoji before them) against `ground`.
double strongestOn(const QImage &picture, const QWidget *scope, const QWidget *widget, const QColor &ground)
{
    // A contrast ratio is never below 1, the value for two equal colours. A widget painted in one
    // flat colour equal to `ground` therefore returns 1.
    double best = 1;
    // Both halves use integer division: a widget 101 wide is read from column 50 for 50 columns.
    const QRect box(widget->mapTo(scope, QPoint(widget->width() / 2, 0)), QSize(widget->width() / 2, widget->height()));
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, contrastRatio(QColor(picture.pixel(x, y)), ground));
    }
    return best;
}

// The search is recursive and does not look at visibility, so finding a text here shows that a
// label holds it, not that it can be seen. A label passed as `root` is not itself included.
QStringList viewsTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

class ZoraluneDashboardViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. With motion reduced, a state such as the
    // pressed scale is reached at once and can be compared right after the event.
    void init() { ReducedMotion::setForTesting(true); }
    // Runs after failed tests too, so the override, including the `false` set by
    // crewCardPressAnimatesWithMotion(), does not reach the next test.
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    // Covers the hero's fallback texts, the width at which it changes layout, the locked state
    // while starting, and replaced texts.
    void heroNamesStoryAndWidths()
    {
        int plays = 0;
        // A name made only of spaces counts as missing and becomes "Explorer"; the empty story
        // becomes the invitation to choose one.
        auto *hero = new ZoraluneHero(QStringLiteral("   "), QString(), QStringLiteral("3"), [&plays] { ++plays; }, false,
                                      new QLabel(QStringLiteral("picture")), new QLabel(QStringLiteral("identity")));
        ViewsHost host(hero, DashboardViewMode::classic);
        QCOMPARE(hero->titleLine()->text(), QStringLiteral("of Explorer"));
        QVERIFY(hero->greeting()->text().startsWith(QStringLiteral("Ready, Explorer?")));
        QCOMPARE(hero->storyChip()->text(), QStringLiteral("Choose your next story"));
        QCOMPARE(hero->levelChip()->text(), QStringLiteral("Level 3"));
        // The identity strip takes the dashboard's look: its colourful white texts would vanish on
        // the classic hero's near-white card.
        auto *identity = hero->findChildren<QLabel *>().last();
        // The identity label is found as the last label in child order, so a label added to the
        // hero after it would be checked in its place.
        QCOMPARE(DashboardViewScope::of(identity).mode, DashboardViewMode::classic);

        // The layout turns at 720: at 719 the parts are stacked with a 36 pixel title, and one
        // pixel more puts them side by side with a 56 pixel title. The waiting checks give the
        // resize time to reach the hero.
        host.scope->resize(719, 600);
        host.scope->show();
        QTRY_VERIFY(!hero->isSideBySide());
        QCOMPARE(hero->titleLine()->font().pixelSize(), 36);
        host.scope->resize(720, 600);
        QTRY_VERIFY(hero->isSideBySide());
        QCOMPARE(hero->titleLine()->font().pixelSize(), 56);

        QTest::mouseClick(hero->journeyButton()->button(), Qt::LeftButton);
        QCOMPARE(plays, 1);
        // Starting disables the button as well as changing its text, so the second click must
        // leave the count at 1.
        hero->setStarting(true);
        QCOMPARE(hero->journeyButton()->button()->text(), QStringLiteral("Preparing your journey…"));
        QVERIFY(!hero->journeyButton()->button()->isEnabled());
        QTest::mouseClick(hero->journeyButton()->button(), Qt::LeftButton);
        QCOMPARE(plays, 1);

        // Names are trimmed, so " Ana " is shown as "of Ana".
        hero->setTexts(QStringLiteral(" Ana "), QStringLiteral("The Moon"), QStringLiteral("2"));
        QCOMPARE(hero->titleLine()->text(), QStringLiteral("of Ana"));
        QCOMPARE(hero->storyChip()->text(), QStringLiteral("The Moon"));
    }

    // Each width limit is tested from both sides: 1000 gives four columns and 999 two, 520 gives
    // two and 519 one. Scales are written over 14, so at 1200 wide 19/14 (about 1.36) keeps four
    // columns while 20/14 (about 1.43) drops to two.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("wide") << 1200 << 1.0 << 4;
        QTest::newRow("wide, large text") << 1200 << 20.0 / 14.0 << 2;
        QTest::newRow("19 pt still fits") << 1200 << 19.0 / 14.0 << 4;
        QTest::newRow("exactly 1000") << 1000 << 1.0 << 4;
        QTest::newRow("999") << 999 << 1.0 << 2;
        QTest::newRow("520") << 520 << 1.0 << 2;
        QTest::newRow("519") << 519 << 1.0 << 1;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QCOMPARE(ZoraluneCrewActionGrid::columnsFor(width, scale), columns);
    }

    // Three cards in a grid of four columns keep the width of a quarter each; they are not
    // stretched to fill the empty fourth place.
    void gridPlacesThreeCardsInOneRowOfFour()
    {
        QList<QWidget *> cards;
        for (int i = 0; i < 3; ++i)
            cards.append(new ZoraluneCrewAction(QString::number(i), QString(), QString(), Qt::cyan, {}));
        auto *grid = new ZoraluneCrewActionGrid(cards);
        ViewsHost host(grid);
        // Fixes the text scale, so that until it is changed below only the width decides the
        // number of columns.
        setTextScaleFactor(host.scope.get(), 1.0);
        host.scope->show();
        grid->resize(1000, 400);
        QCOMPARE(grid->columns(), 4);
        // Four columns have three gaps of 12, so a cell is (1000 - 36) / 4 = 241 wide and the
        // cards start at 0, 253 and 506.
        const int cell = (1000 - 12 * 3) / 4;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cards.at(i)->geometry(), QRect(i * (cell + 12), 0, cell, 196));
        QCOMPARE(grid->heightForWidth(1000), 196);
        // At 519 the cards stand in one column: three rows of 196 and two gaps of 12 make 612. The
        // height is asked for a given width and does not depend on the grid's present size.
        QCOMPARE(grid->heightForWidth(519), 3 * 196 + 2 * 12);
        // The grid becomes wider, from 1000 to 1200, yet falls to two columns, so the larger text
        // outweighs the extra width.
        setTextScaleFactor(host.scope.get(), 20.0 / 14.0);
        grid->resize(1200, 400);
        QCOMPARE(grid->columns(), 2);
    }

    void crewCardPressesAndRuns()
    {
        int taps = 0;
        auto *card = new ZoraluneCrewAction(QStringLiteral("Arcade Play"), QStringLiteral("Go"), QStringLiteral("🎮"),
                                            Qt::cyan, [&taps] { ++taps; });
        ViewsHost host(card);
        host.scope->resize(300, 240);
        host.scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.scope.get()));
        QCOMPARE(card->accessibleName(), QStringLiteral("Arcade Play"));
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(card->minimumHeight() >= 196);

        // Press and release are sent apart to show that the press only shrinks the card and the
        // action waits for the release.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(card->drawnScale(), ZoraluneCrewAction::kPressedScale);
        QCOMPARE(taps, 0);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(card->drawnScale(), 1.0);
        QCOMPARE(taps, 1);

        // Keyboard focus alone lights the card. Return and Space then each run the action once,
        // taking the count from 1 to 2 and 3.
        card->setFocus();
        QVERIFY(card->isLit());
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(taps, 2);
        QTest::keyClick(card, Qt::Key_Space);
        QCOMPARE(taps, 3);
    }

    // With motion on, the card is still larger than its pressed scale right after the press and
    // reaches it only as the event loop runs. The card has an empty callback, so the release also
    // covers a card without an action.
    void crewCardPressAnimatesWithMotion()
    {
        ReducedMotion::setForTesting(false);
        auto *card = new ZoraluneCrewAction(QStringLiteral("A"), QString(), QString(), Qt::cyan, {});
        ViewsHost host(card);
        host.scope->resize(300, 240);
        host.scope->show();
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(card->drawnScale() > ZoraluneCrewAction::kPressedScale);
        QTRY_COMPARE(card->drawnScale(), ZoraluneCrewAction::kPressedScale);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
    }

    // The body is built on the first opening and only hidden on closing, which is what keeps
    // half-typed text.
    void settingsPanelBuildsOnceAndKeepsTyping()
    {
        int builds = 0;
        // A QPointer turns null if the panel deletes the field, so the visibility check after
        // opening fails cleanly instead of reading a dead widget.
        QPointer<QLineEdit> field;
        auto *always = new QLabel(QStringLiteral("always"));
        auto *panel = new ZoraluneSettingsPanel(
            QStringLiteral("Story planet"), QStringLiteral("Pick a story."), QStringLiteral("01 • READING"), QStringLiteral("🪐"),
            Qt::cyan,
            [&](QWidget *parent) {
                ++builds;
                field = new QLineEdit(parent);
                return field.data();
            },
            always);
        ViewsHost host(panel);
        host.scope->resize(500, 400);
        host.scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.scope.get()));
        // Before the first opening the builder has not run, while the widget passed as the last
        // argument is already visible.
        QCOMPARE(builds, 0);
        QVERIFY(!panel->isBuilt());
        QVERIFY(always->isVisible());
        QCOMPARE(panel->header()->accessibleName(), QStringLiteral("Story planet settings"));

        QTest::mouseClick(panel->header(), Qt::LeftButton);
        QVERIFY(panel->isExpanded());
        QCOMPARE(builds, 1);
        QVERIFY(field && field->isVisible());
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("halfway"));
        QVERIFY(field->hasFocus());

        QTest::mouseClick(panel->header(), Qt::LeftButton);
        QVERIFY(!panel->isExpanded());
        // Closing must also take the focus away, or keys would go on reaching a field that is no
        // longer shown.
        QVERIFY(!field->hasFocus());
        QVERIFY(!field->isVisible());

        QTest::mouseClick(panel->header(), Qt::LeftButton);
        // Reopening shows the same field: still one build, with the text typed before.
        QCOMPARE(builds, 1);
        QCOMPARE(field->text(), QStringLiteral("halfway"));
        QVERIFY(field->isVisible());
    }

    void settingsPanelReveal()
    {
        int builds = 0;
        auto *panel = new ZoraluneSettingsPanel(QStringLiteral("Ticket"), QString(), QString(), QString(), Qt::yellow,
                                                [&](QWidget *parent) {
                                                    ++builds;
                                                    return new QLabel(QStringLiteral("body"), parent);
                                                });
        ViewsHost host(panel);
        host.scope->show();
        // reveal() opens the panel and builds its body like a click on the header, but it is not a
        // toggle: the second call leaves the panel open and builds nothing more.
        panel->reveal();
        QVERIFY(panel->isExpanded());
        QVERIFY(panel->isBuilt());
        QCOMPARE(builds, 1);
        panel->reveal();
        QVERIFY(panel->isExpanded());
        QCOMPARE(builds, 1);
    }

    void launchpadCardsRunTheirOwnActions()
    {
        QStringList ran;
        auto *pad = new ZoraluneArcadeLaunchpad([&ran] { ran << QStringLiteral("play"); },
                                                [&ran] { ran << QStringLiteral("store"); },
                                                [&ran] { ran << QStringLiteral("wallet"); });
        ViewsHost host(pad, DashboardViewMode::classic);
        host.scope->resize(1100, 500);
        host.scope->show();
        const QStringList keys = {QStringLiteral("student-arcade-play"), QStringLiteral("student-arcade-store"),
                                  QStringLiteral("student-revez-wallet")};
        // The cards are found by object name, and the name is the failure message when one is
        // missing. Since the list keeps the order of runs, two swapped callbacks would show up in
        // the comparison.
        for (const QString &key : keys) {
            auto *card = pad->findChild<ZoraluneCrewAction *>(key);
            QVERIFY2(card, qPrintable(key));
            QTest::mouseClick(card, Qt::LeftButton);
        }
        QCOMPARE(ran, (QStringList{QStringLiteral("play"), QStringLiteral("store"), QStringLiteral("wallet")}));
        QVERIFY(viewsTexts(pad).contains(QStringLiteral("Play, collect and make the Zoralune yours.")));
    }

    // On the colourful look the collection's buttons stand in its dark colours, their words readable,
    // and the launchpad's icons on squares of their tiles' accents.
    void buttonsAndIconsOfTheColourfulLook()
    {
        auto *collection = new ZoraluneCollection(RevezWallet::fromData(0, {}), {}, {});
        ViewsHost host(collection);
        host.scope->resize(900, 900);
        host.scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.scope.get()));
        // The grab is a still picture of this scope only; the launchpad below stands in another
        // scope and needs a picture of its own.
        QImage picture = host.scope->grab().toImage();
        for (QPushButton *button : {collection->storeButton(), collection->switchButton()}) {
            const QColor ground = groundOf(picture, host.scope.get(), button);
            // Relative luminance runs from 0 for black to 1 for white. By the WCAG formula, white
            // words on a ground of 0.1 have a contrast of 1.05 / 0.15 = 7, well above the 4.5
            // asked for below.
            QVERIFY2(relativeLuminance(ground) < 0.2, qPrintable(button->text() + QStringLiteral(" on ") + ground.name()));
            const double words = strongestOn(picture, host.scope.get(), button, ground);
            QVERIFY2(words >= 4.5, qPrintable(button->text() + QStringLiteral(": %1").arg(words)));
        }

        auto *pad = new ZoraluneArcadeLaunchpad({}, {}, {});
        ViewsHost padHost(pad);
        padHost.scope->resize(1100, 600);
        padHost.scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(padHost.scope.get()));
        picture = padHost.scope->grab().toImage();
        const QList<ZoraluneCrewAction *> cards = pad->findChildren<ZoraluneCrewAction *>();
        QCOMPARE(cards.size(), 3);
        for (const ZoraluneCrewAction *card : cards) {
            const QLabel *icon = card->findChild<QLabel *>(QStringLiteral("crew-icon"));
            QVERIFY(icon);
            // The sample lies two pixels under the icon's top edge and halfway across, away from
            // the corners and above the emoji in the middle, so it meets the square's own colour.
            QCOMPARE(drawnAt(picture, padHost.scope.get(), icon, QPoint(icon->width() / 2, 2)), card->accent());
        }
    }

    // A wallet made by fromData() with no data shows the notice to connect, and the default avatar
    // still counts as collected and active.
    void collectionOfAnEmptyUnverifiedWallet()
    {
        const RevezWallet wallet = RevezWallet::fromData(0, {});
        int stores = 0;
        int switches = 0;
        auto *collection = new ZoraluneCollection(wallet, [&stores] { ++stores; }, [&switches] { ++switches; });
        ViewsHost host(collection);
        const QStringList texts = viewsTexts(collection);
        QVERIFY(texts.contains(QStringLiteral("Exploring with ") + defaultCosmetic(CosmeticKind::avatar).name));
        QVERIFY(texts.contains(QStringLiteral("Connect to load your saved collection. Yarla is always yours.")));
        // Only the free built-in character is owned; every other group shows its empty text.
        QCOMPARE(texts.count(QStringLiteral("Explore Zoralune or visit the store to grow your collection.")), 3);
        QCOMPARE(texts.count(QStringLiteral("Your next treasure is waiting in Zoralune.")), 2);
        const auto cards = collection->cards();
        // cards() lists only what is owned, here the one default character; the groups without
        // items add a text but no card.
        QCOMPARE(cards.size(), 1);
        QVERIFY(cards.first()->isActive());
        QCOMPARE(cards.first()->accessibleName(),
                 defaultCosmetic(CosmeticKind::avatar).name + QStringLiteral(", collected, active character"));
        QVERIFY(viewsTexts(cards.first()).contains(QStringLiteral("Exploring now")));
        QTest::mouseClick(collection->storeButton(), Qt::LeftButton);
        QTest::mouseClick(collection->switchButton(), Qt::LeftButton);
        QCOMPARE(stores, 1);
        QCOMPARE(switches, 1);
    }

    void collectionHidesRetiredAvatarsAndMarksTheSelectedOne()
    {
        // Purchases are keyed by item id and the equipped map leads from a kind to an item id.
        // This wallet both owns and wears the fox, yet it gets no card and the headline falls back
        // to the default avatar.
        const RevezWallet wallet = RevezWallet::fromData(
            0, {{QStringLiteral("purchases"), QVariantMap{{QStringLiteral("avatar_fox"), QVariantMap{}}}},
                {QStringLiteral("equipped"), QVariantMap{{QStringLiteral("avatar"), QStringLiteral("avatar_fox")}}}});
        auto *collection = new ZoraluneCollection(wallet, {}, {});
        ViewsHost host(collection);
        for (const ZoraluneCollectionCard *card : collection->cards())
            QVERIFY(card->itemId() != QLatin1String("avatar_fox"));
        QVERIFY(viewsTexts(collection).contains(QStringLiteral("Exploring with ") + defaultCosmetic(CosmeticKind::avatar).name));

        // A default-made account state carries no rewards either, but a wallet built from a reward
        // account does not show the notice to connect.
        RewardAccountState unavailable;
        auto *verified = new ZoraluneCollection(RevezWallet::fromRewardAccount(unavailable), {}, {});
        ViewsHost verifiedHost(verified);
        QVERIFY(!viewsTexts(verified).contains(QStringLiteral("Connect to load your saved collection. Yarla is always yours.")));
    }
};

// The moc file is included below because a Q_OBJECT class declared in a .cpp file needs its
// generated code compiled in the same place.
KESTROVA_WIDGET_TEST_MAIN(ZoraluneDashboardViewsTest)
#include "zoralune_dashboard_views_test.moc"
