// The centre's report road through the real program: its own entry in a child process per run,
// offscreen, the test keychain, the report-card store and each learner's synced Zentaro evaluation
// on the fake backend. The child works the Report Card tab as centre staff do: the term and year
// typed, the ready learners selected, their reports saved on this computer, the folder shown, and
// the reports shared with the learners' parents.
#include "road_screen.h"
#include "road_walks.h"

#include "../features/reports/report_cards/pdf_read_back.h"
#include "local/fake_report_cards.h"
#include "test_environment.h"

#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "platform/desktop_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

namespace {

using namespace Road;

const QString kTerm = QStringLiteral("3");
const QString kYear = QStringLiteral("2026");
const QString kShared = QStringLiteral("/share-to-parents");

QString evaluationOf(const QString &slug)
{
    return QStringLiteral("ev-") + slug;
}

// The learner's evaluation report, with the synced evaluation chosen for the reports and its PDF.
QJsonObject evaluationCard(const QString &slug)
{
    return QJsonObject{{"id", QStringLiteral("eval-") + slug},
                       {"studentSlug", slug},
                       {"reportType", "evaluation-report"},
                       {"title", "Evaluation Report"},
                       {"status", "approved"},
                       {"sourceEvaluationSlug", evaluationOf(slug)},
                       {"reviewFields", QJsonObject{{"selected_evaluation", evaluationOf(slug)},
                                                    {"evaluation_name", QStringLiteral("Term 3 evaluation")}}},
                       {"storagePath", QStringLiteral("reports/eval-%1.pdf").arg(slug)},
                       {"fileName", QStringLiteral("eval-%1.pdf").arg(slug)},
                       {"contentRevision", 1},
                       {"fileRevision", 1},
                       {"approvedRevision", 1},
                       {"term", kTerm},
                       {"year", kYear.toInt()},
                       {"tenantId", "t1"},
                       {"centreId", "c1"},
                       {"updatedAt", "2026-08-01T10:00:00Z"}};
}

// The learner's reading report of that evaluation, reviewed and approved, with its saved PDF.
QJsonObject readingCard(const QString &slug)
{
    return QJsonObject{{"id", QStringLiteral("reading-") + slug},
                       {"studentSlug", slug},
                       {"reportType", "reading-report"},
                       {"title", "Reading Report"},
                       {"status", "approved"},
                       {"sourceEvaluationSlug", evaluationOf(slug)},
                       {"reviewManaged", true},
                       {"storagePath", QStringLiteral("reports/reading-%1.pdf").arg(slug)},
                       {"fileName", QStringLiteral("reading-%1.pdf").arg(slug)},
                       {"contentRevision", 2},
                       {"fileRevision", 2},
                       {"approvedRevision", 2},
                       {"approvedBy", "staff-1"},
                       {"term", kTerm},
                       {"year", kYear.toInt()},
                       {"tenantId", "t1"},
                       {"centreId", "c1"},
                       {"updatedAt", "2026-08-02T10:00:00Z"}};
}

// Each learner's evaluations in Zentaro: the one chosen, synced. Pieter's was taken in Afrikaans,
// so his reading report is written from it.
FakeReply zentaroList(const QString &slug)
{
    const QJsonObject fields = slug == QLatin1String("pieter")
                                   ? QJsonObject{{"language", "afrikaans"}, {"one_minute_reading", 42}, {"comprehension", 70}}
                                   : QJsonObject();
    const QJsonArray items{QJsonObject{{"evaluationSlug", evaluationOf(slug)},
                                       {"name", QStringLiteral("Term 3 evaluation")},
                                       {"syncStatus", "fully_synced"},
                                       {"fields", fields}}};
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}, {"slug", QStringLiteral("z-") + slug}}},
                                       {"items", items}});
}

// The folder the program last handed to the desktop.
QString &shownFolder()
{
    static QString path;
    return path;
}

// On the Report Card tab: term 3 of 2026 typed.
void typeTermAndYear()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("All terms"), term);
    QTest::mouseClick(term, Qt::LeftButton);
    QTest::keyClicks(term, kTerm);
    ROAD_SHOWN(QLineEdit, QStringLiteral("All years"), year);
    QTest::mouseClick(year, Qt::LeftButton);
    QTest::keyClicks(year, kYear);
}

// On the Report Card tab: term 3 of 2026 typed, and the learners whose reports are ready selected.
void chooseTermAndSelectReady()
{
    typeTermAndYear();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Select Ready"));
    ROAD_TEXT_SHOWN(QStringLiteral("3 selected"));
}

// The Report Card tab: the three learners' cards; term 3 of 2026 typed; the ready learners selected;
// their reports saved on this computer and the folder shown; then shared with their parents.
void walkReportBatch()
{
    DesktopFiles::setLauncherForTesting({[](const QUrl &url) {
                                             shownFolder() = url.toLocalFile();
                                             return true;
                                         },
                                         [](QString path) -> QCoro::Task<bool> {
                                             shownFolder() = path;
                                             co_return true;
                                         }});
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Report Cards & Assessments"));
    for (const QString &name : kLearners) {
        ROAD_SHOWN(QCheckBox, name, card);
    }
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready · Term 3 evaluation"));

    chooseTermAndSelectReady();

    // Each report already has its current PDF: Generate keeps it and saves it on this computer.
    ROAD_CLICK(QStringLiteral("Generate"));
    ROAD_TEXT_SHOWN(QStringLiteral("Generate — 3 completed · 0 no linked parent · 0 failed · 0 skipped"));
    ROAD_TEXT_SHOWN(QStringLiteral("Already saved — the existing PDF was kept. Saved on this computer: 2026 · Term 3."));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Take me there"), takeMeThere);
    QTest::mouseClick(takeMeThere, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(!shownFolder().isEmpty(), qPrintable(screenText()), kScreenLimitMs);
    QVERIFY2(shownFolder().contains(QStringLiteral("Kestrova Reports")) && shownFolder().contains(QStringLiteral("Term 3")),
             qPrintable(shownFolder()));
    QVERIFY2(QDir(shownFolder()).exists(), qPrintable(shownFolder()));

    // Shared with the parents: the learner without a linked parent is counted apart.
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Share to Parents"), share);
    QTRY_VERIFY2_WITH_TIMEOUT(share->isEnabled(), qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(share, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Share to Parents — 2 completed · 1 no linked parent · 0 failed · 0 skipped"));
    ROAD_TEXT_SHOWN(QStringLiteral("Shared with this student’s linked parent(s)."));
    DesktopFiles::resetLauncherForTesting();
    closeTheWindow();
}

const WalkRegistration reportBatchWalk("reportBatch", &walkReportBatch);

// A later run: Generate again over the same term keeps the saved PDFs as they are.
void walkGenerateAgain()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready · Term 3 evaluation"));
    chooseTermAndSelectReady();
    ROAD_CLICK(QStringLiteral("Generate"));
    ROAD_TEXT_SHOWN(QStringLiteral("Generate — 3 completed · 0 no linked parent · 0 failed · 0 skipped"));
    closeTheWindow();
}

const WalkRegistration generateAgainWalk("generateAgain", &walkGenerateAgain);

// Stands in for the print dialog: prints every report it is given and keeps the job names.
class RecordingPrinter : public ReportPrinter
{
public:
    QStringList jobs;

    QCoro::Task<bool> print(QPointer<QPdfDocument>, QString name, QPointer<QWidget>) override
    {
        jobs.append(name);
        co_return true;
    }
};

// Two learners' ready reports printed from the tab, one after the other.
void walkPrintReady()
{
    const auto printer = std::make_shared<RecordingPrinter>();
    SharedReportPdfPreviewScreen::setDefaultPrinterForTesting(printer);
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready \u00b7 Term 3 evaluation"));
    chooseTermAndSelectReady();
    if (QTest::currentTestFailed())
        return;
    ROAD_SHOWN(QCheckBox, kLearners.at(2), nomsa);
    QTest::mouseClick(nomsa, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("2 selected"));
    ROAD_CLICK(QStringLiteral("Print"));
    ROAD_TEXT_SHOWN(QStringLiteral("Print \u2014 2 completed \u00b7 0 no linked parent \u00b7 0 failed \u00b7 0 skipped"));
    ROAD_TEXT_SHOWN(QStringLiteral("The device reported printing completed."));
    QCOMPARE(printer->jobs.size(), 2);
    QVERIFY2(printer->jobs.at(0) != printer->jobs.at(1), qPrintable(printer->jobs.join(u',')));
    for (const QString &slug : {kLearnerSlugs.at(0), kLearnerSlugs.at(1)}) {
        QVERIFY2(printer->jobs.filter(slug).size() == 1, qPrintable(printer->jobs.join(u',')));
    }
    SharedReportPdfPreviewScreen::setDefaultPrinterForTesting(nullptr);
    closeTheWindow();
}

const WalkRegistration printReadyWalk("printReady", &walkPrintReady);

// Presses the item `text` of the menu that the press on `opener` pops up, as a person picks it.
void chooseFromMenu(QAbstractButton *opener, const QString &text)
{
    auto chosen = std::make_shared<bool>(false);
    auto pick = std::make_shared<std::function<void()>>();
    *pick = [chosen, text, pick] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, *pick);
            return;
        }
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                *chosen = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    };
    QTimer::singleShot(0, *pick);
    QTest::mouseClick(opener, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(*chosen, qPrintable(text), kScreenLimitMs);
    *pick = nullptr;
}

// The shown button whose accessible name or tooltip is `name`.
QAbstractButton *shownControl(const QString &name)
{
    for (QWidget *widget : shownWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && (accessibleName(button) == name || button->toolTip() == name))
            return button;
    }
    return nullptr;
}

// The pages the tab leads to, each left through its own back control: the review of the selected
// learners, the saved report library with a report published and one viewed, a learner's lesson
// history and school reports.
void walkReportPages()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready · Term 3 evaluation"));
    ROAD_CLICK(QStringLiteral("Select All"));
    ROAD_TEXT_SHOWN(QStringLiteral("3 selected"));
    // The review goes through the selected learners one after the other.
    ROAD_CLICK(QStringLiteral("View & Edit"));
    ROAD_TEXT_SHOWN(QStringLiteral(" · 1 of 3"));
    ROAD_CLICK(QStringLiteral("\u2715"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral(" · 1 of 3")), qPrintable(screenText()), kScreenLimitMs);
    ROAD_CLICK(QStringLiteral("Clear"));

    // The saved report library: a report published to the parent app, another one viewed.
    ROAD_CLICK(QStringLiteral("Saved report library & uploaded PDFs"));
    QAbstractButton *more = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((more = shownControl(QStringLiteral("More report actions"))) != nullptr, qPrintable(screenText()),
                              kScreenLimitMs);
    chooseFromMenu(more, QStringLiteral("Publish to parent app"));
    ROAD_TEXT_SHOWN(QStringLiteral("Report card updated."));
    QAbstractButton *view = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((view = shownControl(QStringLiteral("View report"))) != nullptr, qPrintable(screenText()),
                              kScreenLimitMs);
    QTest::mouseClick(view, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Report Cards & Assessments")), qPrintable(screenText()), kScreenLimitMs);
    pressBack();
    ROAD_TEXT_SHOWN(QStringLiteral("Report Cards & Assessments"));

    // A learner's lesson history and school reports, each back to the tab.
    for (const QString &page : {QStringLiteral("Lesson history & results"), QStringLiteral("School reports")}) {
        ROAD_CLICK(page);
        QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Report Cards & Assessments")), qPrintable(screenText()),
                                  kScreenLimitMs);
        pressBack();
        ROAD_TEXT_SHOWN(QStringLiteral("Report Cards & Assessments"));
    }

    // From the learner's own dashboard: his reports page, a report's review opened and closed,
    // then back through each page to the centre dashboard.
    openLearnerDashboard(kLearnerSlugs.at(1), kLearners.at(1));
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Teacher mission control settings"));
    ROAD_CLICK(QStringLiteral("Reports & Assessments"));
    ROAD_TEXT_SHOWN(QStringLiteral("Student reports & assessments"));
    ROAD_CLICK(QStringLiteral("Reading Report, Ready"));
    ROAD_TEXT_SHOWN(kLearners.at(1));
    ROAD_CLICK(QStringLiteral("\u2715"));
    pressBack();
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral("Student reports & assessments")), qPrintable(screenText()),
                              kScreenLimitMs);
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Reports & Assessments"), reportsTile);
    // The learner dashboard's back asks about the settings panel that was opened on the way.
    pressBack();
    ROAD_CLICK(QStringLiteral("Leave without saving"));
    ROAD_TEXT_SHOWN(kDashboardWelcome);
    closeTheWindow();
}

const WalkRegistration reportPagesWalk("reportPages", &walkReportPages);

// A fourth learner, new to the centre, has no report yet: his evaluation is chosen through the
// Evaluation Report's review and submitted, and his card then reads it as ready.
void walkChooseEvaluation()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_SHOWN(QCheckBox, QStringLiteral("Thabo Nkosi"), card);
    ROAD_TEXT_SHOWN(QStringLiteral("Choose a synced evaluation first"));
    ROAD_CLICK(QStringLiteral("Evaluation Report, View & edit"));
    ROAD_TEXT_SHOWN(QStringLiteral("Thabo Nkosi"));
    QComboBox *chooser = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            for (QWidget *widget : shownWidgets()) {
                auto *choice = qobject_cast<QComboBox *>(widget);
                if (choice && choice->findText(QStringLiteral("Zentaro · Term 3 evaluation")) >= 0)
                    chooser = choice;
            }
            return chooser != nullptr;
        }(),
        qPrintable(screenText()), kScreenLimitMs);
    chooseByKeys(chooser, QStringLiteral("Zentaro · Term 3 evaluation"));
    ROAD_CLICK(QStringLiteral("Submit · mark Ready"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        [] {
            for (QWidget *widget : shownWidgets()) {
                if (widget->objectName() != QLatin1String("selected-evaluation-thabo"))
                    continue;
                for (QLabel *label : widget->findChildren<QLabel *>()) {
                    if (label->text() == QStringLiteral("Evaluation Ready · Term 3 evaluation"))
                        return true;
                }
            }
            return false;
        }(),
        qPrintable(screenText()), kScreenLimitMs);
    QVERIFY2(!textShown(QStringLiteral("Choose a synced evaluation first")), qPrintable(screenText()));
    closeTheWindow();
}

const WalkRegistration chooseEvaluationWalk("chooseEvaluation", &walkChooseEvaluation);

const QString kPieterFeedback = QStringLiteral("Pieter lees vlotter en verstaan meer.");

// The button `name` on the card of the learner `learner` in the Report Card tab.
QAbstractButton *learnerCardButton(const QString &learner, const QString &name)
{
    for (QWidget *widget : shownWidgets()) {
        if (widget->objectName() != QLatin1String("report-student-card"))
            continue;
        bool theirs = false;
        for (QCheckBox *box : widget->findChildren<QCheckBox *>())
            theirs = theirs || box->text() == learner || accessibleName(box) == learner;
        if (!theirs)
            continue;
        for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && (button->text() == name || accessibleName(button) == name))
                return button;
        }
    }
    return nullptr;
}

// Pieter's reading report reviewed from the tab: the therapist's feedback typed and the report
// submitted, after which his card reads it as ready.
void walkTabReadingReport()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready · Term 3 evaluation"));
    const QString pieter = kLearners.at(1);
    QAbstractButton *reading = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((reading = learnerCardButton(pieter, QStringLiteral("Reading Report, Ready"))) != nullptr,
                              qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(reading, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Therapist feedback"));
    QPlainTextEdit *feedback = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            for (QWidget *widget : shownWidgets()) {
                if (widget->objectName() == QLatin1String("report-feedback"))
                    feedback = qobject_cast<QPlainTextEdit *>(widget);
            }
            return feedback != nullptr && feedback->isEnabled();
        }(),
        qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(feedback->viewport(), Qt::LeftButton);
    feedback->selectAll();
    QTest::keyClicks(feedback, kPieterFeedback);
    ROAD_CLICK(QStringLiteral("Submit · mark Ready"));
    ROAD_TEXT_SHOWN(QStringLiteral("Submitted · Ready"));
    QTRY_VERIFY2_WITH_TIMEOUT(learnerCardButton(pieter, QStringLiteral("Reading Report, Ready")) != nullptr,
                              qPrintable(screenText()), kScreenLimitMs);
    closeTheWindow();
}

const WalkRegistration tabReadingReportWalk("tabReadingReport", &walkTabReadingReport);

// A reading report edited since its PDF was made: Generate writes it afresh and saves it on this
// computer in the term's folder.
void walkGenerateFresh()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready \u00b7 Term 3 evaluation"));
    typeTermAndYear();
    if (QTest::currentTestFailed())
        return;
    // Changed since its PDF was made, his report is no longer ready: he is chosen by his own box.
    ROAD_SHOWN(QCheckBox, kLearners.at(1), pieter);
    QTest::mouseClick(pieter, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("1 selected"));
    ROAD_CLICK(QStringLiteral("Generate"));
    ROAD_TEXT_SHOWN(QStringLiteral("Generated draft. Open View & Edit and Submit to mark it Ready. Saved on this computer: "
                                   "2026 \u00b7 Term 3."));
    closeTheWindow();
}

const WalkRegistration generateFreshWalk("generateFresh", &walkGenerateFresh);

// Two learners reviewed one after the other: Pieter's reading report submitted from "1 of 2"
// brings Thabo's up as "2 of 2" (the learners are listed by name).
void walkReviewTwo()
{
    ensureSignedIn();
    if (QTest::currentTestFailed())
        return;
    ROAD_CLICK(QStringLiteral("Report Card"));
    ROAD_TEXT_SHOWN(QStringLiteral("Evaluation Ready \u00b7 Term 3 evaluation"));
    for (const QString &name : {kLearners.at(1), QStringLiteral("Thabo Nkosi")}) {
        ROAD_SHOWN(QCheckBox, name, box);
        QTest::mouseClick(box, Qt::LeftButton);
    }
    ROAD_TEXT_SHOWN(QStringLiteral("2 selected"));
    ROAD_CLICK(QStringLiteral("View & Edit"));
    ROAD_TEXT_SHOWN(kLearners.at(1) + QStringLiteral(" \u00b7 1 of 2"));
    ROAD_TEXT_SHOWN(QStringLiteral("Therapist feedback"));
    ROAD_SHOWN(QAbstractButton, QStringLiteral("Submit \u00b7 mark Ready"), submit);
    QTRY_VERIFY2_WITH_TIMEOUT(submit->isEnabled(), qPrintable(screenText()), kScreenLimitMs);
    QTest::mouseClick(submit, Qt::LeftButton);
    ROAD_TEXT_SHOWN(QStringLiteral("Thabo Nkosi \u00b7 2 of 2"));
    ROAD_CLICK(QStringLiteral("\u2715"));
    QTRY_VERIFY2_WITH_TIMEOUT(!textShown(QStringLiteral(" \u00b7 2 of 2")), qPrintable(screenText()), kScreenLimitMs);
    // Pieter's submission finishes behind the review.
    ROAD_TEXT_SHOWN(QStringLiteral("Submitted \u00b7 Ready"));
    closeTheWindow();
}

const WalkRegistration reviewTwoWalk("reviewTwo", &walkReviewTwo);

// The PDFs saved on this computer under Kestrova Reports, by path.
QMap<QString, QByteArray> savedReports()
{
    QMap<QString, QByteArray> saved;
    QDirIterator files(TestEnvironment::homePath(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (path.contains(QStringLiteral("/Kestrova Reports/")) && file.open(QIODevice::ReadOnly))
            saved.insert(path, file.readAll());
    }
    return saved;
}

} // namespace

class CentreReportRoadTest : public QObject
{
    Q_OBJECT

    Backends m_backends;
    std::unique_ptr<FakeReportCards> m_cards;

private Q_SLOTS:
    void initTestCase()
    {
        seedCentre(m_backends);
        m_cards = std::make_unique<FakeReportCards>(m_backends.backend);
        for (const QString &slug : kLearnerSlugs) {
            m_cards->add(evaluationCard(slug));
            m_cards->add(readingCard(slug));
            // The store answers every learner's report-card route; the Zentaro lists win over it.
            m_backends.backend.overrideRoute("GET", QStringLiteral("/v1/app/students/%1/zentaro-evaluations").arg(slug),
                                             zentaroList(slug));
        }
        // The third learner has no linked parent.
        m_cards->withoutParent.insert(kLearnerSlugs.at(2));
    }

    // The batch from the tab: every report saved once under the term's folder on this computer,
    // and a share request for each, of which the learners with parents became visible to them.
    void reportBatch()
    {
        runProgramPhase(m_backends, "reportBatch");
        const QMap<QString, QByteArray> saved = savedReports();
        QCOMPARE(saved.size(), 3);
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            QVERIFY2(it.key().contains(QStringLiteral("/2026/Term 3/")), qPrintable(it.key()));
            QCOMPARE(it.value(), m_cards->pdf);
        }
        int shares = 0;
        for (const FakeRequest &request : m_backends.backend.requests()) {
            if (request.method == "POST" && request.path.endsWith(kShared))
                ++shares;
        }
        QCOMPARE(shares, 3);
        QCOMPARE(m_cards->card(QStringLiteral("reading-lin")).value("visibleToParents").toBool(), true);
        QCOMPARE(m_cards->card(QStringLiteral("reading-pieter")).value("visibleToParents").toBool(), true);
        QCOMPARE(m_cards->card(QStringLiteral("reading-nomsa")).value("visibleToParents").toBool(), false);

        // Generate again: the same three files, unchanged, and nothing shared again.
        runProgramPhase(m_backends, "generateAgain");
        QCOMPARE(savedReports(), saved);
        QCOMPARE(m_backends.backend.requestCount("POST", QStringLiteral("/v1/app/students/lin/report-cards/reading-lin") + kShared), 1);
    }

    // "Print" on the two selected learners: both their reports reach the printer.
    void printReady() { runProgramPhase(m_backends, "printReady"); }

    // Every page the tab leads to is left through its own back; one report reached the parent app.
    void reportPages()
    {
        runProgramPhase(m_backends, "reportPages");
        int published = 0;
        for (const QJsonObject &card : m_cards->cards)
            published += card.value("status").toString() == QLatin1String("published") ? 1 : 0;
        QCOMPARE(published, 1);
    }

    // A new learner's evaluation chosen and submitted from the tab: his evaluation report is stored
    // with that evaluation selected.
    void chooseEvaluation()
    {
        QJsonArray learners;
        for (int n = 0; n < kLearners.size(); ++n) {
            learners.append(QJsonObject{{"slug", kLearnerSlugs.at(n)}, {"name", kLearners.at(n)}, {"franchise_id", "c1"},
                                        {"school_grade", "3"}});
        }
        learners.append(QJsonObject{{"slug", "thabo"}, {"name", "Thabo Nkosi"}, {"franchise_id", "c1"}, {"school_grade", "3"}});
        m_backends.backend.overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(learners));
        m_backends.backend.overrideRoute("GET", QStringLiteral("/v1/app/students/thabo/zentaro-evaluations"),
                                         zentaroList(QStringLiteral("thabo")));
        runProgramPhase(m_backends, "chooseEvaluation");
        QJsonObject chosen;
        for (const QJsonObject &card : m_cards->cards) {
            if (card.value("studentSlug").toString() == QLatin1String("thabo"))
                chosen = card;
        }
        QCOMPARE(chosen.value("reviewFields").toObject().value("selected_evaluation").toString(), evaluationOf(QStringLiteral("thabo")));
    }

    // Pieter's reading report submitted from the tab: the store holds the typed feedback.
    void readingReport()
    {
        runProgramPhase(m_backends, "tabReadingReport");
        const QJsonObject card = m_cards->card(QStringLiteral("reading-pieter"));
        QCOMPARE(card.value("reviewFields").toObject().value("feedback").toString(), kPieterFeedback);
    }

    // Pieter's reading report changed after its PDF was made: Generate makes a new PDF with his
    // Afrikaans report and the typed feedback, saved under the term's reading-report folder.
    void generateFresh()
    {
        for (QJsonObject &card : m_cards->cards) {
            if (card.value("id").toString() == QLatin1String("reading-pieter"))
                card.insert("contentRevision", card.value("fileRevision").toInteger() + 1);
        }
        runProgramPhase(m_backends, "generateFresh");
        QStringList fresh;
        const QMap<QString, QByteArray> saved = savedReports();
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            if (it.value() == m_cards->pdf)
                continue;
            fresh.append(it.key());
            QVERIFY2(it.key().contains(QStringLiteral("/2026/Term 3/reading-report/")), qPrintable(it.key()));
            const pdf_read_back::ReadBack document(it.value());
            QVERIFY(document.isValid());
            const QString text = document.text();
            QVERIFY2(text.contains(QStringLiteral("Basiese Leesvaardighede / Basic Reading Skills")), qPrintable(text));
            QVERIFY2(text.contains(kPieterFeedback), qPrintable(text));
        }
        QCOMPARE(fresh.size(), 1);
    }

    // The review of two selected learners goes from the first to the second once the first is
    // submitted; the first's reading report is stored again.
    void reviewTwo()
    {
        const int before = m_backends.backend.requests().size();
        runProgramPhase(m_backends, "reviewTwo");
        int submitted = 0;
        const QList<FakeRequest> requests = m_backends.backend.requests();
        for (qsizetype n = before; n < requests.size(); ++n) {
            if (requests.at(n).method != "GET" && requests.at(n).path.contains(QStringLiteral("/students/pieter/report-cards")))
                ++submitted;
        }
        QVERIFY(submitted > 0);
    }
};

KESTROVA_ROAD_TEST_MAIN(CentreReportRoadTest)

#include "centre_report_road_test.moc"
