// The road's assessment and reading report.
#include "road_screen.h"
#include "road_walks.h"

#include "../features/reports/report_cards/pdf_read_back.h"

#include "core/timer_factory.h"
#include "platform/desktop_files.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPropertyAnimation>
#include <QSqlQuery>
#include <QStandardPaths>

#include <type_traits>
#include <utility>

namespace {

constexpr const char *kPublishPath = "/v1/app/students/pieter/assessment-publish";
constexpr const char *kReportPath = "/v1/app/evaluations/ev-pieter-1/report";

// The reading report Zentaro produces for an evaluation's fields, in Afrikaans.
QByteArray rrZentaroReadingReport(const QJsonObject &fields)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        const QString learner = fields.value("name").toString().section(QStringLiteral(" \u2014 "), 0, 0);
        const QStringList lines{
            QStringLiteral("Leesverslag"),
            QStringLiteral("Leerder: ") + learner,
            QStringLiteral("Een minuut lees: %1").arg(fields.value("one_minute_reading").toInt()),
            QStringLiteral("Vormwaarneming: %1").arg(fields.value("form_perception").toInt()),
            QStringLiteral("Opeenvolging: %1").arg(fields.value("sequence").toInt()),
            QStringLiteral("Ouditief: %1").arg(fields.value("auditory").toInt()),
            QStringLiteral("Ruimtelike verhoudings: %1").arg(fields.value("spacial_relations").toInt()),
        };
        for (int n = 0; n < lines.size(); ++n)
            painter.drawText(40, 60 + n * 24, lines.at(n));
    }
    return bytes;
}

// Whether nothing on the screen is still sliding into place: a person waits for that before the
// next press.
bool rrMotionSettled()
{
    // What waits for a slide's end runs once the events already posted have been handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (QWidget *widget : Road::shownWidgets()) {
        for (QPropertyAnimation *motion : widget->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly)) {
            if (motion->state() == QAbstractAnimation::Running)
                return false;
        }
    }
    return true;
}

// The journey's next section, once the page has come to rest.
void rrNextSection(int section)
{
    QVERIFY(QTest::qWaitFor(&rrMotionSettled, Road::kScreenLimitMs));
    ROAD_CLICK(QStringLiteral("Volgende afdeling"));
    ROAD_TEXT_SHOWN(QStringLiteral("Afdeling %1 van 8").arg(section));
    QVERIFY(QTest::qWaitFor(&rrMotionSettled, Road::kScreenLimitMs));
}

// The first shown control of type T after the label `label` (a person reads down the page to the
// control under its heading) whose text is `text`, or any text when `text` is null.
template<typename T>
T *rrAfter(const QString &label, const QString &text = QString())
{
    bool passed = false;
    for (QWidget *widget : Road::shownWidgets()) {
        if (auto *heading = qobject_cast<QLabel *>(widget); heading && heading->text() == label) {
            passed = true;
            continue;
        }
        if (!passed)
            continue;
        auto *control = qobject_cast<T *>(widget);
        if (!control)
            continue;
        if constexpr (std::is_base_of_v<QAbstractButton, T>) {
            if (!text.isNull() && control->text() != text)
                continue;
        }
        return control;
    }
    return nullptr;
}

void rrPressAfter(const QString &label, const QString &text)
{
    QAbstractButton *button = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (button = rrAfter<QAbstractButton>(label, text)) != nullptr; }, Road::kScreenLimitMs),
             qPrintable(QStringLiteral("no '%1' under '%2'").arg(text, label)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Marks tile `number` under `label` correct.
void rrMarkTile(const QString &label, int number)
{
    rrPressAfter(label, QStringLiteral("%1\n\u2212").arg(number));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return rrAfter<QAbstractButton>(label, QStringLiteral("%1\n\u2713").arg(number)); },
                            Road::kScreenLimitMs));
}

void rrTypeAfter(const QString &label, const QString &text)
{
    QLineEdit *field = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (field = rrAfter<QLineEdit>(label)) != nullptr; }, Road::kScreenLimitMs),
             qPrintable(label));
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, text);
}

// The card's metric `label` reads `value`.
void rrMetricReads(const QString &label, const QString &value)
{
    QTRY_COMPARE_WITH_TIMEOUT(rrAfter<QLabel>(label) ? rrAfter<QLabel>(label)->text() : QString(), value, Road::kScreenLimitMs);
}

// The graded reading test from its card: the learner's story at his pace, its quiz answered right,
// and back on the card with what was measured.
void rrGradedReading()
{
    // Not tested yet; the level is the learner's, from his programme.
    rrMetricReads(QStringLiteral("WPM"), QStringLiteral("-"));
    rrMetricReads(QStringLiteral("Comprehension %"), QStringLiteral("-"));
    rrMetricReads(QStringLiteral("Reading Level Used"), QStringLiteral("4.0"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor(&rrMotionSettled, Road::kScreenLimitMs));
    ROAD_CLICK(QStringLiteral("Begin Toets"));
    Road::readTheStoryAndAnswerItsQuiz();
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("4 / 4"));
    ROAD_CLICK(QStringLiteral("Terug na les"));
    // Back on the card, which now shows the measured speed, the quiz's score and the story's level.
    ROAD_TEXT_SHOWN(QStringLiteral("Lees 85.0 WPM, Begrip 100.0%"));
    ROAD_TEXT_SHOWN(QStringLiteral("Afdeling 2 van 8"));
    rrMetricReads(QStringLiteral("WPM"), QStringLiteral("85.0"));
    rrMetricReads(QStringLiteral("Comprehension %"), QStringLiteral("100.0"));
    rrMetricReads(QStringLiteral("Reading Level Used"), QStringLiteral("4.0"));
}

// From the centre dashboard: the learner's dashboard, its Evaluate tool, a new assessment in
// Kestrova, every section's scores through its controls, the results, and the send.
void walkAssessment()
{
    // The graded reading runs at the learner's 85 words a minute, thirty times faster.
    TimerFactory::setLessonPacingSpeedForTesting(30);
    Road::ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    Road::openLearnerDashboard(QStringLiteral("pieter"), Road::kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("⚙ Lesson settings"));
    ROAD_CLICK(QStringLiteral("Teacher mission control settings"));
    ROAD_CLICK(QStringLiteral("Evaluate"));
    // The learner's evaluations in Zentaro: none yet.
    ROAD_TEXT_SHOWN(QStringLiteral("No evaluations yet."));
    ROAD_CLICK(QStringLiteral("Record an assessment in Kestrova"));

    // The journey speaks the learner's language.
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluasie Reis"));
    ROAD_TEXT_SHOWN(QStringLiteral("Afdeling 1 van 8"));
    ROAD_TEXT_SHOWN(QStringLiteral("Taal: Afrikaans"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("0-200"), oneMinute);
    QTest::mouseClick(oneMinute, Qt::LeftButton);
    QTest::keyClicks(oneMinute, QStringLiteral("30"));
    ROAD_TEXT_SHOWN(QStringLiteral("Subtotaal: 30.00"));
    // Below 38 words the assessment takes the basic skills path.
    ROAD_TEXT_SHOWN(QStringLiteral("Roete: Basiese Vaardighede"));

    rrNextSection(2);
    // The graded reading test is optional on that path; this learner takes it.
    ROAD_TEXT_SHOWN(QStringLiteral("Opsioneel vir Basiese Vaardighede. Indien dit nie getoets word nie, ontvang Zentaro 0 met "
                                   "\u2019n verduideliking: nie getoets nie."));
    ROAD_TEXT_SHOWN(QStringLiteral("Graad Lees + Begrip Toets"));
    rrGradedReading();
    if (QTest::currentTestFailed())
        return;

    rrNextSection(3);
    ROAD_TEXT_SHOWN(QStringLiteral("Vormwaarneming"));
    rrPressAfter(QStringLiteral("Grafiek A"), QStringLiteral("8"));
    for (int tile = 1; tile <= 3; ++tile)
        rrMarkTile(QStringLiteral("Grafiek B"), tile);
    ROAD_TEXT_SHOWN(QStringLiteral("Totaal: 11 / 14"));

    rrNextSection(4);
    ROAD_TEXT_SHOWN(QStringLiteral("Opeenvolging"));
    rrPressAfter(QStringLiteral("Grafiek A"), QStringLiteral("7"));
    ROAD_TEXT_SHOWN(QStringLiteral("Totaal: 7 / 10"));

    rrNextSection(5);
    ROAD_TEXT_SHOWN(QStringLiteral("Ouditief"));
    const QStringList steps{QStringLiteral("Stap 1 / 3"), QStringLiteral("Stap 2 / 3"), QStringLiteral("Stap 3 / 4"),
                            QStringLiteral("Stap 4 / 4"), QStringLiteral("Stap 5 / 5"), QStringLiteral("Stap 6 / 5"),
                            QStringLiteral("Stap 7 / 6"), QStringLiteral("Stap 8 / 6")};
    const QStringList stepScores{"2", "3", "4", "3", "5", "4", "6", "5"};
    for (int step = 0; step < steps.size(); ++step)
        rrPressAfter(steps.at(step), stepScores.at(step));
    ROAD_TEXT_SHOWN(QStringLiteral("Totaal: 32 / 36"));

    rrNextSection(6);
    ROAD_TEXT_SHOWN(QStringLiteral("Ruimtelike Verhoudings"));
    for (int tile = 1; tile <= 4; ++tile)
        rrMarkTile(QStringLiteral("Kaart 1"), tile);
    for (int tile = 1; tile <= 3; ++tile)
        rrMarkTile(QStringLiteral("Kaart 2"), tile);
    ROAD_TEXT_SHOWN(QStringLiteral("Totaal: 7 / 10"));

    rrNextSection(7);
    ROAD_TEXT_SHOWN(QStringLiteral("Dominansie en Oogbeweging"));
    rrPressAfter(QStringLiteral("Oog Dominansie"), QStringLiteral("R"));
    rrPressAfter(QStringLiteral("Oor Dominansie"), QStringLiteral("L"));
    rrPressAfter(QStringLiteral("Hand Dominansie"), QStringLiteral("R"));
    rrPressAfter(QStringLiteral("Kruis-dominansie"), QStringLiteral("Ja"));
    rrTypeAfter(QStringLiteral("Oogbeweging"), QStringLiteral("goed"));

    rrNextSection(8);
    ROAD_TEXT_SHOWN(QStringLiteral("Spelling"));
    rrTypeAfter(QStringLiteral("Spelling Graad"), QStringLiteral("3"));
    rrTypeAfter(QStringLiteral("Spelling Kwartaal/Termyn"), QStringLiteral("2"));
    rrPressAfter(QStringLiteral("Wilkins toets"), QStringLiteral("Nee"));
    QVERIFY(QTest::qWaitFor(&rrMotionSettled, Road::kScreenLimitMs));
    ROAD_CLICK(QStringLiteral("Gaan resultate na"));

    // The results, in Afrikaans where the screen has both languages.
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluasie Resultate"));
    ROAD_TEXT_SHOWN(QStringLiteral("Resultate gestoor. Gaan dit na voordat jy dit na Zentaro stuur."));
    ROAD_TEXT_SHOWN(QStringLiteral("85 WPM"));
    const QList<std::pair<QString, QString>> results{
        {"One Minute Reading", "30"}, {"Graded Reading Speed", "85.0"}, {"Comprehension %", "100.0"},
        {"Reading Level Used", "4"},  {"Total", "12 / 16"},             {"Eye Movement", "goed"},
        {"Spelling Term", "2"},       {"Wilkins Test", "No"}};
    for (const std::pair<QString, QString> &row : results) {
        QLabel *shownValue = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (shownValue = rrAfter<QLabel>(row.first)) != nullptr; }, Road::kScreenLimitMs));
        QCOMPARE(shownValue->text(), row.second);
    }
    // The learner has no Zentaro evaluation yet: this one is sent as the first.
    ROAD_CLICK(QStringLiteral("Stuur eerste evaluasie na Zentaro"));
    ROAD_TEXT_SHOWN(QStringLiteral("Zentaro: stoor bevestig"));
    ROAD_TEXT_SHOWN(QStringLiteral("In Zentaro gestoor. Jou Kestrova-kopie bly ook beskikbaar."));

    // Back to the journey, and out of it with a save on this computer.
    ROAD_CLICK(QStringLiteral("Terug na assessering"));
    ROAD_TEXT_SHOWN(QStringLiteral("Afdeling 8 van 8"));
    QVERIFY(QTest::qWaitFor(&rrMotionSettled, Road::kScreenLimitMs));
    ROAD_CLICK(QStringLiteral("Stoor en verlaat"));
    ROAD_CLICK(QStringLiteral("Stoor op toestel en verlaat"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Evaluate"), evaluate);

    // One assessment of this learner on this computer, with the scores entered.
    QSqlDatabase database = Road::programDatabase();
    QVERIFY(database.isOpen());
    QSqlQuery rows(database);
    QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM evaluations WHERE studentId = 'pieter'")) && rows.next());
    QCOMPARE(rows.value(0).toInt(), 1);
    QSqlQuery row(database);
    QVERIFY(row.exec(QStringLiteral("SELECT studentName, oneMinuteReadingScore, formPerceptionTotal, sequenceTotal, "
                                    "auditoryTotal, spacialRelationsTotal, spellingTerm, syncStatus, remoteEvaluationSlug, "
                                    "reportGenerated, gradedReadingSpeed, comprehensionScore, readingLevelUsed, sections_json "
                                    "FROM evaluations WHERE studentId = 'pieter'"))
            && row.next());
    QCOMPARE(row.value(0).toString(), Road::kLearners.at(1));
    const QList<int> totals{30, 11, 7, 32, 7};
    for (int column = 0; column < totals.size(); ++column)
        QCOMPARE(row.value(column + 1).toInt(), totals.at(column));
    QCOMPARE(row.value(6).toString(), QStringLiteral("2"));
    QCOMPARE(row.value(7).toString(), QStringLiteral("synced"));
    QCOMPARE(row.value(8).toString(), QStringLiteral("ev-pieter-1"));
    QCOMPARE(row.value(9).toInt(), 1);
    // The graded reading: its speed and score, the story's level, and its section completed.
    QCOMPARE(row.value(10).toDouble(), 85.0);
    QCOMPARE(row.value(11).toDouble(), 100.0);
    QCOMPARE(row.value(12).toInt(), 4);
    const QJsonObject reading =
        QJsonDocument::fromJson(row.value(13).toString().toUtf8()).object().value(QStringLiteral("reading")).toObject();
    QCOMPARE(reading.value(QStringLiteral("inputs")).toArray(), (QJsonArray{85.0, 100.0}));
    QCOMPARE(reading.value(QStringLiteral("completed")).toBool(), true);
    // Its reading and its quiz are the assessment's result rows, under the learner only.
    QSqlQuery resultRows(database);
    QVERIFY(resultRows.exec(QStringLiteral("SELECT r.type, r.student_slug FROM results r "
                                           "JOIN evaluations e ON r.session_id = e.id ORDER BY r.type")));
    QStringList rowsSaved;
    while (resultRows.next())
        rowsSaved.append(resultRows.value(0).toString() + QLatin1Char(':') + resultRows.value(1).toString());
    QCOMPARE(rowsSaved, (QStringList{QStringLiteral("comprehension:pieter"), QStringLiteral("reading:pieter")}));
    Road::closeTheWindow();
}

// The file the program last asked the desktop's file manager to show.
QString &rrShownFile()
{
    static QString path;
    return path;
}

// The centre's Report Card tab: the saved assessment's reading report, downloaded to this computer
// and shown in the file manager.
void walkReadingReport()
{
    // The file manager is the desktop's: its stand-in records which file it was asked to show.
    DesktopFiles::setLauncherForTesting(
        {[](const QUrl &) { return true; }, [](QString path) -> QCoro::Task<bool> {
             rrShownFile() = path;
             co_return true;
         }});
    Road::ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    // The tab's report workspace lists the centre's learners, none with a chosen evaluation yet.
    ROAD_TEXT_SHOWN(QStringLiteral("Report Cards & Assessments"));
    ROAD_TEXT_SHOWN(QStringLiteral("Choose a synced evaluation first"));
    // The saved assessments are made when their section opens.
    ROAD_CLICK(QStringLiteral("Saved assessment history"));
    ROAD_TEXT_SHOWN(QStringLiteral("Report Card Records"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Select Pieter Botha"), row);
    ROAD_CLICK(QStringLiteral("Report card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Choose which report to download for this evaluation."));
    ROAD_CLICK(QStringLiteral("Reading Report (PDF)"));
    ROAD_TEXT_SHOWN(QStringLiteral("Reading Report (PDF) downloaded."));
    ROAD_CLICK(QStringLiteral("Show downloaded file"));
    QTRY_VERIFY_WITH_TIMEOUT(!rrShownFile().isEmpty(), Road::kScreenLimitMs);

    // The file is there, in the user's Downloads folder, and reads as the learner's report.
    const QFileInfo file(rrShownFile());
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QCOMPARE(file.absolutePath(), QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).absolutePath());
    QFile pdf(file.filePath());
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const pdf_read_back::ReadBack read(pdf.readAll());
    QVERIFY(read.isValid());
    const QString text = read.text();
    for (const QString &line : {QStringLiteral("Leesverslag"), Road::kLearners.at(1), QStringLiteral("Een minuut lees: 30"),
                                QStringLiteral("Vormwaarneming: 11"), QStringLiteral("Opeenvolging: 7"),
                                QStringLiteral("Ouditief: 32"), QStringLiteral("Ruimtelike verhoudings: 7")})
        QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral(" not in: ") + text));
    DesktopFiles::resetLauncherForTesting();
    Road::closeTheWindow();
}

// After the played lesson: Pieter's lesson history, reached from his dashboard's reports, lists the
// lesson with its reading; each page is left through its own back control.
void walkLessonHistory()
{
    Road::ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    Road::openLearnerDashboard(Road::kLearnerSlugs.at(1), Road::kLearners.at(1));
    // The crew tools fold out under the teacher's mission control.
    ROAD_CLICK(QStringLiteral("Teacher mission control settings"));
    ROAD_CLICK(QStringLiteral("Reports & Assessments"));
    ROAD_TEXT_SHOWN(QStringLiteral("Student reports & assessments"));
    ROAD_CLICK(QStringLiteral("Lesson history & results"));
    ROAD_TEXT_SHOWN(Road::kStory);
    ROAD_TEXT_SHOWN(QStringLiteral("1 sessions"));
    // The session's card opens to its activities.
    QAbstractButton *header = nullptr;
    for (QWidget *widget : Road::shownWidgets()) {
        if (widget->objectName() == QLatin1String("lessonHistoryCardHeader"))
            header = qobject_cast<QAbstractButton *>(widget);
    }
    QVERIFY2(header || Road::reportMissing(QStringLiteral("no lesson card")), "lesson card");
    QTest::mouseClick(header, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("85 WPM"));
    Road::pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Student reports & assessments"));
    QTRY_VERIFY_WITH_TIMEOUT(!Road::textShown(Road::kStory), Road::kScreenLimitMs);
    Road::pressBack();
    QTRY_VERIFY_WITH_TIMEOUT(!Road::textShown(QStringLiteral("Student reports & assessments")), Road::kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Reports & Assessments"), reportsTile);
    Road::closeTheWindow();
}

const Road::WalkRegistration assessWalk("assess", &walkAssessment);
const Road::WalkRegistration historyWalk("lessonHistory", &walkLessonHistory);
const Road::WalkRegistration reportWalk("readingReport", &walkReadingReport);

} // namespace

namespace Road {

void seedReport(Backends &backends)
{
    FakeBackend &backend = backends.backend;
    // Zentaro makes the reading report from the evaluation it was sent.
    backend.route("GET", QLatin1String(kReportPath), [&backend](const FakeRequest &) {
        QJsonObject fields;
        for (const FakeRequest &request : backend.requests()) {
            if (request.method == "POST" && request.path == QLatin1String(kPublishPath))
                fields = request.json().toObject().value("fields").toObject();
        }
        return FakeReply::raw(rrZentaroReadingReport(fields), "application/pdf")
            .header("Content-Disposition", "attachment; filename=\"Leesverslag Pieter.pdf\"");
    });
    backend.route("POST", QLatin1String(kPublishPath),
                  FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "ev-pieter-1"},
                                              {"zentaroStudentSlug", "z-pieter"},
                                              {"syncStatus", "fully_synced"}}));
    backend.route("GET", QStringLiteral("/v1/app/students/pieter/zentaro-evaluations"),
                  FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}, {"slug", "z-pieter"}}},
                                              {"items", QJsonArray{}}}));
}

void lessonHistoryAfterTheLesson(Backends &backends)
{
    runProgramPhase(backends, "lessonHistory");
}

void assessAndReport(Backends &backends)
{
    runProgramPhase(backends, "assess");
    if (QTest::currentTestFailed())
        return;
    // Zentaro received the assessment once, under the learner, with the scores as entered.
    QList<QJsonObject> published;
    for (const FakeRequest &request : backends.backend.requests()) {
        if (request.method == "POST" && request.path == QLatin1String(kPublishPath))
            published.append(request.json().toObject());
    }
    QCOMPARE(published.size(), 1);
    const QJsonObject fields = published.first().value("fields").toObject();
    QVERIFY2(fields.value("name").toString().startsWith(kLearners.at(1)), qPrintable(fields.value("name").toString()));
    QCOMPARE(fields.value("language").toString(), QStringLiteral("afrikaans"));
    QCOMPARE(published.first().value("path").toString(), QStringLiteral("basicSkills"));
    const QList<std::pair<QString, int>> scores{
        {"one_minute_reading", 30}, {"form_perception", 11}, {"sequence", 7}, {"auditory", 32}, {"spacial_relations", 7}};
    for (const std::pair<QString, int> &score : scores)
        QCOMPARE(fields.value(score.first).toInt(-1), score.second);
    // Eye, hand, ear.
    QCOMPARE(fields.value("eye_hand_ear").toString(), QStringLiteral("R/R/L"));
    QCOMPARE(fields.value("eye_muscle_movement").toString(), QStringLiteral("goed"));
    // The graded reading as measured, so none of the basic skills path's not-tested notes.
    QCOMPARE(fields.value("speed_reading").toInt(-1), 85);
    QCOMPARE(fields.value("comprehension").toInt(-1), 100);
    const QJsonObject information = published.first().value("information").toObject();
    QCOMPARE(information.value("test_level").toVariant().toString(), QStringLiteral("4"));
    QCOMPARE(information.value("current_reading_speed").toVariant().toString(), QStringLiteral("85"));
    QCOMPARE(information.value("current_comprehension").toVariant().toString(), QStringLiteral("100"));
    QVERIFY2(!information.value("feedback").toString().contains(QStringLiteral("not tested")),
             qPrintable(information.value("feedback").toString()));

    runProgramPhase(backends, "readingReport");
    if (QTest::currentTestFailed())
        return;
    // The report asked for is the reading report of the evaluation Zentaro confirmed, as a PDF.
    int asked = 0;
    for (const FakeRequest &request : backends.backend.requests()) {
        if (request.method == "GET" && request.path == QLatin1String(kReportPath)) {
            ++asked;
            QCOMPARE(request.queryValue(QStringLiteral("report_type")), QStringLiteral("reading-report"));
            QCOMPARE(request.queryValue(QStringLiteral("format")), QStringLiteral("pdf"));
        }
    }
    QCOMPARE(asked, 1);
}

} // namespace Road
