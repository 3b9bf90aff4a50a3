/*
 * Checks how lesson sections are named, ordered and marked done, and how a student record turns
 * into lesson settings. The same settings appear under several key names: record fields such as
 * online_ticket_type, lesson keys such as ticketType and playback keys such as ticketMode. The
 * home lesson tests follow them through a snapshot, back into record form and into playback
 * overrides, and the last test joins these steps in one round trip. Maps are compared by value and
 * by stored type, since a number that returns as text would change what later code reads.
 */
#include "sql_values.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/values/lesson_sections.h"
#include "features/lessons/player/home_lesson_playback.h"
#include "features/lessons/player/home_lesson_snapshot.h"
#include "data/models/lesson_settings.h"

#include <QJsonArray>
#include <QTest>

#include <limits>
#include <optional>

// Lets the enum be used as a test column and be fetched back by type. It has to stand outside
// every namespace.
Q_DECLARE_METATYPE(LessonSection)

namespace {
// Turns sections into ids so that a failed comparison is readable and can be checked against the
// plain id lists below.
QStringList idsOf(const QList<LessonSection> &sections)
{
    QStringList ids;
    for (LessonSection section : sections)
        ids.append(lessonSectionId(section));
    return ids;
}

// Equal keys and values, and each value of the same type: a number must not come back as text.
void compareTyped(const QVariantMap &actual, const QVariantMap &expected)
{
    // Equality alone isn't enough because QVariant compares numbers across types: an int 3 equals
    // a 64-bit 3. It runs first so that the loop only has to look at types. A failure here returns
    // from this helper, not from the test that called it.
    QCOMPARE(actual, expected);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.value(it.key()).metaType() == it.value().metaType(), qPrintable(it.key()));
}

// This is the full list below without "ticket", in the same order. It is what a lesson contains
// when nothing was selected and the ticket wasn't asked for.
const QStringList kAllButTicket{"eye_kinetics", "perceptual_reading", "perceptual_spelling", "writing",
                                "spelling",     "reading",            "practice_spelling",   "perceptual_spelling_adv"};
// The order is the order of play, and parsed selections are put back into it. It differs from the
// order of the progress slots.
const QStringList kAllSections{"eye_kinetics", "perceptual_reading", "perceptual_spelling",
                               "writing",      "spelling",           "ticket",
                               "reading",      "practice_spelling",  "perceptual_spelling_adv"};

} // namespace

class LessonSectionsTest : public QObject
{
    Q_OBJECT

private slots:
    // The last column is the slot of the section's done flag, which doesn't follow the order of
    // play: perceptual spelling is played third but uses slot 5. Mixing up the two numbers would
    // mark the wrong section as done.
    void sectionFacts_data()
    {
        QTest::addColumn<LessonSection>("section");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("progressIndex");
        QTest::newRow("eyes") << LessonSection::eyes << "eye_kinetics" << "Eye Kinetics" << 0;
        QTest::newRow("perceptReading") << LessonSection::perceptReading << "perceptual_reading" << "Perceptual Reading" << 1;
        QTest::newRow("perceptSpelling") << LessonSection::perceptSpelling << "perceptual_spelling" << "Perceptual Spelling" << 5;
        QTest::newRow("writing") << LessonSection::writing << "writing" << "Write Words" << 3;
        QTest::newRow("spelling") << LessonSection::spelling << "spelling" << "Spelling" << 2;
        QTest::newRow("ticket") << LessonSection::ticket << "ticket" << "Ticket" << 8;
        QTest::newRow("reading") << LessonSection::reading << "reading" << "Reading & Comprehension" << 4;
        QTest::newRow("practice") << LessonSection::practice << "practice_spelling" << "Practice Spelling" << 6;
        QTest::newRow("babe") << LessonSection::babe << "perceptual_spelling_adv" << "B.A.B.E.s (Sight Words)" << 7;
    }
    void sectionFacts()
    {
        QFETCH(LessonSection, section);
        QFETCH(QString, id);
        QFETCH(QString, label);
        QFETCH(int, progressIndex);
        // The facts are checked in both directions, so each id and each slot has to lead back to
        // the same section. Two sections sharing a slot would fail for at least one of them.
        QCOMPARE(lessonSectionId(section), id);
        QCOMPARE(lessonSectionLabel(section), label);
        QCOMPARE(lessonSectionProgressIndex(section), progressIndex);
        QCOMPARE(lessonSectionFromId(id), std::optional<LessonSection>(section));
        QCOMPARE(lessonSectionFromProgressIndex(progressIndex), std::optional<LessonSection>(section));
    }

    void sectionOrderAndUnknownLookups()
    {
        QCOMPARE(lessonSectionOrder(), kAllSections);
        QCOMPARE(idsOf(lessonSections()), kAllSections);
        // The first three are enumerator names, which are not ids. The others show that lookup is
        // exact: no case folding, no empty match and no trimming.
        for (const QString &unknown : {"eyes", "practice", "babe", "Reading", "", " ticket"})
            QVERIFY2(!lessonSectionFromId(unknown), qPrintable(unknown));
        QVERIFY(!lessonSectionFromProgressIndex(-1));
        // The slots run from 0 to 8, so 9 is the first one past the end.
        QVERIFY(!lessonSectionFromProgressIndex(9));
    }

    // The parser takes a string list, a variant list, a JSON array or JSON text, and gives either
    // a usable selection or none. It never gives an empty list.
    void parseLessonSections_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<QStringList>>("expected");
        const std::optional<QStringList> none;
        const std::optional<QStringList> eyesReading(QStringList{"eye_kinetics", "reading"});
        // The closing bracket is missing, so the text can't be parsed and counts as no selection.
        QTest::newRow("not JSON") << QVariant("[\"reading\"") << none;
        // An empty list means no selection, not a lesson without sections.
        QTest::newRow("empty list text") << QVariant("[]") << none;
        QTest::newRow("JSON object text") << QVariant(R"({"reading":true})") << none;
        QTest::newRow("map") << QVariant(QVariantMap{{"reading", true}}) << none;
        // When every entry is dropped, the result is none as well, just as for an empty list.
        QTest::newRow("only unknown ids") << QVariant(QStringList{"x", "lesson"}) << none;
        QTest::newRow("value names are not ids") << QVariant(QStringList{"eyes", "practice", "babe"}) << none;
        QTest::newRow("case-sensitive") << QVariant(QStringList{"Reading", "TICKET"}) << none;
        QTest::newRow("number") << QVariant(5) << none;
        QTest::newRow("nothing") << QVariant() << none;
        // Five entries shrink to two: "x" is unknown, 5 isn't text, the second "reading" is a
        // repeat, and the rest are sorted into the order of play, which puts eye_kinetics first.
        // The next two rows expect the same from other containers.
        QTest::newRow("order, duplicates, unknown and non-text dropped")
            << QVariant(QVariantList{"reading", "eye_kinetics", "reading", "x", 5}) << eyesReading;
        QTest::newRow("JSON array") << QVariant(QJsonArray{"reading", "eye_kinetics", "reading", "x", 5}) << eyesReading;
        QTest::newRow("JSON text") << QVariant(R"(["reading","eye_kinetics","reading","x",5])") << eyesReading;
        QTest::newRow("string list, all nine reversed")
            << QVariant(QStringList{"perceptual_spelling_adv", "practice_spelling", "reading", "ticket", "spelling",
                                    "writing", "perceptual_spelling", "perceptual_reading", "eye_kinetics"})
            << std::optional<QStringList>(kAllSections);
    }
    void parseLessonSections()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<QStringList>, expected);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it inside the class.
        QCOMPARE(::parseLessonSections(value), expected);
    }

    // The ticket flag matters only when there is no usable selection. Then the lesson holds all
    // sections, with or without the ticket.
    void resolveLessonSections_data()
    {
        QTest::addColumn<QVariant>("selection");
        QTest::addColumn<bool>("includeTicket");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none, no ticket") << QVariant() << false << kAllButTicket;
        QTest::newRow("none, ticket") << QVariant() << true << kAllSections;
        // Text that can't be read is treated like a missing selection, so a damaged value gives
        // the full lesson and not an empty one.
        QTest::newRow("unreadable counts as none") << QVariant("oops") << true << kAllSections;
        // Choosing the ticket explicitly is enough; the flag doesn't have to allow it.
        QTest::newRow("ticket alone without the flag") << QVariant(QStringList{"ticket"}) << false << QStringList{"ticket"};
        // The flag is true, yet no ticket is added, because a selection is taken exactly as it
        // stands.
        QTest::newRow("explicit selection ignores the flag")
            << QVariant(R"(["reading","eye_kinetics"])") << true << QStringList{"eye_kinetics", "reading"};
    }
    void resolveLessonSections()
    {
        QFETCH(QVariant, selection);
        QFETCH(bool, includeTicket);
        QFETCH(QStringList, expected);
        QCOMPARE(idsOf(::resolveLessonSections(selection, includeTicket)), expected);
    }

    // A lesson is complete when every required slot exists and is true. Slots that aren't required
    // play no part.
    void areLessonActivitiesComplete_data()
    {
        QTest::addColumn<QList<bool>>("done");
        QTest::addColumn<QList<int>>("required");
        QTest::addColumn<bool>("expected");
        const QList<bool> allDone(9, true);
        QList<bool> readingAndTicket(9, false);
        readingAndTicket[4] = true;
        readingAndTicket[8] = true;
        // With nothing required the answer is false even though all flags are set, so an empty
        // lesson never counts as finished.
        QTest::newRow("nothing required") << allDone << QList<int>{} << false;
        // Nine flags have indexes 0 to 8, so 9 is out of range. It and a negative index mean not
        // done, and neither may read outside the list.
        QTest::newRow("index past the flags") << allDone << QList<int>{9} << false;
        QTest::newRow("negative index") << allDone << QList<int>{-1} << false;
        QTest::newRow("every required slot done") << readingAndTicket << QList<int>{4, 8} << true;
        // Slots 4 and 8 are set but 6 isn't, and one open slot is enough to hold back completion.
        QTest::newRow("one required slot open") << readingAndTicket << QList<int>{4, 6, 8} << false;
        // Slot 4 lies beyond the two flags given, so a list that is too short counts as open even
        // though slot 0 is done.
        QTest::newRow("short flag list") << QList<bool>{true, true} << QList<int>{0, 4} << false;
    }
    void areLessonActivitiesComplete()
    {
        QFETCH(QList<bool>, done);
        QFETCH(QList<int>, required);
        QFETCH(bool, expected);
        QCOMPARE(::areLessonActivitiesComplete(done, required), expected);
    }

    // Reading is played seventh but its done flag is slot 4.
    void requirementUsesProgressSlots()
    {
        QList<int> required;
        // The selection is given in reverse on purpose of the order check: resolving sorts
        // perceptual spelling before reading, which gives slots 5 and then 4.
        for (LessonSection section : ::resolveLessonSections(QStringList{"reading", "perceptual_spelling"}, false))
            required.append(lessonSectionProgressIndex(section));
        QCOMPARE(required, (QList<int>{5, 4}));
        QList<bool> done(9, false);
        done[5] = true;
        // Only slot 5 is set so far, so reading is still open. Setting slot 4 completes the
        // lesson, although reading is seventh in the order of play.
        QVERIFY(!::areLessonActivitiesComplete(done, required));
        done[4] = true;
        QVERIFY(::areLessonActivitiesComplete(done, required));
    }

    // Each row gives a student record and the exact settings expected from it. Fields that are
    // null, missing or unreadable must leave no key behind, so that a reader can tell "not set"
    // from a real value.
    void lessonSettingsFromStudent_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QVariantMap>("expected");
        // The learning language wins over the online language, and both end up under the single
        // key "language".
        QTest::newRow("learning language first")
            << QVariantMap{{"learning_language", "Afrikaans"}, {"online_language", "English"}}
            << QVariantMap{{"language", "Afrikaans"}};
        QTest::newRow("online language without a learning language")
            << QVariantMap{{"online_language", "English"}} << QVariantMap{{"language", "English"}};
        // A database null counts as absent, so the online language is used as if the field weren't
        // there.
        QTest::newRow("null learning language") << QVariantMap{{"learning_language", sqlNull()}, {"online_language", "English"}}
                                                << QVariantMap{{"language", "English"}};
        QTest::newRow("null and missing fields skipped")
            << QVariantMap{{"online_story", sqlNull()}, {"online_level", QVariant()}, {"name", "Ana"}} << QVariantMap{};

        // Speeds stored as text become 64-bit integers when sqlInteger supplies that type, and
        // compareTyped would reject a result left as text.
        QTest::newRow("speed text") << QVariantMap{{"online_reading_speed", "120"}} << QVariantMap{{"readingWpm", sqlInteger(120)}};
        QTest::newRow("speed text with spaces") << QVariantMap{{"online_reading_speed", " 95 "}}
                                                << QVariantMap{{"readingWpm", sqlInteger(95)}};
        // Numbers are rounded, not cut off: 120.6 becomes 121, and halves go away from zero, so
        // 120.5 becomes 121 and -2.5 becomes -3.
        QTest::newRow("speed decimal text") << QVariantMap{{"online_reading_speed", "120.6"}}
                                            << QVariantMap{{"readingWpm", sqlInteger(121)}};
        QTest::newRow("speed half rounds up") << QVariantMap{{"online_reading_speed", 120.5}}
                                              << QVariantMap{{"readingWpm", sqlInteger(121)}};
        QTest::newRow("negative half rounds away from zero") << QVariantMap{{"online_spelling_speed", -2.5}}
                                                             << QVariantMap{{"spellingMs", sqlInteger(-3)}};
        // Booleans are accepted as 1 and 0 for number fields.
        QTest::newRow("speed true") << QVariantMap{{"online_reading_speed", true}} << QVariantMap{{"readingWpm", sqlInteger(1)}};
        QTest::newRow("speed false") << QVariantMap{{"preferred_wpm", false}} << QVariantMap{{"preferredWpm", sqlInteger(0)}};
        QTest::newRow("speed integer") << QVariantMap{{"online_ticket_speed", 1500}}
                                       << QVariantMap{{"ticketSpeedMs", sqlInteger(1500)}};
        QTest::newRow("exponent text") << QVariantMap{{"online_columns", "1e1"}} << QVariantMap{{"onlineColumns", sqlInteger(10)}};
        // Each value fails in its own way: plain text, nan and inf as text, a real NaN, a number
        // too large for an integer, a list and a blank. All of them are left out, and none turns
        // into 0.
        QTest::newRow("unreadable numbers skipped")
            << QVariantMap{{"online_reading_speed", "abc"}, {"online_spelling_speed", "nan"}, {"online_ticket_speed", "inf"},
                           {"online_columns", std::numeric_limits<double>::quiet_NaN()}, {"online_percep_columns", "1e300"},
                           {"preferred_wpm", QVariantList{120}}, {"online_ticket_selected", " "}}
            << QVariantMap{};

        // The type goes into the row name because true and "true" print the same and would
        // otherwise give two rows one name.
        for (const QVariant &yes : {QVariant(true), QVariant(1), QVariant("1"), QVariant("true")})
            QTest::addRow("narration %s (%s)", qPrintable(yes.toString()), yes.metaType().name())
                << QVariantMap{{"narration_enabled", yes}} << QVariantMap{{"narrationEnabled", true}};
        // Text is compared exactly, so "TRUE" and "yes" mean false. A value that is present but
        // not recognised still writes false; it isn't skipped as an unreadable number is.
        for (const QVariant &no : {QVariant("TRUE"), QVariant("yes"), QVariant(0), QVariant(false), QVariant("")})
            QTest::addRow("narration %s (%s)", qPrintable(no.toString()), no.metaType().name())
                << QVariantMap{{"narration_enabled", no}} << QVariantMap{{"narrationEnabled", false}};

        // Since an empty list is no selection, the key is left out altogether.
        QTest::newRow("empty selection skipped") << QVariantMap{{"online_lesson_sections", "[]"}} << QVariantMap{};
        QTest::newRow("selection text parsed")
            << QVariantMap{{"online_lesson_sections", R"(["reading","eye_kinetics"])"}}
            << QVariantMap{{"lessonSections", QStringList{"eye_kinetics", "reading"}}};
        // Fields that aren't converted are copied untouched: the level stays an int, the empty
        // label is kept, and the spaces around the group name are not trimmed.
        QTest::newRow("copied values keep their type")
            << QVariantMap{{"online_level", 3}, {"online_story_label", ""}, {"online_ticket_group", " G1 "}}
            << QVariantMap{{"level", 3}, {"storyLabel", ""}, {"ticketGroup", " G1 "}};

        // Holds one value for every field that is read, mixing numbers and numeric text. The slug
        // is the exception: it has no setting and must not appear in the result.
        const QVariantMap full{
            {"slug", "ana"},
            {"online_language", "English"},
            {"online_level", "2"},
            {"online_story", "BEAR"},
            {"online_story_label", "The Bear"},
            {"online_reading_speed", 150},
            {"online_reading_method", "word"},
            {"online_spelling_speed", "1200"},
            {"online_percep_reading", "ML51"},
            {"online_percep_reading_speed", "80"},
            {"online_percep_reading_method", "line"},
            {"online_percep_spelling", "DA1"},
            {"online_percep_spelling_speed", 900},
            {"online_percep_spelling_adv", "B1"},
            {"online_percep_spelling_adv_speed", 700},
            {"online_ticket_group", "3"},
            {"online_ticket_speed", 2000},
            {"online_ticket_type", "pictures"},
            {"online_ticket_selected", 1},
            {"online_lesson_sections", QVariantList{"ticket", "writing"}},
            {"online_columns", 2},
            {"online_percep_columns", "3"},
            {"narration_enabled", 0},
            {"narration_language", "af"},
            {"preferred_wpm", 140.4},
        };
        // Besides the renaming, three values change: the sections are sorted so that writing comes
        // before ticket, narration 0 becomes false, and 140.4 is rounded to 140. The level stays
        // the text "2" because it is copied and not read as a number.
        QTest::newRow("every field") << full
                                     << QVariantMap{{"language", "English"},
                                                    {"level", "2"},
                                                    {"story", "BEAR"},
                                                    {"storyLabel", "The Bear"},
                                                    {"readingWpm", sqlInteger(150)},
                                                    {"readingMethod", "word"},
                                                    {"spellingMs", sqlInteger(1200)},
                                                    {"percepReadingFile", "ML51"},
                                                    {"percepReadingSpeed", sqlInteger(80)},
                                                    {"percepReadingMethod", "line"},
                                                    {"percepSpellingFile", "DA1"},
                                                    {"percepSpellingSpeedMs", sqlInteger(900)},
                                                    {"percepSpellingAdvFile", "B1"},
                                                    {"percepSpellingAdvSpeedMs", sqlInteger(700)},
                                                    {"ticketGroup", "3"},
                                                    {"ticketSpeedMs", sqlInteger(2000)},
                                                    {"ticketType", "pictures"},
                                                    {"ticketSelected", sqlInteger(1)},
                                                    {"lessonSections", QStringList{"writing", "ticket"}},
                                                    {"onlineColumns", sqlInteger(2)},
                                                    {"onlinePercepColumns", sqlInteger(3)},
                                                    {"narrationEnabled", false},
                                                    {"narrationLanguage", "af"},
                                                    {"preferredWpm", sqlInteger(140)}};
    }
    void lessonSettingsFromStudent()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QVariantMap, expected);
        // The copy is taken before the call so that the last comparison can show that the record
        // itself wasn't changed.
        const QVariantMap before = record;
        compareTyped(::lessonSettingsFromStudent(record), expected);
        QCOMPARE(record, before);
    }

    // A snapshot keeps the record's own key names and raw values and only filters them. Fields
    // that don't belong to the settings, such as the name, the slug and online_eye_kinetics, are
    // dropped, and so are nulls.
    void homeLessonSettingsSnapshot()
    {
        const QVariantMap record{{"slug", "ana"},
                                 {"name", "Ana"},
                                 {"learning_language", "Afrikaans"},
                                 {"online_language", "English"},
                                 {"online_level", 4},
                                 {"online_story", sqlNull()},
                                 {"online_percep_spelling", "DA1"},
                                 {"online_lesson_sections", QVariantList{"reading", "eyes"}},
                                 {"narration_enabled", "1"},
                                 {"online_eye_kinetics", "on"}};
        const QVariantMap before = record;
        const QVariantMap snapshot = ::homeLessonSettingsSnapshot(record);
        // Nothing is converted at this stage: narration stays the text "1", the section list still
        // holds the unknown "eyes", and both languages are kept. Sorting that out is left to the
        // functions that read the snapshot.
        compareTyped(snapshot, QVariantMap{{"learning_language", "Afrikaans"},
                                           {"online_language", "English"},
                                           {"online_level", 4},
                                           {"online_percep_spelling", "DA1"},
                                           {"online_lesson_sections", QVariantList{"reading", "eyes"}},
                                           {"narration_enabled", "1"}});
        QCOMPARE(record, before);
        // When nothing usable remains, the result is an empty map, not a map holding nulls.
        QCOMPARE(::homeLessonSettingsSnapshot({{"learning_language", sqlNull()}, {"name", "Ana"}}), QVariantMap{});
    }

    void homeLessonPlaybackOverrides_data()
    {
        QTest::addColumn<QVariantMap>("saved");
        QTest::addColumn<QVariantMap>("expected");
        // The first three rows give the same two settings under three sets of names, and all of
        // them must lead to this one result.
        const QVariantMap dictation{{"perceptSpellingStory", "DA1"}, {"ticketMode", "pictures"}};
        QTest::newRow("record fields") << QVariantMap{{"online_percep_spelling", "DA1"}, {"online_ticket_type", "pictures"}}
                                       << dictation;
        QTest::newRow("lesson keys") << QVariantMap{{"percepSpellingFile", "DA1"}, {"ticketType", "pictures"}} << dictation;
        QTest::newRow("override keys") << dictation << dictation;
        QTest::newRow("every alias")
            << QVariantMap{{"online_percep_reading", "ML52"},       {"online_percep_reading_speed", "90"},
                           {"online_percep_reading_method", "line"}, {"online_percep_spelling_speed", 800},
                           {"online_percep_spelling_adv", "B2"},     {"online_percep_spelling_adv_speed", "650"}}
            << QVariantMap{{"perceptReadingStory", "ML52"},    {"perceptReadingWpm", sqlInteger(90)},
                           {"perceptReadingMethod", "line"},   {"perceptSpellingMs", sqlInteger(800)},
                           {"perceptSpellingAdvStory", "B2"},  {"perceptSpellingAdvMs", sqlInteger(650)}};
        // When several names carry the same setting, the record field wins, then the lesson key,
        // then the playback key. So ticketMode becomes "words", and DA2 is taken over DA3 because
        // no record field is present for it.
        QTest::newRow("record field before lesson key before override key")
            << QVariantMap{{"online_ticket_type", "words"}, {"ticketType", "pictures"}, {"ticketMode", "letters"},
                           {"percepSpellingFile", "DA2"}, {"perceptSpellingStory", "DA3"}}
            << QVariantMap{{"ticketMode", "words"}, {"perceptSpellingStory", "DA2"}};
        // A null doesn't stop the search: the next name that holds a value is used.
        QTest::newRow("null falls through to the next name")
            << QVariantMap{{"online_ticket_type", sqlNull()}, {"ticketMode", "pictures"}} << QVariantMap{{"ticketMode", "pictures"}};
        // Settings without a playback name of their own use the lesson key, and their values are
        // still converted: "150" becomes 150, the JSON text becomes a list and 1 becomes true.
        QTest::newRow("other keys keep their names, converted")
            << QVariantMap{{"readingWpm", "150"}, {"online_lesson_sections", "[\"reading\"]"}, {"narrationEnabled", 1}}
            << QVariantMap{{"readingWpm", sqlInteger(150)}, {"lessonSections", QStringList{"reading"}},
                           {"narrationEnabled", true}};
        // The learning language also beats a lesson key, not just the online language.
        QTest::newRow("learning language decides the language")
            << QVariantMap{{"learning_language", "Afrikaans"}, {"language", "English"}}
            << QVariantMap{{"language", "Afrikaans"}};
        // Here both keys vanish for different reasons: the name isn't a setting, and "x" can't be
        // read as a speed.
        QTest::newRow("unrelated keys dropped") << QVariantMap{{"name", "Ana"}, {"perceptReadingWpm", "x"}} << QVariantMap{};
    }
    void homeLessonPlaybackOverrides()
    {
        QFETCH(QVariantMap, saved);
        QFETCH(QVariantMap, expected);
        const QVariantMap before = saved;
        compareTyped(::homeLessonPlaybackOverrides(saved), expected);
        QCOMPARE(saved, before);
    }

    // This goes the other way: settings under any of the names are turned back into record fields,
    // so the result can be passed to code that expects a student record.
    void homeLessonStudentSettings_data()
    {
        QTest::addColumn<QVariantMap>("saved");
        QTest::addColumn<QVariantMap>("expected");
        // The names are mixed and the values are converted on the way: "120.6" becomes 121, the
        // unknown section "x" is removed and the slug is dropped.
        QTest::newRow("mixed names in record form")
            << QVariantMap{{"perceptSpellingStory", "DA1"}, {"ticketType", "pictures"}, {"online_reading_speed", "120.6"},
                           {"lessonSections", QVariantList{"reading", "x"}}, {"slug", "ana"}}
            << QVariantMap{{"online_percep_spelling", "DA1"}, {"online_ticket_type", "pictures"},
                           {"online_reading_speed", sqlInteger(121)}, {"online_lesson_sections", QStringList{"reading"}}};
        // One language fills both fields. Otherwise a reader that prefers the learning language
        // would find it missing.
        QTest::newRow("language also as learning language")
            << QVariantMap{{"language", "English"}}
            << QVariantMap{{"online_language", "English"}, {"learning_language", "English"}};
        // The learning language overwrites the online one, so the two fields can't disagree
        // afterwards.
        QTest::newRow("saved learning language wins")
            << QVariantMap{{"learning_language", "Afrikaans"}, {"online_language", "English"}}
            << QVariantMap{{"online_language", "Afrikaans"}, {"learning_language", "Afrikaans"}};
        // A speed that isn't a number and an empty selection give no field at all, just as when a
        // record is read.
        QTest::newRow("unreadable values left out")
            << QVariantMap{{"readingWpm", "fast"}, {"online_lesson_sections", "[]"}} << QVariantMap{};
    }
    void homeLessonStudentSettings()
    {
        QFETCH(QVariantMap, saved);
        QFETCH(QVariantMap, expected);
        const QVariantMap before = saved;
        compareTyped(::homeLessonStudentSettings(saved), expected);
        QCOMPARE(saved, before);
    }

    // A lesson sent home plays with the settings it was sent with.
    void snapshotPlaysBackAsTheRecordsSettings()
    {
        const QVariantMap record{{"learning_language", "Afrikaans"}, {"online_language", "English"},
                                 {"online_percep_reading", "ML53"},  {"online_ticket_speed", "1800"},
                                 {"online_ticket_type", "words"},    {"narration_enabled", true},
                                 {"name", "Ana"}};
        const QVariantMap snapshot = ::homeLessonSettingsSnapshot(record);
        const QVariantMap settings = ::lessonSettingsFromStudent(record);
        // Going from record to snapshot to record form and then to settings must end in the same
        // place as reading the record directly. The raw snapshot is converted on this path, so a
        // field lost or renamed wrongly at any step shows up here.
        QCOMPARE(::lessonSettingsFromStudent(::homeLessonStudentSettings(snapshot)), settings);
        const QVariantMap overrides = ::homeLessonPlaybackOverrides(snapshot);
        // Playback uses its own names for some settings, so the maps can't be compared whole. The
        // renamed entries and the language are checked one by one.
        QCOMPARE(overrides.value("perceptReadingStory").toString(), QStringLiteral("ML53"));
        QCOMPARE(overrides.value("ticketMode").toString(), QStringLiteral("words"));
        QCOMPARE(overrides.value("language").toString(), QStringLiteral("Afrikaans"));
        // The record yields five settings: language, reading file, ticket speed, ticket type and
        // narration. Equal sizes show that no override was lost or added, and the name isn't among
        // them.
        QCOMPARE(overrides.size(), settings.size());
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonSectionsTest)
#include "lesson_sections_test.moc"
