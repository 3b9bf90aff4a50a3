/*
 * Runs Qt Test slots against static tables and lookups: wordings through FamilyCopy and
 * KestrovaCopy, pictures and their scores through FamilyVisualLibrary. Slots whose name ends in
 * _data fill rows that Qt Test feeds, one at a time, to the slot with the same name without that
 * ending. Expected counts, orders and wordings are written out as literals, so an intended change
 * to a table needs the matching literal changed here too. The slots share no state. The helpers at
 * the top reduce a text to its placeholders and a picture to pixels so that both can be compared.
 */
#include "test_environment.h"
#include "core/kestrova_application.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_visual_library.h"
#include "kit/ui/kestrova_copy.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

namespace {
// Collects the distinct {name} marks of a text, braces included. Order and repeats are lost, so
// "{date}: {count}" and "{count}: {date}" give equal sets. Only lower-case letters count as a
// name: {Name} or {item2} would not be seen.
QSet<QString> placeholdersOf(const QString &text)
{
    // Static, so the pattern is compiled once and reused for every row of the table.
    static const QRegularExpression placeholder(QStringLiteral("\\{[a-z]+\\}"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// Draws an SVG resource scaled to a 64 by 64 image. The fixed size and format let two results be
// compared pixel by pixel with ==.
QImage renderedPicture(const QString &resource)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill, ink counts and image comparisons
    // would depend on leftover bytes.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Counts the pixels that are clearly painted, from 0 to 4096 for a 64 by 64 picture. Only alpha
// matters, so a white shape counts as much as a black one. Alpha 40 or less of 255 is treated as
// empty, which leaves out faint edge smoothing.
int inkOf(const QImage &image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y)) > 40 ? 1 : 0;
    }
    return ink;
}
} // namespace

// The family copy table, its child wording and the family pictures with their suggestions.
class FamilyCopyTableTest : public QObject
{
    Q_OBJECT
private slots:
    // Makes one test row per table entry, so a failure names the text it belongs to. The name is
    // cut to 60 characters; that shortens only the label, while the full texts go into the
    // columns.
    void everyRowHasAnAfrikaansWordingWithTheSamePlaceholders_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        for (const FamilyCopy::Row &row : FamilyCopy::rows())
            QTest::newRow(qPrintable(row.english.left(60))) << row.english << row.afrikaans;
    }

    void everyRowHasAnAfrikaansWordingWithTheSamePlaceholders()
    {
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        // Trimmed first, so a wording made only of spaces fails as well.
        QVERIFY(!afrikaans.trimmed().isEmpty());
        // Compared as sets because a translation may move its placeholders to fit the sentence,
        // but may not lose, add or rename one.
        QCOMPARE(placeholdersOf(afrikaans), placeholdersOf(english));
        // Goes through the lookup rather than the row itself. If one English text stood in the
        // table twice with different translations, the lookup could match only one of them and the
        // other row would fail here.
        QCOMPARE(FamilyCopy(true).text(english), afrikaans);
        QCOMPARE(FamilyCopy(false).text(english), english);
    }

    void theTableHoldsEachKeyOnceInItsOrder()
    {
        const QList<FamilyCopy::Row> &rows = FamilyCopy::rows();
        QCOMPARE(rows.size(), 1272);
        QSet<QString> keys;
        for (const FamilyCopy::Row &row : rows)
            keys.insert(row.english);
        // The set drops repeats, so one duplicate key would leave 1271 against 1272 rows.
        QCOMPARE(keys.size(), rows.size());
        // Only the two ends of the order are pinned; a swap in the middle would pass.
        QCOMPARE(rows.first().english, QStringLiteral("A little progress, every day."));
        QCOMPARE(rows.last().english, QStringLiteral("Story Builder Help"));
        // Typographic marks as the screens write them.
        QVERIFY(keys.contains(QStringLiteral("Couldn’t save sound preference. Try again.")));
        // The ellipsis is one character here. A key typed with three dots would be a different key
        // and would not be found by a screen that uses this one.
        QVERIFY(keys.contains(QStringLiteral("Checking for updates…")));
        QVERIFY(keys.contains(QStringLiteral("Kestrova · My Team")));
        QCOMPARE(FamilyCopy::learningRows().size(), 18);
        // Both columns of a learning row must be English keys of the main table, even the one
        // called afrikaans: it holds the replacement wording, which is then looked up like any
        // other text.
        for (const FamilyCopy::Row &row : FamilyCopy::learningRows()) {
            QVERIFY2(keys.contains(row.english), qPrintable(row.english));
            QVERIFY2(keys.contains(row.afrikaans), qPrintable(row.afrikaans));
        }
    }

    void textFormatAndLearning()
    {
        const FamilyCopy english(false);
        const FamilyCopy afrikaans(true);
        QCOMPARE(afrikaans.text(QStringLiteral("Home")), QStringLiteral("Tuis"));
        // A text missing from the table comes back unchanged rather than empty.
        QCOMPARE(afrikaans.text(QStringLiteral("Not a family text")), QStringLiteral("Not a family text"));
        QCOMPARE(english.text(QStringLiteral("Home")), QStringLiteral("Home"));

        // The key is the text with its placeholder still in it, so translation has to come before
        // filling in: "Hello, {name}" becomes "Hallo, {name}" and then "Hallo, Ana".
        QCOMPARE(afrikaans.format(QStringLiteral("Hello, {name}"), {{QStringLiteral("name"), QStringLiteral("Ana")}}),
                 QStringLiteral("Hallo, Ana"));
        // Values may be numbers as well as strings.
        QCOMPARE(afrikaans.format(QStringLiteral("Hello, {name}"), {{QStringLiteral("name"), 7}}), QStringLiteral("Hallo, 7"));
        QCOMPARE(english.format(QStringLiteral("{count} in stock"), {{QStringLiteral("count"), 2.5}}), QStringLiteral("2.5 in stock"));
        // Values apply in order; a placeholder without a value stays as written.
        QCOMPARE(afrikaans.format(QStringLiteral("{date}: {count} practice rounds"), {{QStringLiteral("count"), 3}}),
                 QStringLiteral("{date}: 3 oefenrondtes"));
        // A value with no matching placeholder is ignored.
        QCOMPARE(afrikaans.format(QStringLiteral("Home"), {{QStringLiteral("name"), QStringLiteral("x")}}), QStringLiteral("Tuis"));

        // The flag chooses the child wording. With true, "Their practice mix" is first swapped for
        // "Your practice galaxy" and then translated; with false, the given text is translated
        // directly.
        const QString mix = QStringLiteral("Their practice mix");
        QCOMPARE(english.learning(mix, true), QStringLiteral("Your practice galaxy"));
        QCOMPARE(afrikaans.learning(mix, true), afrikaans.text(QStringLiteral("Your practice galaxy")));
        QCOMPARE(english.learning(mix, false), mix);
        QCOMPARE(afrikaans.learning(mix, false), QStringLiteral("Hul oefenmengsel"));
    }

    void ofFollowsTheSharedTextTable()
    {
        QWidget page;
        // The language is taken from the widget's locale, so setting it on the page is enough. The
        // second half changes the locale on the same page and expects a new call to follow it.
        page.setLocale(QLocale(QStringLiteral("af_ZA")));
        QVERIFY(KestrovaCopy::of(&page).isAfrikaans());
        QVERIFY(FamilyCopy::of(&page).isAfrikaans());
        page.setLocale(QLocale(QStringLiteral("en_ZA")));
        QVERIFY(!FamilyCopy::of(&page).isAfrikaans());
    }

    // The ids column is the complete expected result in order, and firstScore belongs to its first
    // entry only. For "Walk the dog" that means chore_walk scores 9 and chore_pet comes after it.
    // A title that matches nothing yields the single fallback picture of its kind, with score 0.
    void suggestions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("mission");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("firstScore");
        QTest::newRow("ice cream reward") << QStringLiteral("Ice-cream Friday!") << false
                                          << QStringList{QStringLiteral("reward_ice_cream")} << 14;
        QTest::newRow("walk the dog") << QStringLiteral("Walk the dog") << true
                                      << QStringList{QStringLiteral("chore_walk"), QStringLiteral("chore_pet")} << 9;
        QTest::newRow("plural books") << QStringLiteral("Books") << false << QStringList{QStringLiteral("reward_book")} << 9;
        QTest::newRow("empty mission") << QString() << true << QStringList{QStringLiteral("chore_help")} << 0;
        // Spaces and punctuation alone leave no word to match, so this title behaves like an empty
        // one.
        QTest::newRow("empty reward") << QStringLiteral("  !? ") << false << QStringList{QStringLiteral("reward_surprise")} << 0;
        QTest::newRow("no match mission") << QStringLiteral("quantum physics") << true
                                          << QStringList{QStringLiteral("chore_help")} << 0;
        QTest::newRow("no match reward") << QStringLiteral("quantum physics") << false
                                         << QStringList{QStringLiteral("reward_surprise")} << 0;
        // "family_star" belongs to neither kind, so both find it.
        QTest::newRow("star for a mission") << QStringLiteral("Gold star") << true << QStringList{QStringLiteral("family_star")} << 9;
        QTest::newRow("star for a reward") << QStringLiteral("Gold star") << false << QStringList{QStringLiteral("family_star")} << 9;
        // "ê" is no letter here: "sêbed" splits into "s" and "bed".
        QTest::newRow("accented letter splits") << QStringLiteral("Opsêbed") << true << QStringList{QStringLiteral("chore_bed")} << 8;
        // The word fits a reward picture, but a mission is asked for, so the mission fallback is
        // expected.
        QTest::newRow("a kind's pictures only") << QStringLiteral("pizza") << true << QStringList{QStringLiteral("chore_help")} << 0;
    }

    void suggestions()
    {
        QFETCH(QString, title);
        QFETCH(bool, mission);
        QFETCH(QStringList, ids);
        QFETCH(int, firstScore);
        QStringList got;
        const QList<FamilyVisual> suggested = FamilyVisualLibrary::suggest(title, mission);
        for (const FamilyVisual &visual : suggested)
            got.append(visual.id);
        // Must come before the score check: no row expects an empty list, so a failure here
        // returns before first() could be called on one.
        QCOMPARE(got, ids);
        // suggest takes the title as typed, while score is given the normalised form.
        QCOMPARE(FamilyVisualLibrary::score(suggested.first(), FamilyVisualLibrary::normalise(title)), firstScore);
    }

    // The title names many subjects on purpose, so that the limit of six is reached.
    void suggestionsAreAtMostSixInScoreOrder()
    {
        const QList<FamilyVisual> suggested =
            FamilyVisualLibrary::suggest(QStringLiteral("movie film pizza cake game toy sport music"), false);
        QCOMPARE(suggested.size(), 6);
        const QString title = FamilyVisualLibrary::normalise(QStringLiteral("movie film pizza cake game toy sport music"));
        // Starts at 1 to compare each entry with the one before it. Equal scores are allowed.
        for (qsizetype i = 1; i < suggested.size(); ++i)
            QVERIFY(FamilyVisualLibrary::score(suggested.at(i - 1), title) >= FamilyVisualLibrary::score(suggested.at(i), title));
        QCOMPARE(suggested.first().id, QStringLiteral("reward_movie"));
        // Outer spaces and punctuation go, letters become lower case, and a tab or a run of spaces
        // becomes one space.
        QCOMPARE(FamilyVisualLibrary::normalise(QStringLiteral("  Walk\tthe   DOG! ")), QStringLiteral("walk the dog"));
    }

    void libraryLookups()
    {
        QCOMPARE(FamilyVisualLibrary::all().size(), 60);
        QCOMPARE(FamilyVisualLibrary::byId(QStringLiteral("reward_pizza"))->label, QStringLiteral("Pizza"));
        // Ids are case-sensitive, and an unknown one gives a null result.
        QVERIFY(!FamilyVisualLibrary::byId(QStringLiteral("Reward_pizza")));
        QCOMPARE(FamilyVisualLibrary::fallback(true).id, QStringLiteral("chore_help"));
        QCOMPARE(FamilyVisualLibrary::fallback(false).id, QStringLiteral("reward_surprise"));
        // Unlike byId, resolve answers an unknown id with a usable picture, here the one for
        // missions.
        QCOMPARE(FamilyVisualLibrary::resolve(QStringLiteral("nope"), true).semantics(), QStringLiteral("Help out picture"));
        // Compared as a list, so the order of the categories counts too; it is not alphabetical.
        QCOMPARE(FamilyVisualLibrary::categories(),
                 (QStringList{QStringLiteral("Food"), QStringLiteral("Fun"), QStringLiteral("Family"), QStringLiteral("Sports"),
                              QStringLiteral("Other"), QStringLiteral("School"), QStringLiteral("Home")}));
    }

    void everyPictureDrawsAndOnlyThePairsLookAlike()
    {
        // Sets of two ids, so a pair is found whichever id comes first. That matters because the
        // ids below come from hash keys, whose order is not fixed.
        const QSet<QSet<QString>> pairs = {{QStringLiteral("chore_sweep"), QStringLiteral("chore_vacuum")},
                                           {QStringLiteral("reward_toy"), QStringLiteral("chore_sort")},
                                           {QStringLiteral("chore_pet"), QStringLiteral("reward_zoo")}};
        QHash<QString, QImage> images;
        for (const FamilyVisual &visual : FamilyVisualLibrary::all()) {
            // Checked before drawing, so a missing or broken resource is reported by its path and
            // not as a picture without ink.
            QVERIFY2(QSvgRenderer(visual.icon).isValid(), qPrintable(visual.icon));
            const QImage image = renderedPicture(visual.icon);
            QVERIFY2(inkOf(image) > 60, qPrintable(visual.id));
            images.insert(visual.id, image);
        }
        const QStringList ids = images.keys();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Starting after i visits each pair once and never compares a picture with itself: 60
            // pictures make 1770 comparisons.
            for (qsizetype j = i + 1; j < ids.size(); ++j) {
                const bool pair = pairs.contains(QSet<QString>{ids.at(i), ids.at(j)});
                // Works in both directions: listed pairs must be identical to the pixel and all
                // others must differ. Redrawing just one picture of a listed pair fails, as does
                // reusing a drawing for a new id without listing it.
                QVERIFY2((images.value(ids.at(i)) == images.value(ids.at(j))) == pair,
                         qPrintable(ids.at(i) + QStringLiteral(" / ") + ids.at(j)));
            }
        }
    }

    // These keys are identifiers, unlike the family table, where the English text itself is the
    // key. Both languages are pinned for each key.
    void correctedSharedTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        // Qt Test turns plain literals into QString from UTF-8, which suits the QString columns
        // and keeps marks such as ’ and ê intact.
        QTest::newRow("connected") << "provider.connected" << "Connected learning" << "Gekoppelde leerwerk";
        QTest::newRow("schedule") << "schedule" << "Schedule" << "Rooster";
        QTest::newRow("identity") << "player.identity" << "Your Kestrova player" << "Jou Kestrova-speler";
        QTest::newRow("shop") << "shop.title" << "Kestrova Shop" << "Kestrova-winkel";
        QTest::newRow("shop detail") << "shop.detail" << "Use confirmed Revez in Kestrova" << "Gebruik bevestigde Revez in Kestrova";
        QTest::newRow("edit detail") << "player.editDetail" << "Name, avatar and learning language" << "Naam, avatar en leertaal";
        QTest::newRow("player connect") << "player.connect" << "Connect a Vuvivovo Dered" << "Koppel ’n Leerwêreld";
        QTest::newRow("connect detail") << "player.connectDetail" << "Find a centre to support their learning"
                                        << "Vind ’n sentrum om hul leer te ondersteun";
        QTest::newRow("connect error") << "worlds.connectError" << "We could not load Vuvivovo Dereds. Please try again."
                                       << "Ons kon nie Leerwêrelde laai nie. Probeer asseblief weer.";
        QTest::newRow("saved players") << "provider.savedPlayers"
                                       << "Showing your last confirmed players. Connect to refresh linked learners."
                                       << "Jou laaste bevestigde spelers word gewys. Koppel om leerders te verfris.";
        QTest::newRow("practice detail") << "player.practiceDetail" << "Choose practice, explore skills and see progress"
                                         << "Kies oefeninge, verken vaardighede en sien vordering";
        QTest::newRow("choose provider") << "assessment.chooseProvider"
                                         << "Open this player’s connected Vuvivovo Dered to choose the correct centre."
                                         << "Maak hierdie speler se gekoppelde Leerwêreld oop om die regte sentrum te kies.";
        QTest::newRow("world provider") << "worlds.provider" << "CONNECTED LEARNING PROVIDER" << "GEKOPPELDE LEERINSTANSIE";
        QTest::newRow("world scope") << "worlds.scope" << "Lessons, schedules and reports stay with this learning provider."
                                     << "Lesse, roosters en verslae bly by hierdie leerinstansie.";
        QTest::newRow("world unavailable") << "worlds.unavailable" << "No shared activities are available in this world yet."
                                           << "Daar is nog geen gedeelde aktiwiteite in hierdie wêreld nie.";
        QTest::newRow("badge help") << "provider.badgeHelp"
                                    << "The small logo shows their learning provider. A glow means something new is ready."
                                    << "Die klein logo wys hul leerverskaffer. ’n Gloed beteken iets nuuts is gereed.";
    }

    void correctedSharedTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        // The shared table is opened by language code, where FamilyCopy takes a flag.
        QCOMPARE(KestrovaCopy(QStringLiteral("en")).text(key), english);
        QCOMPARE(KestrovaCopy(QStringLiteral("af")).text(key), afrikaans);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be known to Qt.
KESTROVA_WIDGET_TEST_MAIN(FamilyCopyTableTest)
#include "family_copy_table_test.moc"
