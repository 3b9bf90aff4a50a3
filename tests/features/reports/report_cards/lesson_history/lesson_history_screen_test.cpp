/*
 * Drives the lesson history screen through a real navigator and database fixture, checking its
 * filters, date range, printing, language, account switch and PDF output. Most tests insert result
 * rows first, then open the screen and wait for its load to settle, because the screen reads the
 * rows when it opens. Prints go to a substitute printer that stays suspended until released, so
 * the busy state can be examined at leisure. The fixture and the fixed clock are set up afresh for
 * each test. The last test skips the screen and feeds rows straight to the history and PDF
 * builders.
 */
#include "../pdf_read_back.h"
#include "../report_card_screen_support.h"
#include "copy_table_english.h"
#include "shown_texts.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/lesson_history/lesson_history_document.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "backend/session/session_scope_changes.h"

#include <QComboBox>
#include <QPdfDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Holds each print until the test lets it go; counts the prints asked for.
class LhsGatedPrinter : public ReportPrinter
{
public:
    // Raised as soon as a print reaches the printer, before any waiting, so a held print is
    // already counted.
    int calls = 0;
    int pages = 0;
    QString jobName;
    bool fail = false;
    std::shared_ptr<SharedResult<bool>> gate = std::make_shared<SharedResult<bool>>();

    // Everything a test wants to inspect is recorded before the wait. The document is a guarded
    // pointer, so one that is already gone gives zero pages instead of a crash.
    QCoro::Task<bool> print(QPointer<QPdfDocument> document, QString documentName, QPointer<QWidget>) override
    {
        ++calls;
        jobName = documentName;
        pages = document ? document->pageCount() : 0;
        // The local copy keeps the awaited result alive for as long as this coroutine is
        // suspended, whatever happens to the member meanwhile.
        const std::shared_ptr<SharedResult<bool>> wait = gate;
        co_await *wait;
        // Read only after the wait, so a test can decide on failure while the print is being held.
        if (fail)
            throw AppException(QStringLiteral("printer went away"));
        co_return true;
    }
};

} // namespace

class LessonHistoryScreenTest : public QObject
{
    Q_OBJECT

    ReportCardBackends m_fakes;
    // Built from the backends declared above it, which therefore outlive it. Each test gets a new
    // one.
    std::unique_ptr<ReportCardScreenFixture> m_f;

    // A result row of this device with its lesson keys.
    void addRow(const QString &session, const QString &type, const QString &context, const QString &completedAt,
                const QString &story = QStringLiteral("The Fox"))
    {
        // The score is always 80 and the counts always 7 of 8, so a percentage on screen shows
        // which of them was used. The date taken is the same for every row; only the completion
        // time tells the rows apart in date. A failed insert is recorded as a test failure but
        // leaves just this helper, not the calling test.
        QVERIFY(m_f->side->exec(
            QStringLiteral("INSERT INTO results (student_slug, session_id, type, story, score, date_taken, total_questions, "
                           "correct_answers, lesson_context, lesson_completed_at, lesson_status) "
                           "VALUES ('kid-a', ?, ?, ?, 80, '2025-03-01T08:00:00', 8, 7, ?, ?, 'completed')"),
            {session, type, story, context, completedAt}));
    }

    // Pushes the screen and waits until it is neither loading nor refreshing. Gives null when that
    // takes over 15 seconds, so callers verify the pointer before using it.
    LessonHistoryScreen *open(const QString &name = QStringLiteral("Ann"))
    {
        auto *screen = new LessonHistoryScreen(QStringLiteral("kid-a"), name);
        ErrorZone::launch(m_f->navigator->push(screen));
        if (!QTest::qWaitFor([screen] { return !screen->controller()->loading() && !screen->controller()->refreshing(); }, 15000))
            return nullptr;
        return screen;
    }

    // Picks a filter by the text shown in the box, which must be in the page's current language.
    // Setting the index from code does not make Qt emit activated, the signal for a user's choice,
    // so it is emitted by hand afterwards.
    static void chooseFilter(LessonHistoryScreen *screen, const QString &filter)
    {
        const int index = screen->filterBox()->findText(filter);
        screen->filterBox()->setCurrentIndex(index);
        Q_EMIT screen->filterBox()->activated(index);
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and before every data row.
    void init()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
    }

    void cleanup()
    {
        // The fixture goes first, so its teardown still runs under the fixed time.
        m_f.reset();
        Clock::reset();
    }

    void filtersAndDateRange()
    {
        addRow("home-today", "reading", "home", "2025-03-07T09:00:00");
        addRow("home-old", "reading", "home", "2025-02-20T09:00:00");
        // A completion time that cannot be parsed still counts as a session, but no date range can
        // include it.
        addRow("home-undated", "spelling", "home", "not a time");
        addRow("class-1", "reading", "class", "2025-03-06T09:00:00");
        addRow("class-2", "spelling", "class", "2025-03-05T09:00:00");
        LessonHistoryScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Lesson history & results"));
        QCOMPARE(screen->refreshButton()->toolTip(), QStringLiteral("Refresh history"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("5 sessions · All contexts"));

        chooseFilter(screen, QStringLiteral("In class"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("2 sessions · In class contexts"));

        chooseFilter(screen, QStringLiteral("At home"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 sessions · At home contexts"));
        QVERIFY(!screen->clearRangeButton()->isVisibleTo(screen));
        std::optional<LessonHistoryRange> offered;
        QDate lastOffered;
        // Replaces the date dialog with a coroutine that answers at once with 1 to 7 March and
        // notes what it was offered. The notes are written through references to locals of this
        // test.
        screen->controller()->setRangePicker(
            [&offered, &lastOffered](QWidget *, QDate first, QDate last, std::optional<LessonHistoryRange> current)
                -> QCoro::Task<std::optional<LessonHistoryRange>> {
                offered = current;
                lastOffered = last;
                Q_UNUSED(first);
                co_return LessonHistoryRange{QDate(2025, 3, 1), QDate(2025, 3, 7)};
            });
        QTest::mouseClick(screen->rangeButton(), Qt::LeftButton);
        // Polled because the range arrives through a coroutine. Day and month are shown without
        // leading zeros.
        QTRY_COMPARE(screen->rangeButton()->text(), QStringLiteral("1/3/2025 – 7/3/2025"));
        QCOMPARE(lastOffered, QDate(2025, 3, 8));
        // No range was set before the click, so the picker receives none as the current one.
        QVERIFY(!offered);
        // Of the three home sessions, the one of 7 March lies in the range, the last day included.
        // The one of 20 February is too early and the undated one has no day to compare, which
        // leaves one.
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("1 sessions · At home contexts · 2025-03-01 to 2025-03-07"));
        QCOMPARE(labelTexts(screen, "lessonHistoryCardTime"), QStringList{"07 Mar 2025 · 09:00 (zone not recorded)"});

        QVERIFY(screen->clearRangeButton()->isVisibleTo(screen));
        // Clearing drops only the range. The context filter stays, so the count goes back to three
        // and not to five.
        QTest::mouseClick(screen->clearRangeButton(), Qt::LeftButton);
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("3 sessions · At home contexts"));
        QCOMPARE(screen->rangeButton()->text(), QStringLiteral("Date range"));
        QVERIFY(labelTexts(screen, "lessonHistoryCardTime").contains(QStringLiteral("Date/time not recorded")));

        // A card opens on its details: level, session id and each activity's result.
        QVERIFY(!screen->cardHeaders().isEmpty());
        QTest::mouseClick(screen->cardHeaders().first(), Qt::LeftButton);
        QVERIFY(labelTexts(screen, "lessonHistorySessionId").contains(QStringLiteral("Session: home-today")));
        // The percentage comes from the counts and not from the stored score of 80: 7 / 8 is 87.5,
        // rounded to 88.
        QVERIFY(labelTexts(screen, "lessonHistoryActivityResult").contains(QStringLiteral("7 / 8 correct · 88%")));
    }

    void noSessions()
    {
        // With an empty name the heading falls back to a general word for the learner.
        LessonHistoryScreen *screen = open(QString());
        QVERIFY(screen);
        QVERIFY(screen->emptyLabel()->isVisibleTo(screen));
        QCOMPARE(screen->emptyLabel()->text(), LessonHistoryScreen::kNoSessions);
        QVERIFY(!screen->printButton()->isEnabled());
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("0 sessions · All contexts"));
        QCOMPARE(labelTexts(screen, "lessonHistoryName"), QStringList{"Learner"});
    }

    void printingIsSingleFlight()
    {
        addRow("s-1", "reading", "class", "2025-03-06T09:00:00");
        addRow("s-2", "spelling", "home", "2025-03-05T09:00:00");
        LessonHistoryScreen *screen = open();
        QVERIFY(screen);
        auto printer = std::make_shared<LhsGatedPrinter>();
        // Set before any press, so that the first print already lands in the gated printer.
        screen->controller()->setPrinter(printer);
        QTest::mouseClick(screen->cardHeaders().first(), Qt::LeftButton);
        QTest::mouseClick(screen->sessionPrintButtons().first(), Qt::LeftButton);
        // Once the count is one, the print is suspended at the gate and the checks below see a
        // steady busy state.
        QTRY_COMPARE(printer->calls, 1);
        QCOMPARE(printer->jobName, QStringLiteral("Zentaro lesson history"));
        QVERIFY(printer->pages >= 1);
        // The press was on a single session's button, yet the main button changes too: the whole
        // screen shares one busy state.
        QCOMPARE(screen->printButton()->text(), QStringLiteral("Preparing…"));
        QVERIFY(!screen->printButton()->isEnabled());
        QVERIFY(!screen->sessionPrintButtons().first()->isEnabled());
        // A second press while the first print runs does nothing.
        ErrorZone::launch(screen->controller()->print(screen->controller()->shownSessions(), QStringLiteral("x")));
        QCOMPARE(printer->calls, 1);

        // Must be set before the gate opens, since the print looks at it on resuming. The value
        // passed to the gate is not used; the exception decides the outcome.
        printer->fail = true;
        printer->gate->complete(true);
        // The printer's exception ends as a message to the user, and the busy state is lifted so
        // that printing can be tried again.
        QTRY_COMPARE(m_f->navigator->snackBarMessage(), LessonHistoryScreenController::kCouldNotPrepare);
        QTRY_VERIFY(!screen->controller()->busy());
        QVERIFY(screen->printButton()->isEnabled());
        QCOMPARE(screen->printButton()->text(), QStringLiteral("Print / save PDF"));

        // The file printer writes every page of the document.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.pdf"));
        // A different printer takes over on the same screen, which also shows that the earlier
        // failure did not block later prints.
        screen->controller()->setPrinter(std::make_shared<FileReportPrinter>(path));
        QTest::mouseClick(screen->printButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->controller()->busy());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(pdf_read_back::ReadBack(file.readAll()).pageCount() >= 1);
    }

    // The title in the screen's language, before and after the switch.
    void accountSwitchFreezesTheScreen_data()
    {
        // The test fetches the locale and frozen title itself; the other columns are read by name
        // where they are compared.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("frozenTitle");
        QTest::addColumn<QString>("refreshTip");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << "en_US" << "Lesson history & results" << "Lesson history" << "Refresh history"
                                 << LessonHistoryScreen::kReopen;
        QTest::newRow("Afrikaans") << "af_ZA" << "Lesgeskiedenis en uitslae" << "Lesgeskiedenis" << "Verfris die geskiedenis"
                                   << "Die rekening of sentrum het verander. Maak hierdie leerder se geskiedenis weer oop.";
    }

    void accountSwitchFreezesTheScreen()
    {
        QFETCH(QString, locale);
        QFETCH(QString, frozenTitle);
        // The device's language, which a page reads where no language scope stands above it.
        m_f->navigator->setLocale(QLocale(locale));
        addRow("s-1", "reading", "class", "2025-03-06T09:00:00");
        LessonHistoryScreen *screen = open();
        QVERIFY(screen);
        QTEST(screen->titleLabel()->text(), "title");
        QTEST(screen->refreshButton()->toolTip(), "refreshTip");
        auto printer = std::make_shared<LhsGatedPrinter>();
        screen->controller()->setPrinter(printer);
        // The begin and end pair alone announces the account change. No row is touched, so the
        // freeze comes from the announcement and not from different data.
        SessionScopeChanges::beginCredentialChange();
        SessionScopeChanges::endCredentialChange();
        QTRY_COMPARE(screen->titleLabel()->text(), frozenTitle);
        QTEST(screen->messageLabel()->text(), "message");
        QVERIFY(screen->messageLabel()->isVisible());
        ErrorZone::launch(screen->controller()->print(screen->controller()->shownSessions(), QStringLiteral("x")));
        // The printer counts before it waits, so even a print stuck at the gate would show here.
        QCOMPARE(printer->calls, 0);
    }

    // In Afrikaans the controls, lines and opened cards read Afrikaans; a change of the language
    // writes them again, the cards included, while the filters stay the English the controller keeps.
    void readsThePagesLanguage()
    {
        // Set before the screen opens, so its first texts are already built in Afrikaans.
        m_f->navigator->setLocale(QLocale(QStringLiteral("af_ZA")));
        addRow("home-1", "reading", "home", "2025-03-07T09:00:00");
        addRow("class-1", "spelling", "class", "2025-03-06T09:00:00");
        LessonHistoryScreen *screen = open(QString());
        QVERIFY(screen);
        // Session ids and activity lines belong to the opened cards, so each card is opened before
        // the texts are collected.
        for (QToolButton *header : screen->cardHeaders())
            QTest::mouseClick(header, Qt::LeftButton);
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("Sessies: 2 · Konteks: Alles"));
        QCOMPARE(screen->rangeButton()->text(), QStringLiteral("Datumreeks"));
        QCOMPARE(screen->filterBox()->itemText(1), QStringLiteral("Tuis"));
        QCOMPARE(labelTexts(screen, "lessonHistoryName"), QStringList{"Leerder"});
        QCOMPARE(labelTexts(screen, "lessonHistorySlug"), QStringList{"Leerder: kid-a"});
        QCOMPARE(labelTexts(screen, "lessonHistoryCardContext"), (QStringList{"Tuis · Voltooi", "In die klas · Voltooi"}));
        QCOMPARE(labelTexts(screen, "lessonHistoryActivity"), (QStringList{"Lees", "Spelling"}));
        QVERIFY(labelTexts(screen, "lessonHistoryActivityResult").contains(QStringLiteral("7 / 8 reg · 88%")));
        QVERIFY(labelTexts(screen, "lessonHistoryCardTime").first().endsWith(QStringLiteral("(tydsone nie aangeteken nie)")));
        QVERIFY(labelTexts(screen, "lessonHistorySessionId").contains(QStringLiteral("Sessie: home-1")));
        QStringList shown = shownTexts(screen);
        // The box's entries are added by hand so that the choices not currently selected are
        // checked for leftover English as well.
        for (int at = 0; at < screen->filterBox()->count(); ++at)
            shown << screen->filterBox()->itemText(at);
        QCOMPARE(englishCopyTexts(shown), QStringList());

        // Chosen by its Afrikaans text, while the controller's filter is compared with the English
        // key.
        chooseFilter(screen, QStringLiteral("In die klas"));
        QCOMPARE(screen->controller()->filter(), QStringLiteral("In class"));
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("Sessies: 1 · Konteks: In die klas"));

        m_f->navigator->setLocale(QLocale(QStringLiteral("en_US")));
        // The new locale is in place before the event, because the screen reads it while rewriting
        // its texts. The event is delivered synchronously, so the comparisons need no polling.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(screen, &change);
        // The chosen filter survives the language change: still one session, the class one of 6
        // March.
        QCOMPARE(screen->countLabel()->text(), QStringLiteral("1 sessions · In class contexts"));
        QCOMPARE(screen->filterBox()->currentText(), QStringLiteral("In class"));
        QCOMPARE(labelTexts(screen, "lessonHistoryCardContext"), QStringList{"In class · Completed"});
        QCOMPARE(labelTexts(screen, "lessonHistoryCardTime"), QStringList{"06 Mar 2025 · 09:00 (zone not recorded)"});
        QCOMPARE(labelTexts(screen, "lessonHistorySlug"), QStringList{"Learner: kid-a"});
    }

    void openedThroughTheAction()
    {
        addRow("s-1", "reading", "class", "2025-03-06T09:00:00");
        auto *host = new QWidget;
        // The host page lies beneath the history screen, so going back has a known page to return
        // to.
        ErrorZone::launch(m_f->navigator->push(host));
        auto *action = new LessonHistoryAction(QStringLiteral("kid-a"), QStringLiteral("Ann"), true, {}, host);
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LessonHistoryScreen *>(m_f->navigator->topPage()));
        auto *screen = qobject_cast<LessonHistoryScreen *>(m_f->navigator->topPage());
        QTRY_COMPARE(screen->countLabel()->text(), QStringLiteral("1 sessions · All contexts"));
        QCOMPARE(labelTexts(screen, "lessonHistoryName"), QStringList{"Ann"});
        QVERIFY(m_f->navigator->maybePop());
        QTRY_COMPARE(m_f->navigator->topPage(), host);
    }

    void documentOfThirtySessions()
    {
        QList<QVariantMap> rows;
        for (int s = 0; s < 30; ++s) {
            const QString session = QStringLiteral("session-%1").arg(s);
            // One session a day at 09:00, from 1 January for the first to 30 January for the last.
            const QString at = QDateTime(QDate(2025, 1, 1).addDays(s), QTime(9, 0)).toString(Qt::ISODate);
            // Both activities carry the same session id, so 60 rows must be grouped into 30
            // sessions.
            for (const QString &type : {QStringLiteral("reading"), QStringLiteral("spelling")}) {
                // Even numbers are class sessions and odd ones home sessions. The story label
                // holds markup on purpose, to be found as plain text in the PDF.
                rows.append({{"student_slug", "kid-a"}, {"session_id", session}, {"type", type}, {"date_taken", at},
                             {"lesson_completed_at", at}, {"lesson_context", s % 2 ? "home" : "class"},
                             {"story_label", "The <b>Fox</b>"}, {"total_questions", 8}, {"correct_answers", 7}});
            }
        }
        const QList<LessonHistorySession> sessions = buildLessonHistory(rows, QStringLiteral("kid-a"));
        QCOMPARE(sessions.size(), 30);
        const QByteArray bytes = buildLessonHistoryPdf(QStringLiteral("Available recorded results"),
                                                       QStringLiteral("All contexts"), sessions, QStringLiteral("kid-a"),
                                                       QStringLiteral("Ann"));
        const pdf_read_back::ReadBack pdf(bytes);
        QVERIFY(pdf.isValid());
        const int pages = pdf.pageCount();
        // Enough pages to prove that heading, footer and numbering repeat beyond the first one.
        QVERIFY(pages >= 3);
        for (int i = 0; i < pages; ++i) {
            const QString text = pdf.pageText(i);
            QVERIFY2(text.contains(QStringLiteral("ZENTARO / LESSON HISTORY & RESULTS")), qPrintable(text.left(80)));
            QVERIFY(text.contains(QStringLiteral("Confidential learner report")));
            QVERIFY2(text.contains(QStringLiteral("Page %1 / %2").arg(i + 1).arg(pages)), qPrintable(text.right(80)));
        }
        qInfo("30 sessions: %d pages", pages);
        const QString all = pdf.text();
        QVERIFY(all.contains(QStringLiteral("Activity Result / status Content Date & time")));
        // The tags come back literally, so the label was not interpreted as formatting.
        QVERIFY(all.contains(QStringLiteral("The <b>Fox</b>")));
        QVERIFY(all.contains(QStringLiteral("Older records may not contain this information.")));
        QVERIFY(all.contains(QStringLiteral("All contexts | 30 sessions")));
        // A4 in points: 210 mm / 25.4 × 72 is about 595, and 297 mm gives about 842.
        QCOMPARE(pdf.pageSize(0).toSize(), QSize(595, 842));

        // A single session is counted in the singular.
        const pdf_read_back::ReadBack one(buildLessonHistoryPdf(QStringLiteral("Available recorded results"),
                                                                QStringLiteral("All contexts"), sessions.mid(0, 1),
                                                                QStringLiteral("kid-a"), QStringLiteral("Ann")));
        QVERIFY(one.text().contains(QStringLiteral("All contexts | 1 session")));
        QVERIFY(!one.text().contains(QStringLiteral("1 sessions")));
    }
};

KESTROVA_WIDGET_TEST_MAIN(LessonHistoryScreenTest)
#include "lesson_history_screen_test.moc"
