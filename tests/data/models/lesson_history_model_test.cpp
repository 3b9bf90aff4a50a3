/*
 * Feeds hand-made activity rows to buildLessonHistory and checks the sessions that come back: how
 * rows are grouped and ordered, and which row decides a session's context, time, status and
 * results. Further tables check a single activity's result text and the label functions without
 * building a session. The tests share no state; session rows start from lhmRow, and the learner
 * asked for is "kid", the slug lhmRow fills in.
 */
#include "test_environment.h"

#include "data/models/lesson_history_model.h"

#include <QTest>

namespace {

using LhmRows = QList<QVariantMap>;

// Builds a row for learner "kid" with a readable default date. An empty session leaves session_id
// out altogether, which is how the tests make an unlinked row.
QVariantMap lhmRow(const QString &session, const QString &type, const QVariantMap &more = {})
{
    QVariantMap row{{"student_slug", "kid"}, {"type", type}, {"date_taken", "2025-03-05T10:00:00"}};
    if (!session.isEmpty())
        row.insert("session_id", session);
    // Inserting a map replaces the values of keys already present, so more must come after the
    // defaults: a case can then override date_taken or student_slug.
    row.insert(more);
    return row;
}

} // namespace

class LessonHistoryModelTest : public QObject
{
    Q_OBJECT

private slots:
    void context_data()
    {
        QTest::addColumn<LhmRows>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home") << LhmRows{lhmRow("s", "reading", {{"lesson_context", " home "}})} << "At home";
        QTest::newRow("class") << LhmRows{lhmRow("s", "reading", {{"lesson_context", "class"}})} << "In class";
        // "unknown" is a value that lessonHistoryMetadata itself can write, and it reads the same
        // as having no context.
        QTest::newRow("unknown only") << LhmRows{lhmRow("s", "reading", {{"lesson_context", "unknown"}})} << "Not recorded";
        QTest::newRow("home and class") << LhmRows{lhmRow("s", "reading", {{"lesson_context", "home"}}),
                                                   lhmRow("s", "spelling", {{"lesson_context", "class"}})}
                                        << "Conflicting records";
        // The second row has no lesson_context; its source alone counts as home, which clashes
        // with the class row.
        QTest::newRow("remote home task beside class")
            << LhmRows{lhmRow("s", "reading", {{"lesson_context", "class"}}),
                       lhmRow("s", "spelling", {{"source", "remote_home_task"}})}
            << "Conflicting records";
        // A non-empty remote_assignment_id is enough for home, with neither a context nor a source
        // in the row.
        QTest::newRow("remote assignment id") << LhmRows{lhmRow("s", "reading", {{"remote_assignment_id", " r-9 "}})}
                                              << "At home";
    }

    void context()
    {
        QFETCH(LhmRows, rows);
        QFETCH(QString, expected);
        const QList<LessonHistorySession> sessions = buildLessonHistory(rows, QStringLiteral("kid"));
        // QCOMPARE leaves the slot when it fails, so first() below is not reached with an empty
        // list.
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().context(), expected);
    }

    void completedAt_data()
    {
        QTest::addColumn<LhmRows>("rows");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("dated");
        // The later time stands first in the list, so taking the first row's value would fail
        // here. The text is returned as stored.
        QTest::newRow("earliest readable")
            << LhmRows{lhmRow("s", "reading", {{"lesson_completed_at", "2025-03-05T12:00:00Z"}}),
                       lhmRow("s", "spelling", {{"lesson_completed_at", "2025-03-05T11:00:00Z"}})}
            << "2025-03-05T11:00:00Z" << true;
        // lhmRow also gives this row a readable date_taken, but it is not used as a fallback once
        // a lesson_completed_at is present, even an unreadable one.
        QTest::newRow("unreadable completion leaves the session undated")
            << LhmRows{lhmRow("s", "reading", {{"lesson_completed_at", "yesterday"}})} << "" << false;
        // Without any lesson_completed_at, the date of the lesson_done row is used although the
        // reading row comes first.
        QTest::newRow("summary row's date")
            << LhmRows{lhmRow("s", "reading", {{"date_taken", "2025-03-05T10:00:00"}}),
                       lhmRow("s", "lesson_done", {{"date_taken", "2025-03-04T09:00:00"}})}
            << "2025-03-04T09:00:00" << true;
        QTest::newRow("first row's date") << LhmRows{lhmRow("s", "reading", {{"date_taken", "2025-03-02T08:30:00"}})}
                                          << "2025-03-02T08:30:00" << true;
    }

    void completedAt()
    {
        QFETCH(LhmRows, rows);
        QFETCH(QString, expected);
        QFETCH(bool, dated);
        const QList<LessonHistorySession> sessions = buildLessonHistory(rows, QStringLiteral("kid"));
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().completedAt(), expected);
        QCOMPARE(sessions.first().date().has_value(), dated);
    }

    // Grouping, titles and order: newest first, undated last; rows of other learners left out.
    void sessionsGroupedAndOrdered()
    {
        // The input is deliberately out of order. In the third row session_id takes precedence
        // over sessionId, so it joins "new" instead of opening a session called "ignored".
        const LhmRows rows{
            lhmRow("old", "reading", {{"date_taken", "2025-01-01T09:00:00"}, {"story_label", "The Fox"}}),
            lhmRow("new", "spelling", {{"date_taken", "2025-03-01T09:00:00"}}),
            lhmRow("new", "reading", {{"sessionId", "ignored"}, {"date_taken", "2025-03-01T09:05:00"}}),
            lhmRow("", "ticket", {{"date_taken", "2025-02-01T09:00:00"}}),
            lhmRow("", "ticket", {{"date_taken", "not a date"}, {"score", 10}}),
            lhmRow("theirs", "reading", {{"student_slug", "someone-else"}}),
        };
        const QList<LessonHistorySession> sessions = buildLessonHistory(rows, QStringLiteral("kid"));
        QStringList ids;
        QStringList titles;
        for (const LessonHistorySession &session : sessions) {
            ids.append(session.id());
            titles.append(session.title());
        }
        // Rows without a session each become a session of their own, numbered by a count of such
        // rows: the two tickets get 0 and 1, not their list positions 3 and 4. By date this gives
        // 1 March, 1 February, 1 January, then the undated one. The extra parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        QCOMPARE(ids, (QStringList{"new", "unlinked:0", "old", "unlinked:1"}));
        // A story_label becomes the title; without one, the title depends on whether the session
        // is linked.
        QCOMPARE(titles, (QStringList{"Lesson session", "Unlinked activity", "The Fox", "Unlinked activity"}));
        QCOMPARE(sessions.first().rows().size(), 2);
        QVERIFY(sessions.first().linked());
        QVERIFY(!sessions.at(1).linked());
        QCOMPARE(sessions.first().level(), QString());
    }

    void sectionEntries_data()
    {
        QTest::addColumn<LhmRows>("rows");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("results");
        // Only the first two entries are usable. The one with an empty key and the bare string
        // "odd" must be skipped without losing the others.
        const QString sections = QStringLiteral(
            "[{\"key\":\"perceptual_spelling_adv\",\"completed\":true,\"totalQuestions\":5,\"correctAnswers\":4},"
            "{\"key\":\"spelling\",\"completed\":false},{\"key\":\"\"},\"odd\"]");
        const QVariantMap done{{"lesson_completed_at", "2025-03-05T09:00:00"}, {"lesson_sections_json", sections}};
        QTest::newRow("sections not recorded are added")
            << LhmRows{lhmRow("s", "reading", done)} << QStringList{"Reading", "Sight words (B.A.B.E.s)", "Spelling"}
            << QStringList{"No numeric result recorded", "4 / 5 correct · 80%", "Not completed"};
        // The recorded row has the same type as the first section, so that section is not added
        // again and its 4 / 5 result does not show.
        QTest::newRow("a recorded sight-words row wins")
            << LhmRows{lhmRow("s", "perceptual_spelling_adv", done)} << QStringList{"Sight words (B.A.B.E.s)", "Spelling"}
            << QStringList{"No numeric result recorded", "Not completed"};
        // Broken JSON adds no sections, but the recorded activity must still be listed.
        QTest::newRow("unreadable sections JSON")
            << LhmRows{lhmRow("s", "reading", {{"lesson_sections_json", "[{oops"}})} << QStringList{"Reading"}
            << QStringList{"No numeric result recorded"};
        // The list under sectionStatusSummary replaces the JSON sections entirely, and its entry
        // is named by "type" instead of "key". The lesson_done row itself is not listed as an
        // activity.
        QTest::newRow("decoded summary wins over the JSON text")
            << LhmRows{lhmRow("s", "lesson_done", {{"lesson_sections_json", sections},
                                                   {"sectionStatusSummary", QVariantList{QVariantMap{{"type", "ticket"}, {"completed", true}}}}})}
            << QStringList{"Ticket"} << QStringList{"Completed"};
    }

    void sectionEntries()
    {
        QFETCH(LhmRows, rows);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, results);
        const QList<LessonHistorySession> sessions = buildLessonHistory(rows, QStringLiteral("kid"));
        QCOMPARE(sessions.size(), 1);
        QStringList shownLabels;
        QStringList shownResults;
        for (const LessonHistoryActivity &activity : sessions.first().activities()) {
            shownLabels.append(lessonActivityLabel(activity.type()));
            shownResults.append(activity.result());
            // Any status other than "Recorded" marks an entry made from a section, not from a
            // stored row. It has no time of its own, so it carries the session_time_only flag and
            // borrows the session's completion time if completed; otherwise its date stays empty.
            if (activity.status != QLatin1String("Recorded")) {
                QVERIFY(activity.row.value("session_time_only").toBool());
                QCOMPARE(activity.row.value("date_taken").toString(),
                         activity.status == QLatin1String("Completed") ? sessions.first().completedAt() : QString());
            }
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownResults, results);
    }

    void activityResult_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("expected");
        // 7 / 8 is 87.5 percent, shown as 88.
        QTest::newRow("correct of total") << QVariantMap{{"type", "spelling"}, {"total_questions", 8}, {"correct_answers", 7}}
                                          << "7 / 8 correct · 88%";
        // 1 / 8 is 12.5 percent; rounding half to even would give 12, so this case pins rounding
        // up to 13.
        QTest::newRow("half rounds up") << QVariantMap{{"type", "comp"}, {"total_questions", 8}, {"correct_answers", 1}}
                                        << "1 / 8 correct · 13%";
        // A total of 0 cannot be divided by, so the score is shown instead.
        QTest::newRow("no total, the score") << QVariantMap{{"type", "spelling"}, {"total_questions", 0}, {"score", 64}}
                                             << "64%";
        // 5 correct out of 3 is rejected, and for this reading row the score of 40 does not take
        // its place.
        QTest::newRow("more correct than asked")
            << QVariantMap{{"type", "reading"}, {"total_questions", 3}, {"correct_answers", 5}, {"score", 40}}
            << "No numeric result recorded";
        QTest::newRow("nothing") << QVariantMap{{"type", "spelling"}} << "No numeric result recorded";
        QTest::newRow("reading and time") << QVariantMap{{"type", "reading_test"}, {"reading_wpm", 92}, {"ms", 1200}}
                                          << "92 WPM · 1200 ms";
        // spelling_ms is present but not a number, and the search stops there: the usable 300
        // under ms is not tried.
        QTest::newRow("first ms key decides")
            << QVariantMap{{"type", "perceptual_spelling"}, {"spelling_ms", "n/a"}, {"ms", 300}} << "No numeric result recorded";
        QTest::newRow("lpm") << QVariantMap{{"type", "perceptual_reading_lpm"}, {"lpm", 140}} << "140 LPM";
    }

    void activityResult()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, expected);
        // Building the activity directly tests result() alone. "Recorded" matters, since entries
        // made from sections can show their status as the result.
        QCOMPARE((LessonHistoryActivity{row, QStringLiteral("Recorded")}.result()), expected);
    }

    void summaryResult()
    {
        // The numbers come from the lesson_done row, while status and level come from the reading
        // row, so the session has to combine both. The level is trimmed.
        const LhmRows rows{lhmRow("s", "lesson_done", {{"score", 75}, {"reading_wpm", 80}, {"lpm", 120}}),
                           lhmRow("s", "reading", {{"lesson_status", "completed"}, {"level", " 4 "}})};
        // The session is copied out because the list returned here is a temporary that ends with
        // the statement.
        const LessonHistorySession session = buildLessonHistory(rows, QStringLiteral("kid")).first();
        QCOMPARE(session.summaryResult(),
                 QStringLiteral("Recorded session score: 75% · Reading: 80 WPM · Perceptual reading: 120 LPM"));
        QCOMPARE(session.status(), QStringLiteral("Completed"));
        QCOMPARE(session.level(), QStringLiteral("4"));
        const LessonHistorySession partial =
            buildLessonHistory({lhmRow("s", "reading", {{"lesson_status", "partial"}})}, QStringLiteral("kid")).first();
        QCOMPARE(partial.status(), QStringLiteral("Partially completed"));
        // With no score, WPM or LPM in the rows, the summary is empty text, not a placeholder
        // message.
        QCOMPARE(partial.summaryResult(), QString());
    }

    void labels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        // A type without a fixed label falls back to its own name with the underscore shown as a
        // space, still in lower case.
        QTest::newRow("word_hunt") << "word_hunt" << "word hunt";
        QTest::newRow("comp") << "comp" << "Comprehension";
        QTest::newRow("write_words_done") << "write_words_done" << "Writing words";
        QTest::newRow("eye_kinetics_done") << "eye_kinetics_done" << "Eye kinetics";
    }

    void labels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(lessonActivityLabel(type), label);
    }

    void timeLabel()
    {
        // Text without an offset keeps its clock time as written and says that the zone is
        // unknown, instead of passing for local time.
        QCOMPARE(lessonTimeLabel(QStringLiteral("2025-03-05T14:07:00")),
                 QStringLiteral("05 Mar 2025 · 14:07 (zone not recorded)"));
        QCOMPARE(lessonTimeLabel(QStringLiteral("soon")), QStringLiteral("Date/time not recorded"));
        QCOMPARE(lessonTimeLabel(QString()), QStringLiteral("Date/time not recorded"));
        // A time with a zone is shown in the machine's local zone, so the expected text is
        // computed here; a fixed string would pass only in some zones. The English locale keeps
        // the month name independent of system settings.
        const QDateTime local = QDateTime(QDate(2025, 3, 5), QTime(12, 7), Qt::UTC).toLocalTime();
        QCOMPARE(lessonTimeLabel(QStringLiteral("2025-03-05T12:07:00Z")),
                 QLocale(QLocale::English).toString(local, QStringLiteral("dd MMM yyyy · HH:mm")) + QLatin1Char(' ')
                     + local.timeZoneAbbreviation());
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonHistoryModelTest)
#include "lesson_history_model_test.moc"
