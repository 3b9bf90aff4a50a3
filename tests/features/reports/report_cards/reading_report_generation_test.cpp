/*
 * Drives the report card screen from picking a source to the uploaded PDF, with a fake backend, a
 * local database and real dialogs in place. Each test starts a generation task on the screen's
 * state, answers the sheet and dialogs the task waits for, and then awaits it. Results are read
 * from the outside: the requests the backend recorded, the text of the uploaded PDF and the snack
 * bar message. The upload route looks at fields of the test class when the request comes in, so a
 * test can change status, delay or account after init has run. A task must not be awaited before
 * its dialogs are answered, since it cannot finish until then.
 */
#include "pdf_read_back.h"
#include "report_card_screen_support.h"
#include "test_environment.h"

#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/report_card_create_dialog.h"
#include "features/reports/report_cards/report_card_generation.h"
#include "features/reports/report_cards/report_card_info_dialog.h"
#include "kit/ui/overlay_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace reading_generation_test {

const QString kEvaluationList = QStringLiteral("/v1/app/students/kid-a/zentaro-evaluations");
// Prefix of the card routes. cardCalls cuts it off, so the tests compare short paths such as
// "/new-card/file".
const QString kCards = QStringLiteral("/v1/app/students/kid-a/report-cards");
const QString kNoEvaluations =
    QStringLiteral("No evaluations available. Sync a Zentaro evaluation or save a Kestrova assessment first.");

// A saved assessment whose stored values differ from what addLessons records: speed 101 against a
// last lesson of 110, and 6 classes against 4 lessons. The number printed in a report therefore
// shows which source it came from. Blank feedback makes it an assessment without a comment.
EvaluationSession localAssessment(const QString &id, const QString &feedback = QStringLiteral("Reads with care."))
{
    EvaluationSession session = EvaluationSession::initial(id, "kid-a", 3, QStringLiteral("Ana Smit"), AppLanguage::en);
    session.path = EvaluationPath::basicSkills;
    session.gradedReadingSpeed = 95;
    session.comprehensionScore = 70;
    session.readingLevelUsed = 3;
    session.formPerceptionTotal = 9;
    session.sequenceTotal = 8;
    session.auditoryTotal = 7;
    session.spacialRelationsTotal = 6;
    session.infoCurrentReadingSpeed = 101;
    session.infoNoClasses = 6;
    session.infoFeedback = feedback;
    session.lastUpdated = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    return session;
}

// With `complete` false the language field is left out, which is enough for the listing to refuse
// the evaluation and name it in the snack bar.
QJsonObject evaluation(const QString &slug, const QString &name, bool complete)
{
    QJsonObject fields{{"form_perception", 9}, {"sequence", 8}, {"auditory", 7}, {"spacial_relations", 6}};
    if (complete)
        fields.insert("language", "english");
    return QJsonObject{{"evaluationSlug", slug}, {"name", name}, {"grade", 3}, {"fields", fields}};
}

FakeReply evaluationList(const QJsonArray &items)
{
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}, {"slug", "kid-a"}}}, {"items", items}});
}

// The id is fixed at "new-card", so the upload, approve and share requests that follow a creation
// have paths known in advance. uploadedPdf relies on it too.
QJsonObject cardItem(qint64 revision)
{
    return QJsonObject{{"item", QJsonObject{{"id", "new-card"}, {"studentSlug", "kid-a"}, {"title", "R"},
                                            {"reportType", "reading-report"}, {"reviewManaged", true},
                                            {"contentRevision", revision}}}};
}

// Lists the requests that change something, in the order they arrived. Creating a card posts to
// the prefix itself, so nothing is left of the path and the entry is "POST " with a trailing
// space.
QStringList cardCalls(const FakeBackend &backend)
{
    QStringList calls;
    for (const FakeRequest &request : backend.requests()) {
        if (request.path.startsWith(kCards) && request.method != "GET")
            calls << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path.mid(kCards.size());
    }
    return calls;
}

// Body of the first upload, or empty bytes if there was none, in which case the read-back has no
// report text to find.
QByteArray uploadedPdf(const FakeBackend &backend)
{
    for (const FakeRequest &request : backend.requests()) {
        if (request.method == "PUT" && request.path == kCards + "/new-card/file")
            return request.body;
    }
    return {};
}


// Each test gets a new fixture and screen from init. The helpers below stand in for the user: pick
// answers the source sheet and create answers the create dialog, both waiting until their target
// is on the screen.
class ReadingReportGenerationTest : public QObject
{
    Q_OBJECT
private:
    // The fixture is built from these, so they are declared first and are destroyed after it.
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    // Set again by each init. It belongs to the fixture's lifetime and is not to be used once
    // cleanup has reset m_f.
    ReportCardScreen *m_screen = nullptr;
    // Status of the answer to the PUT; a value other than 200 makes the route send an error body
    // instead of a card.
    int m_uploadStatus = 200;
    std::chrono::milliseconds m_uploadDelay{0};
    // The account changes while the upload is under way, before its answer.
    bool m_switchDuringUpload = false;

    ReportCardScreenState &state() { return *m_screen->state(); }

    void saveLocal(const EvaluationSession &session)
    {
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(session));
    }

    // Four finished lessons on 1 to 4 March, each with a reading result under the same session id.
    // Two rows per session must still count as one class, so a report shows 4 classes and not 8.
    void addLessons()
    {
        for (int day = 1; day <= 4; ++day) {
            const QString session = QStringLiteral("s%1").arg(day);
            const QString date = QStringLiteral("2025-03-0%1T10:00:00").arg(day);
            m_f->side->exec(QStringLiteral("INSERT INTO results (student_slug, session_id, type, story, date_taken, "
                                           "total_questions, correct_answers, score) "
                                           "VALUES ('kid-a', ?, 'lesson_done', 'Story', ?, 0, 0, 0)"),
                            {session, date});
            // The speeds come out as 90, 100, 110 and 110: day 4 gives 80 + 40 - 10. The latest
            // speed is thus 110, which no saved assessment here contains.
            m_f->side->exec(QStringLiteral("INSERT INTO results (student_slug, session_id, type, story, date_taken, "
                                           "reading_wpm, total_questions, correct_answers, score) "
                                           "VALUES ('kid-a', ?, 'reading', 'Story', ?, ?, 0, 0, 0)"),
                            {session, date, 80 + day * 10 - (day == 4 ? 10 : 0)});
        }
    }

    // Looks at the topmost sheet over the screen. Null means that no sheet is open or that the top
    // one holds something other than the source picker, so it serves both for waiting and for
    // proving absence.
    EvaluationSourcePicker *picker() const
    {
        const QList<OverlaySheet *> open = OverlaySheet::openOver(m_screen);
        return open.isEmpty() ? nullptr : qobject_cast<EvaluationSourcePicker *>(open.last()->content());
    }

    // Closed dialogs may still be children of the window, so hidden ones are passed over. This
    // matters where a test opens the same kind of dialog twice.
    template<typename Dialog>
    Dialog *openDialog() const
    {
        for (Dialog *dialog : m_f->navigator->window()->findChildren<Dialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // `index` counts the entries from the top of the sheet, as listingAndChoosing reads them.
    void pick(int index)
    {
        QTRY_VERIFY(picker());
        QTest::mouseClick(qobject_cast<QPushButton *>(picker()->entries().at(index)), Qt::LeftButton);
    }

    void create(bool publish)
    {
        QTRY_VERIFY(openDialog<ReportCardCreateDialog>());
        ReportCardCreateDialog *dialog = openDialog<ReportCardCreateDialog>();
        // The dialog must already offer the reading report and its title, because the tests
        // continue without choosing a type.
        QCOMPARE(dialog->typeBox()->currentData().toString(), QStringLiteral("reading-report"));
        QCOMPARE(dialog->titleField()->text(), QStringLiteral("Kestrova Reading Report"));
        dialog->publishSwitch()->setChecked(publish);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        // The routes are set before the screen is opened, so that its first loading already meets
        // them. The upload settings are put back as well, since the test object is shared by all
        // test functions.
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_uploadStatus = 200;
        m_uploadDelay = std::chrono::milliseconds(0);
        m_switchDuringUpload = false;
        m_f->addStudent("kid-a", "Ana Smit");
        m_f->backend.overrideRoute("GET", kEvaluationList, evaluationList({}));
        // One wildcard route serves creation and both review steps. Approve and share echo the
        // revision they were sent, while a new card starts at revision 1 with status 201.
        m_f->backend.overrideRoute("POST", kCards + "*", [](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/approve")) || request.path.endsWith(QLatin1String("/share-to-parents")))
                return FakeReply::json(cardItem(request.json()["revision"].toInt()));
            return FakeReply::json(cardItem(1), 201);
        });
        // The fields are read at each request, not when the route is set. The account change
        // happens inside the handler, so it falls after the request was sent and before its answer
        // is delivered. A successful upload moves the card to revision 2.
        m_f->backend.overrideRoute("PUT", kCards + "*", [this](const FakeRequest &) {
            if (m_switchDuringUpload)
                SessionScopeChanges::sessionChanged(true);
            FakeReply reply = m_uploadStatus == 200 ? FakeReply::json(cardItem(2))
                                                    : FakeReply::json(QJsonObject{{"error", "storage down"}}, m_uploadStatus);
            reply.after(m_uploadDelay);
            return reply;
        });
        m_f->backend.overrideRoute("POST", QStringLiteral("/v1/app/students/kid-a/assessment-publish"),
                                   FakeReply::json(QJsonObject{{"remoteEvaluationSlug", "ev-9"}}));
        m_screen = m_f->open("kid-a", std::make_shared<RecordingReportCardDialogs>());
        // Tests start only after the first loading has ended and the student's row is there, so no
        // request of the opening screen runs into their own steps.
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
        QTRY_VERIFY(state().studentRow().has_value());
    }

    void cleanup()
    {
        m_f.reset();
        // The fixture goes first, then the wait lets background work that is still running come to
        // an end before the next test starts.
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void listingAndChoosing()
    {
        // Nothing at all: the text, no sheet.
        awaitTask(state().generateKestrovaReadingReport());
        QVERIFY(!picker());
        QCOMPARE(m_f->navigator->snackBarMessage(), kNoEvaluations);

        // An evaluation without language beside a usable one and a saved assessment.
        saveLocal(localAssessment("e-1"));
        m_f->backend.overrideRoute("GET", kEvaluationList,
                                   evaluationList({evaluation("ev-1", "Eval A", true), evaluation("ev-2", "Eval B", false)}));
        // The task is held and not awaited here, as it stays open until the sheet is answered.
        QCoro::Task<> run = state().generateKestrovaReadingReport();
        QTRY_VERIFY(picker());
        QCOMPARE(m_f->navigator->snackBarMessage(),
                 QStringLiteral("Some evaluations need a recorded grade and language: Eval B."));
        // Eval B is missing from the entries, and Eval A has no comment and says so. The saved
        // assessment has one, so its line ends with the date.
        QStringList shown;
        for (QWidget *entry : picker()->entries())
            shown << entry->accessibleName() + " | " + entry->accessibleDescription();
        // Newest first: the evaluation was read just now.
        QCOMPARE(shown, (QStringList{"Eval A | Synced with Zentaro \u2022 missing description",
                                     "Ana Smit \u00b7 " + localAssessment("e-1").lastUpdated.toString("yyyy-MM-dd HH:mm:ss")
                                         + " | Basic Skills \u2022 05 Mar 2025"}));
        OverlaySheet::openOver(m_screen).last()->dismiss();
        awaitTask(std::move(run));
        // Dismissing the sheet ends the task without creating a card.
        QVERIFY(cardCalls(m_f->backend).isEmpty());

        // The evaluation list fails: the saved assessment is still offered.
        m_f->backend.overrideRoute("GET", kEvaluationList, FakeReply::json(QJsonObject{{"error", "down"}}, 500));
        QCoro::Task<> failing = state().generateKestrovaReadingReport();
        QTRY_VERIFY(picker());
        QVERIFY(m_f->navigator->snackBarMessage().startsWith(QStringLiteral("Load Zentaro evaluations: ")));
        QCOMPARE(picker()->entries().size(), 1);
        OverlaySheet::openOver(m_screen).last()->dismiss();
        awaitTask(std::move(failing));
    }

    // Blank text counts as missing: a name of two spaces gives way to the student's slug, and
    // feedback of two spaces adds "missing description".
    void entryTexts()
    {
        EvaluationSession session = localAssessment("e-1", "  ");
        session.studentName = QStringLiteral("  ");
        QCOMPARE(evaluationSourceEntry(session, std::nullopt, "kid-a", "dd MMM yyyy").title, QStringLiteral("kid-a"));
        session.path = EvaluationPath::scientific;
        QCOMPARE(evaluationSourceEntry(session, std::nullopt, "kid-a", "dd MMM yyyy").subtitle,
                 QStringLiteral("Scientific \u2022 05 Mar 2025 \u2022 missing description"));
        GeneratorSources sources;
        ReportSource first;
        first.evaluationName = QStringLiteral("first");
        ReportSource second;
        second.evaluationName = QStringLiteral("second");
        sources.insert("a", first);
        sources.insert("b", second);
        // Inserting an id that is already there changes neither its value nor its place, so "a"
        // stays "first". Only replace swaps the value, and it keeps the order too.
        sources.insert("a", second);
        QCOMPARE(sources.ids(), (QStringList{"a", "b"}));
        QCOMPARE(sources.value("a")->evaluationName, QStringLiteral("first"));
        sources.replace("a", second);
        QCOMPARE(sources.ids(), (QStringList{"a", "b"}));
        QCOMPARE(sources.value("a")->evaluationName, QStringLiteral("second"));
    }

    void aMissingCommentIsAskedForFirst()
    {
        saveLocal(localAssessment("e-1", QString()));
        // Saved without a comment: no report.
        QCoro::Task<> run = state().generateKestrovaReadingReportFromSession(localAssessment("e-1", QString()));
        QTRY_VERIFY(openDialog<ReportCardInfoDialog>());
        QTest::mouseClick(openDialog<ReportCardInfoDialog>()->saveButton(), Qt::LeftButton);
        // Awaiting first makes the next check meaningful: the task is over, so a create dialog can
        // no longer appear late.
        awaitTask(std::move(run));
        QVERIFY(!openDialog<ReportCardCreateDialog>());

        // With a comment the create dialog follows.
        run = state().generateKestrovaReadingReportFromSession(localAssessment("e-1", QString()));
        QTRY_VERIFY(openDialog<ReportCardInfoDialog>());
        openDialog<ReportCardInfoDialog>()->commentField()->setPlainText(QStringLiteral("Now with a comment."));
        QTest::mouseClick(openDialog<ReportCardInfoDialog>()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(openDialog<ReportCardCreateDialog>());
        QTest::mouseClick(openDialog<ReportCardCreateDialog>()->cancelButton(), Qt::LeftButton);
        awaitTask(std::move(run));
        QVERIFY(cardCalls(m_f->backend).isEmpty());
    }

    void updateInfoThenGenerate_data()
    {
        QTest::addColumn<bool>("publish");
        QTest::addRow("published") << true;
        QTest::addRow("draft") << false;
    }

    // Goes the long way: pick a source, edit its details, create the card. Published and draft
    // share all steps up to the upload, and only a published report is then approved and shared,
    // in that order.
    void updateInfoThenGenerate()
    {
        QFETCH(bool, publish);
        addLessons();
        saveLocal(localAssessment("e-1"));
        QCoro::Task<> run = state().updateReportCardInfoAndGenerateReadingReport();
        pick(0);
        QTRY_VERIFY(openDialog<ReportCardInfoDialog>());
        ReportCardInfoDialog *form = openDialog<ReportCardInfoDialog>();
        // Emptied first, because typed keys add to the text already in a field.
        form->currentField(ReportInfoMetric::readingSpeed)->clear();
        QTest::keyClicks(form->currentField(ReportInfoMetric::readingSpeed), "150");
        // Without an entered number the report counts the lessons, so the PDF shows 4 classes and
        // not the 6 saved with the assessment.
        form->classesField()->clear();
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        create(publish);
        awaitTask(std::move(run));

        const QStringList reviews{"POST /new-card/approve", "POST /new-card/share-to-parents"};
        QCOMPARE(cardCalls(m_f->backend), QStringList({"POST ", "PUT /new-card/file"}) + (publish ? reviews : QStringList{}));
        const pdf_read_back::ReadBack pdf(uploadedPdf(m_f->backend));
        QVERIFY(pdf.isValid());
        const QString text = pdf.text();
        for (const QString &expected : {QStringLiteral("150 w.p.m"), QStringLiteral("Reads with care."),
                                        QStringLiteral("Aantal Klasse Bygewoon / Number of Classes Attended 4")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " missing in " + text));
        QCOMPARE(m_f->navigator->snackBarMessage(), publish ? QStringLiteral("Kestrova reading report generated and published.")
                                                            : QStringLiteral("Kestrova reading report generated as draft."));
    }

    // Without the details form the speed of the latest lesson, 110, goes into the report ahead of
    // the 101 stored in the assessment.
    void generatingPrintsTheLatestLessonSpeed()
    {
        addLessons();
        saveLocal(localAssessment("e-1"));
        QCoro::Task<> run = state().generateKestrovaReadingReport();
        pick(0);
        create(false);
        awaitTask(std::move(run));
        const QString text = pdf_read_back::ReadBack(uploadedPdf(m_f->backend)).text();
        QVERIFY2(text.contains(QStringLiteral("110 w.p.m")) && !text.contains(QStringLiteral("101 w.p.m")), qPrintable(text));
    }

    // Publishing was asked for, yet after a refused upload neither approve nor share may follow.
    // The exact list of calls also shows that the created card is not deleted.
    void aRefusedUpload()
    {
        saveLocal(localAssessment("e-1"));
        m_uploadStatus = 500;
        QCoro::Task<> run = state().generateKestrovaReadingReport();
        pick(0);
        create(true);
        awaitTask(std::move(run));
        QVERIFY2(m_f->navigator->snackBarMessage().startsWith(QStringLiteral("Generate Reading Report: ")),
                 qPrintable(m_f->navigator->snackBarMessage()));
        QCOMPARE(cardCalls(m_f->backend), (QStringList{"POST ", "PUT /new-card/file"}));

    }

    // The upload itself is answered with 200 after the account has changed. The task has to notice
    // the change once it resumes, and stop before approve and share are sent.
    void aSignOutWhileTheUploadWaits()
    {
        saveLocal(localAssessment("e-1"));
        m_uploadDelay = std::chrono::milliseconds(200);
        m_switchDuringUpload = true;
        QCoro::Task<> run = state().generateKestrovaReadingReport();
        pick(0);
        create(true);
        awaitTask(std::move(run));
        QCOMPARE(cardCalls(m_f->backend), (QStringList{"POST ", "PUT /new-card/file"}));
        QCOMPARE(m_f->navigator->snackBarMessage(),
                 QStringLiteral("Generate Reading Report: The active account changed. Reopen reports from the current Centre."));
    }

    // Details typed for a service evaluation are kept in the state's sources, not in the local
    // database. They last past a new listing only when a report card of that evaluation carries
    // them in its review fields.
    void anEvaluationsEditsLiveOnItsSavedCard()
    {
        m_f->backend.overrideRoute("GET", kEvaluationList, evaluationList({evaluation("ev-1", "Eval A", true)}));
        QCoro::Task<> run = state().updateReportCardInfoAndGenerateReadingReport();
        pick(0);
        QTRY_VERIFY(openDialog<ReportCardInfoDialog>());
        QTest::keyClicks(openDialog<ReportCardInfoDialog>()->aimField(ReportInfoMetric::readingSpeed), "140");
        openDialog<ReportCardInfoDialog>()->commentField()->setPlainText(QStringLiteral("Edited."));
        QTest::mouseClick(openDialog<ReportCardInfoDialog>()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(openDialog<ReportCardCreateDialog>());
        // Checked while the create dialog is still open: the edit is in the sources before any
        // card exists.
        QCOMPARE(state().sources().value("ev-1")->assessment->infoExtras.value("aim_reading_speed"), QStringLiteral("140"));
        QTest::mouseClick(openDialog<ReportCardCreateDialog>()->cancelButton(), Qt::LeftButton);
        awaitTask(std::move(run));
        QCOMPARE(awaitTask(EvaluationLocalDb(LocalDatabase::instance()).loadSession("ev-1")), std::nullopt);

        // Cancelled: the next listing has the service's values again.
        QList<EvaluationSession> listed = awaitTask(state().availableGeneratorSessions());
        QCOMPARE(listed.size(), 1);
        QVERIFY(!listed.first().infoExtras.contains("aim_reading_speed"));

        // A saved reading report of the evaluation brings its fields back.
        const QJsonObject card{{"id", "c1"},
                               {"studentSlug", "kid-a"},
                               {"title", "Reading"},
                               {"reportType", "reading-report"},
                               {"sourceEvaluationSlug", "ev-1"},
                               {"reviewManaged", true},
                               {"updatedAt", "2025-03-06T10:00:00Z"},
                               {"reviewFields", QJsonObject{{"aim_reading_speed", "140"}, {"feedback", "Edited."}}}};
        m_f->backend.overrideRoute("GET", kCards,
                                   FakeReply::json(QJsonObject{{"items", QJsonArray{card}}, {"canManage", true}}));
        state().refreshSharedReportCards();
        // The refresh returns before its answer is in, and the listing takes the edits from the
        // loaded cards, so the card must have arrived first.
        QTRY_COMPARE(state().prepareView().sharedReports.size(), 1);
        listed = awaitTask(state().availableGeneratorSessions());
        QCOMPARE(listed.first().infoExtras.value("aim_reading_speed"), QStringLiteral("140"));
    }
};

} // namespace reading_generation_test

using ReadingReportGenerationTest = reading_generation_test::ReadingReportGenerationTest;

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included at
// the end.
KESTROVA_WIDGET_TEST_MAIN(ReadingReportGenerationTest)
#include "reading_report_generation_test.moc"
