/*
 * Drives the whole report card screen against a fake backend, a local result store and recorded
 * dialogs. A typical test stores results, opens the screen for one learner, waits until it has
 * settled, switches segments through the screen's state and reads back labels, rows and chips by
 * object name. Results added after opening need a refresh before they show. Dialog answers are
 * queued before the click that asks, and the questions asked are compared afterwards. The cases
 * cover routes, languages, load states, deleting, and scroll positions kept per segment.
 */
#include "copy_table_english.h"
#include "report_card_screen_support.h"
#include "test_environment.h"

#include "platform/routing/route_message_page.h"
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "features/reports/report_cards/report_card_session_card.h"
#include "features/reports/report_cards/report_card_shared_reports.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using namespace std::chrono_literals;

// The day is padded to two digits, so 5 gives "2026-03-05T09:00:00". It must stay within 1 to 31.
// A higher day is a newer result, which lets a loop counter set the order.
QString layoutDate(int day)
{
    return QStringLiteral("2026-03-%1T09:00:00").arg(day, 2, 10, QLatin1Char('0'));
}

// Looked up anew on each call, so waiting checks can poll it. An absent content or status widget
// reads as an empty text.
QString statusOf(const ReportCardScreen *screen)
{
    const auto *status = screen->content() ? screen->content()->findChild<ReportLoadStatus *>() : nullptr;
    return status ? status->text() : QString();
}

// An empty text means that no panel is found or that its message is empty.
QString emptyTextOf(const ReportCardScreen *screen)
{
    const auto *panel = screen->content() ? screen->content()->findChild<EmptyPanel *>() : nullptr;
    return panel ? panel->message() : QString();
}

// Counts by object name, since other frames may share the content. Without content the count is 0.
qsizetype rowCount(const ReportCardScreen *screen)
{
    return screen->content() ? screen->content()->findChildren<QFrame *>(QStringLiteral("resultRow")).size() : 0;
}

// The screen has its fresh values and is not busy any more.
bool settled(const ReportCardScreen *screen)
{
    // Both conditions are needed: the state may have finished loading before the button is enabled
    // again. On timeout this returns false and fails nothing by itself, so callers wrap it in
    // QVERIFY. The 15 second limit leaves ample room for the 1.5 second reply used below.
    return QTest::qWaitFor(
        [screen]() { return !screen->state()->prepareView().loading && screen->refreshButton()->isEnabled(); }, 15000);
}

// What the shown widgets under `root` say: texts, tooltips and accessible names.
QStringList saidTexts(const QWidget *root)
{
    // The root's own texts are not included, because findChildren starts at its children.
    QStringList texts;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to the root, so the texts are collected even if the root's
        // own window is not showing, while children hidden inside it are skipped.
        if (!widget->isVisibleTo(root))
            continue;
        // Tooltips and accessible names count too, as an icon button may say its purpose nowhere
        // else.
        texts << widget->toolTip() << widget->accessibleName();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
    }
    // Many widgets have no tooltip or accessible name, and those blanks would only clutter the
    // list.
    texts.removeAll(QString());
    return texts;
}

// Gives null for a missing chip, so use it after the segment that holds the chip is known to be
// shown.
template<typename T>
T *chip(const ReportCardScreen *screen, const char *name)
{
    return screen->content() ? screen->content()->findChild<T *>(QLatin1String(name)) : nullptr;
}
} // namespace

class ReportCardScreenLayoutTest : public QObject
{
    Q_OBJECT
private:
    // Kept for the whole class, while the fixture built from it is replaced for each test.
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    // Shared with the screen, so a test can still queue answers and read the questions after the
    // screen is open.
    std::shared_ptr<RecordingReportCardDialogs> m_dialogs;

private Q_SLOTS:
    // QtTest runs this before each test function and data row, so stored results, route overrides
    // and recorded questions start afresh.
    void init()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_dialogs = std::make_shared<RecordingReportCardDialogs>();
    }

    void cleanup()
    {
        // The fixture has to go before the wait. Its tasks then wind down, and none is left to run
        // into the next test.
        m_f.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    void theRouteOpensTheScreenOrItsMessage()
    {
        // The push is launched, not awaited, because the test goes on to look at the page while it
        // is open.
        ErrorZone::launch(m_f->navigator->pushNamed(QStringLiteral("/reportCard"), QVariantMap{}));
        auto *message = qobject_cast<RouteMessagePage *>(m_f->navigator->topPage());
        QVERIFY(message);
        QCOMPARE(message->message(), QStringLiteral("Missing student ID"));

        // With an id the same route gives the real screen, which starts on the overview.
        ErrorZone::launch(m_f->navigator->pushNamed(QStringLiteral("/reportCard"), QVariantMap{{"studentId", "kid-a"}}));
        auto *screen = qobject_cast<ReportCardScreen *>(m_f->navigator->topPage());
        QVERIFY(screen && screen->state());
        QCOMPARE(screen->state()->segmentKey(), QStringLiteral("dashboard"));
        QVERIFY(settled(screen));
        QCOMPARE(labelTexts(screen->content(), "latestResultsLine"), QStringList{"Latest 0 of 0 results"});

        // With the second argument true the screen merely hosts the lesson history. It then has
        // neither state nor content, so code that takes such a screen must not use those without a
        // check. No name is given here, and the label falls back to "Learner".
        auto *history = new ReportCardScreen(QStringLiteral("kid-a"), true);
        ErrorZone::launch(m_f->navigator->push(history));
        QVERIFY(!history->state() && !history->content());
        QVERIFY(history->findChild<LessonHistoryScreen *>());
        QCOMPARE(labelTexts(history, "lessonHistorySlug"), QStringList{"Learner: kid-a"});
        QCOMPARE(labelTexts(history, "lessonHistoryName"), QStringList{"Learner"});
    }

    // The overview shows the smaller of six and the number of results: 20 gives "6 of 20" and 3
    // gives "3 of 3". The last column is the line expected once a filter matches nothing.
    void theOverviewShowsTheLatestSix_data()
    {
        QTest::addColumn<int>("results");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("noMatch");
        QTest::addColumn<QString>("none");
        const QString noMatch = QStringLiteral("No results match this activity. Choose All to see everything.");
        QTest::newRow("twenty") << 20 << "en_US" << "Latest 6 of 20 results" << 6 << noMatch << "Latest 0 of 0 results";
        QTest::newRow("three") << 3 << "en_US" << "Latest 3 of 3 results" << 3 << noMatch << "Latest 0 of 0 results";
        // Under an Afrikaans page the screen's own texts read Afrikaans once it is placed.
        QTest::newRow("three, Afrikaans") << 3 << "af_ZA" << "Nuutste 3 van 3 uitslae" << 3
                                          << "Geen uitslae pas by hierdie aktiwiteit nie. Kies Alles om alles te sien."
                                          << "Nuutste 0 van 0 uitslae";
    }

    void theOverviewShowsTheLatestSix()
    {
        QFETCH(int, results);
        QFETCH(QString, locale);
        QFETCH(QString, line);
        QFETCH(int, rows);
        QFETCH(QString, noMatch);
        QFETCH(QString, none);
        // Set before the screen opens, so the first texts it shows can already be in that
        // language.
        m_f->navigator->setLocale(QLocale(locale));
        // Result i falls on day i, so the newest row carries the number of results as its day: 20
        // results start with "20 Mar 2026, 09:00". The detail line has the same form in both
        // languages.
        for (int i = 1; i <= results; ++i)
            m_f->addResult("kid-a", QStringLiteral("s%1").arg(i), "reading", layoutDate(i));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(settled(screen));
        QTRY_COMPARE(labelTexts(screen->content(), "latestResultsLine"), QStringList{line});
        QCOMPARE(rowCount(screen), rows);
        // Newest first.
        QCOMPARE(labelTexts(screen->content(), "resultRowDetail").first(), QStringLiteral("%1 Mar 2026, 09:00").arg(results));
        if (locale.startsWith(QLatin1String("af"))) {
            QCOMPARE(labelTexts(screen->content(), "reportNavigationTitle"), QStringList{"Verken hierdie verslag"});
            QVERIFY(labelTexts(screen->content(), "reportSectionTitleText").contains(QStringLiteral("Alle uitslae")));
            QCOMPARE(screen->content()->findChild<QPushButton *>(QStringLiteral("segment_dashboard"))->text(),
                     QStringLiteral("Oorsig"));
            QCOMPARE(statusOf(screen), QStringLiteral("Die verslae is gereed. Jy kan verfris vir die nuutste uitslae."));
        }

        // This segment has no limit of six and lists all the rows.
        screen->state()->setSegment("results");
        QTRY_COMPARE(rowCount(screen), qsizetype(results));
        // The stored results are all of type reading, so this filter leaves nothing. The text must
        // then speak of the filter, not of missing results.
        screen->state()->setFilterKey(QStringLiteral("spelling"));
        QTRY_COMPARE(emptyTextOf(screen), noMatch);
        QVERIFY(labelTexts(screen->content(), "reportFilteredNote").size() == 1);
        // The filter stays for the overview, and is cleared by the sessions.
        screen->state()->setSegment("dashboard");
        // Both numbers count the filtered rows, which is why the line reads 0 of 0 and not 0 of
        // 20.
        QTRY_COMPARE(labelTexts(screen->content(), "latestResultsLine"), QStringList{none});
        screen->state()->setSegment("sessions");
        // Checked without waiting, because the filter must be gone as soon as the segment is set.
        QVERIFY(!screen->state()->filterKey());
        if (locale.startsWith(QLatin1String("af"))) {
            QTRY_VERIFY(!labelTexts(screen->content(), "playSessionTitle").isEmpty());
            for (const QString &title : labelTexts(screen->content(), "playSessionTitle"))
                QVERIFY2(title.startsWith(QStringLiteral("Sessie #")), qPrintable(title));
            QVERIFY(labelTexts(screen->content(), "metricChipLabel").contains(QStringLiteral("Lees")));
        }
    }

    // The screen is placed under a page in Afrikaans, as the centre dashboard places it: the result
    // lines, filter pills, session toolbar, details sheet, shared report tiles and the dialogs all
    // read Afrikaans, and English again after the page's language changes.
    void theScreenSpeaksItsPagesLanguage()
    {
        // The language choice is kept in a temporary settings file, so it neither reads nor
        // changes one from another run.
        QTemporaryDir folder;
        Preferences preferences(folder.filePath(QStringLiteral("language.ini")));
        // Story names are the learner's data: none of them a word the screen itself says.
        m_f->addResult("kid-a", "s1", "spelling", layoutDate(1), "Sun words");
        m_f->addResult("kid-a", "s2", "perceptual_spelling_adv", layoutDate(2), "Cat words");
        // The fields feed the checks on the shared tile: the term gives "Kwartaal 2", the status
        // "KONSEP" and the type "Leesverslag". The title is data and must stay as it is.
        const QJsonObject card{{"id", "c1"}, {"studentSlug", "kid-a"}, {"title", "Term report"}, {"term", "2"},
                               {"reportType", "reading-report"}, {"status", "draft"}, {"storagePath", "cards/c1.pdf"}};
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kCardsRoute),
                                   FakeReply::json(QJsonObject{{"items", QJsonArray{card}}, {"canManage", true}}));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *scope = new KestrovaLanguageScope(page, nullptr, &preferences);
        // Afrikaans is chosen before the screen is built and placed, so this part tests the first
        // rendering. The switch back to English near the end tests a living screen.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        ReportCardScreenOptions options;
        options.dialogs = m_dialogs;
        auto *screen = new ReportCardScreen(QStringLiteral("kid-a"), false, nullptr, options);
        column->addWidget(screen);
        // The scope around the page is pushed, not the screen, so the screen sits inside the page
        // as an ordinary child.
        ErrorZone::launch(m_f->navigator->push(scope));
        QVERIFY(settled(screen));
        // A failing QVERIFY2 returns from the lambda alone. The test is marked as failed but goes
        // on, so one run can report slips from several segments.
        const auto speaksAfrikaans = [screen](const char *where) {
            const QStringList slips = englishCopyTexts(saidTexts(screen->content()));
            QVERIFY2(slips.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), slips.join(QStringLiteral(" | ")))));
        };

        screen->state()->setSegment("results");
        QTRY_COMPARE(rowCount(screen), qsizetype(2));
        const QStringList details = labelTexts(screen->content(), "resultRowDetail");
        // Four of five correct gives 80%, and the wording around the numbers is what gets
        // translated.
        QVERIFY2(details.contains(QStringLiteral("Hierdie uitslag: 80% • 4/5")), qPrintable(details.join(" | ")));
        QVERIFY2(details.contains(QStringLiteral("Lêer: Cat words")), qPrintable(details.join(" | ")));
        // Just the start of the line is compared, which keeps the test free of the value that
        // follows.
        QVERIFY(std::any_of(details.cbegin(), details.cend(), [](const QString &line) { return line.startsWith(QStringLiteral("Huidig: ")); }));
        QCOMPARE(screen->content()->findChild<QPushButton *>(QStringLiteral("filterPill_percSpell"))->text(), QStringLiteral("Pers. spelling"));
        QTRY_COMPARE(screen->content()->findChild<QPushButton *>(QStringLiteral("filterPill_"))->text(), QStringLiteral("Maak skoon"));
        speaksAfrikaans("results");

        screen->state()->setSegment("sessions");
        QTRY_COMPARE(screen->content()->findChildren<PlaySessionCard *>().size(), 2);
        speaksAfrikaans("sessions");
        QCOMPARE(chip<QPushButton>(screen, "sessionsSelectAll")->text(), QStringLiteral("Kies almal"));
        // The circle is clicked, not the card, because it is the part that selects a session.
        for (PlaySessionCard *card : screen->content()->findChildren<PlaySessionCard *>())
            QTest::mouseClick(card->selectionCircle(), Qt::LeftButton);
        QTRY_COMPARE(chip<QPushButton>(screen, "sessionsDeleteSelected")->text(), QStringLiteral("Skrap gekose (2)"));
        // No answer is queued here. The question is recorded, but no question per lesson follows,
        // and both sessions remain for the steps below.
        chip<QPushButton>(screen, "sessionsDeleteSelected")->click();
        QTRY_COMPARE(m_dialogs->asked.size(), 1);
        QCOMPARE(m_dialogs->titles(), QStringList{"Skrap gekose sessies?"});
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Skrap 2 gekose speelsessies en al hul uitslae? Dit kan nie ongedaan gemaak word nie."));

        // The details sheet of one activity of a session.
        PlaySessionCard *session = screen->content()->findChildren<PlaySessionCard *>().first();
        // The chip is asked for by its English name although the page is in Afrikaans. The tile
        // actions further down work the same way: the lookup name stays fixed while the shown text
        // changes.
        QTest::mouseClick(session->chip(QStringLiteral("Perceptual Spelling")), Qt::LeftButton);
        QWidget *sheet = nullptr;
        // The sheet is searched for from the window, as it lies outside the screen's content. The
        // assignment inside the macro repeats until the sheet exists.
        QTRY_VERIFY((sheet = screen->window()->findChild<QWidget *>(QStringLiteral("typeDetailsSheet"))));
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("typeDetailsOpen"))->text(), QStringLiteral("Maak oop in Alle uitslae"));
        // Starts at the panel around the sheet, so texts that frame it are checked as well.
        QCOMPARE(englishCopyTexts(saidTexts(sheet->window()->findChild<QWidget *>(QStringLiteral("overlay-sheet-panel")))), QStringList());
        sheet->findChild<QPushButton *>(QStringLiteral("typeDetailsOpen"))->click();

        screen->state()->setSegment("shared");
        QTRY_COMPARE(screen->content()->findChildren<SharedReportCardTile *>().size(), 1);
        SharedReportCardTile *tile = screen->content()->findChild<SharedReportCardTile *>();
        QTRY_COMPARE(tile->action(QStringLiteral("Download report"))->toolTip(), QStringLiteral("Laai verslag af"));
        // The meta line joins its parts with bullets, and just the first part, the term, is
        // compared. The date is left out.
        QCOMPARE(labelTexts(tile, "sharedReportMeta").first().section(QStringLiteral(" • "), 0, 0), QStringLiteral("Kwartaal 2"));
        QCOMPARE(labelTexts(tile, "sharedReportStatus"), QStringList{"KONSEP"});
        QCOMPARE(labelTexts(tile, "sharedReportType"), QStringList{"Leesverslag"});
        speaksAfrikaans("shared");
        tile->action(QStringLiteral("Delete report"))->click();
        // The count goes from 1 to 2, so this click asks exactly one more question.
        QTRY_COMPARE(m_dialogs->asked.size(), 2);
        QCOMPARE(m_dialogs->asked.last().title, QStringLiteral("Skrap leesverslag?"));
        QCOMPARE(m_dialogs->asked.last().text, QStringLiteral("Skrap “Term report” by hierdie leerder? Dit verwyder ook die gestoorde PDF."));

        KestrovaLanguageScope::select(page, QStringLiteral("en"));
        // The tile is looked up again instead of reusing the earlier pointer, because a language
        // change may rebuild the content.
        QTRY_COMPARE(screen->content()->findChild<SharedReportCardTile *>()->action(QStringLiteral("Download report"))->toolTip(),
                     QStringLiteral("Download report"));
        screen->state()->setSegment("results");
        QTRY_VERIFY(labelTexts(screen->content(), "resultRowDetail").contains(QStringLiteral("This Result: 80% • 4/5")));
        QCOMPARE(screen->content()->findChild<QPushButton *>(QStringLiteral("filterPill_percSpell"))->text(), QStringLiteral("Perc Spelling"));
    }

    // Follows one screen through busy, ready and partly failed. Status line, empty text and
    // refresh button must agree at each stage.
    void busyWithoutRowsAndTheThreeStatusTexts()
    {
        // The home lessons answer late: the stored (empty) rows show while the screen is busy.
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kHomeRoute),
                                   FakeReply::json(QJsonArray{}).after(1500ms));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QTRY_COMPARE(statusOf(screen), QStringLiteral("Checking for updates. Saved results stay available."));
        QCOMPARE(emptyTextOf(screen), QStringLiteral("Loading results. Saved work will appear here first."));
        // Refreshing is blocked while a load runs.
        QVERIFY(!screen->refreshButton()->isEnabled());
        QVERIFY(settled(screen));
        QTRY_COMPARE(statusOf(screen), QStringLiteral("Reports are ready. You can refresh for the latest results."));
        QCOMPARE(emptyTextOf(screen),
                 QStringLiteral("No results saved on this device yet. Complete a lesson or refresh when connected."));

        // A failed refresh keeps what was shown and offers the retry, which loads everything again.
        m_f->addResult("kid-a", "s1", "reading", layoutDate(1));
        m_f->backend.overrideRoute("GET", QLatin1String(ReportCardScreenFixture::kHomeRoute), FakeReply::empty(500));
        screen->refreshButton()->click();
        QTRY_COMPARE(statusOf(screen), QStringLiteral("Some updates are unavailable. You can still use saved reports."));
        QCOMPARE(rowCount(screen), 1);
        // The counts so far serve as a baseline, since opening and refreshing have already sent
        // requests. The retry is proven by a higher count, whatever the exact number.
        const int homeLoads = m_f->backend.requestCount("GET", QLatin1String(ReportCardScreenFixture::kHomeRoute));
        const int cardLoads = m_f->backend.requestCount("GET", QStringLiteral("/v1/app/students/kid-a/report-cards"));
        auto *retry = screen->content()->findChild<QPushButton *>(QStringLiteral("reportLoadRetry"));
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(m_f->backend.requestCount("GET", QLatin1String(ReportCardScreenFixture::kHomeRoute)) > homeLoads);
        // The home lessons alone had failed, but the retry asks for the report cards again too.
        QTRY_VERIFY(m_f->backend.requestCount("GET", QStringLiteral("/v1/app/students/kid-a/report-cards")) > cardLoads);
        // The route still fails, so settled means here that the load has ended, not that it
        // worked. Waiting keeps the retry from running on into the cleanup.
        QVERIFY(settled(screen));
    }

    void playSessionsSelectAndDelete()
    {
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(settled(screen));
        screen->state()->setSegment("sessions");
        QTRY_COMPARE(emptyTextOf(screen), QStringLiteral("No play sessions found."));
        // The tools stay in place without sessions but cannot be used.
        for (const char *name : {"sessionsSelectAll", "sessionsClear", "sessionsDeleteSelected"})
            QVERIFY2(!chip<QPushButton>(screen, name)->isEnabled(), name);

        // Two different session ids give two cards. The row ids are kept so that the store itself
        // can be asked later what was deleted.
        const qint64 first = m_f->addResult("kid-a", "s1", "reading", layoutDate(1));
        const qint64 second = m_f->addResult("kid-a", "s2", "spelling", layoutDate(2));
        screen->state()->refreshReportCard();
        QVERIFY(settled(screen));
        QTRY_COMPARE(screen->content()->findChildren<PlaySessionCard *>().size(), 2);
        for (PlaySessionCard *card : screen->content()->findChildren<PlaySessionCard *>())
            QTest::mouseClick(card->selectionCircle(), Qt::LeftButton);
        QTRY_COMPARE(chip<QPushButton>(screen, "sessionsDeleteSelected")->text(), QStringLiteral("Delete selected (2)"));

        // Asked once for the selection, then once per lesson; the second lesson is kept.
        m_dialogs->answers = {true, true, false};
        chip<QPushButton>(screen, "sessionsDeleteSelected")->click();
        QTRY_COMPARE(m_dialogs->asked.size(), 3);
        QCOMPARE(m_dialogs->titles(), (QStringList{"Delete selected sessions?", "Delete Lesson", "Delete Lesson"}));
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Delete 2 selected play sessions and all their results? This cannot be undone."));
        // The selection is emptied even though one of its sessions was kept.
        QTRY_VERIFY(screen->state()->selectedPlaySessions().isEmpty());
        // Two results minus one deleted leaves 1. The sum leaves open which lesson was asked about
        // first.
        QCOMPARE(m_f->resultCount(first) + m_f->resultCount(second), 1);
        QVERIFY(settled(screen));
    }

    // Row ids are unique on one device only, so a number alone must not decide what is deleted. A
    // local row and a row from elsewhere share the id 17 here to prove it.
    void onlyThisDevicesRowsAreDeleted()
    {
        m_f->addStudent("kid-a", "Ana");
        const qint64 mine = m_f->addResult("kid-a", "s-local", "reading", layoutDate(1), "Mine", 17);
        const qint64 other = m_f->addResult("kid-a", "s-other", "reading", layoutDate(2), "Other", 18);
        // Row 17 of another device, copied to the cloud with that device's id.
        m_f->storeCloudRows("kid-a", QJsonArray{QJsonObject{{"id", 17}, {"student_slug", "kid-a"}, {"session_id", "s-far"},
                                                            {"type", "reading"}, {"story", "Far"},
                                                            {"date_taken", layoutDate(3)}}});
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(settled(screen));
        screen->state()->setSegment("results");
        // Two local rows and one cloud row make three: the equal ids must not merge them into one.
        QTRY_COMPARE(rowCount(screen), 3);
        // Keyed by title, so the story names have to differ for the rows to be told apart.
        QHash<QString, QToolButton *> bins;
        for (QFrame *row : screen->content()->findChildren<QFrame *>(QStringLiteral("resultRow")))
            bins.insert(row->findChild<QLabel *>(QStringLiteral("resultRowTitle"))->text(),
                        row->findChild<QToolButton *>(QStringLiteral("resultRowDelete")));
        QVERIFY(!bins.value("READING • Far")->isEnabled());
        QVERIFY(bins.value("READING • Mine")->isEnabled());

        // Neither the foreign session nor a row that only claims to be this device's touches row 17.
        m_dialogs->answers = {true, true};
        // The view has to stay alive while the iterator into its sessions is used.
        const ReportCardView view = screen->state()->prepareView();
        const auto far = std::find_if(view.sessions.cbegin(), view.sessions.cend(),
                                      [](const ReportCardSession &session) { return session.key == "s-far"; });
        QVERIFY(far != view.sessions.cend());
        awaitTask(screen->state()->deleteLesson(far->rows));
        QVariantMap forged = far->rows.first();
        // The flag in a row is no proof of where it came from. Deleting must check that for itself
        // and leave the local row alone.
        forged.insert("_on_this_device", true);
        awaitTask(screen->state()->deleteLesson({forged}));
        QCOMPARE(m_f->resultCount(mine), 1);

        // A home task in the session: nothing is asked or deleted.
        QVariantMap local = view.sortedRows.last();
        // The home task carries the id 18, the same as the local row Other, so a delete by id
        // would hit the wrong result.
        QVariantMap home{{"id", 18}, {"student_slug", "kid-a"}, {"session_id", "s-local"}, {"is_remote", true}};
        m_dialogs->asked.clear();
        // A single home task stops the whole request. The local row passed along with it stays
        // too, and a message explains why.
        awaitTask(screen->state()->deleteLesson({local, home}));
        QVERIFY(m_dialogs->asked.isEmpty());
        QCOMPARE(m_f->navigator->snackBarMessage(),
                 QStringLiteral("Remote home-task results are read-only on the institution dashboard."));
        QCOMPARE(m_f->resultCount(mine), 1);

        // This device's row deletes itself only.
        QVERIFY(settled(screen));
        m_dialogs->answers = {true};
        m_dialogs->asked.clear();
        QTRY_COMPARE(rowCount(screen), 3);
        for (QFrame *row : screen->content()->findChildren<QFrame *>(QStringLiteral("resultRow"))) {
            // The rows are searched by title again, because the buttons collected earlier may
            // belong to widgets that are gone.
            if (row->findChild<QLabel *>(QStringLiteral("resultRowTitle"))->text() == QStringLiteral("READING • Mine"))
                row->findChild<QToolButton *>(QStringLiteral("resultRowDelete"))->click();
        }
        QTRY_COMPARE(m_dialogs->titles(), QStringList{"Delete Result"});
        QTRY_COMPARE(m_f->resultCount(mine), 0);
        QCOMPARE(m_dialogs->asked.first().text,
                 QStringLiteral("Are you sure you want to delete this lesson result? This action cannot be undone."));
        // The learner is the same and the type too, so this shows that one row was deleted and not
        // a group.
        QCOMPARE(m_f->resultCount(other), 1);
        // Three rows minus Mine leaves Far and Other.
        QTRY_COMPARE(rowCount(screen), 2);
        QVERIFY(settled(screen));
    }

    void lessonHistoryAndScrollPositions()
    {
        m_f->addStudent("kid-a", "Ana");
        for (int i = 1; i <= 20; ++i)
            m_f->addResult("kid-a", QStringLiteral("s%1").arg(i), "reading", layoutDate(i));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(settled(screen));
        // The name comes from the stored learner and may arrive after the results, so it is waited
        // for.
        QTRY_COMPARE(screen->state()->studentDisplayName(), QStringLiteral("Ana"));

        QTRY_VERIFY(screen->content()->findChild<LessonHistoryAction *>());
        auto *action = screen->content()->findChild<LessonHistoryAction *>();
        QCOMPARE(action->name(), QStringLiteral("Ana"));
        action->click();
        auto *history = qobject_cast<LessonHistoryScreen *>(m_f->navigator->topPage());
        QVERIFY(history);
        // The name travels with the action to the new page, which would otherwise read "Learner".
        QCOMPARE(labelTexts(history, "lessonHistoryName"), QStringList{"Ana"});
        m_f->navigator->pop();

        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        screen->state()->setSegment("results");
        // A scroll bar cuts a value down to its maximum. Setting 200 before the 20 rows are laid
        // out would store less and spoil the comparison later.
        QTRY_VERIFY(rowCount(screen) == 20 && bar->maximum() > 200);
        bar->setValue(200);
        screen->state()->setSegment("dashboard");
        QTRY_COMPARE(rowCount(screen), 6);
        // The overview has just six rows and a shorter range, so a smaller position is used and
        // its range is awaited as well.
        QTRY_VERIFY(bar->maximum() > 40);
        bar->setValue(40);
        screen->state()->setSegment("results");
        // The position can come back only once the rows have given the bar enough range, so this
        // waits. All segments share one bar, and 200 must not be overwritten by the 40 of the
        // overview.
        QTRY_COMPARE(bar->value(), 200);
        screen->state()->setSegment("dashboard");
        QTRY_COMPARE(bar->value(), 40);
        // The key joins learner and segment, so positions do not mix between them. The value for
        // the results is still kept while the overview is shown.
        QCOMPARE(screen->keptScrollPosition("report:kid-a:results"), 200);
    }
};

// As the Q_OBJECT class is defined in a .cpp, the moc output is included by name after it. Without
// it the class's meta-object would be undefined at link time.
KESTROVA_WIDGET_TEST_MAIN(ReportCardScreenLayoutTest)
#include "report_card_screen_layout_test.moc"
