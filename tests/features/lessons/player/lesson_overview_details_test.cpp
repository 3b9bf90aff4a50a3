/*
 * Exercises the functions that turn a player state and its stored progress into the texts, pills,
 * steps and button rules of a lesson overview. Two builders make the inputs: one gives a state
 * with fixed student and lesson values, the other gives progress by way of JSON, and each test
 * changes just the fields it is about. Small text helpers are tested first, then the section lists
 * and pills, and last the whole model. Most tests come as a pair, where a _data slot fills a table
 * and the slot of the same name runs once for each row. Apart from the arcade switch, which is put
 * back after each use, the tests share no changing state.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "features/lessons/player/lesson_overview_details.h"
#include "features/lessons/player/lesson_player_state.h"
#include "features/lessons/player/state/play_progress_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <optional>

namespace {

using OptionalText = std::optional<QString>;

// The fixed values reappear in the expected texts, such as "English • Level 3", "S12" and "kid-1",
// so changing one here breaks rows in many tables. Fields not set here keep the defaults of
// LessonPlayerState, and some expected texts rest on those defaults.
LessonPlayerState lodState(const QVariantMap &record = {})
{
    LessonPlayerState state;
    state.studentId = QStringLiteral("kid-1");
    state.student = record;
    state.language = QStringLiteral("English");
    state.level = QStringLiteral("3");
    state.story = QStringLiteral("S12");
    return state;
}

// Progress goes through fromJson instead of setting fields, so these tests also depend on the JSON
// key names. The stored session id "sid-1" differs from the "fallback" argument, which lets
// modelRules tell which of the two was used.
PlayProgressState lodProgress(const QList<int> &doneSlots, qint64 xp = 0, qint64 quests = 0)
{
    QJsonArray done;
    // Writes one boolean per slot, in slot order. For {1, 2} the array starts false, true, true,
    // false. A number in doneSlots outside 0 to kSlotCount - 1 matches no slot and is silently
    // ignored.
    for (int slot = 0; slot < PlayProgressState::kSlotCount; ++slot)
        done.append(doneSlots.contains(slot));
    return PlayProgressState::fromJson(QJsonObject{{QStringLiteral("done"), done},
                                                   {QStringLiteral("sessionId"), QStringLiteral("sid-1")},
                                                   {QStringLiteral("lastXpEarned"), xp},
                                                   {QStringLiteral("questsCompletedToday"), quests}},
                                       QStringLiteral("fallback"));
}

} // namespace

// Qt Test finds the tests through the meta-object, so they must stay private slots, and a table
// slot must keep the exact name of its test plus _data. The type streamed into a row must also
// match its column type, otherwise the run stops at that row.
class LessonOverviewDetailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statValue_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("expected");
        // Holds a nullptr inside a QVariant, which is a different case from the text "null" and
        // from a missing key. The table covers all three.
        const QVariant null = QVariant::fromValue(nullptr);
        QTest::newRow("first key") << QVariantMap{{"a", " P1 "}, {"b", "P2"}} << QStringLiteral("P1");
        QTest::newRow("null text falls through") << QVariantMap{{"a", "NuLl"}, {"b", "P2"}} << QStringLiteral("P2");
        // The number 7 is stored as an int, so this row covers both the skipping of a blank value
        // and the conversion of a number to text.
        QTest::newRow("blank falls through") << QVariantMap{{"a", "   "}, {"b", 7}} << QStringLiteral("7");
        QTest::newRow("null value falls through") << QVariantMap{{"a", null}, {"b", "P2"}} << QStringLiteral("P2");
        QTest::newRow("none has one") << QVariantMap{{"a", "null"}, {"b", ""}} << QStringLiteral("N/A");
        QTest::newRow("other keys ignored") << QVariantMap{{"c", "P3"}} << QStringLiteral("N/A");
    }
    void statValue()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, expected);
        // The order of the keys matters: "a" is tried before "b". In the first row both hold a
        // value, and " P1 " wins and comes back trimmed as "P1".
        QCOMPARE(lessonStatValue(record, {QStringLiteral("a"), QStringLiteral("b")}), expected);
    }

    void statsListKeepsOnlyKeptBlanks()
    {
        // The third value of each line says whether it stays when it has nothing to show. With
        // true, an empty value gives "Kept blank: " with its trailing space and "N/A" is printed
        // as it is; with false, both "N/A" and blanks remove the line. A real value such as " 80 "
        // is shown trimmed whatever the flag.
        const QList<LessonStatLine> lines{{QStringLiteral("Kept blank"), QString(), true},
                                          {QStringLiteral("Kept"), QStringLiteral("N/A"), true},
                                          {QStringLiteral("Dropped"), QStringLiteral("N/A"), false},
                                          {QStringLiteral("Dropped blank"), QStringLiteral("  "), false},
                                          {QStringLiteral("Shown"), QStringLiteral(" 80 "), false}};
        QCOMPARE(lessonStatsList(lines),
                 QStringList({QStringLiteral("Kept blank: "), QStringLiteral("Kept: N/A"), QStringLiteral("Shown: 80")}));
    }

    void formatPercent_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "85" << "85%";
        QTest::newRow("one decimal") << "72.5" << "72.5%";
        // Rounding and the dropping of a zero decimal work together: 66.66 becomes 66.7, while
        // 100.0 becomes 100 and not 100.0.
        QTest::newRow("rounded to one decimal") << "66.66" << "66.7%";
        QTest::newRow("whole written with decimals") << " 100.0 " << "100%";
        QTest::newRow("already a percentage") << "90%" << "90%";
        QTest::newRow("not a number") << "abc" << "abc";
        QTest::newRow("not available") << "N/A" << "N/A";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not finite") << "inf" << "inf";
    }
    void formatPercent()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(lessonFormatPercent(value), expected);
    }

    void fileName_data()
    {
        QTest::addColumn<OptionalText>("path");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("slashes") << OptionalText(QStringLiteral("/c/stories//S12.SPL")) << OptionalText(QStringLiteral("S12.SPL"));
        QTest::newRow("backslashes") << OptionalText(QStringLiteral("C:\\centre\\S12.TXT")) << OptionalText(QStringLiteral("S12.TXT"));
        // In code this path reads a/\/b.BGP with blanks around it. The run of three mixed
        // separators counts as one break and the outer blanks go, which leaves b.BGP.
        QTest::newRow("mixed run and blanks") << OptionalText(QStringLiteral("  a/\\/b.BGP ")) << OptionalText(QStringLiteral("b.BGP"));
        QTest::newRow("bare name") << OptionalText(QStringLiteral("S1.SPL")) << OptionalText(QStringLiteral("S1.SPL"));
        // An optional holding an empty string and an optional holding nothing are different
        // inputs. Both must give an optional without a value, not one with an empty name.
        QTest::newRow("empty") << OptionalText(QString()) << OptionalText();
        QTest::newRow("separators only") << OptionalText(QStringLiteral("//")) << OptionalText();
        QTest::newRow("none") << OptionalText() << OptionalText();
    }
    void fileName()
    {
        QFETCH(OptionalText, path);
        QFETCH(OptionalText, expected);
        QCOMPARE(lessonFileName(path), expected);
    }

    void firstName_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("expected");
        // The leading blank must be removed before the name is cut at a space; otherwise the first
        // word of " Ann Lee " would be empty.
        QTest::newRow("two words with blanks around") << QVariantMap{{"name", " Ann Lee "}} << QStringLiteral("Ann");
        QTest::newRow("one word") << QVariantMap{{"name", "Zoë"}} << QStringLiteral("Zoë");
        QTest::newRow("blank") << QVariantMap{{"name", "  "}} << QStringLiteral("Explorer");
        QTest::newRow("missing") << QVariantMap{} << QStringLiteral("Explorer");
    }
    void firstName()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, expected);
        QCOMPARE(lessonFirstName(record), expected);
    }

    void sectionStats_data()
    {
        // The section travels as an int, and the test casts it back to LessonSection, so the
        // column needs no enum type of its own.
        QTest::addColumn<int>("section");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("eye kinetics without results shows nothing") << int(LessonSection::eyes) << QVariantMap{} << QStringList();
        QTest::newRow("eye kinetics falls through to the second key")
            << int(LessonSection::eyes)
            << QVariantMap{{"online_eye_kinetics", "null"}, {"eye_kinetics_program", "Year 2"}, {"eye_kinetics_last_date", " "}}
            << QStringList{"Program: Year 2"};
        // Three previous-file keys are in play: the first holds "NULL", the second is empty, and
        // the third supplies P7. "Current file: N/A" shows a line that stays without a value,
        // while other lines without a result are left out.
        QTest::newRow("perceptual reading")
            << int(LessonSection::perceptReading)
            << QVariantMap{{"last_percep_reading", "NULL"}, {"percep_read_prev", ""}, {"percept_read_prev", "P7"},
                           {"percept_reading_prev_score", 9}}
            << QStringList{"Language: English", "Level: 3", "Prev file: P7", "Current file: N/A",
                           "Launch title: Label", "Speed: 140 WPM", "Page mode: Full page", "Last score: 9"};
        QTest::newRow("perceptual spelling")
            << int(LessonSection::perceptSpelling) << QVariantMap{}
            << QStringList{"Language: English", "Level: 3", "Current file: DE2", "Launch title: DE2", "Flash: 300 ms"};
        QTest::newRow("write words")
            << int(LessonSection::writing) << QVariantMap{{"last_write_words_date", "2026-03-01"}}
            << QStringList{"Language: English", "Level: 3", "Story words: Label", "Word list: S12.SPL",
                           "Reading story: S12", "Last logged: 2026-03-01"};
        QTest::newRow("spelling")
            << int(LessonSection::spelling) << QVariantMap{{"spelling_prev_score", "8/10"}}
            << QStringList{"Language: English", "Level: 3", "Story: Label", "Flash: 500 ms", "SPL file: S12.SPL",
                           "Last score: 8/10"};
        QTest::newRow("ticket") << int(LessonSection::ticket) << QVariantMap{}
                                << QStringList{"Enabled: Yes", "Group: 4", "Mode: letters", "Flash: 900 ms"};
        // The two results are treated differently: the reading score 61 is printed as stored,
        // while the comprehension score 72.5 gets a percent sign.
        QTest::newRow("reading")
            << int(LessonSection::reading) << QVariantMap{{"last_reading_score", "61"}, {"comp_prev_score", "72.5"}}
            << QStringList{"Language: English", "Level: 3", "Story: Label", "Story slug: S12", "Mode: Line-by-line",
                           "WPM: 150 WPM", "Narration: On • Afrikaans • 110 WPM", "Last reading score: 61",
                           "Last comprehension: 72.5%"};
        QTest::newRow("practice spelling")
            << int(LessonSection::practice) << QVariantMap{}
            << QStringList{"Language: English", "Level: 3", "Speed: 700 ms", "Story: Label", "Word list: S12.SPL"};
        QTest::newRow("sight words without a file")
            << int(LessonSection::babe) << QVariantMap{{"prev_babe_file", "DA3"}}
            << QStringList{"Language: English", "Level: 3", "Prev file: DA3", "Current file: N/A", "Launch title: DA1",
                           "Flash: 400 ms"};
    }
    void sectionStats()
    {
        QFETCH(int, section);
        QFETCH(QVariantMap, record);
        QFETCH(QStringList, expected);
        // The speeds set below all differ, so a line that reads the wrong field fails. For
        // example, sight words must show 400 ms from perceptSpellingAdvMs, not the 300 ms of
        // perceptual spelling.
        LessonPlayerState state = lodState(record);
        state.storyLabel = QStringLiteral("Label");
        state.perceptReadingWpm = 140;
        state.perceptSpellingFile = QStringLiteral("DE2");
        state.perceptSpellingMs = 300;
        state.perceptSpellingAdvMs = 400;
        state.spellingMs = 500;
        state.practiceSpellingMs = 700;
        // The full path is set here, but the rows expect only S12.SPL, so this also covers the
        // cutting of a path down to its file name.
        state.splPath = QStringLiteral("/c/S12.SPL");
        state.ticketSelected = true;
        state.ticketGroup = QStringLiteral("4");
        state.ticketMode = QStringLiteral("letters");
        state.ticketSpeedMs = 900;
        state.readingMode = QStringLiteral("line");
        state.readingWpm = 150;
        state.narrationEnabled = true;
        state.narrationLanguage = QStringLiteral("af-ZA");
        state.preferredWpm = 110;
        QCOMPARE(lessonSectionStats(LessonSection(section), state), expected);
    }

    void narrationAndReadingMode_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("narration");
        QTest::addColumn<QString>("modeLabel");
        QTest::newRow("off") << false << "af-ZA" << "word" << "Off" << "Word-by-word";
        QTest::newRow("english") << true << "en-ZA" << "full" << "On • English (South Africa) • 120 WPM" << "Full page";
        // An empty language falls back to English (South Africa), and the unknown mode "page"
        // falls back to "Full page". The 120 WPM is the default of preferredWpm, since the test
        // never sets it.
        QTest::newRow("unknown language and mode") << true << "" << "page" << "On • English (South Africa) • 120 WPM"
                                                   << "Full page";
    }
    void narrationAndReadingMode()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, language);
        QFETCH(QString, mode);
        LessonPlayerState state = lodState();
        state.narrationEnabled = enabled;
        state.narrationLanguage = language;
        // QTEST fetches the expected value itself from the named column, which is why narration
        // and modeLabel have no QFETCH above.
        QTEST(lessonNarrationText(state), "narration");
        QTEST(lessonReadingModeLabel(mode), "modeLabel");
    }

    void setupPills_data()
    {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("ticketSelected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("eye kinetics only") << QStringList{"eye_kinetics"} << false
                                           << QStringList{"English • Level 3", "S12"};
        QTest::newRow("every section")
            << QStringList{} << true
            << QStringList{"English • Level 3", "S12", "Read 150 WPM", "Full page", "Perc Read 140 WPM", "Spell 500 ms",
                           "Perc Spell 300 ms", "Narration Off", "Ticket 1 • words • 2000 ms"};
        // The ticket pill appears although ticketSelected is false, because the selection names
        // the ticket. Spelling comes first although the list starts with the ticket, so pills do
        // not follow the order of the selection.
        QTest::newRow("spelling and ticket")
            << QStringList{"ticket", "spelling"} << false
            << QStringList{"English • Level 3", "S12", "Spell 500 ms", "Ticket 1 • words • 2000 ms"};
    }
    void setupPills()
    {
        QFETCH(QStringList, sections);
        QFETCH(bool, ticketSelected);
        QFETCH(QStringList, expected);
        LessonPlayerState state = lodState();
        // An empty list in a row means that the selection is left at its default, not that it is
        // set to empty.
        if (!sections.isEmpty())
            state.lessonSections = sections;
        state.ticketSelected = ticketSelected;
        state.readingWpm = 150;
        state.perceptReadingWpm = 140;
        state.spellingMs = 500;
        state.perceptSpellingMs = 300;
        QStringList texts;
        for (const LessonSetupPill &pill : lessonSetupPills(state, lessonChosenSections(state)))
            texts.append(pill.text);
        QCOMPARE(texts, expected);
    }

    // The finish and arcade rules and the card numbers and marks.
    void modelRules_data()
    {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QList<int>>("doneSlots");
        QTest::addColumn<int>("xp");
        QTest::addColumn<int>("quests");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("doneCount");
        QTest::addColumn<bool>("finishEnabled");
        QTest::addColumn<bool>("arcadeUnlocked");
        QTest::addColumn<bool>("arcadeEnabled");

        const QStringList two{"spelling", "perceptual_reading"};
        QTest::newRow("nothing done") << two << QList<int>{} << 0 << 0 << false << 0 << false << false << false;
        // This row sits just under both limits, and the next two reach one each: 180 XP alone or
        // two quests alone unlocks the arcade with no section done. Finishing does not depend on
        // either and needs at least one chosen section done.
        QTest::newRow("179 XP and one quest") << two << QList<int>{} << 179 << 1 << false << 0 << false << false << false;
        QTest::newRow("180 XP") << two << QList<int>{} << 180 << 0 << false << 0 << false << true << true;
        QTest::newRow("two quests") << two << QList<int>{} << 0 << 2 << false << 0 << false << true << true;
        QTest::newRow("one done") << two << QList<int>{2} << 0 << 0 << false << 1 << true << false << false;
        // Slots 0 and 4 belong to sections that are not in this lesson, so they must not raise the
        // count. Here slot 1 stands for perceptual reading and slot 2 for spelling.
        QTest::newRow("a slot outside the lesson") << two << QList<int>{0, 4} << 0 << 0 << false << 0 << false << false
                                                   << false;
        QTest::newRow("all chosen done") << two << QList<int>{1, 2} << 0 << 0 << false << 2 << true << true << true;
        // Being busy blocks both buttons but does not take back the unlock: arcadeUnlocked stays
        // true while arcadeEnabled turns false.
        QTest::newRow("all done while busy") << two << QList<int>{1, 2} << 0 << 0 << true << 2 << false << true << false;
    }
    void modelRules()
    {
        QFETCH(QStringList, sections);
        QFETCH(QList<int>, doneSlots);
        QFETCH(int, xp);
        QFETCH(int, quests);
        QFETCH(bool, busy);
        // The rules once the arcade hub is built; until then the screen test shows it locked.
        setLessonArcadeHubBuiltForTesting(true);
        // The switch outlives this function, and a failed QCOMPARE returns early, so the reset
        // must sit in a guard. The guard needs a name, because an unnamed one would run at once
        // and undo the switch before the checks.
        const auto restore = qScopeGuard([] { setLessonArcadeHubBuiltForTesting(std::nullopt); });
        LessonPlayerState state = lodState({{"slug", "kid-9"}, {"name", "Ann"}});
        state.lessonSections = sections;
        state.launchingSection = busy;
        const LessonOverviewModel model = lessonOverviewModel(state, lodProgress(doneSlots, xp, quests));
        QCOMPARE(model.total, 2);
        QTEST(model.doneCount, "doneCount");
        QTEST(model.finishEnabled, "finishEnabled");
        QTEST(model.arcadeUnlocked, "arcadeUnlocked");
        QTEST(model.arcadeEnabled, "arcadeEnabled");
        QCOMPARE(model.locked, busy);
        // Perceptual reading comes before spelling whatever the selection's order.
        QVERIFY(model.steps.at(0).section == LessonSection::perceptReading);
        QCOMPARE(model.steps.at(0).number, 1);
        QCOMPARE(model.steps.at(1).number, 2);
        QCOMPARE(model.steps.at(1).completed, doneSlots.contains(2));
        QCOMPARE(model.sessionId, QStringLiteral("sid-1"));
        QCOMPARE(model.rewardSlug, QStringLiteral("kid-9"));
    }

    // With no steps, zero done equals a total of zero, so a plain "all done" comparison would
    // unlock the arcade. This test holds that an empty lesson unlocks nothing.
    void emptySelectionStaysLocked()
    {
        LessonPlayerState state = lodState();
        LessonOverviewModel model = lessonOverviewModel(state, lodProgress({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        // The steps are removed after the model is built and the rules are applied again, because
        // an empty selection in the state would give the default sections instead of none.
        model.steps.clear();
        lessonOverviewApplyRules(model, 0, 1);
        QCOMPARE(model.total, 0);
        QCOMPARE(model.doneCount, 0);
        QVERIFY(!model.arcadeUnlocked);
        QVERIFY(!model.finishEnabled);
    }

    void headerValues()
    {
        LessonPlayerState state = lodState({{"name", " Ann Lee "}, {"avatar", " fox "}});
        // With no story label, the header is expected to show the story value S12 instead.
        state.storyLabel = QString();
        state.finishing = true;
        const LessonOverviewModel model = lessonOverviewModel(state, lodProgress({}));
        // The record has no slug here, so the key is the student id. The avatar itself is trimmed
        // from " fox " to "fox".
        QCOMPARE(model.avatarKey, QStringLiteral("kid-1"));
        QCOMPARE(model.avatar, OptionalText(QStringLiteral("fox")));
        QCOMPARE(model.firstName, QStringLiteral("Ann"));
        QCOMPARE(model.story, QStringLiteral("S12"));
        QCOMPARE(model.subtitle, QStringLiteral("English • Level 3"));
        // Without a selection every section but the ticket is played.
        QCOMPARE(model.total, 8);
        // Finishing locks the overview just as launching a section does in modelRules.
        QVERIFY(model.locked);
        QVERIFY(model.finishing);
        // Index 7 is the last of the eight steps. The label in the next check contains a curly
        // apostrophe, so a straight one would not match.
        QCOMPARE(model.steps.at(7).text.primaryLabel, QStringLiteral("Adjust & Start"));
        QCOMPARE(model.steps.at(0).text.primaryLabel, QStringLiteral("Let’s go"));
    }
};

// The test class is declared in a source file, so its generated moc code has to be included here,
// after the class definition; without it the Q_OBJECT members would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(LessonOverviewDetailsTest)
#include "lesson_overview_details_test.moc"
