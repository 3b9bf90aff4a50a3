/*
 * Builds reading reports with the PDF service and reads the finished bytes back, to check page
 * count, text, fonts, colours and file names. reportInput gives a complete input, each test
 * changes the few fields it is about, and buildReport awaits the service and returns the result.
 * Ages and printed dates depend on today, so the clock is fixed before each test and released
 * after it. The last tests call the service's static text rules directly or look at avatars and
 * fonts.
 */
#include "pdf_read_back.h"
#include "test_environment.h"

#include "await_task.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/assessments/evaluation/engine/final_point_score_engine.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"

#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using pdf_read_back::ReadBack;
using pdf_read_back::squeezed;

namespace {

// Line colours of the three progress charts. They are searched for in the drawn page, because text
// alone cannot show whether a line was drawn.
const QColor kSpeedBlue(0x25, 0x63, 0xEB);
const QColor kComprehensionTeal(0x0F, 0x76, 0x6E);
const QColor kLevelViolet(0x7C, 0x3A, 0xED);

// The gaps and odd values are deliberate. The speed of 87.5 has to be rounded, the spacial
// relations total is 0 and the sequence total is not set, so zero and missing can be told apart. "
// 3+ " has spaces that must not be printed, and the feedback holds a curly apostrophe and a bullet
// for the font to cover.
EvaluationSession testedAssessment()
{
    EvaluationSession session = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("anna-smit"), 3,
                                                           QStringLiteral("Anna Smit"), AppLanguage::af);
    session.gradedReadingSpeed = 87.5;
    session.comprehensionScore = 72;
    session.readingLevelUsed = 3;
    session.spacialRelationsTotal = 0;
    session.formPerceptionTotal = 9;
    session.auditoryTotal = 7;
    session.infoExtras = {{QStringLiteral("aim_reading_speed"), QStringLiteral("120")},
                          {QStringLiteral("position_1"), QStringLiteral("2")},
                          {QStringLiteral("position_3"), QStringLiteral(" 3+ ")},
                          {QStringLiteral("auditory_4"), QStringLiteral("4")}};
    session.infoFeedback = QStringLiteral("Anna’s reading is steady • she enjoys stories.");
    session.lastUpdated = QDateTime(QDate(2026, 2, 20), QTime(10, 0));
    return session;
}

// Each entry holds speed, comprehension and level, where an empty value means the lesson has no
// such result. Lessons are numbered from 1: the size is read before the append, so the first one
// gets 0 + 1.
ReadingReportProgress lessonsOf(const QList<std::array<std::optional<qint64>, 3>> &values)
{
    ReadingReportProgress progress;
    for (const auto &[speed, comprehension, level] : values)
        progress.lessons.append({int(progress.lessons.size()) + 1, speed, comprehension, level});
    progress.completedLessons = int(progress.lessons.size());
    return progress;
}

// Several values disagree on purpose. Grade 4 here stands against grade 3 in the assessment, and
// the report year 2025 against a clock in 2026, so the printed text shows which one was used. The
// second lesson has no speed but still counts as completed.
ReadingReportInput reportInput()
{
    ReadingReportInput input;
    input.centreName = QStringLiteral(" Centurion Oos ");
    input.assessment = testedAssessment();
    input.birthDate = QStringLiteral("2015-03-07");
    input.grade = QStringLiteral("Grade 4");
    input.studentId = QStringLiteral("anna-smit");
    input.studentName = QStringLiteral("Anna Smit");
    input.term = QStringLiteral("2");
    input.title = QStringLiteral("Kestrova Reading Report");
    input.year = 2025;
    input.progress = lessonsOf({{80, 70, 3}, {std::nullopt, 75, 3}, {95, 80, 4}});
    return input;
}

// `useTested` decides whether a current value that was not entered is filled from the tested one.
// An exception from the build comes out of the await, which missingFontFailsTheBuild depends on.
GeneratedKestrovaReadingReport buildReport(const ReadingReportInput &input, bool useTested = true,
                                           const KestrovaReadingReportService &service = KestrovaReadingReportService())
{
    return awaitTask(service.build(input, useTested));
}

// Whether the page drawn at 144 dpi has a pixel of `colour` between the heights `top` and
// `bottom` (points).
bool colourBetween(const ReadBack &pdf, int page, const QColor &colour, double top, double bottom)
{
    // At 144 dpi one point is two pixels, as a PDF point is 1/72 inch. Heights are therefore
    // doubled: a band from 100 to 150 points is cut out as 100 rows starting at row 200.
    const QImage image = pdf.render(page, 144);
    return pdf_read_back::hasColour(image.copy(0, int(top * 2), image.width(), int((bottom - top) * 2)), colour, 2);
}

// Top of the first word that equals `text` exactly, case included, or -1 when the page has none.
// Callers check that the result is positive before they rely on it.
double wordTop(const ReadBack &pdf, int page, const QString &text)
{
    for (const pdf_read_back::Word &word : pdf.words()) {
        if (word.page == page && word.text == text)
            return word.box.top();
    }
    return -1;
}

} // namespace

class ReadingReportPdfTest : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the default locale, so that results do not depend on the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // Today is 5 March 2026 in every test. The expected ages and the "Generated" date are worked
    // out from this day.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30))); }
    void cleanup() { Clock::reset(); }

    // The complete report in one pass: pages, wording, order, margins and fonts.
    void reportReadsBack()
    {
        const GeneratedKestrovaReadingReport result = buildReport(reportInput());
        QCOMPARE(result.fileName, QStringLiteral("anna_smit_term_2_2025_kestrova-reading-report.pdf"));
        const ReadBack pdf(result.bytes);
        QVERIFY(pdf.isValid());
        // The report's tables and panels take more than one page; the charts follow on their own.
        QCOMPARE(pdf.pageCount(), 3);
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const QSizeF size = pdf.pageSize(i);
            // A4 in points, with one point of tolerance for rounding.
            QVERIFY(qAbs(size.width() - 595.28) <= 1 && qAbs(size.height() - 841.89) <= 1);
        }
        QVERIFY(pdf.pageText(2).startsWith(QStringLiteral("Vordering per Les / Progress by Lesson Session")));
        // The first two pages are searched as one text, so a section may move across the page
        // break without failing the test. No class number was entered, so the 3 classes come from
        // the completed lessons. The age is 10, as the eleventh birthday is two days away.
        const QString first = pdf.pageText(0) + QLatin1Char(' ') + pdf.pageText(1);
        for (const QString &line :
             {QStringLiteral("Term 2 • 2025 • 05 Mar 2026"), QStringLiteral("Basiese Leesvaardighede / Basic Reading Skills"),
              QStringLiteral("Progress = Current - Tested, including levels moved up. Comprehension change is in "
                             "percentage points (pp)."),
              QStringLiteral("Toets / Test"), QStringLiteral("Interpretasie / Interpretation"),
              QStringLiteral("Kode / Code • Beskrywing van Assessering / Description of Assessment"),
              QStringLiteral("4 Uitsonderlike prestasie / Exceptional performance"),
              QStringLiteral("1 Nie bereik nie / Not achieved"),
              QStringLiteral("Aantal Klasse Bygewoon / Number of Classes Attended 3"),
              QStringLiteral("Ons beleef u kind by die Leessentrum as volg: At the reading centre, we experience your "
                             "child as follows: Anna’s reading is steady • she enjoys stories."),
              QStringLiteral("Evaluation Details Student Anna Smit Student ID anna-smit Grade Grade 4 Age 10 Language af "
                             "Last Evaluation Update 20 Feb 2026 Generated 05 Mar 2026 Learning Path Scientific")})
            QVERIFY2(first.contains(line), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(line, first)));
        // Both sides are squeezed before comparing, so the spacing of the header text does not
        // matter. The heading lacks the first word of the title, and the centre's name has lost
        // its outer spaces.
        const QString header = squeezed(first);
        for (const QString &line : {QStringLiteral("Yarla Halvery Reading Centre/Leessentrum Centurion Oos"),
                                    QStringLiteral("Reading Report for Term 2 2025")})
            QVERIFY2(header.contains(squeezed(line)), qPrintable(first));
        // The loop above has already found these phrases, so no index is -1 and the comparisons
        // really test the order.
        QVERIFY(first.indexOf(QStringLiteral("Basic Reading Skills")) < first.indexOf(QStringLiteral("Toets / Test")));
        QVERIFY(first.indexOf(QStringLiteral("Interpretation")) < first.indexOf(QStringLiteral("Classes Attended")));
        QVERIFY(first.indexOf(QStringLiteral("Classes Attended")) < first.indexOf(QStringLiteral("Evaluation Details")));

        for (const pdf_read_back::Word &word : pdf.words()) {
            // Words must stay inside margins of 28 points, give or take half a point. On a page
            // 595.28 wide that allows 28 to 567.28.
            const QRectF content(28, 28, pdf.pageSize(word.page).width() - 56, pdf.pageSize(word.page).height() - 56);
            QVERIFY2(content.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box), qPrintable(word.text));
        }
        for (const Poppler::FontInfo &font : pdf.fonts())
            QVERIFY2(font.isEmbedded(), qPrintable(font.name()));
    }

    // The numbers in a row are tested, current, progress and aim.
    void basicReadingSkills_data()
    {
        QTest::addColumn<bool>("useTested");
        QTest::addColumn<bool>("withTestedSpeed");
        QTest::addColumn<QStringList>("rows");
        // The tested 87.5 prints as 88, and as nothing was entered the current value repeats it,
        // giving a progress of 0 without a sign. The lessons' last speed of 95 plays no part in
        // the current value here.
        QTest::newRow("current falls back to the test") << true << true
            << QStringList{"Leesspoed / Reading Speed 88 w.p.m 88 w.p.m 0 w.p.m 120 w.p.m",
                           "Begrip / Comprehension 72% 72% 0 pp --", "Vlak / Level 3 3 0 levels --"};
        // Without the fallback there is no current value, and progress needs both sides, so both
        // print "--". The aim does not depend on either and stays.
        QTest::newRow("no fallback") << false << true
            << QStringList{"Leesspoed / Reading Speed 88 w.p.m -- -- 120 w.p.m", "Begrip / Comprehension 72% -- -- --",
                           "Vlak / Level 3 -- -- --"};
        // The fallback has nothing to copy when the tested speed is missing. Only that row is
        // affected.
        QTest::newRow("no tested speed") << true << false
            << QStringList{"Leesspoed / Reading Speed -- -- -- 120 w.p.m", "Begrip / Comprehension 72% 72% 0 pp --"};
    }
    void basicReadingSkills()
    {
        QFETCH(bool, useTested);
        QFETCH(bool, withTestedSpeed);
        QFETCH(QStringList, rows);
        ReadingReportInput input = reportInput();
        if (!withTestedSpeed)
            input.assessment.gradedReadingSpeed = std::nullopt;
        const QString text = squeezed(ReadBack(buildReport(input, useTested).bytes).text());
        for (const QString &row : rows)
            QVERIFY2(text.contains(squeezed(row)), qPrintable(QStringLiteral("missing \"%1\" in %2").arg(row, text)));
    }

    // Progress is taken between the whole numbers that are printed: 87.5 shows as 88, and 101 - 88
    // gives +13, while the unrounded difference of 13.5 would round to 14. Likewise 79.5 shows as
    // 80, and 80 - 72 gives +8. A rise carries a plus sign, and a change of one level is written
    // in the singular.
    void enteredCurrentValuesAndProgress()
    {
        ReadingReportInput input = reportInput();
        input.assessment.infoCurrentReadingSpeed = 101;
        input.assessment.infoCurrentComprehension = 79.5;
        input.assessment.infoCurrentLevel = 2;
        input.assessment.infoExtras.insert(QStringLiteral("aim_level"), QStringLiteral(" 5 "));
        const QString text = squeezed(ReadBack(buildReport(input, false).bytes).text());
        for (const QString &row : {QStringLiteral("Leesspoed / Reading Speed 88 w.p.m 101 w.p.m +13 w.p.m 120 w.p.m"),
                                   QStringLiteral("Begrip / Comprehension 72% 80% +8 pp --"),
                                   QStringLiteral("Vlak / Level 3 2 -1 level 5")})
            QVERIFY2(text.contains(squeezed(row)), qPrintable(QStringLiteral("missing \"%1\" in %2").arg(row, text)));
    }

    // Each row holds the points followed by four bands. For Position in Space the bands are "2",
    // nothing, "3+" and nothing.
    void testTableAndBands()
    {
        ReadingReportInput input = reportInput();
        // The expected points come from the scoring engine, so the test checks that the report
        // prints them and does not repeat the scoring rules.
        const FinalPointScores points = FinalPointScoreEngine::fromSession(input.assessment);
        const QString text = squeezed(ReadBack(buildReport(input).bytes).text());
        // A total of 0 still earns its point; a missing total prints "--"; bands print as typed.
        for (const QString &row :
             {QStringLiteral("Ruimtelike Oriëntasie / Position in Space 1 2 -- 3+ --"),
              QStringLiteral("Vormwaarneming / Form Perception %1 -- -- -- --").arg(points.formPerception),
              QStringLiteral("Opeenvolging / Sequence -- -- -- -- --"),
              QStringLiteral("Ouditief / Auditory %1 -- -- -- 4").arg(points.auditory)})
            QVERIFY2(text.contains(squeezed(row)), qPrintable(QStringLiteral("missing \"%1\" in %2").arg(row, text)));
    }

    void detailsAndFallbacks()
    {
        ReadingReportInput input = reportInput();
        input.assessment.path = EvaluationPath::basicSkills;
        input.assessment.language = AppLanguage::en;
        input.assessment.infoFeedback = QStringLiteral("   ");
        // An entered class number wins over the three completed lessons.
        input.assessment.infoNoClasses = 12;
        // A grade of spaces counts as missing, so the assessment's grade 3 is printed. "Grade
        // Grade 3" is the label followed by its value.
        input.grade = QStringLiteral("  ");
        input.birthDate = std::nullopt;
        input.centreName.clear();
        const QString plain = ReadBack(buildReport(input).bytes).text();
        for (const QString &line : {QStringLiteral("Number of Classes Attended 12"),
                                    QStringLiteral("No therapist description added yet."),
                                    QStringLiteral("Grade Grade 3 Age -- Language en"),
                                    QStringLiteral("Learning Path Basic Skills")})
            QVERIFY2(plain.contains(line), qPrintable(QStringLiteral("missing \"%1\" in %2").arg(line, plain)));
        QVERIFY(!plain.contains(QStringLiteral("Centurion")));

        // Without these labels the learning path and the update date come from the assessment, as
        // reportReadsBack shows. When given they are printed as they are, and the rest of the
        // input is left alone.
        input.learningPathLabel = QStringLiteral("Zentaro evaluation");
        input.lastUpdateLabel = QStringLiteral("Not supplied by Zentaro");
        const QString labelled = ReadBack(buildReport(input).bytes).text();
        QVERIFY(labelled.contains(QStringLiteral("Last Evaluation Update Not supplied by Zentaro")));
        QVERIFY(labelled.contains(QStringLiteral("Learning Path Zentaro evaluation")));
    }

    // The progress page is kept even with no lessons. Comparing its whole text also proves that no
    // chart title or axis text is left on it.
    void progressPageWithoutLessons()
    {
        ReadingReportInput input = reportInput();
        input.progress = ReadingReportProgress();
        const ReadBack pdf(buildReport(input).bytes);
        QCOMPARE(pdf.pageCount(), 3);
        QCOMPARE(pdf.pageText(2),
                 QStringLiteral("Vordering per Les / Progress by Lesson Session Anna Smit 0 completed lesson sessions. Each "
                                "session is counted once, in completion order. Graphs will appear after completed lesson "
                                "sessions are recorded."));
    }

    // No lesson has a speed, although a tested speed and an aim exist. These two are not enough
    // for a chart, so the speed part shows the message instead. Level has one gap, in the second
    // lesson, and is still drawn.
    void chartsDrawWhatHasValues()
    {
        ReadingReportInput input = reportInput();
        input.assessment.infoExtras.insert(QStringLiteral("aim_comprehension"), QStringLiteral("90"));
        input.progress = lessonsOf({{std::nullopt, 70, 3}, {std::nullopt, 75, std::nullopt}, {std::nullopt, 80, 4}});
        const ReadBack pdf(buildReport(input).bytes);
        QCOMPARE(pdf.pageCount(), 3);
        const int last = 2;
        const QString text = pdf.pageText(last);
        QVERIFY2(text.contains(QStringLiteral("3 completed lesson sessions. Each session is counted once, in completion "
                                              "order.")),
                 qPrintable(text));
        // Exactly once: the message belongs to the speed chart and must not show up under the
        // other two.
        QCOMPARE(text.count(QStringLiteral("No results recorded for these completed lessons.")), 1);
        for (const QString &line : {QStringLiteral("Reading speed (WPM) No results recorded for these completed lessons."),
                                    QStringLiteral("Comprehension (%)"), QStringLiteral("Reading level"),
                                    QStringLiteral("Lesson result Tested: 72 % Aim: 90 %"),
                                    QStringLiteral("Lesson result Tested: 3 level"),
                                    QStringLiteral("Completed lesson number"),
                                    QStringLiteral("Missing results leave gaps. Level history shows the level used for "
                                                   "each lesson; Current includes subsequent level-ups.")})
            QVERIFY2(text.contains(line), qPrintable(QStringLiteral("missing \"%1\" in %2").arg(line, text)));

        const double speedTitle = wordTop(pdf, last, QStringLiteral("speed"));
        const double comprehensionTitle = wordTop(pdf, last, QStringLiteral("Comprehension"));
        const double levelTitle = wordTop(pdf, last, QStringLiteral("level"));
        // Also guards the colour checks below, since a title that was not found would give -1 and
        // a wrong band.
        QVERIFY(speedTitle > 0 && comprehensionTitle > speedTitle && levelTitle > comprehensionTitle);
        // Below each title: no speed line, a comprehension line, a level line.
        QVERIFY(!colourBetween(pdf, last, kSpeedBlue, speedTitle + 16, comprehensionTitle));
        // Each band starts 16 points below the top of a title, to leave the title itself out, and
        // ends where the next title begins. The last one runs to 842, the bottom of the page.
        QVERIFY(colourBetween(pdf, last, kComprehensionTeal, comprehensionTitle + 16, levelTitle));
        QVERIFY(colourBetween(pdf, last, kLevelViolet, levelTitle + 16, 842));
    }

    // A description longer than a page has to go on over the next ones without losing, repeating
    // or reordering text, and what comes after it has to follow on.
    void longDescriptionFlowsOn()
    {
        // About 6,000 characters: more than the room left on any one page.
        ReadingReportInput input = reportInput();
        QStringList sentences;
        for (int i = 1; i <= 90; ++i)
            sentences << QStringLiteral("Sentence %1 tells how the learner reads aloud and answers questions.").arg(i);
        input.assessment.infoFeedback = sentences.join(QLatin1Char(' '));
        const ReadBack pdf(buildReport(input).bytes);
        const int pages = pdf.pageCount();
        // One page more than the three of a report with a short description.
        QVERIFY(pages >= 4);
        // Index of the first page that holds the text, or -1. The word "tells" belongs to the
        // searched text because "Sentence 1" alone would also match sentences 10 to 19.
        const auto pageOf = [&](const QString &text) {
            for (int i = 0; i < pages; ++i) {
                if (pdf.pageText(i).contains(text))
                    return i;
            }
            return -1;
        };
        const int starts = pageOf(QStringLiteral("Sentence 1 tells"));
        const int ends = pageOf(QStringLiteral("Sentence 90 tells"));
        QVERIFY(starts >= 0 && ends > starts);
        // The details follow on the page where the description ends, and the progress charts still
        // get the last page to themselves.
        QCOMPARE(pageOf(QStringLiteral("Evaluation Details")), ends);
        QCOMPARE(pageOf(QStringLiteral("Vordering per Les")), pages - 1);
        // Every sentence once, in order, across the pages.
        const QString text = pdf.text();
        qsizetype from = 0;
        for (int i = 1; i <= 90; ++i) {
            const QString sentence = QStringLiteral("Sentence %1 tells how the learner reads aloud and answers questions.").arg(i);
            const qsizetype at = text.indexOf(sentence, from);
            // The search resumes behind the previous sentence, so a sentence out of order is not
            // found and gives -1, which is below `from`. The count rules out text printed again
            // after a page break.
            QVERIFY2(at >= from && text.count(sentence) == 1, qPrintable(sentence));
            from = at + sentence.size();
        }
        // The same margins of 28 points as elsewhere, here for top and bottom on all pages that
        // the description runs over.
        for (const pdf_read_back::Word &word : pdf.words())
            QVERIFY2(word.box.top() >= 27.5 && word.box.bottom() <= 842 - 27.5, qPrintable(word.text));
    }

    // Ages on the fixed day, 5 March 2026. A date that cannot be read, or that lies after today,
    // gives "--" and not a negative or guessed number.
    void ageLabel_data()
    {
        QTest::addColumn<QString>("birthDate");
        QTest::addColumn<QString>("age");
        QTest::newRow("slashes, year first") << "2015/03/07" << "10";
        QTest::newRow("dots, day first") << "07.03.2015" << "10";
        QTest::newRow("ISO") << "2015-03-07" << "10";
        // The birthday itself counts as reached, so 5 March 2015 gives 11, while 7 March 2015 in
        // the rows above gives 10. The time behind the date is ignored.
        QTest::newRow("ISO with time") << "2015-03-05T08:00:00" << "11";
        // A year of two digits is refused, as its century would be a guess.
        QTest::newRow("short year") << "7-3-15" << "--";
        QTest::newRow("after today") << "2026-03-06" << "--";
        QTest::newRow("today") << "2026-03-05" << "0";
        // 2026 has no 29 February, yet by 5 March the tenth birthday has passed.
        QTest::newRow("29 February") << "2016-02-29" << "10";
        QTest::newRow("blank") << "  " << "--";
        QTest::newRow("words") << "last year" << "--";
        QTest::newRow("four parts") << "1-2-3-4" << "--";
    }
    void ageLabel()
    {
        QFETCH(QString, birthDate);
        QFETCH(QString, age);
        QCOMPARE(KestrovaReadingReportService::ageLabel(birthDate), age);
    }

    void headingAndFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("fileName");
        // Year 0 stands for no year in this table and is turned into an empty optional by the
        // test. A title made up of the product word alone still has to give a usable heading.
        QTest::newRow("product word only") << "Kestrova" << "Anna" << "" << 0 << "Reading Report"
                                           << "anna_kestrova-reading-report.pdf";
        // The heading drops the product word and trims the term. In the file name spaces and
        // hyphens of the learner's name become underscores and letters become lower case, while
        // the fixed ending keeps its hyphens.
        QTest::newRow("term and year") << "Kestrova Reading Report" << "Learner-One van Test" << " 2 " << 2025
                                       << "Reading Report for Term 2 2025"
                                       << "learner_one_van_test_term_2_2025_kestrova-reading-report.pdf";
        // With no term the year follows the title directly, without "for Term". An empty name is
        // replaced by "student", so the file name does not begin with an underscore.
        QTest::newRow("no name") << "Term Report" << "" << "" << 2024 << "Term Report 2024"
                                 << "student_2024_kestrova-reading-report.pdf";
    }
    void headingAndFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QString, term);
        QFETCH(int, year);
        QFETCH(QString, heading);
        QFETCH(QString, fileName);
        const std::optional<int> givenYear = year ? std::optional<int>(year) : std::nullopt;
        QCOMPARE(KestrovaReadingReportService::reportHeading(title, term, givenYear), heading);
        QCOMPARE(KestrovaReadingReportService::fileName(name, term, givenYear), fileName);
    }

    // Rules shared by the printed values: outer spaces go, missing values print "--" without a
    // unit, and the word "null" counts as missing.
    void textRules()
    {
        QCOMPARE(KestrovaReadingReportService::valueOrDash(QVariant()), QStringLiteral("--"));
        QCOMPARE(KestrovaReadingReportService::valueOrDash(QStringLiteral(" null ")), QStringLiteral("--"));
        QCOMPARE(KestrovaReadingReportService::valueOrDash(QStringLiteral("  ")), QStringLiteral("--"));
        // Zero is a real value and keeps its unit.
        QCOMPARE(KestrovaReadingReportService::valueOrDash(0, QStringLiteral("%")), QStringLiteral("0%"));
        QCOMPARE(KestrovaReadingReportService::stringOrDash(std::nullopt, QStringLiteral(" pp")), QStringLiteral("--"));
        QCOMPARE(KestrovaReadingReportService::stringOrDash(QStringLiteral(" 90 "), QStringLiteral("%")),
                 QStringLiteral("90%"));
        QCOMPARE(KestrovaReadingReportService::skillBand(QStringLiteral(" 2+ ")), QStringLiteral("2+"));
        // A given grade text wins and is printed as typed, without a "Grade" in front. Only when
        // it is missing is the label built from the number, and 0 is accepted there.
        QCOMPARE(KestrovaReadingReportService::gradeLabel(QStringLiteral(" Gr 5 "), 3), QStringLiteral("Gr 5"));
        QCOMPARE(KestrovaReadingReportService::gradeLabel(std::nullopt, 0), QStringLiteral("Grade 0"));
        // Settles the order for dates that begin with the day: 7/3/2015 is 7 March, not 3 July.
        // Month 13 in the next line gives no date at all.
        QCOMPARE(KestrovaReadingReportService::parseBirthDate(QStringLiteral("7/3/2015")), QDate(2015, 3, 7));
        QCOMPARE(KestrovaReadingReportService::parseBirthDate(QStringLiteral("2015-13-01")), std::nullopt);
    }

    // Only pictures from the application's own assets may be drawn; for other paths the learner's
    // initials appear. The second row begins like such an asset but leaves the folder through
    // "..", and so must be turned down as well.
    void initialsStandInForAvatarsOutsideTheBundle_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("home folder") << "/home/user/photo.png" << "Anna Smit" << "AS";
        QTest::newRow("climbs out of the bundle") << "assets/../x.png" << "Anna Smit" << "AS";
        QTest::newRow("real picture on disk") << "<disk>" << "Anna" << "A";
        QTest::newRow("no name") << "/x.png" << "" << "S";
    }
    void initialsStandInForAvatarsOutsideTheBundle()
    {
        QFETCH(QString, avatar);
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QTemporaryDir folder;
        // "<disk>" is replaced by the path of a picture that exists and could be loaded. It shows
        // that the path decides, and not whether the file is there. The folder lives until the end
        // of the test, so the picture is present during the build.
        if (avatar == QLatin1String("<disk>")) {
            avatar = folder.filePath(QStringLiteral("photo.png"));
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(avatar));
        }
        ReadingReportInput input = reportInput();
        input.avatar = avatar;
        input.studentName = name;
        const GeneratedKestrovaReadingReport result = buildReport(input);
        const ReadBack pdf(result.bytes);
        QVERIFY(pdf.hasWord(initials));
        // The picture is plain red, so a single red spot on the first page would mean that it was
        // drawn.
        QVERIFY(!pdf_read_back::hasColour(pdf.render(0), Qt::red));
        // The assessment inside the input still has the name Anna Smit. An empty name in the input
        // does not fall back to it, neither for the initials nor for the file name.
        if (name.isEmpty())
            QVERIFY(result.fileName.startsWith(QStringLiteral("student_")));
    }

    // The reverse of the test above: with a picture from the assets the initials "AS" must be
    // gone. Without the avatar being accepted they would be printed in its place.
    void builtInAvatarIsDrawn()
    {
        ReadingReportInput input = reportInput();
        input.avatar = QStringLiteral("assets/images/zoralune/yarla.png");
        QVERIFY(!ReadBack(buildReport(input).bytes).hasWord(QStringLiteral("AS")));
    }

    // Only the bold file is changed, the other fonts keep their defaults. A font that cannot be
    // found must stop the build with an error naming its path, and must not lead to a report in
    // some other font.
    void missingFontFailsTheBuild()
    {
        ReportPdfFontFiles files;
        files.bold = QStringLiteral("assets/fonts/Sen/Sen-Missing.ttf");
        try {
            buildReport(reportInput(), true, KestrovaReadingReportService(files));
            QFAIL("the build did not fail");
        } catch (const AppException &error) {
            QVERIFY2(error.message().contains(files.bold), qPrintable(error.message()));
        }
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReadingReportPdfTest)
#include "reading_report_pdf_test.moc"
