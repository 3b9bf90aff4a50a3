/*
 * Checks the pieces around submitting report cards: the status button, the replacement of a card
 * in a list, the key and wording of a submission, the list of batch results and the printing of
 * PDF bytes. Each test builds its objects directly and needs no backend or signed-in session. The
 * printing tests swap in a printer that writes to a file or one that declines, so no print dialog
 * appears.
 */
#include "test_environment.h"
#include "test_pdf.h"

#include "await_task.h"
#include "core/kestrova_application.h"
#include "features/report_cards/management/report_batch_results.h"
#include "features/report_cards/management/report_status_button.h"
#include "features/report_cards/report_card_pdf_preview.h"
#include "features/report_cards/services/report_submission.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Answers "not printed", as a cancelled print dialog does.
class DeclinedPrinter : public ReportPrinter
{
public:
    // Returns normally instead of throwing, so that a refusal to print can be told apart from
    // bytes that couldn't be loaded.
    QCoro::Task<bool> print(QPointer<QPdfDocument>, QString, QPointer<QWidget>) override { co_return false; }
};

// Sets the learner only through studentId; the slug stays empty.
ReportCardRecord submissionCard(const QString &id, const QString &studentId, const QString &title)
{
    ReportCardRecord card;
    card.id = id;
    card.studentId = studentId;
    card.title = title;
    return card;
}

QStringList submissionTitles(const QList<ReportCardRecord> &cards)
{
    QStringList titles;
    for (const ReportCardRecord &card : cards)
        titles.append(card.title);
    return titles;
}

} // namespace

// Lets the two enums travel through the test's data columns, which store QVariants. It has to
// stand outside any namespace and before the first use of the types.
Q_DECLARE_METATYPE(ManagedReportType)
Q_DECLARE_METATYPE(ReportStatusButton::Glyph)

class ReportSubmissionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theStatusButtonReadsItsState_data()
    {
        QTest::addColumn<ManagedReportType>("type");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<QString>("state");
        QTest::addColumn<ReportStatusButton::Glyph>("glyph");
        // Follows "ready" alone. The last row shows it: while preparing, the text and the glyph
        // give way to the hourglass, but the colour of a ready report stays.
        QTest::addColumn<bool>("teal");
        using G = ReportStatusButton::Glyph;
        QTest::newRow("evaluation to review") << ManagedReportType::evaluation << false << false << "View & edit"
                                              << G::evaluationCloud << false;
        QTest::newRow("reading to review") << ManagedReportType::reading << false << false << "View & edit"
                                           << G::readingBook << false;
        QTest::newRow("skills to review") << ManagedReportType::skills << false << false << "View & edit"
                                          << G::skillsCheck << false;
        QTest::newRow("ready") << ManagedReportType::reading << true << false << "Ready" << G::readyCheck << true;
        QTest::newRow("preparing") << ManagedReportType::skills << false << true << "Preparing…" << G::hourglass
                                   << false;
        QTest::newRow("preparing and ready") << ManagedReportType::evaluation << true << true << "Preparing…"
                                             << G::hourglass << true;
    }

    void theStatusButtonReadsItsState()
    {
        QFETCH(ManagedReportType, type);
        QFETCH(bool, ready);
        QFETCH(bool, preparing);
        QFETCH(QString, state);
        QFETCH(ReportStatusButton::Glyph, glyph);
        QFETCH(bool, teal);
        int presses = 0;
        // The third argument enables the button. It is true in each row, so a button that is
        // preparing must still take the click below.
        ReportStatusButton button(type, ready, true, preparing, [&presses] { ++presses; });
        QCOMPARE(button.text(), reportTypeLabel(type));
        QCOMPARE(button.stateText(), state);
        QCOMPARE(button.glyph(), glyph);
        // Compares the two colours with each other and not with a fixed value: they are equal only
        // when the report is ready.
        QCOMPARE(button.border() == button.glyphColour(), teal);
        // QColor may round the alpha it stores, so the comparison allows a small difference.
        QVERIFY(qAbs(button.background().alphaF() - 0.08f) < 0.001f);
        // rgb() leaves out the alpha, so this checks the tint apart from its strength.
        QCOMPARE(button.background().rgb(), ReportStatusButton::typeColour(type).rgb());
        button.click();
        QCOMPARE(presses, 1);
    }

    void aDisabledStatusButtonDoesNothing()
    {
        int presses = 0;
        ReportStatusButton button(ManagedReportType::reading, false, false, false, [&presses] { ++presses; });
        // A real mouse event needs a visible button with a size; without them the zero presses
        // might only mean that the click missed.
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(presses, 0);
    }

    void replacingPutsTheCardFirstAndDropsOnlyItsOwnCopy()
    {
        // The id r1 occurs for two learners, so a card is the same only if both id and learner
        // match.
        const QList<ReportCardRecord> reports{submissionCard("r1", "kid-a", "old"), submissionCard("r2", "kid-a", "other"),
                                              submissionCard("r1", "kid-b", "same id, other learner")};
        QCOMPARE(submissionTitles(withReplacedReport(reports, submissionCard("r1", "kid-a", "new"))),
                 (QStringList{"new", "other", "same id, other learner"}));
        // Nothing matches r9, so the card is put in front and no other card is dropped.
        QCOMPARE(submissionTitles(withReplacedReport(reports, submissionCard("r9", "kid-a", "added"))),
                 (QStringList{"added", "old", "other", "same id, other learner"}));
    }

    void aSubmissionIsKeyedByLearnerAndType()
    {
        ReportSubmission submission{ReportStudent(QStringLiteral("a|b"), QStringLiteral("Ann"), {}, {}, {}, {}),
                                    ManagedReportType::skills, {}, QStringLiteral("Generate & Print"), QString(),
                                    std::nullopt, std::nullopt, std::nullopt, {}, false, {}};
        submission.source.evaluationName = QStringLiteral("Term 1 check");
        // The learner's key goes in unchanged, with its own bar, and the id of the report type
        // follows.
        QCOMPARE(submission.key(), QStringLiteral("a|b|reading-skills-test"));
        const ReportBatchIdentity identity = submission.identity();
        // The description takes the evaluation's name from the source, so it has to be set before
        // identity() is called.
        QCOMPARE(identity.description(), QStringLiteral("Ann · Term 1 check · Reading Skills Test"));
        QCOMPARE(identity.action.toString(), QStringLiteral("Generate & Print"));
    }

    void theResultsCardListsEveryLine()
    {
        ReportBatchResult result;
        result.entries.append({ReportBatchIdentity{"Ann", "Check", "Reading Report", QStringLiteral("Submit")},
                               ReportBatchStatus::succeeded, "Submitted · Ready", std::nullopt});
        // Has no evaluation name and carries an error code, the two cases that change the wording:
        // the empty part is left out of the title together with its separator, and the code is
        // added to the details in brackets.
        result.entries.append({ReportBatchIdentity{"Bob", "", "Reading Report", QStringLiteral("Generate & Print")},
                               ReportBatchStatus::cancelled, "Ready · Printing was cancelled.",
                               QStringLiteral("PRINT_CANCELLED")});
        ReportBatchResults card(result);
        QVERIFY(card.isOpen());
        QCOMPARE(card.titles(), (QStringList{"Ann · Check · Reading Report", "Bob · Reading Report"}));
        QCOMPARE(card.details(), (QStringList{"Submit · Submitted · Ready",
                                              "Generate & Print · Ready · Printing was cancelled. (PRINT_CANCELLED)"}));
        QVERIFY(card.findChild<QLabel *>() != nullptr);
        bool summaryShown = false;
        // Looks through all labels because the summary has no object name to search for.
        for (const QLabel *label : card.findChildren<QLabel *>())
            summaryShown = summaryShown || label->text() == result.message();
        QVERIFY(summaryShown);
        QCOMPARE(ReportBatchResults::statusColour(ReportBatchStatus::cancelled),
                 ReportBatchResults::statusColour(ReportBatchStatus::failed));
        // The card starts open, so a single click on the header folds it.
        card.findChild<QToolButton *>(QStringLiteral("report-batch-results-header"))->click();
        QVERIFY(!card.isOpen());
    }

    void printingBytesAnswersWhetherThePagesWerePrinted()
    {
        // The folder is deleted at the end of the test, so the file has to be checked before then.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(awaitTask(ReportPrinter::printBytes(std::make_shared<FileReportPrinter>(path), onePagePdf(),
                                                    QStringLiteral("Report.pdf"), nullptr)));
        // A true answer alone wouldn't show that pages were written, so the size of the file is
        // checked too.
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(!awaitTask(ReportPrinter::printBytes(std::make_shared<DeclinedPrinter>(), onePagePdf(),
                                                     QStringLiteral("Report.pdf"), nullptr)));
        bool refused = false;
        try {
            // The bytes begin like a PDF but hold no document. The declining printer never throws,
            // so the exception has to come from loading the bytes and not from printing them.
            awaitTask(ReportPrinter::printBytes(std::make_shared<DeclinedPrinter>(), QByteArray("%PDF broken"),
                                                QStringLiteral("Report.pdf"), nullptr));
        } catch (const AppException &) {
            refused = true;
        }
        QVERIFY(refused);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReportSubmissionsTest)
#include "report_submissions_test.moc"
