/*
 * Checks how a raw student record, a QVariantMap with loosely typed values, becomes the
 * dashboard's typed state, and how the controller translates reading modes and tidies records.
 * Most cases are table driven: a data slot lists records with the values they must give, and its
 * partner builds a state or a cleaned record from each row and compares. The remaining cases cover
 * defaults, changed copies of a state, and the equality and hashing of two small value types. Each
 * case builds its own input, so the slots do not depend on the order they run in.
 */
#include "test_environment.h"

#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/student/dashboard/state/student_dashboard_state.h"

#include <QSet>
#include <QTest>

class StudentDashboardStateTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: it calls `readingPace_data` first, then runs `readingPace`
    // once per row. Renaming one without the other breaks the pair.
    void readingPace_data();
    void readingPace();
    void perceptReadingAndTicket_data();
    void perceptReadingAndTicket();
    void perceptSpelling_data();
    void perceptSpelling();
    void languageGradeAndLevel_data();
    void languageGradeAndLevel();
    void defaultsOfAnEmptyRecord();
    void copyWithKeepsAbsentAndClearsReason();
    void readingModeHelpers();
    void normalizeStudent_data();
    void normalizeStudent();
    void argsCompareBySlug();
    void adjustmentsInputByValue();
};

// The pace comes from `online_reading_speed`, with `tested_reading_speed` as the fallback when
// that key is missing. The reading mode depends on the pace too, because a pace of 0 gives "full".
void StudentDashboardStateTest::readingPace_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<int>("wpm");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");

    QTest::newRow("tested speed fills in")
        << QVariantMap{{"tested_reading_speed", 180}, {"online_reading_method", "line"}} << 180 << "line" << "Line-by-line";
    // The fraction is dropped, not rounded: 212.9 gives 212, where rounding would give 213. "Word"
    // also shows that the method is matched without regard to case.
    QTest::newRow("tested real cut toward zero")
        << QVariantMap{{"tested_reading_speed", 212.9}, {"online_reading_method", "Word"}} << 212 << "word" << "Word-for-word";
    QTest::newRow("tested text") << QVariantMap{{"tested_reading_speed", " 95 "}, {"online_reading_method", "word"}} << 95
                                 << "word" << "Word-for-word";
    // The pace is settled before the method: 0 overrides the stored "word" and yields "full".
    QTest::newRow("zero is untimed whatever the method")
        << QVariantMap{{"online_reading_speed", "0"}, {"online_reading_method", "word"}} << 0 << "full" << "Full";
    // Text that is not a number counts as 0, and so ends up untimed as well.
    QTest::newRow("no number") << QVariantMap{{"online_reading_speed", "fast"}} << 0 << "full" << "Full";
    // 1500 is cut to the upper limit of 1000. The pace is still not zero, so the method "line"
    // survives.
    QTest::newRow("clamped") << QVariantMap{{"online_reading_speed", "1500"}, {"online_reading_method", "line"}} << 1000
                             << "line" << "Line-by-line";
    QTest::newRow("stored pace wins over tested")
        << QVariantMap{{"online_reading_speed", "140"}, {"tested_reading_speed", 90}, {"online_reading_method", "full"}} << 140
        << "full" << "Full";
    // The leading blank makes " word" an unknown method, which falls back to "full" even though
    // the pace of 100 is kept. `displayFromCode`, tested further down, does trim its input, so the
    // two paths must not be merged carelessly.
    QTest::newRow("method not trimmed") << QVariantMap{{"online_reading_speed", 100}, {"online_reading_method", " word"}} << 100
                                        << "full" << "Full";
    // A list is neither a number nor text, so it is ignored as if the key were missing. The pace
    // becomes 0, and that in turn discards the method "word".
    QTest::newRow("tested of another type is absent")
        << QVariantMap{{"tested_reading_speed", QVariantList{1}}, {"online_reading_method", "word"}} << 0 << "full" << "Full";
}

void StudentDashboardStateTest::readingPace()
{
    QFETCH(QVariantMap, record);
    const auto state = StudentDashboardState::fromStudent(record);
    // QTEST compares the value with the named column of the current row, so the expected columns
    // need no QFETCH.
    QTEST(state.selectedReadingWpm, "wpm");
    QTEST(state.readingModeCode, "code");
    QTEST(state.readingModeLabel, "label");
}

// The ticket group stays within 1 to 6 and the ticket speed within 10 to 2500. The reading file
// must be a known one, otherwise ML51 is used.
void StudentDashboardStateTest::perceptReadingAndTicket_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("group");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("mode");

    QTest::newRow("absent") << QVariantMap{} << "ML51" << "1" << 2000.0 << "words";
    // " ml52" is trimmed and put in upper case, the 9 in "Group 9" is lowered to 6, and the
    // unreadable speed "x" gives the default 2000 rather than a limit.
    QTest::newRow("lower case with blank")
        << QVariantMap{{"online_percep_reading", " ml52"}, {"online_ticket_group", "Group 9"}, {"online_ticket_speed", "x"},
                       {"online_ticket_type", "Pictures"}}
        << "ML52" << "6" << 2000.0 << "pictures";
    // Here the values can be read but are too low, so they move to the nearest limit: group 0
    // becomes 1 and speed 5 becomes 10.
    QTest::newRow("unknown file, low values")
        << QVariantMap{{"online_percep_reading", "ML54"}, {"online_ticket_group", "0"}, {"online_ticket_speed", 5},
                       {"online_ticket_type", "photo"}}
        << "ML51" << "1" << 10.0 << "words";
    QTest::newRow("no digits, high speed")
        << QVariantMap{{"online_ticket_group", "abc"}, {"online_ticket_speed", 3000}, {"online_ticket_type", " PIC"}} << "ML51"
        << "1" << 2500.0 << "pictures";
    QTest::newRow("speed text and real group")
        << QVariantMap{{"online_ticket_group", 4}, {"online_ticket_speed", " 750.5 "}} << "ML51" << "4" << 750.5 << "words";
    // The number has more digits than a 64-bit integer can hold. It must still count as too high
    // and give 6; treating the failed conversion as a missing group would give 1.
    QTest::newRow("huge group") << QVariantMap{{"online_ticket_group", "99999999999999999999999"}} << "ML51" << "6" << 2000.0
                                << "words";
}

void StudentDashboardStateTest::perceptReadingAndTicket()
{
    QFETCH(QVariantMap, record);
    const auto state = StudentDashboardState::fromStudent(record);
    QTEST(state.selectedPerceptReadingStory, "reading");
    QTEST(state.selectedTicketGroup, "group");
    QTEST(state.ticketSpeedMs, "speed");
    QTEST(state.selectedTicketMode, "mode");
}

// The column is a QVariant so that a row can hold an invalid value, which stands for a record
// without the key.
void StudentDashboardStateTest::perceptSpelling_data()
{
    QTest::addColumn<QVariant>("file");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("group");

    QTest::newRow("numbers") << QVariant("N3") << "numbers" << "3";
    // After trimming, the first letter picks the category and the digit behind it the group; the
    // trailing "x" is ignored.
    QTest::newRow("letters") << QVariant(" b7x") << "letters" << "7";
    // A digit counts only after a letter, so "7A" gives the default group 1 and not 7.
    QTest::newRow("digit first") << QVariant("7A") << "letters" << "1";
    QTest::newRow("absent") << QVariant() << "letters" << "1";
}

void StudentDashboardStateTest::perceptSpelling()
{
    QFETCH(QVariant, file);
    QVariantMap record;
    // Inserting an invalid QVariant would still create the key, and the "absent" row would then
    // test something else.
    if (file.isValid())
        record.insert("online_percep_spelling", file);
    const auto state = StudentDashboardState::fromStudent(record);
    QTEST(state.perceptCategory, "category");
    QTEST(state.perceptGroup, "group");
}

// The stored columns look at the record kept inside the state, which may differ from the selected
// value. An invalid QVariant there means that nothing was written back.
void StudentDashboardStateTest::languageGradeAndLevel_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QVariant>("storedLanguage");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QVariant>("storedLevel");

    QTest::newRow("afr") << QVariantMap{{"learning_language", "afr"}} << "Afrikaans" << QVariant("Afrikaans") << "1"
                         << QVariant();
    // The selection falls back to English, but the stored language stays "isiZulu", so the
    // fallback does not overwrite what the learner had.
    QTest::newRow("unknown language kept")
        << QVariantMap{{"learning_language", "isiZulu"}} << "English" << QVariant("isiZulu") << "1" << QVariant();
    // Grade R has no number to derive a level from: the selection shows 1, yet no level is stored.
    QTest::newRow("grade R without level")
        << QVariantMap{{"school_grade", "Grade R"}} << "English" << QVariant() << "1" << QVariant();
    QTest::newRow("grade 4 gives the level")
        << QVariantMap{{"school_grade", "Grade 4"}} << "English" << QVariant() << "4" << QVariant("4");
    // The stored level takes precedence over the grade: 15 is cut to 13, while grade 2 would have
    // given 2.
    QTest::newRow("level clamped") << QVariantMap{{"online_level", "Level 15"}, {"school_grade", 2}} << "English" << QVariant()
                                   << "13" << QVariant("13");
}

void StudentDashboardStateTest::languageGradeAndLevel()
{
    QFETCH(QVariantMap, record);
    // This snapshot shows that `fromStudent` puts its corrections into its own copy and leaves the
    // caller's record alone.
    const QVariantMap original = record;
    const auto state = StudentDashboardState::fromStudent(record);
    QCOMPARE(record, original);
    QTEST(state.selectedLanguage, "language");
    QTEST(state.student.value("learning_language"), "storedLanguage");
    QTEST(state.selectedLevel, "level");
    QTEST(state.student.value("online_level"), "storedLevel");
}

void StudentDashboardStateTest::defaultsOfAnEmptyRecord()
{
    const auto state = StudentDashboardState::fromStudent({{"online_spelling_speed", "x"}, {"online_percep_spelling_speed", ""}});
    QCOMPARE(state.spellingFlashSpeedMs, 2000);
    QCOMPARE(state.perceptSpellingMs, 250.0);
    QCOMPARE(state.selectedPerceptWpm, 0);
    QCOMPARE(state.advSpellingFlashSpeedMs, 50);
    QCOMPARE(state.selectedHangmanLevel, std::optional<QString>("Primary School"));
    QCOMPARE(state.settingsSource, "none");
    QVERIFY(state.results.isLoading());
    QVERIFY(state.adjustments.isLoading());
    QVERIFY(!state.adjustmentsInput);
    QVERIFY(!state.selectedStory);

    // Readable values outside the range move to a limit: 3 rises to 10, 9000.5 falls to 2500 and
    // 2000 falls to 1000. "nope" cannot be read and gives the default 50.
    const auto clamped = StudentDashboardState::fromStudent({{"online_spelling_speed", "3"},
                                                             {"online_percep_spelling_speed", "9000.5"},
                                                             {"online_percep_reading_speed", "2000"},
                                                             {"online_percep_spelling_adv_speed", "nope"},
                                                             {"online_story", "ANT"}});
    QCOMPARE(clamped.spellingFlashSpeedMs, 10);
    QCOMPARE(clamped.perceptSpellingMs, 2500.0);
    QCOMPARE(clamped.selectedPerceptWpm, 1000);
    QCOMPARE(clamped.advSpellingFlashSpeedMs, 50);
    // The record has no label, so the story's own name serves as one.
    QCOMPARE(clamped.selectedStoryLabel, std::optional<QString>("ANT"));
}

void StudentDashboardStateTest::copyWithKeepsAbsentAndClearsReason()
{
    auto original = StudentDashboardState::fromStudent({{"online_story", "ANT"}});
    original.settingsCloudFailureReason = QStringLiteral("offline");

    // A field left unset in `Changes` means "keep the old value". Only the level is set here, so
    // the story and the failure reason must carry over.
    StudentDashboardState::Changes keep;
    keep.selectedLevel = QStringLiteral("3");
    const auto kept = original.copyWith(keep);
    QCOMPARE(kept.selectedStory, std::optional<QString>("ANT"));
    QCOMPARE(kept.selectedLevel, "3");
    QCOMPARE(kept.settingsCloudFailureReason, std::optional<QString>("offline"));
    QCOMPARE(original.selectedLevel, "1");

    // Since an unset reason means "keep", removing it takes a separate flag. With both given, the
    // flag wins over the new text.
    StudentDashboardState::Changes clear;
    clear.settingsCloudFailureReason = QStringLiteral("new reason");
    clear.clearSettingsCloudFailureReason = true;
    QVERIFY(!original.copyWith(clear).settingsCloudFailureReason);
    QCOMPARE(original.settingsCloudFailureReason, std::optional<QString>("offline"));
}

void StudentDashboardStateTest::readingModeHelpers()
{
    QCOMPARE(StudentDashboardController::displayFromCode(" WORD "), "Word-for-word");
    QCOMPARE(StudentDashboardController::displayFromCode("line"), "Line-by-line");
    QCOMPARE(StudentDashboardController::displayFromCode("other"), "Full");
    QCOMPARE(StudentDashboardController::codeFromDisplay(" Word-for-word"), "word");
    QCOMPARE(StudentDashboardController::codeFromDisplay("Line-by-line"), "line");
    QCOMPARE(StudentDashboardController::codeFromDisplay(""), "full");
}

void StudentDashboardStateTest::normalizeStudent_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QVariantMap>("expected");

    // The bracketed part and the blank are dropped and the rest is put in upper case: "Ant Hill
    // (v2)" becomes "ANTHILL". The missing label is copied from that result, and the missing
    // reading file becomes ML51.
    QTest::newRow("story slug and its label")
        << QVariantMap{{"online_story", "Ant Hill (v2)"}}
        << QVariantMap{{"online_story", "ANTHILL"}, {"online_story_label", "ANTHILL"}, {"online_percep_reading", "ML51"}};
    // "STORY12" is a generic name, so the next candidate, `story_slug`, supplies the story. The
    // label comes from the trimmed `story_name`, while both source keys keep their original text.
    QTest::newRow("generic story skipped")
        << QVariantMap{{"online_story", "STORY12"}, {"story_slug", "ant"}, {"story_name", " The Ant "}}
        << QVariantMap{{"online_story", "ANT"},
                       {"story_slug", "ant"},
                       {"story_name", " The Ant "},
                       {"online_story_label", "The Ant"},
                       {"online_percep_reading", "ML51"}};
    QTest::newRow("only generic stories keep the story")
        << QVariantMap{{"online_story", "STORY3"}, {"online_story_label", " "}}
        << QVariantMap{{"online_story", "STORY3"}, {"online_story_label", "STORY3"}, {"online_percep_reading", "ML51"}};
    // The fallback key "n3.spl" loses its extension and becomes "N3". The invalid advanced entry
    // stays as it is, and no story keys are invented for a record without a story.
    QTest::newRow("perceptual files")
        << QVariantMap{{"online_percep_reading", "ml53"}, {"percep_spelling", "n3.spl"}, {"online_percep_spelling_adv", QVariant()}}
        << QVariantMap{{"online_percep_reading", "ML53"},
                       {"percep_spelling", "n3.spl"},
                       {"online_percep_spelling", "N3"},
                       {"online_percep_spelling_adv", QVariant()}};
    // An unknown file name in the main key gives ML51 straight away, without trying
    // `percep_reading`. A generic name such as "Story1" in the next row does move on to that key.
    QTest::newRow("unknown reading file")
        << QVariantMap{{"online_percep_reading", "ML54"}, {"percep_reading", "ML52"}}
        << QVariantMap{{"online_percep_reading", "ML51"}, {"percep_reading", "ML52"}};
    QTest::newRow("generic reading name refused")
        << QVariantMap{{"online_percep_reading", "Story1"}, {"percep_reading", "ml52"}}
        << QVariantMap{{"online_percep_reading", "ML52"}, {"percep_reading", "ml52"}};
}

void StudentDashboardStateTest::normalizeStudent()
{
    QFETCH(QVariantMap, record);
    const QVariantMap original = record;
    QTEST(StudentDashboardController::normalizeStudent(record), "expected");
    QCOMPARE(record, original);
}

void StudentDashboardStateTest::argsCompareBySlug()
{
    const StudentDashboardArgs a{"kid-1", {{"name", "A"}}};
    const StudentDashboardArgs b{"kid-1", {{"name", "B"}}};
    const StudentDashboardArgs c{"kid-2", {{"name", "A"}}};
    QVERIFY(a == b);
    // Equal values must have equal hashes, or a QSet could keep both `a` and `b`. The set below
    // therefore holds two entries, not three.
    QCOMPARE(qHash(a), qHash(b));
    QVERIFY(!(a == c));
    QCOMPARE(QSet<StudentDashboardArgs>({a, b, c}).size(), 2);
}

void StudentDashboardStateTest::adjustmentsInputByValue()
{
    const AdjustmentsInput a{80, 70, 90, true, "k"};
    AdjustmentsInput b = a;
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    b.keepPerceptReadingSpeed = false;
    QVERIFY(!(a == b));
    // Starting again from `a` leaves the key as the only difference in the last comparison.
    b = a;
    b.resultsKey = "other";
    QVERIFY(!(a == b));
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc file has to be
// included after it.
KESTROVA_GUILESS_TEST_MAIN(StudentDashboardStateTest)
#include "student_dashboard_state_test.moc"
