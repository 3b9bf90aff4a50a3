/*
 * Qt Test cases for the mission board, the screen that shows one trial of an arcade game, and for
 * the painters and small widgets it is made of. Tests of a whole board build a trial with
 * galaxyTrial(), pass it to galaxyBoard() and then inspect the child widgets or click them; clicks
 * come back through callbacks that fill a GalaxyCalls. The painters are tested mainly through
 * static geometry functions with fixed sizes, so that positions can be compared as numbers without
 * reading pixels. The last test covers the backdrop and how often it rebuilds its cached layer.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"
#include "features/arcade/hub/zoralune/zoralune_instrument.h"
#include "features/arcade/hub/zoralune/zoralune_mission_board.h"
#include "features/arcade/hub/zoralune/zoralune_route.h"
#include "features/arcade/hub/zoralune/zoralune_sky_painter.h"
#include "features/arcade/hub/zoralune/zoralune_symbols.h"
#include "core/kestrova_application.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/text_scale.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTest>

// Lets the enum travel in a QVariant, which addColumn() and QFETCH use for the shape column of
// optionLooksPerGame(). It has to stand outside any namespace and before that use.
Q_DECLARE_METATYPE(SpaceButtonShape)

namespace {
// Precondition: the id must belong to an expedition, because the optional is dereferenced without
// a check.
ZoraluneExpedition galaxyExpedition(const QString &gameId)
{
    return *ZoraluneExpedition::find(gameId);
}

ArcadeMissionTrial galaxyTrial(const QStringList &options, const QString &prompt = QStringLiteral("7 + 5 = ?"))
{
    ArcadeMissionTrial trial;
    trial.prompt = prompt;
    trial.options = options;
    // The first option is the right answer. value(0) returns an empty string for an empty list,
    // where at(0) would assert.
    trial.answer = options.value(0);
    return trial;
}

// Records what a board reports: the options chosen, in click order, and the number of retry
// requests.
struct GalaxyCalls
{
    QStringList chosen;
    int retries = 0;
};

// Builds a shown board of 600 by 1000 whose callbacks write into calls. They hold a reference, so
// calls must outlive the returned board; the tests declare it first for that reason. The round
// counts from 0 and the 8 passed after it is the total, so round 0 is displayed as "1 / 8".
std::unique_ptr<ZoraluneMissionBoard> galaxyBoard(const QString &game, const ArcadeMissionTrial &trial, GalaxyCalls &calls,
                                                  int round = 3, bool previewing = false, bool recording = false,
                                                  bool pending = false, const QString &language = QStringLiteral("en"),
                                                  double textScale = 1)
{
    auto board = std::make_unique<ZoraluneMissionBoard>(
        galaxyExpedition(game), trial, round, 8, language, previewing, recording, pending,
        [&calls](const QString &option) { calls.chosen << option; }, [&calls] { ++calls.retries; });
    // The scale is set before the board is shown, so the first visible layout already has the
    // right number of columns.
    if (textScale != 1)
        setTextScaleFactor(board.get(), textScale);
    board->resize(600, 1000);
    board->show();
    // Delivers the pending show and layout events, so child geometry is available when the board
    // is returned.
    QCoreApplication::processEvents();
    return board;
}

QString galaxyAccessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}
} // namespace

class ZoraluneMissionBoardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void supports_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("supported");
        // Text counts as symbols when it holds at least one of the five shapes and nothing else
        // but blanks and "?". A question mark or blanks alone are not enough, and a single letter
        // such as "a" spoils the whole text.
        QTest::newRow("circle, triangle, question") << QString::fromUtf8("● ▲ ?") << true;
        QTest::newRow("every symbol") << QString::fromUtf8("●▲■◆★") << true;
        QTest::newRow("question alone") << "?" << false;
        QTest::newRow("white space alone") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("symbol and letter") << QString::fromUtf8("●a") << false;
    }

    void supports()
    {
        QFETCH(QString, text);
        QFETCH(bool, supported);
        QCOMPARE(ZoraluneSymbols::supports(text), supported);
    }

    void symbolsGroup()
    {
        // Four characters but three cells: the blank only separates. The question mark does get a
        // cell and is spoken as "what comes next?" in the group's language.
        ZoraluneSymbols group(QString::fromUtf8("●▲ ?"), "af", 40, Qt::white);
        group.resize(400, group.heightForWidth(400));
        QCOMPARE(group.cellRects().size(), 3);
        QCOMPARE(galaxyAccessibleName(&group), QStringLiteral("sirkel, driehoek, wat volg?"));
        QCOMPARE(ZoraluneSymbols::spokenText(QString::fromUtf8("●▲ ?"), "en"),
                 QStringLiteral("circle, triangle, what comes next?"));
        // A character without a name of its own is spoken as itself. As with expedition names,
        // "AF" in capitals is not taken as Afrikaans and gives the English word.
        QCOMPARE(ZoraluneSymbols::name(QLatin1Char('x'), "af"), QStringLiteral("x"));
        QCOMPARE(ZoraluneSymbols::name(ZoraluneSymbols::kStar, "AF"), QStringLiteral("star"));
        // No cell is an element of its own.
        QVERIFY(group.findChildren<QWidget *>().isEmpty());

        // Centred rows 0.18 × size apart; a row that is full wraps 8 below.
        const QList<QPointF> one = ZoraluneSymbols::cellPositions(3, 40, 400);
        // Three cells of 40 and two gaps of 0.18 × 40 = 7.2 make 134.4. Centred in 400, the row
        // starts at (400 - 134.4) / 2 = 132.8.
        const qreal rowWidth = 3 * 40 + 2 * 7.2;
        QCOMPARE(one.first(), QPointF((400 - rowWidth) / 2, 0));
        QCOMPARE(one.at(1).x() - one.at(0).x(), 47.2);
        // At width 100 two cells need 87.2 and fit, while three would need 134.4. The third wraps
        // and is centred alone: x = (100 - 40) / 2 = 30, y = 40 + 8 = 48. The height for that
        // width is therefore 40 + 8 + 40 = 88.
        const QList<QPointF> wrapped = ZoraluneSymbols::cellPositions(3, 40, 100);
        QCOMPARE(wrapped.at(2), QPointF(30, 48));
        QCOMPARE(group.heightForWidth(100), 88);

        // Something is drawn in each cell, in the group's colour.
        const QImage drawn = group.grab().toImage();
        for (const QRectF &cell : group.cellRects())
            QCOMPARE(drawn.pixelColor(cell.center().toPoint()), QColor(Qt::white));
    }

    void symbolShapes()
    {
        const QRectF cell(0, 0, 100, 100);
        // An unknown character is drawn as the triangle.
        QCOMPARE(ZoraluneSymbolPainter::shape(QLatin1Char('x'), cell), ZoraluneSymbolPainter::shape(ZoraluneSymbols::kTriangle, cell));
        // r = 43: the triangle's top corner is straight up; the square's side is 1.75 r.
        const QRectF triangle = ZoraluneSymbolPainter::shape(ZoraluneSymbols::kTriangle, cell).boundingRect();
        QCOMPARE(triangle.top(), 50 - 43.0);
        // The lower corners lie 30 degrees below the centre, half a radius down: 50 + 21.5 = 71.5.
        // The tolerance allows for rounding in the trigonometry.
        QVERIFY(qAbs(triangle.bottom() - (50 + 43 * 0.5)) < 1e-9);
        const QRectF square = ZoraluneSymbolPainter::shape(ZoraluneSymbols::kSquare, cell).boundingRect();
        QVERIFY(qAbs(square.width() - 1.75 * 43) < 1e-9);
        const QRectF star = ZoraluneSymbolPainter::shape(ZoraluneSymbols::kStar, cell).boundingRect();
        // The star uses the same radius as the triangle and also points straight up, so its tip is
        // at 50 - 43 = 7.
        QCOMPARE(star.top(), 7.0);
        const ZoraluneSymbolPainter a(ZoraluneSymbols::kStar, Qt::white);
        // A repaint is due when either the symbol or the colour differs. Leaving one of them out
        // of the comparison would keep an outdated drawing on screen.
        QVERIFY(!a.shouldRepaint(ZoraluneSymbolPainter(ZoraluneSymbols::kStar, Qt::white)));
        QVERIFY(a.shouldRepaint(ZoraluneSymbolPainter(ZoraluneSymbols::kStar, Qt::red)));
        QVERIFY(a.shouldRepaint(ZoraluneSymbolPainter(ZoraluneSymbols::kCircle, Qt::white)));
    }

    void optionLayout_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<int>("buttonWidth");
        // Two columns share the 600 pixels less a gap of 12: (600 - 12) / 2 = 294. The longest
        // option here has exactly 18 characters, the most that still allows two columns.
        QTest::newRow("four short: two columns") << QStringList{"12", "14", "eighteen letters!!", "16"} << 1.0 << 294;
        // A single option of 19 characters puts all of them on full width, not just the long one.
        QTest::newRow("one of 19 characters: full width")
            << QStringList{"12", "14", "nineteen characters", "16"} << 1.0 << 600;
        QTest::newRow("three options: full width") << QStringList{"12", "14", "16"} << 1.0 << 600;
        // These two rows enclose the limit for enlarged text: 1.5 still gives two columns and 1.6
        // gives one.
        QTest::newRow("text scale 1.5 keeps two") << QStringList{"12", "14", "15", "16"} << 1.5 << 294;
        QTest::newRow("large text: full width") << QStringList{"12", "14", "15", "16"} << 1.6 << 600;
    }

    void optionLayout()
    {
        QFETCH(QStringList, options);
        QFETCH(double, textScale);
        QFETCH(int, buttonWidth);
        GalaxyCalls calls;
        auto board = galaxyBoard("meteor_maths", galaxyTrial(options), calls, 3, false, false, false, "en", textScale);
        // The options may reach their final width only after further layout passes, so this waits
        // before the exact widths are compared.
        QTRY_COMPARE(board->options()->width(), 600);
        const QList<SpaceButton *> buttons = board->optionButtons();
        QCOMPARE(buttons.size(), options.size());
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons.at(i)->width(), buttonWidth);
            QCOMPARE(buttons.at(i)->shape(), SpaceButtonShape::bevelled);
            auto *text = buttons.at(i)->findChild<QLabel *>(QStringLiteral("option-text"));
            QCOMPARE(text->text(), options.at(i));
            QCOMPARE(text->textFormat(), Qt::PlainText);
            // Options above 18 characters drop from 20 to 16 pixels. The same 20 is expected in
            // the rows with scale 1.5 and 1.6, so the size read from the font here is the one
            // before text scaling.
            QCOMPARE(text->font().pixelSize(), options.at(i).size() > 18 ? 16 : 20);
            // Screen readers get the option's position, counted from 1, as the button's name.
            QCOMPARE(galaxyAccessibleName(buttons.at(i)), QStringLiteral("Option %1").arg(i + 1));
        }
        if (buttonWidth == 294) {
            // The second button starts after one column and the gap, 294 + 12 = 306. The third
            // opens the next row, 12 below the first; the extra 1 is there because bottom() is the
            // last row inside the rectangle.
            QCOMPARE(buttons.at(1)->x(), 306);
            QCOMPARE(buttons.at(2)->y(), buttons.at(0)->geometry().bottom() + 1 + 12);
        }
        QTest::mouseClick(buttons.last(), Qt::LeftButton);
        // Comparing the whole list also proves that one click reports one choice.
        QCOMPARE(calls.chosen, QStringList{options.last()});
    }

    void optionLooksPerGame_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<SpaceButtonShape>("shape");
        QTest::newRow("colour clash is gold") << "colour_clash" << QRgb(0xFFFFD782) << SpaceButtonShape::rounded;
        QTest::newRow("word rocket") << "word_rocket" << QRgb(0xFF8CDFF7) << SpaceButtonShape::pill;
        QTest::newRow("space scan") << "space_scan" << QRgb(0xFF9EBBFF) << SpaceButtonShape::pill;
        QTest::newRow("cargo recall") << "cargo_recall" << QRgb(0xFFFFD48B) << SpaceButtonShape::roundedSmall;
        QTest::newRow("mission supplies") << "mission_supplies" << QRgb(0xFFFFD48B) << SpaceButtonShape::roundedSmall;
        QTest::newRow("story detective") << "story_detective" << QRgb(0xFFA6E9C5) << SpaceButtonShape::rounded;
    }

    void optionLooksPerGame()
    {
        QFETCH(QString, game);
        QFETCH(QRgb, colour);
        QFETCH(SpaceButtonShape, shape);
        GalaxyCalls calls;
        // The same trial, ink included, goes to each game. The expected fills never equal the ink,
        // so the test also shows that the ink of the prompt does not spill over to the buttons.
        ArcadeMissionTrial trial = galaxyTrial({"RED", "BLUE", "GREEN", "YELLOW"}, "BLUE");
        // The opaque colour is above the range of a signed 32-bit int, so it is held as a 64-bit
        // value.
        trial.ink = qint64(0xFFFF5A5A);
        auto board = galaxyBoard(game, trial, calls);
        for (SpaceButton *button : board->optionButtons()) {
            QCOMPARE(button->fillColor(), QColor::fromRgba(colour));
            QCOMPARE(button->shape(), shape);
        }
    }

    void prompt()
    {
        GalaxyCalls calls;
        auto radar = galaxyBoard("space_radar", galaxyTrial({QString::fromUtf8("Launch")}, QString::fromUtf8("★")), calls, 5);
        // The object name carries the round as passed in, counted from 0, unlike the round number
        // shown to the player.
        QCOMPARE(radar->prompt()->objectName(), QStringLiteral("mission-prompt-5"));
        QVERIFY(radar->prompt()->findChild<ZoraluneScope *>());
        // A prompt made only of symbols is drawn by ZoraluneSymbols instead of as text, and its
        // accessible name is the spoken word, not the character.
        auto *symbols = radar->prompt()->findChild<ZoraluneSymbols *>();
        QVERIFY(symbols);
        QCOMPARE(symbols->cellSize(), 84.0);
        QCOMPARE(symbols->colour(), QColor(Qt::white));
        QCOMPARE(galaxyAccessibleName(radar->prompt()), QStringLiteral("star"));

        // The tags are there on purpose: they must appear literally in the prompt. Ink is set as
        // well, because this game shows a colour word in another colour.
        ArcadeMissionTrial clash = galaxyTrial({"RED", "BLUE", "GREEN", "YELLOW"}, "<b>BLUE</b>");
        clash.ink = qint64(0xFFFF5A5A);
        auto colours = galaxyBoard("colour_clash", clash, calls, 6);
        QCOMPARE(colours->prompt()->objectName(), QStringLiteral("mission-prompt-6"));
        QVERIFY(!colours->prompt()->findChild<ZoraluneScope *>());
        auto *text = colours->prompt()->findChild<ZoraluneText *>();
        QVERIFY(text);
        // Trial text is never read as markup.
        QCOMPARE(text->toPlainText(), QStringLiteral("<b>BLUE</b>"));
        QCOMPARE(text->font().pixelSize(), 40);
        // The ink of the trial, not the accent of the game, colours the prompt text.
        QCOMPARE(text->palette().color(QPalette::Text), QColor::fromRgba(0xFFFF5A5A));
        QCOMPARE(text->lineHeight(), 1.35);
        // The prompt spans the panel rather than wrapping word by word.
        QTRY_VERIFY(text->width() > 400);
        // Height has to follow width for wrapped text; a widget that kept an earlier height would
        // cut off lines or leave a gap.
        QCOMPARE(text->height(), text->heightForWidth(text->width()));

        QCOMPARE(ZoraluneMissionBoard::promptTextSize("meteor_maths"), 34);
        QCOMPARE(ZoraluneMissionBoard::promptTextSize("space_scan"), 72);
        QCOMPARE(ZoraluneMissionBoard::promptTextSize("hangman"), 25);
        QCOMPARE(ZoraluneMissionBoard::promptSymbolSize("alien_riddles"), 38);

        // The scope: circles at 0.65, 0.82 and 1.0 of half the side, ticks 18 long pointing in.
        QCOMPARE(ZoraluneScopePainter::circleRadii(QSizeF(180, 180)), (QList<qreal>{58.5, 73.8, 90}));
        // Each tick starts on the edge of the square and runs 18 towards the centre at (90, 90).
        // The list begins with the top one and ends with the left one, so the order is part of the
        // check.
        const QList<QLineF> ticks = ZoraluneScopePainter::ticks(QSizeF(180, 180));
        QCOMPARE(ticks.first(), QLineF(90, 0, 90, 18));
        QCOMPARE(ticks.last(), QLineF(0, 90, 18, 90));
    }

    void instrumentContent()
    {
        GalaxyCalls calls;
        ArcadeMissionTrial story = galaxyTrial({"a", "b", "c", "d"}, "Who found the map?");
        story.passage = QStringLiteral("Lerato found a map <i>under</i> the bed.");
        story.rule = QStringLiteral("FIND THE FACT");
        story.clue = QStringLiteral("Look at the first sentence.");
        // An Afrikaans board with English trial text separates the two sources: headings, round
        // and option names follow the language, while rule, clue and passage must be shown just as
        // the trial supplies them.
        auto board = galaxyBoard("story_detective", story, calls, 0, false, false, false, "af");
        auto *passage = board->findChild<ZoraluneText *>(QStringLiteral("mission-passage"));
        QVERIFY(passage);
        QCOMPARE(passage->toPlainText(), *story.passage);
        QCOMPARE(passage->font().pixelSize(), 20);
        QCOMPARE(passage->lineHeight(), 1.55);
        // The passage must stay selectable with the mouse.
        QVERIFY(passage->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Collects the text of all labels, so the checks below depend on what is shown and not on
        // where a label sits in the layout.
        QStringList texts;
        for (QLabel *label : board->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Inkomende storiesein")));
        QVERIFY(texts.contains(QStringLiteral("FIND THE FACT")));
        QVERIFY(texts.contains(QStringLiteral("Look at the first sentence.")));
        QVERIFY(texts.contains(QStringLiteral("Rondte 1 / 8")));
        QCOMPARE(board->worldLabel()->text(), QStringLiteral("Storie-seinstasie"));
        QCOMPARE(galaxyAccessibleName(board->optionButtons().first()), QStringLiteral("Keuse 1"));
        auto *instrument = board->findChild<ZoraluneInstrument *>();
        // The border has an opacity of 0.42, which as an 8-bit alpha is 0.42 × 255 = 107.1,
        // rounded to 107.
        QCOMPARE(instrument->border().alpha(), qRound(0.42 * 255));
    }

    void cargoPreview()
    {
        GalaxyCalls calls;
        ArcadeMissionTrial cargo = galaxyTrial({"1", "2", "3", "4"}, "Where was the star?");
        // Symbols and a letter are mixed on purpose, since each item picks its own display: a
        // shape gets a ZoraluneSymbols widget, "A" gets an ordinary label.
        cargo.sequence = QStringList{QString::fromUtf8("●"), QString::fromUtf8("★"), "A"};
        auto board = galaxyBoard("cargo_recall", cargo, calls, 0, true);
        // While the sequence is being previewed, the question and the options do not exist at all;
        // both accessors return null. Callers have to check them before use.
        QVERIFY(!board->options());
        QVERIFY(!board->prompt());
        QCOMPARE(board->cargoItems().size(), 3);
        // The name gives the position, counted from 1, and then the raw character.
        QCOMPARE(galaxyAccessibleName(board->cargoItems().at(1)), QString::fromUtf8("2: ★"));
        QCOMPARE(board->cargoItems().at(0)->findChild<ZoraluneSymbols *>()->cellSize(), 34.0);
        // The search goes through the box first, so another label of the same item cannot be
        // picked up by mistake.
        auto *letter = board->cargoItems().at(2)->findChild<QFrame *>(QStringLiteral("cargo-box"))->findChild<QLabel *>();
        QCOMPARE(letter->text(), QStringLiteral("A"));
        QCOMPARE(letter->font().pixelSize(), 32);
    }

    void savingStates()
    {
        GalaxyCalls calls;
        const ArcadeMissionTrial trial = galaxyTrial({"1", "2", "3", "4"});
        // Pending without recording means the answer still waits to be saved: the options are
        // locked and a retry button is offered.
        auto pending = galaxyBoard("meteor_maths", trial, calls, 2, false, false, true);
        for (SpaceButton *button : pending->optionButtons())
            QVERIFY(!button->isEnabled());
        QVERIFY(pending->retryButton());
        QCOMPARE(pending->retryButton()->fillColor(), QColor::fromRgba(ZoraluneMissionBoard::kGold));
        QTest::mouseClick(pending->retryButton(), Qt::LeftButton);
        QCOMPARE(calls.retries, 1);
        // A disabled option must swallow the click. Otherwise a second answer could be given to a
        // round whose first one is not yet saved.
        QTest::mouseClick(pending->optionButtons().first(), Qt::LeftButton);
        QVERIFY(calls.chosen.isEmpty());

        // Pending is true here as well, so recording takes precedence: the bar is shown and retry
        // is withheld while a save is running.
        auto recording = galaxyBoard("meteor_maths", trial, calls, 2, false, true, true);
        QVERIFY(recording->recordingBar());
        QVERIFY(!recording->retryButton());
    }

    void route()
    {
        // Progress is the round divided by 8 and held within 0 to 1: 5 gives 0.625, while 12 would
        // give 1.5 and -1 a negative value, so they end at 1.0 and 0.0.
        QCOMPARE(ZoraluneRoute::progressFor(5), 5.0 / 8);
        QCOMPARE(ZoraluneRoute::progressFor(12), 1.0);
        QCOMPARE(ZoraluneRoute::progressFor(-1), 0.0);
        const qreal progress = ZoraluneRoute::progressFor(5);
        QList<qreal> lit;
        for (int k = 0; k < ZoraluneRoutePainter::kStops; ++k)
            lit << ZoraluneRoutePainter::stopOpacity(k, progress);
        // At round 5 the stops 0 to 4 are lit, one for each round already finished, and the other
        // three stay dim.
        QCOMPARE(lit, (QList<qreal>{0.95, 0.95, 0.95, 0.95, 0.95, 0.30, 0.30, 0.30}));
        const QSizeF size(400, 70);
        // Stops run from 26 to 400 - 26 = 374. Eight stops have seven gaps, so stop 1 is at 26 +
        // 348 / 7, about 75.7.
        QCOMPARE(ZoraluneRoutePainter::stopCentre(0, size), QPointF(26, 36.4));
        QCOMPARE(ZoraluneRoutePainter::stopCentre(7, size), QPointF(374, 36.4));
        QCOMPARE(ZoraluneRoutePainter::stopCentre(1, size).x(), 26 + 348.0 / 7);
        // The rocket moves by eighths of the span and the stops stand at sevenths. At round 5 it
        // is at 26 + 217.5 = 243.5, between the last lit stop at about 224.9 and the first dim one
        // at about 274.6.
        QCOMPARE(ZoraluneRoutePainter::rocketCentre(progress, size), QPointF(26 + 348 * 5.0 / 8, 36.4 - 29));

        GalaxyCalls calls;
        auto board = galaxyBoard("alien_riddles", galaxyTrial({"1", "2", "3", "4"}), calls, 5);
        QCOMPARE(board->route()->painter().progress(), progress);
        QCOMPARE(board->route()->height(), 70);
        // The route is decoration that repeats the written round number, so it stays visible on
        // screen while its accessible state reports it as invisible.
        QVERIFY(isHiddenFromScreenReaders(board->route()));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(board->route());
        QVERIFY(face && face->state().invisible);
    }

    void sky()
    {
        const QSizeF size(640, 400);
        // Star positions are fixed fractions of the size, not random: star 0 lies at about (12.2,
        // 16.5) here. Doubling the size must double the position, so the pattern stretches with
        // the window.
        QCOMPARE(ZoraluneSkyPainter::starPosition(0, size), QPointF(19.0 / 997 * 640, 41.0 / 991 * 400));
        QCOMPARE(ZoraluneSkyPainter::starPosition(13, size * 2), ZoraluneSkyPainter::starPosition(13, size) * 2);
        QCOMPARE(ZoraluneSkyPainter::starRadius(10), 1.7);
        QCOMPARE(ZoraluneSkyPainter::starRadius(11), 0.8);
        QVERIFY(ZoraluneSkyPainter::starHasCross(26) && !ZoraluneSkyPainter::starHasCross(27));
        // Only the width differs between the two sizes. Growing in proportion, 160 at width 500
        // would become 640 at width 2000, so the 280 shows the upper limit.
        QCOMPARE(ZoraluneSkyPainter::planetRadius(QSizeF(500, 400)), 160.0);
        QCOMPARE(ZoraluneSkyPainter::planetRadius(QSizeF(2000, 400)), 280.0);

        // Two paints give the same picture.
        const ZoraluneSkyPainter painter(QColor::fromRgba(0xFF94E9D3), false);
        QImage first(640, 400, QImage::Format_ARGB32_Premultiplied);
        QImage second = first;
        // Filling both images with black gives them equal starting pixels; a new QImage holds
        // undefined ones. It also detaches the second from the data it shares with the first.
        for (QImage *image : {&first, &second}) {
            image->fill(Qt::black);
            QPainter paint(image);
            painter.paint(paint, size);
        }
        QCOMPARE(first, second);
        // Both the colour and the light flag decide whether a repaint is needed.
        QVERIFY(!painter.shouldRepaint(ZoraluneSkyPainter(QColor::fromRgba(0xFF94E9D3), false)));
        QVERIFY(painter.shouldRepaint(ZoraluneSkyPainter(QColor::fromRgba(0xFF94E9D3), true)));
    }

    void galaxyBackdrop()
    {
        auto *child = new QWidget;
        // A plain child widget does not paint its palette's window colour unless this is set, and
        // the pixel check below would then see the sky.
        child->setAutoFillBackground(true);
        QPalette red = child->palette();
        red.setColor(QPalette::Window, Qt::red);
        child->setPalette(red);
        zoralune::ZoraluneBackdrop backdrop(child, galaxyExpedition("memory_match"), true);
        backdrop.resize(320, 200);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        QCOMPARE(child->geometry(), backdrop.rect());
        // The child fills the backdrop and lies above the sky, so the centre pixel is the child's
        // red.
        QCOMPARE(backdrop.grab().toImage().pixelColor(160, 100), QColor(Qt::red));
        QVERIFY(backdrop.sky().light());
        QCOMPARE(backdrop.sky().colour(), QColor::fromRgba(0xFFC6ADFF));

        // Without a child covering it, the sky is drawn over the picture, once per size.
        zoralune::ZoraluneBackdrop bare(nullptr, galaxyExpedition("space_radar"), false);
        // This backdrop is never shown; grab() renders a hidden widget as well.
        bare.resize(320, 200);
        const QImage one = bare.grab().toImage();
        // A second paint at an unchanged size must reuse the layer, so the count stays at 1. Only
        // the new width of 330 further down makes another one.
        bare.grab();
        QCOMPARE(bare.layersMade(), 1);
        QVERIFY(one.pixelColor(5, 5) != QColor(0x0B, 0x0A, 0x22));
        bare.resize(330, 200);
        bare.grab();
        QCOMPARE(bare.layersMade(), 2);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoraluneMissionBoardTest)
#include "zoralune_mission_board_test.moc"
