/*
 * Builds Reading Skills Test PDFs from sample assessments and reads them back, checking the text,
 * word positions, fonts and colours that end up on the page. A SkillsInput starts as a complete
 * assessment, a test changes the fields it is about, and buildSkills() passes them to the service
 * and waits for the bytes. init() sets the clock because the current date is printed in the
 * document. The rules for headings, file names, initials and dominance are also checked through
 * static functions, which need no PDF.
 */
#include "../pdf_read_back.h"
#include "test_environment.h"

#include "await_task.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"
#include "features/reports/report_cards/services/kestrova_reading_skills_test_service.h"

#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using pdf_read_back::ReadBack;

namespace {

// The star of the built-in logo.
const QColor kLogoStar(0xF5, 0xB8, 0x3D);

// A session with every observation filled in. The spelling term is 3 while the report term in
// SkillsInput is 2, so a mix-up of the two would show in the text.
EvaluationSession fullAssessment()
{
    EvaluationSession session = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("anna-smit"), 3,
                                                           QStringLiteral("Anna Smit"));
    // A total of 12 is expected to print as 4 points in the Spatial Orientation row; a session
    // without totals prints 1 there.
    session.spacialRelationsTotal = 12;
    session.formPerceptionTotal = 9;
    session.sequenceTotal = 4;
    session.auditoryTotal = 7;
    session.eyeMovementNote = QStringLiteral("  Jerky on return sweeps ");
    session.wilkinsTest = true;
    session.dominantEye = QStringLiteral("R");
    session.dominantHand = QStringLiteral("L");
    session.dominantEar = QStringLiteral("R");
    session.crossDominance = true;
    session.spellingGrade = QStringLiteral("2");
    session.spellingTerm = QStringLiteral("3");
    return session;
}

// Holds the arguments of build() in one place. Its defaults give the full document, so a test that
// passes {} gets every block filled.
struct SkillsInput
{
    std::optional<QString> centre = QStringLiteral("  Centurion Oos ");
    // Keyed by row, such as wilkins_test. An entry replaces the value from the session even when
    // its text is empty.
    QMap<QString, QString> overrides;
    EvaluationSession session = fullAssessment();
    // Without a value the default avatar is drawn. A path that the service does not accept gives
    // the initials instead.
    std::optional<QString> avatar;
    QString name = QStringLiteral("Anna Smit");
    std::optional<QString> term = QStringLiteral("2");
    QString title = QStringLiteral("Kestrova Reading Skills Test");
    std::optional<int> year = 2025;
};

// The task is awaited inside the call, so the temporary service of the default argument lives
// until the document is finished.
GeneratedKestrovaReadingSkillsTest buildSkills(const SkillsInput &in,
                                               const KestrovaReadingSkillsTestService &service = KestrovaReadingSkillsTestService())
{
    return awaitTask(service.build(in.centre, in.overrides, in.session, in.avatar, in.name, in.term, in.title, in.year));
}

} // namespace

class ReadingSkillsTestPdfTest : public QObject
{
    Q_OBJECT

private slots:
    // Set so that the expected texts do not depend on the locale of the machine that runs the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // The clock is in 2026 while the report year is 2025, so a printed year shows which of the two
    // it came from.
    void init() { Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30))); }
    void cleanup() { Clock::reset(); }

    void fullAssessmentReadsBack()
    {
        const GeneratedKestrovaReadingSkillsTest result = buildSkills({});
        QCOMPARE(result.fileName, QStringLiteral("anna_smit_term_2_2025_kestrova-reading-skills-test.pdf"));
        ReadBack pdf(result.bytes);
        QVERIFY(pdf.isValid());
        QVERIFY(pdf.pageCount() >= 1);
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const QSizeF size = pdf.pageSize(i);
            // A4 is 210 x 297 mm, which at 72 points to the inch is 595.28 x 841.89. One point
            // either way allows for rounding.
            QVERIFY2(qAbs(size.width() - 595.28) <= 1 && qAbs(size.height() - 841.89) <= 1,
                     qPrintable(QStringLiteral("page %1 is %2 x %3").arg(i).arg(size.width()).arg(size.height())));
        }

        const QString text = pdf.text();
        // The header column is narrow: its long lines wrap.
        for (const QString &line : {QStringLiteral("Yarla Halvery Reading Centre/Leessentrum Centurion Oos"),
                                    QStringLiteral("Reading Skills Test for Term 2 2025")})
            QVERIFY2(pdf_read_back::squeezed(text).contains(pdf_read_back::squeezed(line)), qPrintable(text));
        // Each table row reads as Afrikaans label, English label and value. The discussion
        // headings are expected twice in a row, and the meta line joins term, year and date with
        // bullets.
        const QStringList expected{
            QStringLiteral("Term 2 • 2025 • 05 Mar 2026"),
            QStringLiteral("Afrikaans English Kode / Code"),
            QStringLiteral("Ruimtelike Oriëntasie Spatial Orientation 4"),
            QStringLiteral("Vormwaarneming Form Perception"),
            QStringLiteral("Oogspierbeweging Eye muscle movement Jerky on return sweeps"),
            QStringLiteral("Wilkins Toets Wilkins Test Yes"),
            QStringLiteral("Gekruiste Dominansie Cross Dominance Yes"),
            QStringLiteral("Spelling Graad Spelling Grade 2"),
            QStringLiteral("Spelling Termyn Spelling Term 3"),
            QStringLiteral("Beskrywing van Assessering / Description of Assessment"),
            QStringLiteral("4 Uitsonderlike prestasie / Exceptional performance"),
            QStringLiteral("3 Voldoende prestasie / Adequate performance"),
            QStringLiteral("2 Gedeeltelik bereik / Partially achieved"),
            QStringLiteral("1 Nie bereik nie / Not achieved"),
            QStringLiteral("Termyn/Term 2"),
            QStringLiteral("BESPREKING VAN LEESVAARDIGHEIDSTOETS BESPREKING VAN LEESVAARDIGHEIDSTOETS 1. RUIMTELIKE ORIËNTASIE"),
            QStringLiteral("7. DOMINANSIE - indien daar 'n gekruiste dominansie bestaan, kan dit omkerings in spelling, lees "
                           "en skryf tot gevolg hê."),
            QStringLiteral("DISCUSSION OF READING TEST SKILLS DISCUSSION OF READING TEST SKILLS"),
            QStringLiteral("2. FORM PERCEPTION - refers to the student's ability to differentiate between words and letters."),
            QStringLiteral("7. DOMINANCE - crossed dominance can result in reversals in reading, spelling and writing."),
        };
        for (const QString &line : expected)
            QVERIFY2(text.contains(line), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(line, text)));
        // Poppler drops the blanks around a lone slash.
        QVERIFY(pdf_read_back::squeezed(text).contains(QStringLiteral("Dominance(Eye/Hand/Ear)R/L/R")));
        // Finding the texts does not prove their order. indexOf() would give -1 for a missing text
        // and could let a comparison pass, but the loop above has already found each of these.
        QVERIFY(text.indexOf(QStringLiteral("Kode / Code")) < text.indexOf(QStringLiteral("Beskrywing van Assessering")));
        QVERIFY(text.indexOf(QStringLiteral("Termyn/Term")) < text.indexOf(QStringLiteral("BESPREKING")));
        QVERIFY(text.indexOf(QStringLiteral("BESPREKING")) < text.indexOf(QStringLiteral("DISCUSSION")));

        const QList<pdf_read_back::Word> words = pdf.words();
        // Without this check a page with no words at all would pass the loop below.
        QVERIFY(!words.isEmpty());
        for (const pdf_read_back::Word &word : words) {
            const QSizeF size = pdf.pageSize(word.page);
            // The margin is 28 points on each side, so 56 come off the width and height: an A4
            // page leaves 539.28 x 785.89. The half point added below allows for rounding in the
            // word boxes.
            const QRectF content(28, 28, size.width() - 56, size.height() - 56);
            QVERIFY2(content.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                     qPrintable(QStringLiteral("\"%1\" at %2,%3 %4x%5 on page %6")
                                    .arg(word.text)
                                    .arg(word.box.x())
                                    .arg(word.box.y())
                                    .arg(word.box.width())
                                    .arg(word.box.height())
                                    .arg(word.page)));
        }

        const QList<Poppler::FontInfo> fonts = pdf.fonts();
        // The service takes three font files: display, regular and bold. Embedding them makes the
        // text look the same on a machine that does not have them.
        QVERIFY(fonts.size() >= 3);
        for (const Poppler::FontInfo &font : fonts)
            QVERIFY2(font.isEmbedded(), qPrintable(font.name()));
        // The default avatar and the logo are drawn, so no initials stand in for the avatar.
        QVERIFY(!pdf.hasWord(QStringLiteral("AS")));
        // A picture leaves no text to search for, so the page is rendered and checked for the
        // colour of the star.
        QVERIFY(pdf_read_back::hasColour(pdf.render(0), kLogoStar));
    }

    // The product word is taken off the front of the title, and if nothing is left the heading
    // falls back to "Reading Skills Test". A term adds " for Term 3" and a year adds " 2025" after
    // it. A blank term counts as none, so "Skills" with 2025 gives "Skills 2025". The word Term
    // inside a title has no effect.
    void heading_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("year");   // 0: none
        QTest::addColumn<QString>("heading");
        QTest::newRow("product word and title") << "Kestrova Reading Skills Test" << "" << 0 << "Reading Skills Test";
        QTest::newRow("product word alone, any case") << "  kestrova " << "" << 0 << "Reading Skills Test";
        QTest::newRow("term and year") << "Kestrova Reading Skills Test" << " 3 " << 2025
                                       << "Reading Skills Test for Term 3 2025";
        QTest::newRow("year only") << "Skills" << "  " << 2025 << "Skills 2025";
        QTest::newRow("bare title") << "  Term Skills Review " << "" << 0 << "Term Skills Review";
    }
    void heading()
    {
        QFETCH(QString, title);
        QFETCH(QString, term);
        QFETCH(int, year);
        QFETCH(QString, heading);
        // The data column is a plain int, so 0 is turned into the empty optional that the service
        // takes for a missing year.
        const std::optional<int> givenYear = year ? std::optional<int>(year) : std::nullopt;
        QCOMPARE(KestrovaReadingSkillsTestService::reportHeading(title, term, givenYear), heading);
    }

    void metaLineAndTermBlock()
    {
        SkillsInput neither;
        neither.term = std::nullopt;
        neither.year = std::nullopt;
        neither.title = QStringLiteral("Skills Review");
        const QString bare = ReadBack(buildSkills(neither).bytes).text();
        QVERIFY2(bare.contains(QStringLiteral("05 Mar 2026")), qPrintable(bare));
        // A bullet only stands between two parts, so a date on its own has none.
        QVERIFY(!bare.contains(QStringLiteral("•")));
        // The clock says 2026, so a 2025 here could only be a report year that should not be
        // printed.
        QVERIFY(!bare.contains(QStringLiteral("2025")));
        // With neither term nor year the term block shows two dashes. The heading of the next
        // section is part of the search text, so nothing else can stand between them.
        QVERIFY2(bare.contains(QStringLiteral("Termyn/Term -- BESPREKING")), qPrintable(bare));

        SkillsInput yearOnly = neither;
        // A term of blanks is treated like a missing one: the heading, the meta line and the term
        // block all fall back to the year alone.
        yearOnly.term = QStringLiteral("   ");
        yearOnly.year = 2024;
        const QString withYear = ReadBack(buildSkills(yearOnly).bytes).text();
        QVERIFY2(withYear.contains(QStringLiteral("Skills Review 2024")), qPrintable(withYear));
        QVERIFY2(withYear.contains(QStringLiteral("2024 • 05 Mar 2026")), qPrintable(withYear));
        QVERIFY2(withYear.contains(QStringLiteral("Termyn/Term 2024 BESPREKING")), qPrintable(withYear));
    }

    void observationValues()
    {
        SkillsInput sparse;
        sparse.session = EvaluationSession::initial(QStringLiteral("e-2"), QStringLiteral("s-2"), 5);
        // The eye is trimmed to R. The blank hand and the ear that was never set both become a
        // single dash, which gives "R / - / -".
        sparse.session.dominantEye = QStringLiteral(" R ");
        sparse.session.dominantHand = QStringLiteral("  ");
        // False is an answer and prints as No, unlike the Wilkins test, which is not set here and
        // prints as two dashes.
        sparse.session.crossDominance = false;
        const QString text = ReadBack(buildSkills(sparse).bytes).text();
        for (const QString &row : {QStringLiteral("Oogspierbeweging Eye muscle movement --"),
                                   QStringLiteral("Wilkins Toets Wilkins Test --"),
                                   QStringLiteral("Gekruiste Dominansie Cross Dominance No"),
                                   QStringLiteral("Spelling Graad Spelling Grade --"),
                                   QStringLiteral("Spelling Termyn Spelling Term --"),
                                   // Missing totals count as 0, which scores the lowest point.
                                   QStringLiteral("Ruimtelike Oriëntasie Spatial Orientation 1")})
            QVERIFY2(text.contains(row), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(row, text)));
        // The label of the next row is part of the search text, so a value with anything extra at
        // its end would not match.
        QVERIFY(pdf_read_back::squeezed(text).contains(QStringLiteral("(Eye/Hand/Ear)R/-/-Gekruiste")));

        SkillsInput overridden;
        // The session says yes to the Wilkins test, but the empty override wins and leaves the
        // cell blank, without dashes. The label is therefore followed directly by the Dominansie
        // row.
        overridden.overrides = {{QStringLiteral("wilkins_test"), QString()},
                                {QStringLiteral("eye_hand_ear"), QStringLiteral("L / L / L")},
                                {QStringLiteral("cross_dominance"), QStringLiteral("Nee")},
                                {QStringLiteral("eye_muscle_movement"), QStringLiteral("<b>Smooth</b>")}};
        const QString shown = ReadBack(buildSkills(overridden).bytes).text();
        for (const QString &row : {QStringLiteral("Wilkins Toets Wilkins Test Dominansie"),
                                   QStringLiteral("Cross Dominance Nee"),
                                   // Record texts are plain text, never markup.
                                   QStringLiteral("Eye muscle movement <b>Smooth</b>")})
            QVERIFY2(shown.contains(row), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(row, shown)));

        QVERIFY(pdf_read_back::squeezed(shown).contains(QStringLiteral("(Eye/Hand/Ear)L/L/LGekruiste")));

        QCOMPARE(KestrovaReadingSkillsTestService::dominanceTriplet(sparse.session), QStringLiteral("R / - / -"));
        // When no side is known at all, the triplet shrinks to two dashes instead of three single
        // ones.
        QCOMPARE(KestrovaReadingSkillsTestService::dominanceTriplet(EvaluationSession{}), QStringLiteral("--"));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("initials");
        QTest::newRow("full") << "Anna Smit" << "2" << 2025 << "anna_smit_term_2_2025_kestrova-reading-skills-test.pdf"
                              << "AS";
        // The file name keeps only plain letters and digits, so the accented letter is lost there
        // and "lise" remains. The initials keep it.
        QTest::newRow("accented first letter") << "Élise" << "" << 0 << "lise_kestrova-reading-skills-test.pdf" << "É";
        // A name of blanks adds nothing to the file name, which then starts with the year. An
        // empty name, in the next row, is replaced by "student". Both give the initial S.
        QTest::newRow("blanks only") << "   " << "" << 2025 << "2025_kestrova-reading-skills-test.pdf" << "S";
        QTest::newRow("empty name") << "" << " Q 1 " << 0 << "student_term_q_1_kestrova-reading-skills-test.pdf" << "S";
        QTest::newRow("one word") << "anna" << "" << 0 << "anna_kestrova-reading-skills-test.pdf" << "A";
        // Only the first two words count for the initials, and repeated blanks between words make
        // no empty ones: AV, not AVW.
        QTest::newRow("three words") << " Anna  van   Wyk " << "" << 0 << "anna_van_wyk_kestrova-reading-skills-test.pdf"
                                     << "AV";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, term);
        QFETCH(int, year);
        QFETCH(QString, fileName);
        QFETCH(QString, initials);
        const std::optional<int> givenYear = year ? std::optional<int>(year) : std::nullopt;
        QCOMPARE(KestrovaReadingSkillsTestService::fileName(name, term, givenYear), fileName);
        QCOMPARE(KestrovaReadingSkillsTestService::initials(name), initials);
    }

    // Segments are put in lower case, each run of other characters becomes one underscore, and
    // underscores at the ends are dropped. "Émile Zoë" loses its accented letters at both ends and
    // becomes "mile_zo", and a text with no usable character becomes empty.
    void sharedTextRules()
    {
        QCOMPARE(KestrovaReadingReportService::sanitizeSegment(QStringLiteral("__Anna--Marie  van Wyk!!")),
                 QStringLiteral("anna_marie_van_wyk"));
        QCOMPARE(KestrovaReadingReportService::sanitizeSegment(QStringLiteral("Émile Zoë")), QStringLiteral("mile_zo"));
        QCOMPARE(KestrovaReadingReportService::sanitizeSegment(QStringLiteral("***")), QString());
        QCOMPARE(KestrovaReadingReportService::normalizedCentreName(std::nullopt), QString());
        QCOMPARE(KestrovaReadingReportService::normalizedCentreName(QStringLiteral("  Oos ")), QStringLiteral("Oos"));
    }

    // Only pictures from the built-in bundle are accepted. One row starts with assets/ and then
    // climbs out again, so looking at the start of the path would not be enough. The rest cover
    // paths outside the bundle and a bundled name that does not exist.
    void initialsStandInForAvatarsOutsideTheBundle_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::newRow("system file") << "/etc/passwd";
        QTest::newRow("parent folder") << "../x.png";
        QTest::newRow("climbs out of the bundle") << "assets/../png/logo.png";
        QTest::newRow("missing built-in") << "assets/avatar/none.png";
        QTest::newRow("real picture on disk") << "<disk>";
    }
    void initialsStandInForAvatarsOutsideTheBundle()
    {
        QFETCH(QString, avatar);
        // Deletes the folder when it goes out of scope, so it has to outlive the build that is
        // given the path.
        QTemporaryDir folder;
        // The temporary path is not known when the rows are made, so the row holds a marker that
        // is swapped here. The file exists and can be read, so it is refused for where it is and
        // not for being missing.
        if (avatar == QLatin1String("<disk>")) {
            avatar = folder.filePath(QStringLiteral("photo.png"));
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(avatar));
        }
        SkillsInput in;
        in.avatar = avatar;
        const ReadBack pdf(buildSkills(in).bytes);
        QVERIFY(pdf.hasWord(QStringLiteral("AS")));
        // The picture is plain red, so any trace of it on the page would show up in this check.
        QVERIFY(!pdf_read_back::hasColour(pdf.render(0), Qt::red));
    }

    void missingLogoStillBuilds()
    {
        // Empty font files keep the built-in fonts; only the logo path points nowhere. A missing
        // logo is left out, whereas a missing font makes the build fail.
        const KestrovaReadingSkillsTestService service({}, QStringLiteral("assets/png/no_logo.png"));
        const GeneratedKestrovaReadingSkillsTest result = buildSkills({}, service);
        ReadBack pdf(result.bytes);
        QVERIFY(pdf.isValid());
        QVERIFY(pdf.text().contains(QStringLiteral("Reading Skills Test for Term 2")));
        // This also shows that nothing else on the first page has the colour of the star, which
        // the logo check in fullAssessmentReadsBack depends on.
        QVERIFY(!pdf_read_back::hasColour(pdf.render(0), kLogoStar));
    }

    void missingFontFailsTheBuild_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("display") << 0;
        QTest::newRow("regular") << 1;
        QTest::newRow("bold") << 2;
    }
    void missingFontFailsTheBuild()
    {
        QFETCH(int, which);
        ReportPdfFontFiles files;
        // The row number goes into the path, so the message checked below must name the very font
        // that is missing.
        const QString missing = QStringLiteral("assets/fonts/Missing-%1.ttf").arg(which);
        (which == 0 ? files.display : which == 1 ? files.regular : files.bold) = missing;
        // Made outside the try block: a missing font is expected to fail the build, not the making
        // of the service.
        const KestrovaReadingSkillsTestService service(files);
        try {
            buildSkills({}, service);
            // Reached only if the build succeeds, as the expected path leaves through the
            // exception.
            QFAIL("the build did not fail");
        } catch (const AppException &error) {
            QVERIFY2(error.message().contains(missing), qPrintable(error.message()));
        }
    }

    void oneServiceBuildsManyDocuments()
    {
        const KestrovaReadingSkillsTestService service;
        SkillsInput first;
        SkillsInput second;
        second.name = QStringLiteral("Ben Botha");
        second.term = std::nullopt;
        const GeneratedKestrovaReadingSkillsTest a = buildSkills(first, service);
        // Both documents are built before either is read, so a second build that disturbed the
        // first one's bytes would be noticed.
        const GeneratedKestrovaReadingSkillsTest b = buildSkills(second, service);
        // Without a term that part is left out of the file name, and the year follows the name
        // directly.
        QCOMPARE(b.fileName, QStringLiteral("ben_botha_2025_kestrova-reading-skills-test.pdf"));
        QVERIFY(ReadBack(a.bytes).text().contains(QStringLiteral("Anna Smit")));
        QVERIFY(ReadBack(b.bytes).text().contains(QStringLiteral("Ben Botha")));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included after it,
// where the class is complete.
KESTROVA_WIDGET_TEST_MAIN(ReadingSkillsTestPdfTest)
#include "reading_skills_test_pdf_test.moc"
