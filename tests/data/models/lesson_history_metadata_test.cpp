/*
 * Checks the free functions historyText and lessonHistoryMetadata against tables of input and
 * expected output. Qt Test runs a slot ending in _data first, then calls the slot of the same name
 * once per table row, where QFETCH reads the columns by name. The larger table pins which source
 * wins for a finished lesson's context and time: first what the session's earlier rows hold, then
 * the flags and clock passed in.
 */
#include "test_environment.h"

#include "data/models/lesson_history_model.h"

#include <QTest>
#include <QTimeZone>

class LessonHistoryMetadataTest : public QObject
{
    Q_OBJECT

private slots:
    void historyText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << "";
        // This QVariant is valid yet holds a null pointer, so testing validity alone would not
        // give empty text.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "";
        QTest::newRow("padded text") << QVariant(" home \n") << "home";
        QTest::newRow("number") << QVariant(12) << "12";
    }
    void historyText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::historyText(value), expected);
    }

    void metadata_data()
    {
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("allDone");
        QTest::addColumn<bool>("inClass");
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QStringList>("expected");

        // now (14:07:00.250 at +02:00) as the finish writes it
        const QString nowText = QStringLiteral("2025-03-05T12:07:00.250Z");
        // Its date_taken must not pass for the finish time: cases that hold only this row expect
        // nowText.
        const QVariantMap reading{{"type", "reading"}, {"session_id", "s1"}, {"date_taken", "2025-03-05T12:00:00Z"}};
        const QVariantMap stored{{"type", "spelling"},
                                 {"lesson_context", "class"},
                                 {"lesson_completed_at", "2025-03-01T08:00:00+02:00"}};
        // The type counts as lesson_done despite its padding and capitals, so this row's
        // date_taken can serve as the completion time.
        const QVariantMap oldDone{{"type", " Lesson_Done "}, {"date_taken", "2025-03-02 10:00:00"}};

        QTest::newRow("first home finish") << true << true << false << QVariantList{reading}
                                           << QStringList{"home", nowText, "completed"};
        QTest::newRow("first home finish, partial")
            << true << false << false << QVariantList{} << QStringList{"home", nowText, "partial"};
        // Stored values come back verbatim, +02:00 offset included, and beat the home flag, so a
        // second finish does not move the lesson.
        QTest::newRow("stored class and time kept over home")
            << true << true << false << QVariantList{reading, stored}
            << QStringList{"class", "2025-03-01T08:00:00+02:00", "completed"};
        // The stored context, once trimmed, beats the class flag. "yesterday" cannot be parsed,
        // and the fallback is now, not the date of oldDone.
        QTest::newRow("unreadable stored time gives now")
            << false << true << true
            << QVariantList{QVariantMap{{"lesson_context", " home "}, {"lesson_completed_at", "yesterday"}}, oldDone}
            << QStringList{"home", nowText, "completed"};
        // An earlier lesson_done row without a context gives "unknown" even though inClass is
        // true. The status still follows allDone, here false.
        QTest::newRow("lesson done without context")
            << true << false << true << QVariantList{reading, oldDone}
            << QStringList{"unknown", "2025-03-02 10:00:00", "partial"};
        QTest::newRow("home over class") << true << true << true << QVariantList{reading}
                                         << QStringList{"home", nowText, "completed"};
        QTest::newRow("class") << false << true << true << QVariantList{reading}
                               << QStringList{"class", nowText, "completed"};
        QTest::newRow("neither") << false << false << false << QVariantList{}
                                 << QStringList{"unknown", nowText, "partial"};
    }
    void metadata()
    {
        QFETCH(bool, home);
        QFETCH(bool, allDone);
        QFETCH(bool, inClass);
        QFETCH(QVariantList, rows);
        QFETCH(QStringList, expected);
        QList<QVariantMap> sessionRows;
        for (const QVariant &row : rows)
            sessionRows.append(row.toMap());
        const QVariantList sections{
            QVariantMap{{"key", "reading"}, {"title", "Reading"}, {"completed", true}, {"status", "completed"}},
            QVariantMap{{"key", "spelling"},
                        {"title", "Spelling"},
                        {"completed", false},
                        {"status", "not_completed"},
                        {"type", "spelling"},
                        {"totalQuestions", 8},
                        {"correctAnswers", 6},
                        {"accuracyPercent", 75.0}}};
        const QDateTime now(QDate(2025, 3, 5), QTime(14, 7, 0, 250), QTimeZone(2 * 3600));

        const QVariantMap metadata = lessonHistoryMetadata(home, allDone, now, sessionRows, sections, inClass);

        // QVariantMap keeps its keys sorted, so this compares the exact set and an extra key
        // fails.
        QCOMPARE(metadata.keys(), QStringList({"lesson_completed_at", "lesson_context", "lesson_sections_json",
                                               "lesson_status"}));
        QCOMPARE(metadata.value("lesson_context").toString(), expected.at(0));
        QCOMPARE(metadata.value("lesson_completed_at").toString(), expected.at(1));
        QCOMPARE(metadata.value("lesson_status").toString(), expected.at(2));
        // Keys come out sorted within each object, whatever their insertion order, and 75.0 is
        // written as 75.
        QCOMPARE(metadata.value("lesson_sections_json").toString(),
                 QStringLiteral("[{\"completed\":true,\"key\":\"reading\",\"status\":\"completed\",\"title\":"
                                "\"Reading\"},{\"accuracyPercent\":75,\"completed\":false,\"correctAnswers\":6,"
                                "\"key\":\"spelling\",\"status\":\"not_completed\",\"title\":\"Spelling\","
                                "\"totalQuestions\":8,\"type\":\"spelling\"}]"));
    }

    void noSectionsIsAnEmptyList()
    {
        const QVariantMap metadata = lessonHistoryMetadata(false, false, QDateTime::currentDateTimeUtc(), {}, {}, false);
        QCOMPARE(metadata.value("lesson_sections_json").toString(), QStringLiteral("[]"));
    }
};

// The .moc include that follows supplies the meta-object code for a Q_OBJECT class declared in a
// .cpp file.
KESTROVA_GUILESS_TEST_MAIN(LessonHistoryMetadataTest)
#include "lesson_history_metadata_test.moc"
