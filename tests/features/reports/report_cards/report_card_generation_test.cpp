/*
 * Drives the generation of a reading skills report from a report card screen: pick an assessment,
 * fill in the create dialog, then create the card, upload its PDF and, if asked, approve and share
 * it. init() builds a screen fixture with a scripted backend, and the tests start the flow as a
 * coroutine, answer its sheet and dialog through pick() and fillDialog(), and then await its end.
 * The outcome is judged by the requests the backend recorded, the text read back from the uploaded
 * PDF and the snack bar message. Assessments come from the local database or from the scripted
 * evaluation list, so they must be in place before the flow starts.
 */
#include "copy_table_english.h"
#include "pdf_read_back.h"
#include "report_card_screen_support.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/report_card_create_dialog.h"
#include "features/reports/report_cards/report_card_generation.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace generation_test {

const QString kEvaluationList = QStringLiteral("/v1/app/students/kid-a/zentaro-evaluations");
// Base path for the request helpers below, which compare what follows it. It names "kid-a", the
// learner whose screen init() opens.
const QString kCards = QStringLiteral("/v1/app/students/kid-a/report-cards");
const QString kAccountText = QStringLiteral("The active account changed. Reopen reports from the current Centre.");

// A finished local assessment. The four totals (9, 8, 7, 6) must be present for a report to be
// made; one test resets one of them to get the refusal.
EvaluationSession savedAssessment(const QString &id, const QDateTime &updated, const QString &student = "kid-a")
{
    EvaluationSession session =
        EvaluationSession::initial(id, student, 3, QStringLiteral("Ana Smit"), AppLanguage::en);
    session.gradedReadingSpeed = 88;
    session.comprehensionScore = 70;
    session.readingLevelUsed = 3;
    session.formPerceptionTotal = 9;
    session.sequenceTotal = 8;
    session.auditoryTotal = 7;
    session.spacialRelationsTotal = 6;
    session.infoFeedback = QStringLiteral("Reads with care.");
    session.lastUpdated = updated;
    return session;
}

QJsonObject evaluationItem(const QString &slug, const QString &name, QJsonObject fields)
{
    return QJsonObject{{"evaluationSlug", slug}, {"name", name}, {"grade", 3}, {"fields", fields}};
}

// The synced counterpart of savedAssessment() with the same four scores. It adds three
// observations and leaves out "wilkins_test" on purpose, so that a test can show the others still
// get through.
QJsonObject completeFields()
{
    return QJsonObject{{"language", "english"}, {"form_perception", 9}, {"sequence", 8},       {"auditory", 7},
                       {"spacial_relations", 6}, {"eye_hand_ear", "R / R / L"}, {"cross_dominance", "Yes"},
                       {"eye_muscle_movement", "Smooth"}};
}

FakeReply evaluationList(const QJsonArray &items)
{
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}, {"slug", "kid-a"}}}, {"items", items}});
}

// An approved card carries its own content revision as the approved one, so it counts as approved
// in its current state.
QJsonObject cardItem(const QString &id, qint64 revision, bool approved = false)
{
    QJsonObject card{{"id", id},           {"studentSlug", "kid-a"}, {"title", "Kestrova Reading Skills Test"},
                     {"reportType", "reading-skills-test"}, {"reviewManaged", true}, {"contentRevision", revision}};
    if (approved)
        card.insert("approvedRevision", revision);
    return QJsonObject{{"item", card}};
}

// "METHOD path" of every request to the learner's report cards, in order.
QStringList cardCalls(const FakeBackend &backend)
{
    // GET requests are skipped because loading the screen makes its own. The base path is cut off,
    // so creating a card reads "POST " with a trailing space, and the upload reads "PUT
    // /new-card/file".
    QStringList calls;
    for (const FakeRequest &request : backend.requests()) {
        if (request.path.startsWith(kCards) && request.method != "GET")
            calls << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path.mid(kCards.size());
    }
    return calls;
}

FakeRequest cardRequest(const FakeBackend &backend, const QByteArray &method, const QString &suffix)
{
    // Returns the first match. Without one the request is empty, so the checks on its body fail
    // instead of crashing.
    for (const FakeRequest &request : backend.requests()) {
        if (request.method == method && request.path == kCards + suffix)
            return request;
    }
    return {};
}


class ReportCardGenerationTest : public QObject
{
    Q_OBJECT
private:
    // Declared before the fixture, which is built from it, so that it is destroyed after the
    // fixture.
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    // Obtained from the fixture in init(), and not to be used once cleanup() has reset the
    // fixture.
    ReportCardScreen *m_screen = nullptr;
    // This and the flag below are read when the upload request arrives, so a test can set them
    // after init() has installed the routes.
    std::chrono::milliseconds m_uploadDelay{0};
    // The account changes while the upload is under way, before its answer.
    bool m_switchDuringUpload = false;

    ReportCardScreenState &state() { return *m_screen->state(); }

    void saveLocal(const EvaluationSession &session)
    {
        // Waits for the write to finish, so the flow started next finds the session in the same
        // database.
        awaitTask(EvaluationLocalDb(LocalDatabase::instance()).saveSession(session));
    }

    void scriptCards()
    {
        // The "*" lets one route serve the create call and the calls on the new card, told apart
        // by how the path ends. Approve and share echo the revision they were sent.
        m_f->backend.overrideRoute("POST", kCards + "*", [](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/approve")))
                return FakeReply::json(cardItem("new-card", request.json()["revision"].toInt(), true));
            if (request.path.endsWith(QLatin1String("/share-to-parents")))
                return FakeReply::json(cardItem("new-card", request.json()["revision"].toInt(), true));
            return FakeReply::json(cardItem("new-card", 1), 201);
        });
        // The upload raises the revision from 1 to 2. A review call that still used the revision
        // from the create answer would therefore be noticed.
        m_f->backend.overrideRoute("PUT", kCards + "*", [this](const FakeRequest &) {
            // Fires before the reply is built, so with a delay set the flow is still waiting for
            // its upload when the account changes.
            if (m_switchDuringUpload)
                SessionScopeChanges::sessionChanged(true);
            FakeReply reply = FakeReply::json(cardItem("new-card", 2));
            reply.after(m_uploadDelay);
            return reply;
        });
    }

    OverlaySheet *sheet() const
    {
        // The last open sheet is taken as the current one; null when there is none.
        const QList<OverlaySheet *> open = OverlaySheet::openOver(m_screen);
        return open.isEmpty() ? nullptr : open.last();
    }

    // Null both without a sheet and when the sheet holds something else, which lets QTRY_VERIFY
    // poll it.
    EvaluationSourcePicker *picker() const
    {
        OverlaySheet *open = sheet();
        return open ? qobject_cast<EvaluationSourcePicker *>(open->content()) : nullptr;
    }

    ReportCardCreateDialog *createDialog() const
    {
        // Looks through the whole window, since the dialog need not sit below the screen. The
        // visibility check skips dialogs that were closed but not yet deleted.
        for (ReportCardCreateDialog *dialog : m_f->navigator->window()->findChildren<ReportCardCreateDialog *>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    void pick(int index)
    {
        // The picker appears only after the assessments have loaded, so it has to be waited for.
        QTRY_VERIFY(picker());
        QTest::mouseClick(qobject_cast<QPushButton *>(picker()->entries().at(index)), Qt::LeftButton);
    }

    // Answers the create dialog: the fields as given, then "Continue".
    void fillDialog(const QString &title, const QString &term, const QString &year, bool publish, bool fresh = true)
    {
        QTRY_VERIFY(createDialog());
        ReportCardCreateDialog *dialog = createDialog();
        // The report type is fixed for this flow: shown to the user, but disabled.
        QCOMPARE(dialog->typeBox()->currentData().toString(), QStringLiteral("reading-skills-test"));
        QCOMPARE(dialog->typeBox()->currentText(), QStringLiteral("Reading Skills Test PDF"));
        QVERIFY(!dialog->typeBox()->isEnabled());
        // The preset values are there only on the first visit. When a refused dialog is filled in
        // again, it still holds the earlier input, so the caller passes false.
        if (fresh) {
            QCOMPARE(dialog->titleField()->text(), QStringLiteral("Kestrova Reading Skills Test"));
            QCOMPARE(dialog->yearField()->text(), QString::number(QDate::currentDate().year()));
            QVERIFY(dialog->termField()->text().isEmpty());
        }
        // keyClicks() inserts into the existing text, so the presets must be cleared first.
        for (QLineEdit *field : {dialog->titleField(), dialog->termField(), dialog->yearField()})
            field->clear();
        QTest::keyClicks(dialog->titleField(), title);
        QTest::keyClicks(dialog->termField(), term);
        QTest::keyClicks(dialog->yearField(), year);
        // Clicks 6 pixels from the left edge at half height instead of at the widget's centre. The
        // comparison below confirms that the click really switched it.
        if (publish)
            QTest::mouseClick(dialog->publishSwitch(), Qt::LeftButton, {}, QPoint(6, dialog->publishSwitch()->height() / 2));
        QCOMPARE(dialog->publishSwitch()->isChecked(), publish);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        // Routes must be scripted before open(), because the screen starts loading there. The
        // waits at the end let that loading finish, so that its requests do not mix with those of
        // the test.
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_uploadDelay = std::chrono::milliseconds(0);
        m_switchDuringUpload = false;
        m_f->addStudent("kid-a", "Ana Smit");
        // No synced evaluations by default, so a picker offers local assessments unless a test
        // replaces this route.
        m_f->backend.overrideRoute("GET", kEvaluationList, evaluationList({}));
        scriptCards();
        m_screen = m_f->open("kid-a", std::make_shared<RecordingReportCardDialogs>());
        QTRY_VERIFY(m_screen->refreshButton()->isEnabled());
        QTRY_VERIFY(state().studentRow().has_value());
    }

    void cleanup()
    {
        // The hook is static and may hold references to locals of a finished test, so it is
        // cleared first. The fixture then goes, and the wait for zero running tasks keeps leftover
        // coroutines out of the next test.
        ReportReviewDialog::setOpeningHookForTesting({});
        m_f.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    // The create dialog opens in the language of the page it is asked from.
    void theCreateDialogSpeaksItsPagesLanguage()
    {
        QTemporaryDir folder;
        // The language choice is kept in a temporary file, so it does not affect other tests or
        // stored settings.
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        auto *page = new QWidget;
        KestrovaLanguageScope scope(page, nullptr, &preferences);
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        scope.show();
        // The outer optional tells whether the dialog has answered, the inner one whether it gave
        // any input. Cancelling sets the outer and leaves the inner empty.
        auto answered = std::make_shared<std::optional<std::optional<ReportCardDraftInput>>>();
        // The lambda captures nothing and takes its data as parameters, which are kept in the
        // coroutine frame. Captures would be lost with the temporary closure at the first
        // suspension.
        ErrorZone::launch([](QWidget *from, std::shared_ptr<std::optional<std::optional<ReportCardDraftInput>>> into) -> QCoro::Task<> {
            *into = co_await ReportCardCreateDialog::ask(from, QStringLiteral("reading-skills-test"),
                                                         QStringLiteral("Kestrova Reading Skills Test"));
        }(page, answered));
        ReportCardCreateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = scope.window()->findChild<ReportCardCreateDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Skep ’n gedeelde rapportkaart"));
        QCOMPARE(dialog->typeBox()->currentText(), QStringLiteral("Leesvaardigheidstoets-PDF"));
        QCOMPARE(dialog->publishSwitch()->text(), QStringLiteral("Keur goed en deel met ouers"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Kanselleer"));
        // Catches English text in parts of the dialog that are not compared one by one above.
        QCOMPARE(englishCopyTexts(shownTexts(dialog)), QStringList());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(answered->has_value());
        QVERIFY(!answered->value().has_value());
    }

    void generatesAndFilesTheSkillsTest_data()
    {
        QTest::addColumn<bool>("publish");
        QTest::addRow("approved and shared") << true;
        QTest::addRow("draft") << false;
    }

    void generatesAndFilesTheSkillsTest()
    {
        QFETCH(bool, publish);
        saveLocal(savedAssessment("e-1", QDateTime(QDate(2025, 3, 5), QTime(9, 0))));
        // The flow runs up to its first wait and is then moved on by the clicks below; awaitTask()
        // sees it through to the end.
        QCoro::Task<> run = state().generateKestrovaReadingSkillsTest();
        pick(0);
        // The padding is deliberate: "  Term report  " must arrive as "Term report" and " 2 " as
        // "2".
        fillDialog("  Term report  ", " 2 ", "2025", publish);
        awaitTask(std::move(run));

        const QStringList reviews{"POST /new-card/approve", "POST /new-card/share-to-parents"};
        // The order matters: the card is created first, the file is uploaded to it, and approval
        // comes before sharing. A draft ends after the upload.
        QCOMPARE(cardCalls(m_f->backend), QStringList({"POST ", "PUT /new-card/file"}) + (publish ? reviews : QStringList{}));
        const QJsonObject created = cardRequest(m_f->backend, "POST", QString()).json().toObject();
        QCOMPARE(created["source"].toString(), QStringLiteral("kestrova_generate"));
        QCOMPARE(created["reportType"].toString(), QStringLiteral("reading-skills-test"));
        QCOMPARE(created["title"].toString(), QStringLiteral("Term report"));
        QCOMPARE(created["term"].toString(), QStringLiteral("2"));
        QCOMPARE(created["year"].toInt(), 2025);
        // A local assessment is referred to by its session id, a synced one by its slug, and the
        // other key must be absent.
        QCOMPARE(created["sourceSessionId"].toString(), QStringLiteral("e-1"));
        QVERIFY(!created.contains("sourceEvaluationSlug"));
        QCOMPARE(created["studentName"].toString(), QStringLiteral("Ana Smit"));
        QCOMPARE(created["reviewFields"].toObject()["feedback"].toString(), QStringLiteral("Reads with care."));

        const QByteArray uploaded = cardRequest(m_f->backend, "PUT", "/new-card/file").body;
        QVERIFY(uploaded.startsWith("%PDF"));
        // The PDF is parsed again and searched for text, since its bytes are no stable thing to
        // compare.
        const pdf_read_back::ReadBack document(uploaded);
        QVERIFY(document.isValid());
        QVERIFY2(document.text().contains(QStringLiteral("Ana Smit")), qPrintable(document.text()));
        if (publish) {
            // Both review calls name the revision of the card they act on.
            QCOMPARE(cardRequest(m_f->backend, "POST", "/new-card/approve").json()["revision"].toInt(), 2);
            QCOMPARE(cardRequest(m_f->backend, "POST", "/new-card/share-to-parents").json()["revision"].toInt(), 2);
        }
        QCOMPARE(m_f->navigator->snackBarMessage(), publish
                                                        ? QStringLiteral("Kestrova reading skills test generated and published.")
                                                        : QStringLiteral("Kestrova reading skills test generated as draft."));
    }

    void aSignOutDuringTheUploadStopsBeforeTheApproval()
    {
        saveLocal(savedAssessment("e-1", QDateTime(QDate(2025, 3, 5), QTime(9, 0))));
        // The delay keeps the upload unanswered for 200 ms after the account has changed.
        m_uploadDelay = std::chrono::milliseconds(200);
        m_switchDuringUpload = true;
        QCoro::Task<> run = state().generateKestrovaReadingSkillsTest();
        pick(0);
        fillDialog("Report", "", "2025", true);
        awaitTask(std::move(run));
        // The upload had already been sent, but although publishing was chosen, neither approval
        // nor sharing follows.
        QCOMPARE(cardCalls(m_f->backend), (QStringList{"POST ", "PUT /new-card/file"}));
        QCOMPARE(m_f->navigator->snackBarMessage(), QStringLiteral("Generate Reading Skills Test: ") + kAccountText);
    }

    void anotherLearnersAssessmentIsRefused()
    {
        // Dereferencing is fine here because the title is not blank, and that is what fromFields()
        // insists on.
        ReportCardDraftInput input = *ReportCardDraftInput::fromFields("Report", "", "", false, "reading-skills-test");
        try {
            // The session belongs to "kid-b" while the screen shows "kid-a". Calling the save step
            // directly skips the picker, which lists the selected learner's assessments.
            awaitTask(state().saveOriginalGeneratedReport(savedAssessment("e-9", QDateTime::currentDateTime(), "kid-b"),
                                                          input, QByteArray("%PDF"), "r.pdf"));
            QFAIL("saved another learner's report");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("The selected student changed. Reopen the report."));
            // Must stay inside the catch block, since std::current_exception() is null outside it.
            // The action name is put in front of the original message.
            QCOMPARE(reportFailure(std::current_exception(), QStringLiteral("Generate Reading Skills Test")).message(),
                     QStringLiteral("Generate Reading Skills Test: The selected student changed. Reopen the report."));
        }
        // The refusal comes before the first request, so no empty card is left on the server.
        QVERIFY(cardCalls(m_f->backend).isEmpty());
    }

    void aSyncedEvaluationNamesItsSlugAndPassesItsObservations()
    {
        // Replaces the empty list from init(), so the evaluation is the entry at index 0.
        m_f->backend.overrideRoute("GET", kEvaluationList,
                                   evaluationList({evaluationItem("ev-1", "Eval A", completeFields())}));
        QCoro::Task<> run = state().generateKestrovaReadingSkillsTest();
        pick(0);
        fillDialog("Report", "", "2025", false);
        awaitTask(std::move(run));
        const QJsonObject created = cardRequest(m_f->backend, "POST", QString()).json().toObject();
        QCOMPARE(created["sourceEvaluationSlug"].toString(), QStringLiteral("ev-1"));
        QVERIFY(!created.contains("sourceSessionId"));
        const pdf_read_back::ReadBack document(cardRequest(m_f->backend, "PUT", "/new-card/file").body);
        // "Smooth" exists only in the evaluation's observation fields, so finding it proves that
        // they reach the PDF.
        QVERIFY2(document.text().contains(QStringLiteral("Smooth")), qPrintable(document.text()));

        // Without "wilkins_test" the other three are passed on.
        const std::optional<ReportSource> source = state().sources().value("ev-1");
        QVERIFY(source);
        QCOMPARE(skillsTestOverrides(*source),
                 (QMap<QString, QString>{{"eye_hand_ear", "R / R / L"},
                                         {"cross_dominance", "Yes"},
                                         {"eye_muscle_movement", "Smooth"}}));
        QVERIFY(skillsTestOverrides(ReportSource{}).isEmpty());
    }

    void theCreateDialogKeepsOnlyWhatItCanRead_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("termKept");
        QTest::addColumn<int>("yearKept");
        // An empty term and a year of -1 stand for "not set", matching the value_or() defaults in
        // the test.
        QTest::addRow("spaces as title") << "   " << "1" << "2025" << false << "" << -1;
        QTest::addRow("trimmed") << " Report " << " 3 " << " 2026 " << true << "3" << 2026;
        // An unreadable year such as "20a5" is dropped without refusing the input, unlike a blank
        // title.
        QTest::addRow("blank term, mixed year") << "Report" << "  " << "20a5" << true << "" << -1;
    }

    void theCreateDialogKeepsOnlyWhatItCanRead()
    {
        QFETCH(QString, title);
        QFETCH(QString, term);
        QFETCH(QString, year);
        QFETCH(bool, answers);
        QFETCH(QString, termKept);
        QFETCH(int, yearKept);
        const std::optional<ReportCardDraftInput> input =
            ReportCardDraftInput::fromFields(title, term, year, true, "reading-report");
        QCOMPARE(input.has_value(), answers);
        // A refused input has no fields left to check.
        if (!input)
            return;
        QCOMPARE(input->title, title.trimmed());
        QCOMPARE(input->term.value_or(QString()), termKept);
        QCOMPARE(input->year.value_or(-1), yearKept);
        QVERIFY(input->publish);
        QCOMPARE(input->reportType, QStringLiteral("reading-report"));
        QCOMPARE(input->source, QStringLiteral("kestrova_generate"));
    }

    void theCreateDialogStaysOpenForABlankTitleAndSendsNoUnreadableYear()
    {
        saveLocal(savedAssessment("e-1", QDateTime(QDate(2025, 3, 5), QTime(9, 0))));
        QCoro::Task<> run = state().generateKestrovaReadingSkillsTest();
        pick(0);
        // "Continue" with a blank title must not close the dialog, and the flow goes on waiting
        // for an answer.
        fillDialog("   ", "", "2025", false);
        QVERIFY(createDialog());
        // Second visit to the same dialog, hence the last argument: the presets are gone by now.
        fillDialog("Report", "  ", "20a5", false, false);
        awaitTask(std::move(run));
        QTRY_VERIFY(!createDialog());
        const QJsonObject created = cardRequest(m_f->backend, "POST", QString()).json().toObject();
        // Unset values are left out of the request altogether rather than sent as null or empty
        // text.
        QVERIFY(!created.contains("year"));
        QVERIFY(!created.contains("term"));
    }

    void listingProblems()
    {
        // Nothing to list.
        awaitTask(state().generateKestrovaReadingSkillsTest());
        // With nothing to choose from, the flow ends by itself with a message and opens no picker.
        QVERIFY(!sheet());
        QCOMPARE(m_f->navigator->snackBarMessage(),
                 QStringLiteral("No evaluations available. Sync a Zentaro evaluation or save a Kestrova assessment first."));

        // The evaluation list fails: its message shows and the saved assessments are offered.
        saveLocal(savedAssessment("e-1", QDateTime(QDate(2025, 3, 5), QTime(9, 0))));
        // A failing server must not block local work: the error is reported, and the picker still
        // offers the one saved assessment.
        m_f->backend.overrideRoute("GET", kEvaluationList, FakeReply::json(QJsonObject{{"error", "down"}}, 500));
        QCoro::Task<> run = state().generateKestrovaReadingSkillsTest();
        QTRY_VERIFY(picker());
        QVERIFY2(m_f->navigator->snackBarMessage().startsWith(QStringLiteral("Load Zentaro evaluations: ")),
                 qPrintable(m_f->navigator->snackBarMessage()));
        QCOMPARE(picker()->entries().size(), 1);
        // Dismissed: nothing is sent.
        sheet()->dismiss();
        // Dismissing the picker ends the flow normally, so this returns without a create dialog
        // having been answered.
        awaitTask(std::move(run));
        QVERIFY(!createDialog());
        QVERIFY(cardCalls(m_f->backend).isEmpty());
    }

    void anAssessmentWithoutTheFourScoresMakesNoRequest()
    {
        EvaluationSession session = savedAssessment("e-1", QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
        // Three of the four scores remain, so the check must look at each score and not merely for
        // the presence of a result.
        session.auditoryTotal.reset();
        saveLocal(session);
        QCoro::Task<> run = state().generateKestrovaReadingSkillsTest();
        pick(0);
        fillDialog("Report", "", "2025", true);
        awaitTask(std::move(run));
        // The scores are checked before the card is created, so a refusal leaves nothing behind on
        // the server.
        QVERIFY(cardCalls(m_f->backend).isEmpty());
        QCOMPARE(m_f->navigator->snackBarMessage(),
                 QStringLiteral("Generate Reading Skills Test: Complete the four reading-skills scores in the evaluation "
                                "first. Missing scores will not be filled with zero."));
    }

    void theChipsStartTheirFlows()
    {
        std::optional<ManagedReportType> opened;
        // Starts as true so that the later false can come only from the hook.
        bool hadCard = true;
        // The hook notes what the dialog was opened with and rejects it at once, so the test does
        // not have to operate it.
        ReportReviewDialog::setOpeningHookForTesting([&](ReportReviewDialog &dialog) {
            opened = dialog.type();
            hadCard = dialog.existing().has_value();
            QCOMPARE(dialog.student().key, QStringLiteral("kid-a"));
            dialog.reject();
        });
        // The test looks for the generate chips after switching to this segment, and waits until
        // its content has been built.
        state().setSegment("shared");
        QTRY_VERIFY(m_screen->content()->findChild<QPushButton *>(QStringLiteral("chipGenerateZentaro")));
        auto *zentaro = m_screen->content()->findChild<QPushButton *>(QStringLiteral("chipGenerateZentaro"));
        QVERIFY(zentaro->isEnabled());
        zentaro->click();
        QTRY_VERIFY(opened.has_value());
        QCOMPARE(*opened, ManagedReportType::evaluation);
        QVERIFY(!hadCard);

        auto *skills = m_screen->content()->findChild<QPushButton *>(QStringLiteral("chipGenerateSkills"));
        QVERIFY(skills && skills->isEnabled());
        skills->click();
        // No assessments exist in this test, so the message about an empty list is enough to show
        // that the chip started the flow.
        QTRY_COMPARE(m_f->navigator->snackBarMessage(),
                     QStringLiteral("No evaluations available. Sync a Zentaro evaluation or save a Kestrova assessment first."));
    }
};

} // namespace generation_test

using ReportCardGenerationTest = generation_test::ReportCardGenerationTest;

// The alias above gives the macro an unqualified class name, and the .moc include below supplies
// the meta-object code for a Q_OBJECT class defined in a .cpp file.
KESTROVA_WIDGET_TEST_MAIN(ReportCardGenerationTest)
#include "report_card_generation_test.moc"
