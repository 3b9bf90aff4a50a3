/*
 * Checks the parts a memory board is drawn from: the grid arithmetic, the seeded draws, the choice
 * of faces, and the painting, hovering, turning and match burst of cards. CardSurface puts one
 * card on a real widget with a manual clock, and tests compare pixels grabbed from it. The layout,
 * the random numbers, the flip and the burst need no surface and are called directly with chosen
 * inputs and time steps. Expected numbers are written out, so a change to a margin, speed or
 * colour shows up as a failed row or check.
 */
#include "await_task.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "features/arcade/memory/board_layout_calculator.h"
#include "features/arcade/memory/burst_particles.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/ticket_face_provider.h"
#include "features/arcade/memory/zoralune_memory_atlas.h"
#include "features/services/game_kit/engine/game_loop_widget.h"
#include "features/services/game_kit/engine/seeded_random.h"
#include "core/kestrova_application.h"

#include <QPainter>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A surface showing one card of 100 x 120 centred at (60, 70).
class OneCardGame : public Game
{
public:
    MemoryCard *card = nullptr;
    // Black matches none of the colours the tests count, so the surface around the card adds
    // nothing to a count.
    QColor backgroundColor() const override { return QColor(Qt::black); }
};

struct CardSurface
{
    // Declared before the widget, which uses it, and so destroyed after it.
    ManualClock clock;
    std::unique_ptr<GameLoopWidget> widget;
    MemoryCard *card = nullptr;

    CardSurface(const QString &label, bool faceUp, QImage face = {}, std::optional<QRectF> sprite = std::nullopt)
    {
        auto game = std::make_unique<OneCardGame>();
        // Kept because the unique_ptr is empty after the move below; the widget owns the game from
        // then on.
        Game *root = game.get();
        widget = std::make_unique<GameLoopWidget>(std::move(game), clock);
        widget->resize(200, 200);
        widget->show();
        auto made = std::make_unique<MemoryCard>(QStringLiteral("key"), label, std::move(face), sprite, QImage(),
                                                 [](MemoryCard &) {});
        made->setSize(QSizeF(100, 120));
        made->setPosition(QPointF(60, 70));
        // The game takes over the card and add() hands back a pointer to it. The cast is valid
        // because the object was made as a MemoryCard just above.
        card = static_cast<MemoryCard *>(root->add(std::move(made)));
        if (faceUp)
            card->flipUp(true);
        clock.settle();
    }

    // Pixels are addressed in widget coordinates, which holds at a device pixel ratio of 1. RGB32
    // gives one fixed pixel layout to compare.
    QImage grab() const { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Counts exact matches of red, green and blue and masks out the alpha byte. Blended pixels at the
// edges of a shape do not count, so the tests ask for a minimum, not an exact area.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

QStringList labelsOf(const QList<TicketFace> &faces)
{
    QStringList labels;
    for (const TicketFace &face : faces)
        labels << face.label;
    return labels;
}

} // namespace

class MemoryCardFacesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSizeF>("surface");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSizeF>("card");
        QTest::addColumn<double>("gap");
        QTest::addColumn<QPointF>("origin");
        // The height decides: 4 x 136.5 + 3 x 8 = 570 fits into 600, and 136.5 / 1.2 gives the
        // width 113.75. The grid is then 4 x 113.75 + 24 = 479 wide and starts at (800 - 479) / 2
        // = 160.5.
        QTest::newRow("4 x 4 on 800 x 600") << 4 << 4 << QSizeF(800, 600) << false << QSizeF(113.75, 136.5) << 8.0
                                           << QPointF(160.5, 12);
        // 6 columns: (400 - 24 - 20) / 6 = 59.33 wide; rows: (800 - 28 - 20) / 6 = 125.33.
        QTest::newRow("compact 6 rows on 400 x 800")
            << 6 << 6 << QSizeF(400, 800) << true << QSizeF(356.0 / 6, 356.0 / 6) << 4.0
            << QPointF(12, (800 - 12 - 16 - (356.0 + 20)) / 2 + 12);
        // Capped at 160, the grid is 2 x 160 + 10 = 330 wide, so it starts 165 left of the middle.
        // It is 2 x 192 + 10 = 394 high.
        QTest::newRow("huge surface: 160 at most") << 2 << 2 << QSizeF(5000, 5000) << false << QSizeF(160, 192) << 10.0
                                                   << QPointF(2500 - 165, (5000 - 36 - 394) / 2 + 12);
        // The gaps alone take 7 x 6 = 42, so the grid of 50 is wider than the surface. It stays
        // centred and its origin goes negative, to -15, instead of being held at 0.
        QTest::newRow("tiny surface: 1 at least") << 8 << 8 << QSizeF(20, 20) << false << QSizeF(1, 1.2) << 6.0
                                                  << QPointF((20 - 50) / 2.0, (20 - 28 - (9.6 + 42)) / 2 + 12);
    }

    void layout()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QSizeF, surface);
        QFETCH(bool, compact);
        QFETCH(QSizeF, card);
        QFETCH(double, gap);
        QFETCH(QPointF, origin);
        const BoardLayout layout = BoardLayoutCalculator::calculate(columns, surface, rows, compact);
        QCOMPARE(layout.gap, gap);
        QVERIFY2(std::abs(layout.cardSize.width() - card.width()) < 1e-9
                     && std::abs(layout.cardSize.height() - card.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1 x %2").arg(layout.cardSize.width()).arg(layout.cardSize.height())));
        QVERIFY2(std::abs(layout.origin.x() - origin.x()) < 1e-9 && std::abs(layout.origin.y() - origin.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(layout.origin.x()).arg(layout.origin.y())));
        // The last card's far corner closes the grid.
        const QPointF last = layout.positionFor(columns - 1, rows - 1);
        QVERIFY(std::abs(last.x() + card.width() / 2 - origin.x() - (columns * card.width() + (columns - 1) * gap)) < 1e-9);
    }

    void seededSequenceIsPinned()
    {
        // Saved boards are rebuilt from their seeds on other builds and machines: the draws are
        // pinned, negative seeds included.
        SeededRandom random(42);
        QList<int> draws;
        for (int i = 0; i < 8; ++i)
            draws << random.nextInt(26);
        QCOMPARE(draws, QList<int>({14, 8, 12, 6, 19, 4, 16, 10}));
        SeededRandom negative(-5);
        draws.clear();
        for (int i = 0; i < 4; ++i)
            draws << negative.nextInt(1000);
        QCOMPARE(draws, QList<int>({649, 176, 972, 176}));
        // The bound itself is never drawn: with a bound of 1 only 0 is left.
        QCOMPARE(SeededRandom(1).nextInt(1), 0);
    }

    void letterFaces()
    {
        const QList<TicketFace> two = awaitTask(TicketFaceProvider(MemoryCardMode::letters, 7).pickFaces(2));
        // A second provider with the same seed must pick the same faces in the same order.
        QCOMPARE(labelsOf(two), labelsOf(awaitTask(TicketFaceProvider(MemoryCardMode::letters, 7).pickFaces(2))));
        QCOMPARE(two.first().id, QStringLiteral("letter_") + two.first().label);

        const QList<TicketFace> faces = awaitTask(TicketFaceProvider(MemoryCardMode::letters, 7).pickFaces(28));
        QCOMPARE(faces.size(), 28);
        QStringList capitals = labelsOf(faces.mid(0, 26));
        QStringList alphabet;
        for (char c = 'A'; c <= 'Z'; ++c)
            alphabet << QString(QLatin1Char(c));
        QVERIFY(capitals != alphabet); // shuffled
        capitals.sort();
        QCOMPARE(capitals, alphabet);
        // The small letters come only after all 26 capitals are used, and they are not shuffled.
        QCOMPARE(labelsOf(faces.mid(26)), QStringList({"a", "b"}));
        QVERIFY(faces.first().image.isNull());
        // Asking for more than there is gives a shorter list, not an error: 26 capitals and 6 more
        // make 32. A caller has to check the size.
        QCOMPARE(awaitTask(TicketFaceProvider(MemoryCardMode::letters, 7).pickFaces(40)).size(), 32);
    }

    void pictureFaces()
    {
        TicketFaceProvider provider(MemoryCardMode::pictures, 11);
        const QList<TicketFace> faces = awaitTask(provider.pickFaces(30));
        QCOMPARE(faces.size(), 30);
        QSet<QString> keyboard;
        for (const TicketFace &face : faces.mid(0, 26)) {
            QVERIFY(face.id.startsWith(QLatin1String("assets/keyboard/")) && face.id.endsWith(QLatin1String("_.png")));
            // The prefix "assets/keyboard/" is 16 characters long, so index 16 is the letter: "c"
            // gives cell 2. The label and the sprite must both come from that same cell.
            const int cell = face.id.at(16).unicode() - 'a';
            QCOMPARE(face.label, ZoraluneMemoryAtlas::labels().at(cell));
            QCOMPARE(face.spriteRect, std::optional<QRectF>(ZoraluneMemoryAtlas::spriteRect(cell)));
            keyboard.insert(face.id);
        }
        // The set drops repeats, so 26 entries show that each letter was picked once.
        QCOMPARE(keyboard.size(), 26);
        QCOMPARE(labelsOf(faces.mid(26)), QStringList({"Water", "Snowflake", "Headphones", "Music"}));
        // The fallback faces are numbered from 0, so the thirtieth face is number 3.
        QCOMPARE(faces.at(29).id, QStringLiteral("fallback_3"));
        QCOMPARE(faces.first().image.size(), QSize(1024, 512));
        // The 1024 x 512 picture holds 8 cells of 128 in a row, so cell 9 is the second in the
        // second row and starts at (128, 128). 5.12, or 4 % of the cell, is cut off on each side.
        QCOMPARE(ZoraluneMemoryAtlas::spriteRect(9), QRectF(128 + 5.12, 128 + 5.12, 128 - 10.24, 128 - 10.24));

        QVERIFY(!awaitTask(provider.loadBackImage()).isNull());
        QCOMPARE(awaitTask(provider.loadBackImage()).width(), 256);
        QVERIFY(provider.ownedPictureCount() >= 2);
        // Gives up every picture the provider holds, the atlas and the back among them.
        provider.dispose();
        QCOMPARE(provider.ownedPictureCount(), 0);
        // A picture that cannot be loaded comes back as a null image, which callers have to test
        // for.
        QVERIFY(TicketFaceProvider::decodeAsset(QStringLiteral("assets/images/zoralune/missing.png"), 64).isNull());
    }

    void textFaceColours_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        // The code of the first character, modulo 5, picks the colour: "A" is 65 and gives 0, "B"
        // is 66 and gives 1.
        QTest::newRow("A") << QStringLiteral("A") << QColor(0x78, 0x50, 0xDB);
        QTest::newRow("B") << QStringLiteral("B") << QColor(0x28, 0x7E, 0x67);
        // Starts like a pattern but does not parse: drawn as text ("c" is 99, 99 mod 5 = 4).
        QTest::newRow("near-pattern") << QStringLiteral("cg2:9,9,9,9") << QColor(0x9B, 0x63, 0x1A);
    }

    void textFaceColours()
    {
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        CardSurface surface(label, true);
        QVERIFY(pixelsOf(surface.grab(), colour) > 20);
    }

    void patternsAndFaces()
    {
        // A pattern label is never drawn as text.
        const QString pattern = QStringLiteral("cg2:1,0,2,1");
        CardSurface patternCard(pattern, true);
        QCOMPARE(pixelsOf(patternCard.grab(), MemoryCard::textColour(pattern)), 0);
        // The painter is set for the whole class, so it applies to the card already on show and to
        // any made later. It is taken away again below, before the next cards are drawn.
        MemoryCard::setPatternPainter([](QPainter &painter, const QString &, const QColor &colour, double side) {
            painter.fillRect(QRectF(0, 0, side, side), colour);
        });
        QVERIFY(pixelsOf(patternCard.grab(), QColor(0x75, 0xE6, 0xCE)) > 5000);
        MemoryCard::setPatternPainter(nullptr);

        // A matched face turns mint, away from the disc and the border.
        CardSurface matched(QStringLiteral("A"), true);
        matched.card->markMatched();
        // The card's top edge is at 70 - 60 = 10, so row 16 lies 6 pixels inside it, on the middle
        // column.
        QCOMPARE(matched.grab().pixelColor(60, 16), QColor(0xDD, 0xF7, 0xEC));

        // Face down without a back picture: the dot grid on the dark back.
        CardSurface back(QStringLiteral("A"), false);
        const QImage image = back.grab();
        // The card's top-left corner is (10, 10): dots at 8, 18, 28, ... inside it.
        QVERIFY(qGray(image.pixel(10 + 28, 10 + 28)) > qGray(image.pixel(10 + 33, 10 + 33)) + 15);
        // A second dot with different x and y. Both checks compare a dot with the point 5 pixels
        // further right and down, halfway to the next dot.
        QVERIFY(qGray(image.pixel(10 + 48, 10 + 58)) > qGray(image.pixel(10 + 53, 10 + 63)) + 15);
    }

    void hoverFollowsThePointer()
    {
        CardSurface surface(QStringLiteral("A"), false);
        QTest::mouseMove(surface.widget.get(), QPoint(60, 70));
        QVERIFY(surface.card->isHovered());
        QCOMPARE(surface.card->effectCount(), 1);
        surface.clock.advance(std::chrono::milliseconds(200));
        QVERIFY(std::abs(surface.card->scale() - 1.025) < 1e-9);
        // Outside the card, which spans 10 to 110 across and 10 to 130 down.
        QTest::mouseMove(surface.widget.get(), QPoint(150, 170));
        QVERIFY(!surface.card->isHovered());
        surface.clock.advance(std::chrono::milliseconds(200));
        QCOMPARE(surface.card->scale(), 1.0);
    }

    void flipping()
    {
        MemoryCard card(QStringLiteral("k"), QStringLiteral("A"), {}, std::nullopt, {}, [](MemoryCard &) {});
        SharedResult<> up = card.flipUp();
        QVERIFY(card.isFlipping());
        // The flip moves 16 units a second at an even pace, so 1/32 s covers half the way and a
        // full turn takes 62.5 ms.
        card.update(1.0 / 32);
        QCOMPARE(card.flipProgress(), 0.5);
        // A newer request heads for the other side on the same signal.
        QVERIFY(card.flipDown() == up);
        QCOMPARE(card.flipTarget(), 0.0);
        // 0.0305 x 16 = 0.488 leaves 0.012, which is near enough to snap to 0. Below, a distance
        // of 0.04 does not snap.
        card.update(0.0305);
        QCOMPARE(card.flipProgress(), 0.0);
        // Whoever waited for the turn up is released when the card comes to rest, even though it
        // rests face down.
        QVERIFY(up.isDone() && !card.isFlipping());

        // Close enough snaps to the side: 0.96 then 0.9904 → 1.
        SharedResult<> again = card.flipUp();
        card.update(0.06);
        QVERIFY(std::abs(card.flipProgress() - 0.96) < 1e-9);
        QVERIFY(!again.isDone());
        card.update(0.0019);
        QCOMPARE(card.flipProgress(), 1.0);
        QVERIFY(again.isDone());
        // A flip to the side it rests on completes at once.
        QVERIFY(card.flipUp().isDone());
        QVERIFY(!card.isFlipping());
    }

    void burst()
    {
        std::unique_ptr<ParticleSystemComponent> burst = buildBurstParticles(QPointF(100, 50));
        QCOMPARE(burst->particles().size(), std::size_t(24));
        QCOMPARE(burst->priority(), 0);
        QCOMPARE(burst->position(), QPointF(100, 50));
        QCOMPARE(burst->particles().at(2).radius, 3.0);
        const QColor colour = burst->particles().at(0).colour;
        QCOMPARE(colour.rgb() & 0xFFFFFFu, 0x7CF8DFu);
        QVERIFY(std::abs(colour.alphaF() - 0.85) < 0.01);
        burst->updateTree(0.25);
        // Half of 55 pixels per second squared over 0.25 s: 1.71875 pixels down, the same for both
        // particles checked. Particle 0 flies straight right at 65 pixels a second and is then at
        // 16.25.
        const double fall = 0.5 * 55 * 0.25 * 0.25;
        QVERIFY(std::abs(burst->offsetOf(0).x() - 65 * 0.25) < 1e-9 && std::abs(burst->offsetOf(0).y() - fall) < 1e-9);
        // Particle 6 flies straight down at 65 + 8 x 6 pixels a second.
        QVERIFY(std::abs(burst->offsetOf(6).x()) < 1e-9 && std::abs(burst->offsetOf(6).y() - (113 * 0.25 + fall)) < 1e-9);
        QVERIFY(!burst->isRemoving());
        burst->updateTree(0.25);
        // The burst lasts 0.5 s and then asks for its own removal; after the first 0.25 s it must
        // still be there.
        QVERIFY(burst->isRemoving());
    }
};

KESTROVA_WIDGET_TEST_MAIN(MemoryCardFacesTest)
#include "memory_card_faces_test.moc"
