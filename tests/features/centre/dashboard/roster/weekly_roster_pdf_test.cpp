/*
 * Checks the weekly roster PDF on two levels: its rules and the built document, parsed back from
 * the bytes, and the whole download as a dashboard runs it. The download tests open a dashboard,
 * hand it a sheet model and await the task, then look at the files, the dialogs, the snack bar or
 * the log. Dialog answers and the reveal step are faked and recorded in members. Before every test
 * the clock is fixed and both target folders are deleted; afterwards the process-wide hooks are
 * put back.
 */
#include "../../../reports/report_cards/pdf_read_back.h"
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/roster/weekly_roster_pdf.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet_model.h"
#include "platform/desktop_files.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// The first day of the sample week, whose date ends up in the file name. The test clock stands on
// the Wednesday of the same week.
const QDate kMonday(2025, 3, 3);

// Language and level stay unset, and the document prints such a session with "english - grade 2".
ClassSessionSummary session(const QString &name, const QString &code, const QString &colour)
{
    ClassSessionSummary summary;
    summary.slug = name.toLower();
    summary.name = name;
    summary.code = code;
    summary.colour = colour;
    return summary;
}

// Leaving out the session makes a slot that the document prints as "Open Slot".
WeeklyRosterSlotPreview slotAt(const QString &label, QStringList names = {},
                               std::optional<ClassSessionSummary> classSession = std::nullopt)
{
    WeeklyRosterSlotPreview slot;
    slot.slot = label;
    for (const QString &name : names)
        slot.students.append(QVariantMap{{"slug", name.toLower()}, {"name", name}});
    slot.session = std::move(classSession);
    return slot;
}

// Monday to Friday from 3 March 2025, every day with the same two slots.
QList<WeeklyRosterDayPreview> plainWeek()
{
    QList<WeeklyRosterDayPreview> days;
    for (int i = 0; i < 5; ++i) {
        WeeklyRosterDayPreview day;
        day.day = QDateTime(kMonday.addDays(i), QTime(0, 0));
        // One filled and one open slot per day makes five of each in the week; the counts in the
        // tests build on this.
        day.slotPreviews = {slotAt("07:30", {"Anna Smit", "Ben Botha"}, session("Phonics", "011", "#1E88E5")),
                     slotAt("08:15")};
        days.append(day);
    }
    return days;
}

// The export time is fixed so that "Exported 2025-03-05" can be compared as text. Without a badge
// the document is built with no logo image.
WeeklyRosterPdf::Input inputFor(QList<WeeklyRosterDayPreview> days, std::optional<QImage> badge = std::nullopt)
{
    WeeklyRosterPdf::Input input;
    input.days = std::move(days);
    input.accent = QColor(0x67, 0x3A, 0xB7);
    input.spaceName = QStringLiteral("Room 1");
    input.centreName = QStringLiteral("Centurion Oos");
    input.exportedAt = QDateTime(QDate(2025, 3, 5), QTime(11, 0));
    input.badge = std::move(badge);
    return input;
}

} // namespace

// The weekly roster document: its rules, what a reader of the file sees, and the export from the
// generator sheet of a real dashboard into the user's folders.
class WeeklyRosterPdfTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the dashboard through its options, so a test can set answers and read what was
    // shown on the same object the page uses.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Paths handed to the reveal step, recorded whether or not it then succeeds.
    QStringList m_revealed;
    bool m_revealWorks = true;

    // init() deletes this folder and the documents folder with their contents, so a run needs
    // standard paths that point to throwaway places.
    QString downloads() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
    QString documents() const { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

    // A plain file where a folder should be: no one, root included, can write into it.
    static bool blockFolder(const QString &folder)
    {
        // The folder has to go first, because a file cannot be created under the name of an
        // existing directory. The result is true only if the blocking file was opened and took its
        // one byte.
        QDir(folder).removeRecursively();
        QFile file(folder);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

    InstitutionDashboardState *openDashboard()
    {
        // Null when the page did not open. The tests check for it themselves, because QVERIFY only
        // leaves the function it stands in. The state comes from the open page and must not be
        // used once cleanup() has dropped the fixture.
        AcceptedInstitutionDashboard *page = m_fixture->open(QVariantMap{{"franchiseId", "c1"}});
        return page ? page->state() : nullptr;
    }

    // The sheet as the generator shows it: open, with the week and the space.
    std::unique_ptr<WeeklyRosterSheetModel> sheetFor(QList<WeeklyRosterDayPreview> days)
    {
        TeachingSpaceSummary space;
        space.slug = QStringLiteral("room-1");
        space.name = QStringLiteral("Room 1");
        space.colour = QStringLiteral("#1E88E5");
        auto sheet = std::make_unique<WeeklyRosterSheetModel>(std::move(days), space, QStringLiteral("Week 10"));
        // The export does not clear the exporting flag of a sheet that is not shown, so tests that
        // expect the flag to fall again need this call.
        sheet->setShown(true);
        return sheet;
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        // Set before the fixture is built, so the dashboard sees the fixed time from its start.
        Clock::setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        m_revealed.clear();
        m_revealWorks = true;
        // Both functions read m_revealWorks when they are called, so a test can change the outcome
        // after init(). The coroutine takes its path by value, since a reference could dangle once
        // a coroutine is suspended.
        DesktopFiles::setLauncherForTesting(DesktopFiles::Launcher{
            [this](const QUrl &) { return m_revealWorks; },
            [this](QString path) -> QCoro::Task<bool> {
                m_revealed << path;
                co_return m_revealWorks;
            }});
        // Both calls are needed. A test may have left a plain file under the folder's name, which
        // removeRecursively() does not touch, while QFile::remove() does not delete a directory.
        for (const QString &folder : {downloads(), documents()}) {
            QFile::remove(folder);
            QDir(folder).removeRecursively();
        }
    }

    // The fixture is dropped before the clock is reset, so the page is still torn down under the
    // fixed time.
    void cleanup()
    {
        DesktopFiles::resetLauncherForTesting();
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Letters are lowered, a run of characters other than letters and digits becomes one
    // underscore, and underscores at the ends are dropped: "Room 1 / Blue!" gives room_1_blue. If
    // nothing is left, the segment is weekly_roster.
    void exportSegment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("segment");
        QTest::newRow("symbols and blanks") << "Room 1 / Blue!" << "room_1_blue";
        QTest::newRow("only symbols") << "!!!" << "weekly_roster";
        QTest::newRow("underscores collapse") << "  A__b  " << "a_b";
        QTest::newRow("no way out of the folder") << "../../etc/passwd" << "etc_passwd";
        QTest::newRow("empty") << "" << "weekly_roster";
    }
    void exportSegment()
    {
        QFETCH(QString, name);
        QFETCH(QString, segment);
        QCOMPARE(WeeklyRosterPdf::sanitizeExportSegment(name), segment);
        // The fallback segment gets no special treatment here: "!!!" gives
        // weekly_roster_weekly_roster_2025-03-03.pdf.
        QCOMPARE(WeeklyRosterPdf::fileName(name, QDateTime(kMonday, QTime(0, 0))),
                 QStringLiteral("weekly_roster_%1_2025-03-03.pdf").arg(segment));
    }

    // A label of hour and minute sorts by minutes, 8 * 60 + 5 = 485, and an unreadable hour counts
    // as 0. Labels of another shape, such as "07:30:00" or "Extra", get 2^30, which puts them
    // after any time of day.
    void slotRowsFollowTheClock()
    {
        QCOMPARE(WeeklyRosterPdf::slotSortKey("8:05"), qint64(485));
        QCOMPARE(WeeklyRosterPdf::slotSortKey("x:30"), qint64(30));
        QCOMPARE(WeeklyRosterPdf::slotSortKey("07:30:00"), qint64(1) << 30);
        QCOMPARE(WeeklyRosterPdf::slotSortKey("Extra"), qint64(1) << 30);

        // The rows are the distinct labels of both days, so 10:00, which occurs in each, gives one
        // row. The keys 450, 485 and 600 set the order of the first three.
        QList<WeeklyRosterDayPreview> days(2);
        days[0].slotPreviews = {slotAt("10:00"), slotAt("07:30:00"), slotAt("8:05")};
        days[1].slotPreviews = {slotAt("Extra"), slotAt("07:30"), slotAt("10:00")};
        const QStringList rows = WeeklyRosterPdf::slotRows(days);
        QCOMPARE(rows.mid(0, 3), (QStringList{"07:30", "8:05", "10:00"}));
        // Both labels have the key 2^30, so their order among themselves is left open and they are
        // compared as a set.
        QCOMPARE(QSet<QString>(rows.begin() + 3, rows.end()), (QSet<QString>{"07:30:00", "Extra"}));
    }

    void coloursComeFromTheAccent()
    {
        QCOMPARE(WeeklyRosterPdf::colorFromHexString(" #1e88e5 "), QColor(0x1E, 0x88, 0xE5));
        // A colour needs the hash sign and exactly six hex digits; these four texts miss one or
        // the other and give the same grey.
        for (const char *text : {"", "1E88E5", "#FF1E88E5", "#12345G"})
            QCOMPARE(WeeklyRosterPdf::colorFromHexString(text), QColor(0x90, 0xA4, 0xAE));

        const QColor accent(0x67, 0x3A, 0xB7);
        // shade() scales the HSL lightness and leaves hue and saturation alone: about 0.47 * 0.72
        // = 0.34 for this accent, with a tolerance for the rounding in QColor. White times 3 shows
        // that the result is capped at 1.
        const QColor rule = WeeklyRosterPdf::shade(accent, 0.72);
        QCOMPARE(rule.hslHue(), accent.hslHue());
        QCOMPARE(rule.hslSaturation(), accent.hslSaturation());
        QVERIFY(qAbs(rule.lightnessF() - accent.lightnessF() * 0.72) < 0.01);
        QCOMPARE(WeeklyRosterPdf::shade(QColor(Qt::white), 3).lightnessF(), 1.0);
    }

    void aReaderSeesTheWeek()
    {
        QList<WeeklyRosterDayPreview> days = plainWeek();
        // A slot on Tuesday only, with a session without a code.
        days[1].slotPreviews.append(slotAt("09:40", {"Cara"}, session("Reading Club", "  ", "#43A047")));
        const QByteArray bytes = WeeklyRosterPdf::build(inputFor(days, WeeklyRosterPdf::loadLogo()));

        const pdf_read_back::ReadBack pdf(bytes);
        QVERIFY(pdf.isValid());
        QCOMPARE(pdf.pageCount(), 1);
        // The expected size is A3 landscape in points.
        const QSizeF size = pdf.pageSize(0);
        QVERIFY2(qAbs(size.width() - 1190.55) < 0.5 && qAbs(size.height() - 841.89) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
        QCOMPARE(document->info("Title"), QStringLiteral("Weekly Roster - Room 1"));
        QCOMPARE(document->info("Author"), QStringLiteral("Kestrova"));

        const QString text = pdf.text();
        for (const char *expected :
             {"Roster for Teaching Space Room 1", "Centurion Oos", "Time", "Mon, 03/03/2025", "Fri, 07/03/2025",
              "Phonics", "011", "english - grade 2", "Anna Smit", "Ben Botha", "Open Slot", "No students",
              "Reading Club", "Exported 2025-03-05"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        QVERIFY(pdf_read_back::squeezed(text).contains("YarlaHalveryReadingCentre/Leessentrum"));
        // No specials: no row for them.
        QVERIFY(!text.contains("Special"));
        // The code line is left out for a blank code, the language line kept: one per session slot.
        QCOMPARE(text.count("english - grade 2"), 6);

        // Tuesday's own row: its one filled cell lies in Tuesday's column, the other four are empty.
        const double dayWidth = (1190.55 - 40 - 56) / 5;
        // With 20 points at each side and 56 for the column before the days, a day is (1190.55 -
        // 40 - 56) / 5 = 218.91 wide, so Tuesday runs from 294.91 to 513.82.
        const double tuesdayLeft = 20 + 56 + dayWidth;
        int clubWords = 0;
        for (const pdf_read_back::Word &word : pdf.words()) {
            // "Reading" would not do as a search word, because the centre's name in the document
            // contains it too.
            if (word.text == "Club" || word.text == "Cara") {
                ++clubWords;
                QVERIFY(word.box.left() > tuesdayLeft && word.box.right() < tuesdayLeft + dayWidth);
            }
        }
        QCOMPARE(clubWords, 2);
        // These are the five 08:15 slots. A day that lacks the 09:40 slot gets an empty cell
        // there, not an open slot.
        QCOMPARE(text.count("Open Slot"), 5);
    }

    void specialsHaveTheirOwnRow()
    {
        QList<WeeklyRosterDayPreview> days = plainWeek();
        TimetableSpecialSession lunch;
        lunch.title = QStringLiteral("Lunch");
        lunch.durationMinutes = 30;
        lunch.colour = QStringLiteral("#FFF59D");
        // The printed "12:00" comes from the date and time paired with the session, whose own
        // start text is not set here.
        days[2].specials = {{lunch, QDateTime(kMonday.addDays(2), QTime(12, 0))}};
        const pdf_read_back::ReadBack pdf(WeeklyRosterPdf::build(inputFor(days)));
        const QString text = pdf.text();
        QVERIFY(text.contains("Special"));
        QVERIFY(text.contains("Lunch"));
        QVERIFY(text.contains("12:00 (30m)"));
        // The four days without a special show a dash in the special row.
        const QList<pdf_read_back::Word> words = pdf.words();
        const auto special = std::find_if(words.cbegin(), words.cend(),
                                          [](const pdf_read_back::Word &word) { return word.text == "Special"; });
        QVERIFY(special != words.cend());
        int dashes = 0;
        // Dashes also occur in "english - grade 2", so only those within 20 points of the height
        // of the row label count.
        for (const pdf_read_back::Word &word : words)
            dashes += word.text == "-" && qAbs(word.box.center().y() - special->box.center().y()) < 20 ? 1 : 0;
        QCOMPARE(dashes, 4);
    }

    void longWeeksFlowOntoMorePages()
    {
        QList<WeeklyRosterDayPreview> days = plainWeek();
        for (WeeklyRosterDayPreview &day : days) {
            day.slotPreviews.clear();
            // Steps of 900 seconds from 07:00 to 14:15 give 30 different labels. They have to
            // differ, since equal labels share one row.
            for (int i = 0; i < 30; ++i)
                day.slotPreviews.append(slotAt(QTime(7, 0).addSecs(i * 900).toString("HH:mm"), {"Anna", "Ben", "Cara"},
                                        session("Phonics", "011", "#1E88E5")));
        }
        const pdf_read_back::ReadBack pdf(WeeklyRosterPdf::build(inputFor(days, WeeklyRosterPdf::loadLogo())));
        QVERIFY(pdf.pageCount() > 1);
        QVERIFY(pdf.pageText(pdf.pageCount() - 1).contains("Exported 2025-03-05"));
        // The header row is not repeated.
        QCOMPARE(pdf.text().count("Mon, 03/03/2025"), 1);
    }

    void downloadsTheWeekAndRevealsIt()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        std::unique_ptr<WeeklyRosterSheetModel> sheet = sheetFor(plainWeek());
        // True stands for the OK button, here "Take Me There"; false stands for "Cancel".
        m_dialogs->confirmAnswers = {true};

        // The task runs up to its first suspension inside this call, so the flags and the progress
        // message can be checked before it is awaited.
        QCoro::Task<> running = state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get()));
        QVERIFY(sheet->exporting());
        QVERIFY(sheet->busy());
        QCOMPARE(m_fixture->navigator().snackBarMessage(), QStringLiteral("Downloading weekly roster PDF..."));
        awaitTask(std::move(running));

        const QString path = QDir(downloads()).filePath("weekly_roster_room_1_2025-03-03.pdf");
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
        const FakeInstitutionDashboardDialogs::Confirmation shown = m_dialogs->confirmationsShown.first();
        QCOMPARE(shown.title, QStringLiteral("Download Complete"));
        QCOMPARE(shown.text, QStringLiteral("Weekly roster PDF downloaded"));
        QCOMPARE(shown.cancelLabel, QStringLiteral("Cancel"));
        QCOMPARE(shown.okLabel, QStringLiteral("Take Me There"));
        QCOMPARE(m_revealed, QStringList{QFileInfo(path).absoluteFilePath()});
        QVERIFY(!sheet->exporting());
        // The progress message has to be gone once the download is over.
        QVERIFY(m_fixture->navigator().snackBarMessage().isEmpty());
        // Nothing is left beside it from the atomic write.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{"weekly_roster_room_1_2025-03-03.pdf"});

        // A file that cannot be read gives empty bytes, which then fail the page count below.
        const pdf_read_back::ReadBack pdf([&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }());
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(pdf.text().contains("Roster for Teaching Space Room 1"));
    }

    // Downloads is tried first and documents second; the user is told of an error only when
    // neither can be written.
    void fallsBackToDocumentsThenFails()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        std::unique_ptr<WeeklyRosterSheetModel> sheet = sheetFor(plainWeek());
        QVERIFY(blockFolder(downloads()));
        m_dialogs->confirmAnswers = {true};
        awaitTask(state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get())));
        const QString path = QDir(documents()).filePath("weekly_roster_room_1_2025-03-03.pdf");
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_revealed, QStringList{QFileInfo(path).absoluteFilePath()});

        // Neither folder takes it.
        QVERIFY(blockFolder(documents()));
        LogCapture log;
        awaitTask(state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get())));
        // Still the one dialog from the first run: a failed export shows none and reports through
        // the snack bar and the log.
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
        const QString message = m_fixture->navigator().snackBarMessage();
        QVERIFY2(message.startsWith("Failed to export weekly roster PDF: Unable to save PDF: "), qPrintable(message));
        QVERIFY(log.contains("Weekly roster PDF export failed: Unable to save PDF: "));
        QVERIFY(!sheet->exporting());
    }

    void aFailingRevealIsTold()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        std::unique_ptr<WeeklyRosterSheetModel> sheet = sheetFor(plainWeek());
        // The file is still written and confirmed. Only the step after it fails, so the message
        // speaks of the reveal and not of the export.
        m_revealWorks = false;
        m_dialogs->confirmAnswers = {true};
        LogCapture log;
        awaitTask(state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get())));
        QCOMPARE(m_revealed.size(), 1);
        QCOMPARE(m_fixture->navigator().snackBarMessage(), QStringLiteral("Could not reveal exported file"));
        QVERIFY(log.contains("Reveal exported file failed: "));

        // "Cancel" reveals nothing.
        m_dialogs->confirmAnswers = {false};
        awaitTask(state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get())));
        // The one entry is the attempt from the first run.
        QCOMPARE(m_revealed.size(), 1);
    }

    void aMissingBadgeStillWritesTheFile()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        // The logo is optional: a failed load is logged, and the export goes on to write the file
        // and show its dialog.
        state->weeklyRoster().setWeeklyRosterLogoAssetForTesting(QStringLiteral("assets/images/no_such_badge.png"));
        std::unique_ptr<WeeklyRosterSheetModel> sheet = sheetFor(plainWeek());
        LogCapture log;
        awaitTask(state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get())));
        QVERIFY(log.contains("Weekly roster logo load failed: "));
        QVERIFY(QFileInfo::exists(QDir(downloads()).filePath("weekly_roster_room_1_2025-03-03.pdf")));
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
    }

    void aClosedSheetKeepsItsFlag()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        std::unique_ptr<WeeklyRosterSheetModel> sheet = sheetFor(plainWeek());
        QCoro::Task<> running = state->weeklyRoster().downloadWeeklyRosterPdf(QPointer<WeeklyRosterSheetModel>(sheet.get()));
        // The sheet object stays alive, so the QPointer is still set. No longer being shown is
        // what keeps the export from clearing the flag.
        sheet->setShown(false);
        awaitTask(std::move(running));
        QVERIFY(sheet->exporting());
    }
};

KESTROVA_WIDGET_TEST_MAIN(WeeklyRosterPdfTest)

#include "weekly_roster_pdf_test.moc"
