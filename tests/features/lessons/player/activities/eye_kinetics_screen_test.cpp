/*
 * Opens an EyeKineticsScreen on a Navigator, works its controls and checks what it leaves behind:
 * saved weeks in Preferences, rows in the results table and the value the page returns. Most tests
 * go through open(), which pushes the screen with the submit action of m_completion and waits for
 * loading to end. That action can be held at a gate or made to throw, so a test can look at the
 * screen in the middle of a save or after a failed one. The clock, the preferences and the asset
 * root outlive a single test, so init() and cleanup() put them back.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/local_database.h"
#include "features/lessons/player/activities/eye_kinetics_screen.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"
#include "platform/preferences.h"
#include "kit/ui/overlay_sheet.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using EyeResult = std::shared_ptr<std::optional<QVariant>>;

// Stays suspended until the page is left, then fills the result. An empty optional therefore means
// the page is still open, and one holding an invalid QVariant means it was left without a value.
// The shared pointer is taken by value so that the coroutine keeps its target alive even when the
// test function has already returned.
QCoro::Task<> eyeOpen(Navigator *navigator, QWidget *page, EyeResult out)
{
    *out = co_await navigator->push(page);
}

// Submit action whose outcome a test chooses through the fields. The lambda captures this and
// reads the fields when it runs, so they can be set after the action was handed to the screen, and
// the object has to stay in place as long as the screen may call it.
struct EyeCompletion
{
    // Counted before the gate, so a test can see that a submission has begun while it is still
    // held.
    int runs = 0;
    bool fail = false;
    SharedResult<> gate;
    // With this off the action does not wait at all; with it on, it stays suspended until
    // gate.complete().
    bool gated = false;

    SectionSubmitAction action()
    {
        return [this]() -> QCoro::Task<SectionRewardFeedback> {
            ++runs;
            if (gated)
                co_await gate;
            if (fail)
                throw StateError(QStringLiteral("offline"));
            co_return SectionRewardFeedback::plain(QStringLiteral("Saved"));
        };
    }
};

} // namespace

class EyeKineticsScreenTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<Navigator> m_navigator;
    EyeCompletion m_completion;

    // Returns once the screen has left its loading state, which may be with a plan or with an
    // error, so callers check content() where it matters. The navigator is resized before the push
    // because the width decides between table and cards.
    EyeKineticsScreen *open(const QVariantMap &arguments, EyeResult &result, int width = 900)
    {
        auto *screen = new EyeKineticsScreen(arguments, m_completion.action());
        // A new holder for each call: when a test opens several screens with one variable, the
        // task of an earlier page still writes to its own holder.
        result = std::make_shared<std::optional<QVariant>>();
        m_navigator->resize(width, 700);
        ErrorZone::launch(eyeOpen(m_navigator.get(), screen, result));
        detail::spinUntil([screen] { return screen->content() != EyeKineticsScreen::Content::loading; }, 5000);
        return screen;
    }

    // Reads over the side connection instead of the app's own, so the rows have to be really in
    // the database to be found.
    QList<QVariantMap> storedRows()
    {
        return m_side->rows(QStringLiteral("SELECT student_slug, type, story, total_questions, correct_answers, score, "
                                           "session_id FROM results ORDER BY id"));
    }

    // Emits activated itself, since QComboBox sends that signal for a user's choice and not for
    // setCurrentIndex. The index counts from zero, so week 10 is sent as 9. The wait lets the
    // change finish before the caller reads the week or the preferences.
    static void choose(EyeKineticsScreen *screen, int week)
    {
        QVERIFY(screen->weekChooser());
        Q_EMIT screen->weekChooser()->activated(week - 1);
        QVERIFY(detail::spinUntil([screen] { return !screen->isChangingWeek(); }, 5000));
    }

private Q_SLOTS:
    void init()
    {
        AssetManifestCache::setBundleRootForTesting({});
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app's database is awaited before the side connection opens the same path.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // Clears the plain keys, used by screens opened without a learner, and the keys of the two
        // learners who appear here. A test that saves a week for another learner has to add the
        // name, or its week can reach later tests.
        for (const QString &key : {EyeKineticsScreen::kWeekKey, EyeKineticsScreen::kDateKey}) {
            Preferences::instance().remove(key);
            for (const char *learner : {"amy", "bo"})
                Preferences::instance().remove(EyeKineticsScreen::learnerKey(key, QString::fromLatin1(learner)));
        }
        // A Wednesday in ISO week 11, which is where the "Week 11" expected in several tests comes
        // from.
        Clock::setNow(QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
        // Assigned in place, so the address captured by action() stays the same while the counter,
        // the flags and the gate start afresh.
        m_completion = EyeCompletion();
        RouteTable routes;
        routes.insert(QStringLiteral("/home"), [](const RouteSettings &) { return new QWidget; });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/home"));
        m_navigator->show();
    }

    // The order matters. Opening the gate lets a held submission finish, dropping the navigator
    // closes the pages, and only when no task is running are the connection and the database
    // fixture taken away. This also covers a test that returned early at a failed check.
    void cleanup()
    {
        m_completion.gate.complete();
        m_navigator.reset();
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
        AssetManifestCache::setBundleRootForTesting({});
    }

    // Each learner keeps a week of their own; the week an older build kept for the whole device
    // is where a learner without one starts.
    void weekIsKeptPerLearner()
    {
        EyeResult result;
        EyeKineticsScreen *screen = open({{"student_slug", "amy"}}, result);
        QCOMPARE(screen->content(), EyeKineticsScreen::Content::plan);
        QCOMPARE(screen->week(), 11);
        QCOMPARE(screen->weekChooser()->currentText(), QStringLiteral("Week 11"));
        QCOMPARE(screen->weekChooser()->count(), 52);

        choose(screen, 10);
        QCOMPARE(screen->week(), 10);
        QCOMPARE(screen->plan()->rows.size(), 6);
        const QString amyWeek = EyeKineticsScreen::learnerKey(EyeKineticsScreen::kWeekKey, QStringLiteral("amy"));
        QCOMPARE(Preferences::instance().getInt(amyWeek), std::optional<qint64>(10));
        QVERIFY(Preferences::instance()
                    .getString(EyeKineticsScreen::learnerKey(EyeKineticsScreen::kDateKey, QStringLiteral("amy")))
                    ->startsWith("2025-03-03T00:00:00"));
        // Choosing a week writes under the learner's own key and leaves the plain key empty.
        QVERIFY(!Preferences::instance().getInt(EyeKineticsScreen::kWeekKey));
        m_navigator->pop();

        // The device-wide week of an older build, then another learner months later.
        Preferences::instance().setInt(EyeKineticsScreen::kWeekKey, 7);
        // 1 September 2025 lies in ISO week 36, yet the screen must open at 7: a saved week, even
        // the device-wide one, goes before the clock.
        Clock::setNow(QDateTime(QDate(2025, 9, 1), QTime(9, 0)));
        EyeKineticsScreen *bo = open({{"student_slug", "bo"}}, result);
        QCOMPARE(bo->week(), 7);
        choose(bo, 20);
        m_navigator->pop();

        Preferences reader;
        QCOMPARE(reader.getInt(amyWeek), std::optional<qint64>(10));
        // Both learners get back their own week, 10 and 20, and the device-wide 7 is still there:
        // it is a starting point that a learner's choice does not overwrite.
        QCOMPARE(open({{"student_slug", "amy"}}, result)->week(), 10);
        m_navigator->pop();
        QCOMPARE(open({{"student_slug", "bo"}}, result)->week(), 20);
        QCOMPARE(reader.getInt(EyeKineticsScreen::kWeekKey), std::optional<qint64>(7));
    }

    // The ISO number and the week shown can differ. 1 January 2021 is a Friday in week 53 of 2020,
    // but the chooser ends at 52, so 52 is shown. 29 December 2025 already belongs to week 1, as
    // its Thursday is 1 January 2026.
    void isoWeeks_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("isoWeek");
        QTest::addColumn<int>("shown");
        QTest::newRow("late December in week 1") << QDate(2025, 12, 29) << 1 << 1;
        QTest::newRow("1 January in week 53") << QDate(2021, 1, 1) << 53 << 52;
        QTest::newRow("mid March") << QDate(2025, 3, 12) << 11 << 11;
    }

    void isoWeeks()
    {
        QFETCH(QDate, today);
        QFETCH(int, shown);
        const QDateTime moment(today, QTime(12, 0));
        // QTEST fetches the expected value from the named column itself, which is why isoWeek has
        // no QFETCH.
        QTEST(EyeKineticsScreen::isoWeekNumber(moment), "isoWeek");
        Clock::setNow(moment);
        EyeResult result;
        EyeKineticsScreen *screen = open({}, result);
        QCOMPARE(screen->week(), shown);
    }

    // The year is the calendar year of today, not its ISO year: 1 January 2021 falls in ISO year
    // 2020, yet week 1 gives 4 January 2021. The Monday itself may lie in the year before, as for
    // week 1 of 2026, which begins on 29 December 2025.
    void alignedDates_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("monday");
        QTest::newRow("week 1 of 2026") << 1 << QDate(2026, 6, 1) << QDate(2025, 12, 29);
        QTest::newRow("week 1 of 2021") << 1 << QDate(2021, 1, 1) << QDate(2021, 1, 4);
        QTest::newRow("week 10 of 2025") << 10 << QDate(2025, 3, 12) << QDate(2025, 3, 3);
    }

    void alignedDates()
    {
        QFETCH(int, week);
        QFETCH(QDate, today);
        QTEST(EyeKineticsScreen::alignDateToWeek(week, today), "monday");
    }

    // The same year boundary seen through the screen: a week chosen in February 2026 is saved with
    // a date in 2025. Without a learner the date goes under the plain key.
    void chosenWeekOneIn2026()
    {
        Clock::setNow(QDateTime(QDate(2026, 2, 10), QTime(8, 0)));
        EyeResult result;
        EyeKineticsScreen *screen = open({}, result);
        choose(screen, 1);
        QVERIFY(Preferences::instance().getString(EyeKineticsScreen::kDateKey)->startsWith("2025-12-29T00:00:00"));
    }

    void unparsableSavedDateIsToday()
    {
        // Has to be in place before the screen opens. With no week saved either, the screen falls
        // back to the clock and shows week 11.
        Preferences::instance().setString(EyeKineticsScreen::kDateKey, QStringLiteral("not a date"));
        EyeResult result;
        EyeKineticsScreen *screen = open({}, result);
        QCOMPARE(screen->week(), 11);
    }

    // The two widths stand on either side of the limit: 760 itself still gets the table.
    void tableFromWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("table");
        QTest::newRow("760 shows the table") << 760 << true;
        QTest::newRow("759 shows cards") << 759 << false;
    }

    void tableFromWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, table);
        EyeResult result;
        EyeKineticsScreen *screen = open({}, result, width);
        // The pushed page may take its final size only after loading, so the layout is checked
        // once the width has arrived.
        QVERIFY(detail::spinUntil([&] { return screen->width() == width; }, 5000));
        QCOMPARE(screen->showsTable(), table);
        QWidget *content = screen->contentWidget();
        QCOMPARE(content->findChild<QWidget *>(QStringLiteral("eyeKineticsTable")) != nullptr, table);
        // One layout replaces the other: either the table and no cards, or no table and one card
        // for each of the six rows.
        QCOMPARE(int(content->findChildren<QWidget *>(QStringLiteral("eyeKineticsRowCard")).size()), table ? 0 : 6);
        if (!table) {
            const QLabel *first = content->findChild<QWidget *>(QStringLiteral("eyeKineticsRowCard"))->findChild<QLabel *>();
            QCOMPARE(first->text(), QStringLiteral("Oefening %1").arg(screen->plan()->rows.first().number));
        }
    }

    // The rows put the learner's slug in different places: slug, a nested student map and
    // studentSlug. Text is trimmed, so " s-1 " is stored as s-1 and a blank session counts as
    // none. The story is the label, else the story field when the label is empty, else
    // eye_kinetics. An invalid expected story marks the row in which nothing may be written.
    void completeRound_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QVariant>("story");
        QTest::addColumn<QVariant>("session");
        QTest::newRow("no story fields") << QVariantMap{{"slug", " amy "}, {"session_id", " s-1 "}} << QVariant("eye_kinetics")
                                         << QVariant("s-1");
        QTest::newRow("label first") << QVariantMap{{"student", QVariantMap{{"slug", "amy"}}}, {"story", "pip"},
                                                    {"storyLabel", "Pip"}}
                                     << QVariant("Pip") << QVariant();
        QTest::newRow("empty label gives the story") << QVariantMap{{"studentSlug", "amy"}, {"story", "pip"},
                                                                    {"storyLabel", ""}, {"session_id", " "}}
                                                     << QVariant("pip") << QVariant();
        QTest::newRow("no slug writes nothing") << QVariantMap{{"story", "pip"}} << QVariant() << QVariant();
    }

    void completeRound()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QVariant, story);
        QFETCH(QVariant, session);
        // Holding the submission keeps the screen in its saving state, so the further attempts
        // below meet a save that is under way.
        m_completion.gated = true;
        EyeResult result;
        EyeKineticsScreen *screen = open(arguments, result);
        QVERIFY(screen->completeButton()->isEnabled());
        QTest::mouseClick(screen->completeButton(), Qt::LeftButton);
        QTest::mouseClick(screen->completeButton(), Qt::LeftButton);
        // Calls the method directly because a disabled button swallows clicks: completeRound()
        // itself must refuse a second run.
        ErrorZone::launch(screen->completeRound());
        QVERIFY(detail::spinUntil([&] { return m_completion.runs == 1; }, 5000));
        QVERIFY(!screen->completeButton()->isEnabled());
        m_completion.gate.complete();
        QVERIFY(detail::spinUntil([screen] { return screen->completionDialog() != nullptr; }, 5000));
        // Counted again after the gate has opened, since an attempt that had merely been queued
        // would show up here. The count is 1 without a slug too: the submission runs even when no
        // row is stored.
        QCOMPARE(m_completion.runs, 1);

        const QList<QVariantMap> rows = storedRows();
        if (story.isValid()) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value("student_slug"), QVariant("amy"));
            QCOMPARE(rows.first().value("type"), QVariant("eye_kinetics_done"));
            QCOMPARE(rows.first().value("story"), story);
            QCOMPARE(rows.first().value("score").toDouble(), 1.0);
            QCOMPARE(rows.first().value("total_questions").toInt(), 0);
            QCOMPARE(rows.first().value("session_id"), session);
        } else {
            QVERIFY(rows.isEmpty());
        }

        auto *panel = screen->completionDialog()->findChild<LessonResultPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->eyebrowText(), QStringLiteral("Eye Kinetics"));
        QCOMPARE(panel->headlineText(), QStringLiteral("Eyes on the prize!"));
        QCOMPARE(panel->metrics().first()->value(), QStringLiteral("Week 11"));
        QCOMPARE(panel->metrics().first()->caption(), QStringLiteral("Round complete"));
        // The stored row has a score of 1.0, but the panel shows none.
        QVERIFY(!panel->hasScore());
        // A click outside the panel leaves the dialog open.
        QTest::mouseClick(screen->completionDialog(), Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(screen->completionDialog());
        // The dialog alone does not end the page; the result arrives when the back action is used,
        // and it is true.
        QVERIFY(!result->has_value());
        QTest::mouseClick(panel->findChild<LessonResultAction *>(QStringLiteral("backToLesson")), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        QCOMPARE(**result, QVariant(true));
    }

    // An Afrikaans learner's screen, info sheet and completion are all in Afrikaans; the round
    // is completed by a click and the way back by the keyboard.
    void afrikaansLearner()
    {
        EyeResult result;
        EyeKineticsScreen *screen = open({{"slug", "amy"}, {"language", "Afrikaans"}}, result);
        QCOMPARE(screen->completeButton()->text(), QStringLiteral("Voltooi ’n rondte"));
        QStringList labels;
        for (const QLabel *label : screen->findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("Oogkinetika")));
        // Looks for the English title as well, so that a label left untranslated beside the
        // Afrikaans one fails the test.
        QVERIFY(!labels.contains(QStringLiteral("Eye Kinetics")));
        QTest::mouseClick(screen->infoButton(), Qt::LeftButton);
        const QList<OverlaySheet *> sheets = OverlaySheet::openOver(screen);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first()->title(), QStringLiteral("Oogkinetika-inligting"));
        QTest::mouseClick(sheets.first()->content()->findChild<QPushButton *>(QStringLiteral("eyeKineticsInfoDone")),
                          Qt::LeftButton);
        QVERIFY(detail::spinUntil([screen] { return OverlaySheet::openOver(screen).isEmpty(); }, 5000));

        QTest::mouseClick(screen->completeButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([screen] { return screen->completionDialog() != nullptr; }, 5000));
        auto *panel = screen->completionDialog()->findChild<LessonResultPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->eyebrowText(), QStringLiteral("Oogkinetika"));
        QCOMPARE(panel->headlineText(), QStringLiteral("Oë op die prys!"));
        QCOMPARE(panel->metrics().first()->caption(), QStringLiteral("Rondte voltooi"));
        auto *back = panel->findChild<LessonResultAction *>(QStringLiteral("backToLesson"));
        QVERIFY(back);
        QCOMPARE(back->text(), QStringLiteral("Terug na les"));
        // Focus is set first so that Space goes to the action as it would for a keyboard user.
        back->setFocus();
        QTest::keyClick(back, Qt::Key_Space);
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        QCOMPARE(**result, QVariant(true));
    }

    // A submission that throws must leave the screen ready for another try: a message in the snack
    // bar, the button enabled again, no dialog and the page still open.
    void failingCompletion()
    {
        m_completion.fail = true;
        EyeResult result;
        EyeKineticsScreen *screen = open({{"slug", "amy"}}, result);
        QTest::mouseClick(screen->completeButton(), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return !m_navigator->snackBarMessage().isEmpty(); }, 5000));
        QCOMPARE(m_navigator->snackBarMessage(), QStringLiteral("Section could not be saved. Please retry."));
        QVERIFY(!screen->isSaving());
        QVERIFY(screen->completeButton()->isEnabled());
        QVERIFY(!screen->completionDialog());
        // The results row is there although the submission failed, so storing it does not depend
        // on the action succeeding.
        QCOMPARE(storedRows().size(), 1);
        QVERIFY(!result->has_value());
        // The back control leaves with nothing.
        QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("frameBack")), Qt::LeftButton);
        QVERIFY(detail::spinUntil([&] { return result->has_value(); }, 5000));
        // The optional is filled because the page was left, but the QVariant in it is invalid,
        // unlike the true of a completed round.
        QVERIFY(!(*result)->isValid());
    }

    void infoSheet()
    {
        EyeResult result;
        EyeKineticsScreen *screen = open({}, result);
        QTest::mouseClick(screen->infoButton(), Qt::LeftButton);
        const QList<OverlaySheet *> sheets = OverlaySheet::openOver(screen);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.first()->title(), QStringLiteral("Eye Kinetics Info"));
        // The sheet shows the information text of the loaded plan, so the expected text is taken
        // from there and not written out again.
        QCOMPARE(sheets.first()->content()->findChild<QLabel *>(QStringLiteral("eyeKineticsInfoText"))->text(),
                 screen->plan()->information);
        QTest::mouseClick(sheets.first()->content()->findChild<QPushButton *>(QStringLiteral("eyeKineticsInfoDone")),
                          Qt::LeftButton);
        QVERIFY(detail::spinUntil([screen] { return OverlaySheet::openOver(screen).isEmpty(); }, 5000));
    }

    void loadFailureAndRetry()
    {
        // Set before the screen opens, since the plan is loaded then. The path leads to no bundle
        // and the load ends in the error state.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/no_eye_kinetics_bundle"));
        EyeResult result;
        EyeKineticsScreen *screen = open({}, result);
        QCOMPARE(screen->content(), EyeKineticsScreen::Content::error);
        QVERIFY(!screen->contentWidget()->findChild<QLabel *>(QStringLiteral("eyeKineticsError"))->text().isEmpty());
        // Completing a round does not need a loaded plan.
        QVERIFY(screen->completeButton()->isEnabled());
        // The root is put back before the click, so the retry finds the plan on the same screen
        // without opening it again.
        AssetManifestCache::setBundleRootForTesting({});
        QTest::mouseClick(screen->contentWidget()->findChild<QPushButton *>(QStringLiteral("eyeKineticsRetry")),
                          Qt::LeftButton);
        // Waits for the plan itself; waiting for the end of loading could succeed at once on the
        // old error state.
        QVERIFY(detail::spinUntil([screen] { return screen->content() == EyeKineticsScreen::Content::plan; }, 5000));
        QCOMPARE(screen->plan()->rows.size(), 6);
    }
};

KESTROVA_WIDGET_TEST_MAIN(EyeKineticsScreenTest)
#include "eye_kinetics_screen_test.moc"
