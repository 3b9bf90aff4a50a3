/*
 * Follows a world from the registry to the screen. The first tests pin the registry's texts,
 * colours and JSON; the next check how a FactoryDefinition picks its world from schema, id and
 * version, and how a catalogue entry derives skills, levels, world and languages from its games.
 * The last ones build the widgets on top, a published card and a world icon, and check what they
 * show and when they react. The two helpers build their objects from variant maps, so a test can
 * pass missing or wrongly typed values.
 */
#include "test_environment.h"

#include "features/arcade/hub/factory/factory_definition.h"
#include "features/arcade/hub/factory/published_factory_game.h"
#include "features/arcade/hub/factory/world_icon.h"
#include "features/arcade/hub/factory/world_registry.h"
#include "features/arcade/hub/platform/models/player_catalogue_entry.h"
#include "features/arcade/hub/platform/presentation/published_arcade_card.h"
#include "core/app_exception.h"
#include "core/kestrova_application.h"
#include "core/utils/ordered_json.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// Schema and version are QVariants so that a row can leave the schema invalid or give the version
// as text. An int parameter could carry neither.
FactoryDefinition worldsLevel(const QVariant &schema, const QString &world, const QVariant &version)
{
    return FactoryDefinition(QVariantMap{{"schema", schema}, {"world", QVariantMap{{"id", world}, {"version", version}}}});
}

// The skill is a QVariant for the same reason: publishedEntryGetters passes the number 5 where a
// text belongs. The QMap keeps the levels in ascending order however they are written.
PublishedFactoryGame worldsGame(const QStringList &languages, const QVariant &primarySkill, QMap<int, FactoryDefinition> levels)
{
    return {EducationalGame(QVariantMap{{"languages", languages}, {"primarySkill", primarySkill}}), std::move(levels)};
}

} // namespace

class ZoraluneWorldsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registryHoldsTheEightWorlds()
    {
        // One line of text per world lets a single comparison cover order, titles, sprite names
        // and colours. QString::number() adds no leading zeros; the colours come out eight digits
        // long because their alpha is FF.
        QStringList rows;
        for (const ZoraluneWorld &world : WorldRegistry::worlds()) {
            QStringList colours;
            for (const QColor &colour : world.palette)
                colours.append(QString::number(colour.rgba(), 16).toUpper());
            rows.append(QStringList{world.id, world.englishTitle, world.afrikaansTitle, world.obstacle, world.environment,
                                    world.vehicle, world.character, world.collectible, colours.join(' ')}
                            .join('|'));
        }
        QCOMPARE(rows, (QStringList{
            "moon|Moon Base|Maanbasis|crater|stars|shuttle|robot|star|FF101B40 FF364C82 FF7984A5 FF80E8FF",
            "crystal|Crystal Planet|Kristalplaneet|crystal|sparkles|saucer|alien|crystal|FF241449 FF6F3992 FF593668 FFF7A6FF",
            "lava|Lava Planet|Lawaplaneet|volcano|embers|shuttle|robot|gem|FF291329 FF9B3A40 FF492238 FFFFB866",
            "jungle|Alien Jungle|Ruimteoerwoud|plant|spores|saucer|alien|seed|FF092D3F FF22675E FF164D45 FFA1F4A0",
            "frozen|Frozen Planet|Ysplaneet|ice|snow|shuttle|robot|crystal|FF122B52 FF427EAA FF85BACD FFD8FCFF",
            "factory|Robot Factory|Robotfabriek|gear|sparks|rover|robot|zida|FF17233C FF526080 FF38455C FFFFD577",
            "saturn|Saturn Rings|Saturnusringe|asteroid|rings|shuttle|alien|gem|FF302047 FF95657D FF806C82 FFFFD4A0",
            "nebula|Nebula Galaxy|Newelsterrestelsel|cloud|nebula|saucer|alien|star|FF16183C FF59449B FF484075 FFC8ADFF"}));
    }

    void toJsonKeepsItsKeyOrder()
    {
        // With an indent of 0 the text still has line breaks but no leading spaces. The keys are
        // expected in a fixed order of their own; a QVariantMap would sort them and put ambient
        // first.
        const QByteArray text = ordered_json::write(QVariant::fromValue(WorldRegistry::resolve("lava", 1).toJson()), 0);
        // Palette colours are written as plain decimal numbers: 0xFF291329 becomes 4280881961.
        // That is beyond a signed 32-bit int, so the values must stay unsigned or be widened on
        // the way.
        const QByteArray palette = QByteArray::number(0xFF291329u) + ",\n" + QByteArray::number(0xFF9B3A40u) + ",\n" +
                                   QByteArray::number(0xFF492238u) + ",\n" + QByteArray::number(0xFFFFB866u);
        QCOMPARE(text, "{\n\"id\": \"lava\",\n\"version\": 1,\n\"title\": {\n\"en\": \"Lava Planet\",\n\"af\": \"Lawaplaneet\"\n},\n"
                       "\"palette\": [\n" + palette + "\n],\n\"obstacle\": \"volcano\",\n\"environment\": \"embers\",\n"
                       "\"vehicle\": \"shuttle\",\n\"character\": \"robot\",\n\"collectible\": \"gem\",\n"
                       "\"ambient\": \"starlight\",\n\"usage\": \"neutral-public\"\n}");
    }

    // The expected column holds either a world id or the message of a FormatException. With schema
    // 2 or 3 the stored world is ignored and the moon is used, even for an unknown id with version
    // 7. With schema 1 or none the world is looked up, and both id and version must match.
    void definitionWorld_data()
    {
        QTest::addColumn<QVariant>("schema");
        QTest::addColumn<QString>("world");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QString>("expected");
        QTest::newRow("schema 2 is the moon") << QVariant(2) << "nebula" << QVariant(1) << "moon";
        QTest::newRow("schema 3, unknown world") << QVariant(3) << "mars" << QVariant(7) << "moon";
        QTest::newRow("schema 1 resolves") << QVariant(1) << "nebula" << QVariant(1) << "nebula";
        QTest::newRow("no schema resolves") << QVariant() << "frozen" << QVariant(1) << "frozen";
        QTest::newRow("known id, version 2") << QVariant(1) << "lava" << QVariant(2) << "Unsupported world version";
        // The version must be a number: the text "1" is refused although it would convert to 1.
        QTest::newRow("version as text") << QVariant(1) << "lava" << QVariant("1") << "Unsupported world version";
        QTest::newRow("unknown id") << QVariant(1) << "mars" << QVariant(1) << "Unsupported world";
        QTest::newRow("id in other case") << QVariant(1) << "Moon" << QVariant(1) << "Unsupported world";
    }
    void definitionWorld()
    {
        QFETCH(QVariant, schema);
        QFETCH(QString, world);
        QFETCH(QVariant, version);
        QFETCH(QString, expected);
        const FactoryDefinition definition = worldsLevel(schema, world, version);
        // The enhanced rows are the ones that end on the moon. The definition is built outside the
        // try block, so an unsupported world must not throw before world() is called.
        QCOMPARE(definition.enhanced(), schema.isValid() && schema.toInt() >= 2);
        try {
            // Both outcomes are compared with the same column. If world() returned a world where
            // an error is expected, its id would differ from the message and the row would fail.
            QCOMPARE(definition.world().id, expected);
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), expected);
        }
    }

    void publishedEntryGetters()
    {
        // Two games that differ in languages, skill and levels show which getters read the first
        // game alone and which read both. The levels are written as 3, then 2, to show that this
        // order does not matter.
        const PlayerCatalogueEntry entry = PlayerCatalogueEntry::published(
            "star-words", DevelopmentalSection::language, {{"creatorCredit", "Made by Zee"}}, 3,
            {worldsGame({"en", "af"}, "word_recognition", {{3, worldsLevel(1, "lava", 1)}, {2, worldsLevel(1, "saturn", 1)}}),
             worldsGame({"en"}, "vocabulary", {{1, worldsLevel(1, "moon", 1)}})});
        QCOMPARE(entry.firstGame()->game.primarySkill(), QStringLiteral("word_recognition"));
        // The second game's vocabulary and its level 1 stay out of these results. Difficulty and
        // world come from the lowest level of the first game, which is 2 with saturn.
        QCOMPARE(entry.skills(), QStringList{"word_recognition"});
        QCOMPARE(entry.levels(), (QList<int>{2, 3}));
        QCOMPARE(entry.difficulty(), std::optional<int>(2));
        QCOMPARE(entry.world()->id, QStringLiteral("saturn"));
        QVERIFY(entry.available("en"));
        // Afrikaans is refused because the second game has only "en"; it is not enough that the
        // first game offers it.
        QVERIFY(!entry.available("af"));
        QCOMPARE(entry.credit(), std::optional<QString>("Made by Zee"));

        // An entry without games answers with "not available" and empty optionals rather than with
        // an exception.
        const PlayerCatalogueEntry empty =
            PlayerCatalogueEntry::published("empty", DevelopmentalSection::maths, {}, 1);
        QVERIFY(!empty.available("en"));
        QVERIFY(!empty.world());
        QVERIFY(!empty.difficulty());

        // A skill of the wrong type is accepted while the game and the entry are built; the
        // TypeError comes when the skill is read. A missing skill fails in the same way.
        const PlayerCatalogueEntry broken = PlayerCatalogueEntry::published(
            "broken", DevelopmentalSection::maths, {}, 1, {worldsGame({"en"}, 5, {{1, worldsLevel(1, "moon", 1)}})});
        QVERIFY_THROWS_EXCEPTION(TypeError, broken.skills());
        QVERIFY_THROWS_EXCEPTION(TypeError, EducationalGame(QVariantMap{}).primarySkill());
    }

    // The lines leave out the world's title, which the test compares separately. The locked row
    // still expects Afrikaans labels: the card's wording follows the chosen language even where
    // the game lacks it, while the title stays as published.
    void publishedCardLocksALanguageTheEntryLacks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("en, compact") << "en" << true
                                     << QStringList{"Star words", "Reading & Language", "Word recognition",
                                                    "Game · Level 2 · EN", "Practice", "Play"};
        QTest::newRow("af, locked") << "af" << false
                                    << QStringList{"Star words", "Lees en taal", "Woordherkenning",
                                                   "Speletjie · Vlak 2 · AF", "Gesluit vir hierdie taal", "Speel"};
    }
    void publishedCardLocksALanguageTheEntryLacks()
    {
        QFETCH(QString, language);
        QFETCH(bool, available);
        QFETCH(QStringList, lines);
        const PlayerCatalogueEntry entry = PlayerCatalogueEntry::published(
            "star-words", DevelopmentalSection::language, {{"title", "Star words"}, {"creatorCredit", "Made by Zee"}}, 1,
            {worldsGame({"en"}, "word_recognition", {{2, worldsLevel(1, "lava", 1)}})});
        // The callback counts through a reference, so the counter is declared before the card and
        // outlives it.
        int plays = 0;
        PublishedArcadeCard card(entry, language, [&plays] { ++plays; }, true);
        // The fixed size puts the point (160, 300), clicked below, inside the card near its bottom
        // edge.
        card.resize(320, 320);
        card.show();
        QCOMPARE(card.available(), available);
        QStringList texts = card.texts();
        // takeFirst() also removes the world's title, so that `texts` can then be compared with
        // `lines` as a whole.
        QCOMPARE(texts.takeFirst(), language == "af" ? QStringLiteral("Lawaplaneet") : QStringLiteral("Lava Planet"));
        // Compact cards leave the credit out.
        QCOMPARE(texts, lines);
        QCOMPARE(card.banner()->height(), 86);
        QCOMPARE(card.playButton()->isEnabled(), available);
        QTest::mouseClick(card.playButton(), Qt::LeftButton);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(160, 300));
        // The button and the card's own surface each start the game once, hence 2 plays. A locked
        // card must ignore both clicks.
        QCOMPARE(plays, available ? 2 : 0);

        // The large card gets an empty callback because nothing clicks it. It shows the credit and
        // has a taller banner, 130 instead of 86.
        PublishedArcadeCard large(entry, language, {}, false);
        QVERIFY(large.texts().contains("Made by Zee"));
        QCOMPARE(large.banner()->height(), 130);
    }

    // A painter compares worlds by something other than palette[0]: a new colour under the same id
    // asks for no repaint, while another world, kind or mood does. Code that recolours a world in
    // place cannot rely on shouldRepaint() to show it.
    void worldIconRepaintsOnlyOnChange()
    {
        const ZoraluneWorld moon = WorldRegistry::resolve("moon", 1);
        // This is a copy, so `moon` keeps its colours for the comparisons below.
        ZoraluneWorld recoloured = moon;
        recoloured.palette[0] = Qt::red;
        const WorldIconPainter painter(moon, "star");
        QVERIFY(!WorldIconPainter(recoloured, "star").shouldRepaint(painter));
        QVERIFY(WorldIconPainter(moon, "robot").shouldRepaint(painter));
        QVERIFY(WorldIconPainter(moon, "star", true).shouldRepaint(painter));
        QVERIFY(WorldIconPainter(WorldRegistry::resolve("lava", 1), "star").shouldRepaint(painter));
        WorldIcon icon(moon, "star", 56);
        QCOMPARE(icon.size(), QSize(56, 56));
        // grab() renders the icon without it being shown on screen.
        const QImage picture = icon.grab().toImage();
        QVERIFY(picture.pixelColor(28, 28).alpha() > 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoraluneWorldsTest)
#include "zoralune_worlds_test.moc"
