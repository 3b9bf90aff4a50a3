/*
 * Checks how the report card screen loads, shows and deletes lesson results, and how its session
 * cards, details sheet and help guides work. The usual course is to seed rows, open the screen and
 * wait for lessonsSettled() before reading it, because loading goes on in the background. Tests
 * act through ReportCardScreenState or mouse clicks and compare both the state and the widgets
 * under content(). The widgets can follow the state with a delay and may be rebuilt, so they are
 * polled and looked up again instead of being kept.
 */
#include "report_card_screen_support.h"
#include "test_environment.h"

#include "core/async.h"
#include "features/reports/report_cards/lesson_history/lesson_history_screen.h"
#include "features/reports/report_cards/report_card_header_panels.h"
#include "features/reports/report_cards/report_card_panels.h"
#include "features/reports/report_cards/report_card_session_card.h"
#include "features/reports/report_cards/services/report_card_providers.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "platform/firebase/firebase_firestore_codec.h"
#include "kit/ui/overlay_sheet.h"

#include <QPushButton>
#include <QToolButton>

namespace {
// Pads the day to two digits, so 3 gives 2026-04-03T10:00:00 and the texts sort by date.
QString lessonDate(int day)
{
    return QStringLiteral("2026-04-%1T10:00:00").arg(day, 2, 10, QLatin1Char('0'));
}

// Waits up to 15 seconds until the view has stopped loading and the refresh button is enabled
// again. It reports a timeout as false, so callers wrap it in QVERIFY. It needs a state, so it
// cannot be used in lesson history mode, where state() is null.
bool lessonsSettled(const ReportCardScreen *screen)
{
    return QTest::qWaitFor(
        [screen]() { return !screen->state()->prepareView().loading && screen->refreshButton()->isEnabled(); }, 15000);
}

QList<QFrame *> resultRows(const ReportCardScreen *screen)
{
    return screen->content() ? screen->content()->findChildren<QFrame *>(QStringLiteral("resultRow")) : QList<QFrame *>();
}

// Gives an empty text while the content or its status widget is absent, so callers can poll it
// through a rebuild.
QString loadStatusText(const ReportCardScreen *screen)
{
    const auto *status = screen->content() ? screen->content()->findChild<ReportLoadStatus *>() : nullptr;
    return status ? status->text() : QString();
}

// Takes the last sheet when several are open, and nullptr when there is none.
OverlaySheet *openSheet(const ReportCardScreen *screen)
{
    const QList<OverlaySheet *> sheets = OverlaySheet::openOver(screen);
    return sheets.isEmpty() ? nullptr : sheets.last();
}
} // namespace

class ReportCardLessonsTest : public QObject
{
    Q_OBJECT
private:
    ReportCardBackends m_fakes;
    std::unique_ptr<ReportCardScreenFixture> m_f;
    std::shared_ptr<RecordingReportCardDialogs> m_dialogs;

private Q_SLOTS:
    // No screen is opened here: tests add their rows first, so that the first load already finds
    // them.
    void init()
    {
        m_f = std::make_unique<ReportCardScreenFixture>(m_fakes);
        m_dialogs = std::make_shared<RecordingReportCardDialogs>();
    }

    // A test that stops early can leave a sheet open, so sheets are dismissed while the navigator
    // still exists. Background tasks must then end before the next test starts.
    void cleanup()
    {
        for (OverlaySheet *sheet : OverlaySheet::openOver(m_f->navigator.get()))
            sheet->dismiss();
        m_f.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

    // Sets a segment, a filter and both kinds of selection for kid-a, so that the switch to kid-b
    // has something to clear.
    void anotherLearnerStartsAfresh()
    {
        m_f->addStudent("kid-a", "Ann");
        m_f->addStudent("kid-b", "Ben");
        m_f->addResult("kid-a", "s1", "spelling", lessonDate(1));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        ReportCardScreenState *state = screen->state();
        QTRY_COMPARE(state->studentDisplayName(), QStringLiteral("Ann"));
        state->setSegment("results");
        state->setFilterKey(QStringLiteral("spelling"));
        state->togglePlaySession(QStringLiteral("s1"));
        state->toggleSharedSelectionMode();
        state->toggleSharedReport(QStringLiteral("card-1"));

        // The same values change nothing.
        screen->setArguments("kid-a", false);
        QCOMPARE(state->filterKey(), std::optional<QString>(QStringLiteral("spelling")));
        QCOMPARE(state->segmentLabel(), QStringLiteral("All Results"));

        screen->setArguments("kid-b", false);
        // The same state object is kept and reset in place, so the pointer taken earlier still
        // holds after a change of learner.
        QCOMPARE(screen->state(), state);
        QCOMPARE(state->slug(), QStringLiteral("kid-b"));
        QCOMPARE(state->filterKey(), std::nullopt);
        QVERIFY(state->selectedPlaySessions().isEmpty());
        QVERIFY(state->selectedSharedReports().isEmpty());
        QCOMPARE(state->segmentLabel(), QStringLiteral("Both"));
        QTRY_COMPARE(state->studentDisplayName(), QStringLiteral("Ben"));
        QVERIFY(lessonsSettled(screen));
        QTRY_COMPARE(screen->content()->findChild<HeaderSummaryCard *>()->name(), QStringLiteral("Ben"));
        QCOMPARE(resultRows(screen).size(), 0);

        // The lesson history mode shows only the history page.
        screen->setArguments("kid-b", true);
        QVERIFY(!screen->state() && !screen->content());
        QVERIFY(screen->findChild<LessonHistoryScreen *>());
        // Leaving the history mode gives the screen a state again. The earlier pointer is no
        // longer used from here on; the state is asked for anew.
        screen->setArguments("kid-a", false);
        QVERIFY(screen->state() && !screen->findChild<LessonHistoryScreen *>());
        QVERIFY(lessonsSettled(screen));
        QTRY_COMPARE(screen->state()->studentDisplayName(), QStringLiteral("Ann"));
    }

    void theLearnerSourceReplacesTheHeldRow()
    {
        m_f->addStudent("kid-a", "Ann");
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        QTRY_COMPARE(screen->state()->studentDisplayName(), QStringLiteral("Ann"));
        m_f->side->exec(QStringLiteral("UPDATE students SET name = 'Annie' WHERE slug = 'kid-a'"));
        // The name was changed by direct SQL, which the provider does not see. Invalidating its
        // entry for kid-a makes it load the row again and pass it to the open screen.
        reportCardStudentProvider().invalidate(QStringLiteral("kid-a"));
        QTRY_COMPARE(screen->state()->studentDisplayName(), QStringLiteral("Annie"));
        QTRY_COMPARE(screen->content()->findChild<HeaderSummaryCard *>()->name(), QStringLiteral("Annie"));
    }

    void theSummaryDoesNotCountAsAProblem()
    {
        m_f->addResult("kid-a", "s1", "spelling", lessonDate(1));
        // The game summary cannot be read: its table is a view of a table that is gone.
        m_f->side->exec(QStringLiteral("DROP TABLE IF EXISTS arcade_stats"));
        // The view keeps the name arcade_stats in the schema, while a read through it fails once
        // the table behind it is dropped.
        m_f->side->exec(QStringLiteral("CREATE TABLE arcade_stats_gone (x)"));
        m_f->side->exec(QStringLiteral("CREATE VIEW arcade_stats AS SELECT * FROM arcade_stats_gone"));
        m_f->side->exec(QStringLiteral("DROP TABLE arcade_stats_gone"));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        // The summary loads apart from the results, so this waits until it has either succeeded or
        // failed. The next check then demands the failure.
        QTRY_VERIFY(screen->state()->prepareView().xpReady || reportCardXpProvider().watch("kid-a")->value().hasError());
        QVERIFY(reportCardXpProvider().watch("kid-a")->value().hasError());
        const ReportCardView view = screen->state()->prepareView();
        // The provider holds an error at this point, yet the view must not report a failed update
        // because of it.
        QVERIFY(!view.loading && !view.updateFailed);
        QTRY_COMPARE(loadStatusText(screen), QStringLiteral("Reports are ready. You can refresh for the latest results."));

        // A cloud refresh that fails is a problem; the saved rows stay.
        m_f->storeCloudRows("kid-a", QJsonArray{});
        screen->state()->refreshReportCard();
        QVERIFY(lessonsSettled(screen));
        QTRY_COMPARE(loadStatusText(screen), QStringLiteral("Some updates are unavailable. You can still use saved reports."));
        QCOMPARE(screen->state()->prepareView().sortedRows.size(), 1);
    }

    // The tests on both sides of the limit, 470 and 480 wide, fix where the type tile and score
    // badge appear. The delete button has to be there at both widths.
    void resultRowsFollowTheWindowWidth()
    {
        m_f->addResult("kid-a", "s1", "spelling", lessonDate(1), "Fox");
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        m_f->navigator->resize(470, 760);
        QTRY_COMPARE(resultRows(screen).size(), 1);
        QTRY_VERIFY(!resultRows(screen).first()->findChild<QWidget *>("resultRowTypeTile"));
        QFrame *row = resultRows(screen).first();
        QVERIFY(!row->findChild<ValueBadge *>());
        QVERIFY(row->findChild<QToolButton *>("resultRowDelete"));

        m_f->navigator->resize(480, 760);
        // Rows may be missing for a moment while they are rebuilt, and first() must not be called
        // on an empty list.
        QTRY_VERIFY(!resultRows(screen).isEmpty() && resultRows(screen).first()->findChild<QWidget *>("resultRowTypeTile"));
        row = resultRows(screen).first();
        QCOMPARE(row->findChild<ValueBadge *>()->text(), QStringLiteral("80%"));
        QCOMPARE(row->findChild<QLabel *>("resultRowTitle")->text(), QStringLiteral("SPELLING • Fox"));
        // The 80 % is 4 of 5 correct. With a single spelling result there is no earlier one, so
        // the previous score is shown as two dashes.
        QCOMPARE(labelTexts(row, "resultRowDetail"),
                 (QStringList{"1 Apr 2026, 10:00", "This Result: 80% • 4/5", "Current: 80% • Previous: --"}));
        QVERIFY(row->findChild<QToolButton *>("resultRowDelete")->isEnabled());
    }

    // Cards are listed newest first but numbered from the oldest, so the lesson of day 3 comes
    // first as Session #3.
    void sessionCardsAreNumberedAndSelectable()
    {
        m_f->addStudent("kid-a", "Ann");
        for (int day = 1; day <= 3; ++day)
            m_f->addResult("kid-a", QStringLiteral("s%1").arg(day), "spelling", lessonDate(day));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        screen->state()->setSegment("sessions");
        QTRY_COMPARE(screen->content()->findChildren<PlaySessionCard *>().size(), 3);
        QStringList numbers;
        QStringList keys;
        for (PlaySessionCard *card : screen->content()->findChildren<PlaySessionCard *>()) {
            numbers << card->findChild<QLabel *>("playSessionTitle")->text();
            keys << card->key();
        }
        QCOMPARE(numbers, (QStringList{"Session #3", "Session #2", "Session #1"}));
        QCOMPARE(keys, (QStringList{"s3", "s2", "s1"}));
        QTest::mouseClick(screen->content()->findChildren<PlaySessionCard *>().at(1)->selectionCircle(), Qt::LeftButton);
        QCOMPARE(screen->state()->selectedPlaySessions(), QStringList{"s2"});
        // The click may replace the cards, so they are looked up again. The size check comes first
        // to keep at(1) within the list.
        QTRY_VERIFY(screen->content()->findChildren<PlaySessionCard *>().size() == 3
                    && screen->content()->findChildren<PlaySessionCard *>().at(1)->isSelected());
        QTest::mouseClick(screen->content()->findChildren<PlaySessionCard *>().at(1)->selectionCircle(), Qt::LeftButton);
        QVERIFY(screen->state()->selectedPlaySessions().isEmpty());
    }

    // Both results share session s1 and so make one card. The Spelling chip must then list Fox and
    // leave out Owl, which is a reading result.
    void theDetailsSheetOpensTheResults()
    {
        m_f->addResult("kid-a", "s1", "spelling", lessonDate(2), "Fox");
        m_f->addResult("kid-a", "s1", "reading", lessonDate(1), "Owl");
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        screen->state()->setSegment("sessions");
        QTRY_COMPARE(screen->content()->findChildren<PlaySessionCard *>().size(), 1);
        PlaySessionCard *card = screen->content()->findChild<PlaySessionCard *>();
        QTest::mouseClick(card->chip("Spelling"), Qt::LeftButton);
        OverlaySheet *sheet = openSheet(screen);
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Spelling"));
        QCOMPARE(labelTexts(sheet, "typeDetailsStory"), QStringList{"Fox"});
        QCOMPARE(labelTexts(sheet, "typeDetailsType"), QStringList{"SPELLING"});
        QCOMPARE(labelTexts(sheet, "typeDetailsDate"), QStringList{lessonDate(2)});
        QVERIFY(!sheet->findChild<QPushButton *>("typeDetailsClearFilter"));
        // Opening the results closes the sheet, switches to the results segment and sets the
        // filter to the type of the sheet, which leaves one of the two rows.
        QTest::mouseClick(sheet->findChild<QPushButton *>("typeDetailsOpen"), Qt::LeftButton);
        QTRY_VERIFY(!openSheet(screen));
        QCOMPARE(screen->state()->segmentKey(), QStringLiteral("results"));
        QCOMPARE(screen->state()->filterKey(), std::optional<QString>(QStringLiteral("spelling")));
        QTRY_COMPARE(resultRows(screen).size(), 1);

        // With a filter set: the empty text and "Clear Filter", which leaves the sheet open.
        screen->showTypeDetails(QStringLiteral("Write Words"), {}, QStringLiteral("writeWords"));
        sheet = openSheet(screen);
        QVERIFY(sheet);
        QCOMPARE(labelTexts(sheet, "typeDetailsEmpty"), QStringList{"No items yet for this lesson section."});
        QTest::mouseClick(sheet->findChild<QPushButton *>("typeDetailsClearFilter"), Qt::LeftButton);
        QCOMPARE(screen->state()->filterKey(), std::nullopt);
        QTRY_COMPARE(resultRows(screen).size(), 2);
        // Comparing the pointers shows that it is the same sheet, not one closed and opened again.
        QCOMPARE(openSheet(screen), sheet);
    }

    void theHelpActionsShowTheirSections()
    {
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        const QList<YarlaScreenHelpAction> &actions = screen->assistant()->actions();
        QStringList titles;
        for (const YarlaScreenHelpAction &action : actions) {
            titles << action.title;
            QVERIFY(action.keywords.isEmpty());
        }
        QCOMPARE(titles, (QStringList{"Evaluation Reports", "Reading Reports", "View, Share, Print, Download",
                                      "Publish to Parent App"}));
        QCOMPARE(screen->assistant()->summary().title, QStringLiteral("Report Card"));

        // Starts the guide of one help action, checks the segment it switches to and the title it
        // shows, then leaves it with the exit button and waits until both the tour and its overlay
        // are gone.
        const auto runGuide = [this, screen](const YarlaScreenHelpAction &action, const QString &segment,
                                             const QString &title) {
            SharedResult<void> tour;
            // The guide runs on while the test polls, so it is launched and not awaited. The
            // lambda captures nothing and takes its values as parameters, because those live in
            // the coroutine frame, while captures would be lost with the temporary lambda at the
            // first suspension.
            ErrorZone::launch([](QCoro::Task<> run, SharedResult<void> done) -> QCoro::Task<> {
                co_await std::move(run);
                done.complete();
            }(action.onSelected(screen), tour));
            QTRY_COMPARE(screen->state()->segmentKey(), segment);
            CoachmarkOverlay *overlay = nullptr;
            // The assignment inside the condition keeps the overlay found by the last poll for the
            // checks that follow.
            QTRY_VERIFY((overlay = m_f->navigator->findChild<CoachmarkOverlay *>()) != nullptr);
            QCOMPARE(overlay->findChild<QLabel *>("zida-guide-title")->text(), title);
            QVERIFY(overlay->target().has_value());
            overlay->findChild<QPushButton *>("zida-guide-exit")->click();
            QTRY_VERIFY(tour.isDone());
            QTRY_VERIFY(!m_f->navigator->findChild<CoachmarkOverlay *>());
        };
        runGuide(actions.at(0), QStringLiteral("evaluations"), QStringLiteral("Evaluation Reports"));
        runGuide(actions.at(3), QStringLiteral("shared"), QStringLiteral("Publish to Parent App"));
    }

    // Three sources are set up: a local row, an older cached cloud row and a newer Firestore
    // document. If the merge used the cache without refreshing it, "Cached" would appear in the
    // list.
    void theMergedResultsAreTheRefreshedOnes()
    {
        m_f->addResult("kid-a", "s-local", "spelling", lessonDate(1), "Local");
        awaitTask(ReportCardCache::forStudent("kid-a"))
            .write(QStringLiteral("cloud-results"),
                   QJsonArray{QJsonObject{{"student_slug", "kid-a"}, {"session_id", "s-old"}, {"type", "reading"},
                                          {"story", "Cached"}, {"date_taken", lessonDate(2)}}});
        m_f->firestore.seedDocument({"tenants", "t1", "students", "kid-a", "results", "r1"},
                                    FirestoreCodec::encodeFields(QVariantMap{{"studentSlug", "kid-a"},
                                                                             {"sessionId", "s-new"},
                                                                             {"activity", "reading"},
                                                                             {"story", "Fresh"},
                                                                             {"dateTaken", lessonDate(3)}}));
        const QList<QVariantMap> rows = awaitTask(loadMergedReportCardResults(QStringLiteral("kid-a")));
        QStringList stories;
        for (const QVariantMap &row : rows)
            stories << row.value("story").toString();
        // The order is newest first: the Firestore row is of day 3, the local one of day 1.
        QCOMPARE(stories, (QStringList{"Fresh", "Local"}));
    }

    void aLessonWithoutIdsDeletesNothingButReloads()
    {
        m_f->addStudent("kid-a", "Ann");
        const qint64 kept = m_f->addResult("kid-a", "s1", "spelling", lessonDate(1));
        ReportCardScreen *screen = m_f->open("kid-a", m_dialogs);
        QVERIFY(lessonsSettled(screen));
        QTRY_COMPARE(screen->state()->studentDisplayName(), QStringLiteral("Ann"));
        // The learner's name and a second result are changed by direct writes after the first
        // load, so they can show up on the screen only if the deletion loads both again.
        m_f->side->exec(QStringLiteral("UPDATE students SET name = 'Annie' WHERE slug = 'kid-a'"));
        m_f->addResult("kid-a", "s2", "reading", lessonDate(2));
        m_dialogs->answers = {true};
        // Matches the stored result by student, session and type but carries no row id, and that
        // match alone must not delete it.
        QVariantMap row{{"student_slug", "kid-a"}, {"session_id", "s1"}, {"type", "spelling"}, {"_on_this_device", true}};
        awaitTask(screen->state()->deleteLesson({row}));
        QCOMPARE(m_dialogs->titles(), QStringList{"Delete Lesson"});
        QCOMPARE(m_f->resultCount(kept), 1);
        // Both the results and the learner were loaded again.
        QVERIFY(lessonsSettled(screen));
        QTRY_COMPARE(screen->state()->prepareView().sortedRows.size(), 2);
        QTRY_COMPARE(screen->state()->studentDisplayName(), QStringLiteral("Annie"));
    }
};

// The .moc file below holds the meta object of the test class, which is declared in this .cpp file
// and not in a header.
KESTROVA_WIDGET_TEST_MAIN(ReportCardLessonsTest)
#include "report_card_lessons_test.moc"
