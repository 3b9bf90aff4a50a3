/*
 * Tests the statistics panel and its parts at two levels: static helpers and single widgets are
 * called directly with made-up rows, while whole panels are shown over a temporary database. For
 * the latter, init() replaces the cloud repositories and the game summary loader, so that the
 * figures come from rows inserted through m_side and from m_summaryMode. showPanel() returns
 * before loading has ended, so tests call settle() or poll with QTRY macros before they read
 * tiles. cleanup() lets tasks finish before it takes the replacements away.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "kit/ui/colour_contrast.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/student_game_summary.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/student/dashboard/student_stats.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "features/records/student_sync/student_cloud_migration_service.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "features/records/student_sync/student_settings_cloud_repository.h"
#include "features/services/repositories/settings_repository.h"
#include "kit/ui/text_scale.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kStatsSlug = QStringLiteral("ana");

// Answers with no remote results, so the results a panel shows are those in the local database.
class StatsQuietResults : public StudentResultsCloudRepository
{
public:
    QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString, bool) override { co_return {}; }
};

class StatsQuietMigration : public StudentCloudMigrationService
{
public:
    QCoro::Task<> reconcileSessionStudents() override { co_return; }
    QCoro::Task<> reconcileStudent(QString, std::optional<QVariantMap>) override { co_return; }
};

// Reports no settings document and no snapshot from either source, which leaves the local student
// row as the one the tests control.
class StatsQuietSettings : public StudentSettingsCloudRepository
{
public:
    std::optional<QString> resolveSettingsDocumentPath(QString, std::optional<QVariantMap>) override { return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadGatewaySnapshot(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<StudentSettingsCloudSnapshot>> loadFirestoreSnapshot(QString, std::optional<QVariantMap>) override
    {
        co_return std::nullopt;
    }
};

// Counts calls of storyNames() only; the other two lists answer without counting. The count tells
// adjustmentsFollowTheResults() how often new results led to a fresh look at the stories.
class CountingLists : public AdjustmentStoryLists
{
public:
    int reads = 0;
    QCoro::Task<QStringList> storyNames(QString, QString) override
    {
        ++reads;
        co_return QStringList{"A"};
    }
    QCoro::Task<QStringList> perceptReadingFiles() override { co_return QStringList{"ML51"}; }
    QCoro::Task<QStringList> perceptSpellingFiles() override { co_return QStringList{"L1"}; }
};

// Values in extra replace defaults with the same key, since insert() overwrites. A test can thus
// change the slug as well as add columns such as story or wpm.
QVariantMap statsRow(const QString &type, const QString &date, const QVariantMap &extra = {})
{
    QVariantMap row{{"type", type}, {"date_taken", date}, {"student_slug", kStatsSlug}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

class StudentStatsPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> m_fixture;
    // Opened on the fixture's database path and declared after the fixture, so that it is also
    // destroyed before it. cleanup() keeps the same order by hand.
    std::unique_ptr<SideConnection> m_side;
    // The three replacements are handed over as plain pointers. As members they outlive each test,
    // and cleanup() withdraws them before the next init().
    StatsQuietResults m_results;
    StatsQuietMigration m_migration;
    StatsQuietSettings m_settings;
    int m_summaryLoads = 0;
    // Read at each load and not when the loader is installed, so a test can change it between two
    // loads of the same panel.
    enum class SummaryMode { available, unavailable, failing } m_summaryMode = SummaryMode::available;

    // Builds the column list from the map itself. keys() and values() of a QMap both follow key
    // order, so each value meets its own column: the five defaults give
    // franchise_id,learning_language,name,school_grade,slug and five question marks. Names go into
    // the SQL as text, values are bound.
    void insertStudent(const QVariantMap &extra = {})
    {
        QVariantMap columns{{"name", "Ana"}, {"slug", kStatsSlug}, {"school_grade", "3"}, {"learning_language", "English"}, {"franchise_id", 1}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            columns.insert(it.key(), it.value());
        const QStringList names = columns.keys();
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)")
                                 .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')),
                             columns.values()));
    }

    // The bound values follow the order of the question marks, which is score, date, session and
    // not the order of the parameters. The 8 correct answers stay fixed whatever score is passed.
    void insertComprehension(const QString &session, const QString &date, int score)
    {
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, score, "
                                            "date_taken, session_id, type) VALUES (?, 'ANT', 10, 8, ?, ?, ?, 'comprehension')"),
                             {kStatsSlug, score, date, session}));
    }

    // Waits for the tasks that ErrorZone counts. Widgets may still redraw in a later turn of the
    // event loop, which is why tests often follow it with a QTRY macro or qWait(0).
    static void settle() { QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000)); }

    // Finds a tile by the exact text of any label inside it and returns the value of the first
    // match. The fallback text equals no expected value, so an absent tile shows up clearly in the
    // failure message and can still be polled for.
    static QString tileValue(QWidget *root, const QString &caption)
    {
        for (ZoraluneMetricTile *tile : root->findChildren<ZoraluneMetricTile *>()) {
            for (QLabel *label : tile->findChildren<QLabel *>())
                if (label->text() == caption)
                    return tile->shownValue();
        }
        return QStringLiteral("<missing>");
    }

    // Keeps the last match, because findChildren() lists children in the order they were added.
    // Returns null when no header has the title, so callers that poll test the pointer first.
    static QPushButton *sectionHeader(QWidget *root, const QString &title)
    {
        // The newest content's: a rebuilt panel's earlier content may wait hidden for its deletion.
        QPushButton *found = nullptr;
        for (QPushButton *button : root->findChildren<QPushButton *>(QStringLiteral("sectionHeader")))
            // A "&" is doubled on the button so that it is shown, not read as a shortcut mark.
            if (QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == title)
                found = button;
        return found;
    }

    // Keep the whole struct while using panel: that is a plain pointer to a widget handed to
    // scope, and nothing here deletes it separately.
    struct Shown
    {
        std::unique_ptr<DashboardViewScope> scope;
        StudentStats *panel = nullptr;
    };

    // The record is what a caller hands to the panel and is separate from the database row, so a
    // test that needs a value in both has to give it twice, as noResults() does with the reading
    // speed.
    Shown showPanel(const QVariantMap &record = {}, DashboardViewMode mode = DashboardViewMode::classic)
    {
        QVariantMap handed{{"slug", kStatsSlug}, {"name", "Ana"}};
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            handed.insert(it.key(), it.value());
        auto *panel = new StudentStats({kStatsSlug, handed}, [] {});
        Shown shown{std::make_unique<DashboardViewScope>(mode, DashboardPalette::forMode(mode), panel), panel};
        shown.scope->resize(900, 1400);
        shown.scope->show();
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        // All replacements are installed before a test builds its first panel, since a panel
        // starts loading on its own.
        StudentResultsCloudRepository::setInstanceForTesting(&m_results);
        StudentCloudMigrationService::setInstanceForTesting(&m_migration);
        StudentSettingsCloudRepository::setInstanceForTesting(&m_settings);
        SettingsRepository::resetForTesting({1h, [] { return yieldToEventLoop(); }, [] { return yieldToEventLoop(); }});
        m_summaryLoads = 0;
        m_summaryMode = SummaryMode::available;
        // The body has no co_await, so it is done with its captures before the call returns. If
        // one were added, the code after it would reach this through the lambda object, which
        // would then have to be still alive.
        setStudentGameSummaryLoaderForTesting([this](QString) -> QCoro::Task<StudentGameSummary> {
            // Counted before the mode is looked at, so failing loads are included.
            ++m_summaryLoads;
            const SummaryMode mode = m_summaryMode;
            if (mode == SummaryMode::failing)
                throw StateError(QStringLiteral("progress refused"));
            StudentGameSummary summary;
            // The total is the sum of the two parts, 1000 + 300. The unavailable mode returns the
            // same figures with the flag set, so dashes on the tiles prove that the flag was
            // obeyed and not that the numbers were zero.
            summary.totalXp = 1300;
            summary.lessonXp = 1000;
            summary.gameXp = 300;
            summary.gamesPlayed = 4;
            summary.memoryLevel = 6;
            summary.accountUnavailable = mode == SummaryMode::unavailable;
            co_return summary;
        });
    }

    void cleanup()
    {
        // Tasks must end before the replacements are withdrawn, or one still running could reach
        // the real services. The qWait(0) then lets events already queued be handled.
        settle();
        QTest::qWait(0);
        setStudentGameSummaryLoaderForTesting(nullptr);
        SettingsRepository::resetForTesting();
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentCloudMigrationService::setInstanceForTesting(nullptr);
        StudentSettingsCloudRepository::setInstanceForTesting(nullptr);
        m_side.reset();
        m_fixture.reset();
    }

    // A learner with a tested reading speed but no results: the speed tile falls back to 120, the
    // count shows 0 and the other measures show a dash.
    void noResults()
    {
        insertStudent({{"tested_reading_speed", "120"}});
        Shown shown = showPanel({{"tested_reading_speed", "120"}});
        StudentStats *panel = shown.panel;
        QTRY_VERIFY(panel->findChild<QLabel *>(QStringLiteral("firstAdventure")));
        settle();
        // Checked again once loading has ended, because the label was first seen while work could
        // still be running and a redraw might have removed it.
        QTRY_VERIFY(panel->findChild<QLabel *>(QStringLiteral("firstAdventure")));
        QCOMPARE(tileValue(panel, "Missions completed"), "0");
        QCOMPARE(tileValue(panel, "Comprehension"), "—");
        QCOMPARE(tileValue(panel, "Spelling"), "—");
        QCOMPARE(tileValue(panel, "Reading (WPM)"), "120");
        // "N/A", which the tile shows as a dash.
        QCOMPARE(tileValue(panel, "Previous Story"), "—");
        QTRY_COMPARE(tileValue(panel, "Last Active"), "—");
        QVERIFY(panel->findChild<ZoraluneReadingTrail *>()->isHidden());
        QCOMPARE(panel->guideAnchor("missions")->objectName(), "missions");
        QVERIFY(panel->guideAnchor("xp") && panel->guideAnchor("reading") && panel->guideAnchor("comp")
                && panel->guideAnchor("spelling") && panel->guideAnchor("perceptReading") && panel->guideAnchor("perceptSpelling"));

        // Looks the header and its body up again on each call. A redraw replaces both, so a
        // pointer kept from before the click could refer to old content.
        const auto storiesBody = [panel]() -> QWidget * {
            QPushButton *stories = sectionHeader(panel, "Stories & practice");
            return stories ? stories->parentWidget()->findChild<MetricCardGroup *>() : nullptr;
        };
        QVERIFY(storiesBody() && !storiesBody()->isVisible());
        QTest::mouseClick(sectionHeader(panel, "Stories & practice"), Qt::LeftButton);
        // The section stays open when the panel draws its content again.
        QTRY_VERIFY(storiesBody() && storiesBody()->isVisible());
    }

    // Pressed, a section's header fills behind its words: on the colourful look in a colour they read on.
    void sectionHeadersReadWhilePressed()
    {
        insertStudent();
        Shown shown = showPanel({}, DashboardViewMode::colourful);
        StudentStats *panel = shown.panel;
        settle();
        for (const char *title : {"Stories & practice", "Rewards & activity"}) {
            QTRY_VERIFY(sectionHeader(panel, title) && sectionHeader(panel, title)->isVisible());
            QPushButton *header = sectionHeader(panel, title);
            header->setDown(true);
            // Grabbed while the button is held down and released straight after, so that the
            // picture alone has the pressed look.
            const QImage drawn = header->grab().toImage();
            header->setDown(false);
            // One pixel near the left edge at half height stands for the fill. Letters have
            // blended edges, so the loop takes the strongest contrast of any pixel with that fill;
            // 1 is the lowest ratio there is, and 4.5 is the WCAG AA minimum for normal text.
            const QColor fill(drawn.pixel(5, drawn.height() / 2));
            double words = 1;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    words = std::max(words, contrastRatio(QColor(drawn.pixel(x, y)), fill));
            }
            QVERIFY2(words >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(QLatin1String(title), fill.name()).arg(words)));
        }
    }

    void previousStoryAndSightWords()
    {
        const QMap<QString, QString> labels{{"BEE", "The Busy Bee"}};
        // Rows are listed newest first. ANT is the current story and is passed over, BEE is the
        // next one and takes its title from the labels, and CAT is not reached. With only ANT the
        // answer is "N/A", and without an entry in the labels the row's own story_label is used,
        // trimmed.
        QCOMPARE(StudentStats::getPreviousStory("ANT", {statsRow("reading", "2024-05-03", {{"story", "ANT"}}),
                                                        statsRow("reading", "2024-05-02", {{"story", "BEE"}}),
                                                        statsRow("reading", "2024-05-01", {{"story", "CAT"}, {"story_label", "Cat Tales"}})},
                                                 labels),
                 "The Busy Bee");
        QCOMPARE(StudentStats::getPreviousStory("ANT", {statsRow("reading", "2024-05-03", {{"story", "ANT"}})}, labels), "N/A");
        QCOMPARE(StudentStats::getPreviousStory("ANT", {statsRow("reading", "2024-05-01", {{"story", "CAT"}, {"story_label", " Cat Tales "}})},
                                                 labels),
                 "Cat Tales");

        // The second row's type differs in capitals and has a trailing space, yet it counts. Both
        // rows name DE2, so there is no earlier file to report.
        const auto same = StudentStats::sightWordFiles({statsRow("perceptual_spelling_adv", "2024-05-02", {{"story", "DE2"}}),
                                                        statsRow("Perceptual_Spelling_Adv ", "2024-05-01", {{"story", "DE2"}})});
        QCOMPARE(same.first, std::optional<QString>("DE2"));
        QVERIFY(!same.second);
        // The earlier file is the next different one: the repeated DE2 is skipped and DE1 is
        // found.
        const auto older = StudentStats::sightWordFiles({statsRow("perceptual_spelling_adv", "2024-05-03", {{"story", "DE2"}}),
                                                         statsRow("perceptual_spelling_adv", "2024-05-02", {{"story", "DE2"}}),
                                                         statsRow("perceptual_spelling_adv", "2024-05-01", {{"story", "DE1"}})});
        QCOMPARE(older.second, std::optional<QString>("DE1"));

        QCOMPARE(StudentStats::getLastDate({}), "—");
        QCOMPARE(StudentStats::getLastDate({statsRow("reading", "someday")}), "—");
        // The latest date wins, not the first row: June stands second in the list. No rows, or a
        // date that cannot be read, give a dash.
        QCOMPARE(StudentStats::getLastDate({statsRow("reading", "2024-05-01T10:00:00"), statsRow("reading", "2024-06-02")}), "2024-06-02");
        QCOMPARE(StudentStats::labelForSlug(" ", {}, " "), "N/A");
    }

    // Takes one panel through three answers of the loader: flagged unavailable, failing, then
    // available after a retry.
    void summaryStates()
    {
        insertStudent();
        m_summaryMode = SummaryMode::unavailable;
        Shown shown = showPanel();
        StudentStats *panel = shown.panel;
        settle();
        QTRY_COMPARE(tileValue(panel, "Overall Rank —"), "—");
        QCOMPARE(tileValue(panel, "Total XP"), "—");
        QCOMPARE(tileValue(panel, "Lesson XP"), "—");
        QCOMPARE(tileValue(panel, "Game XP"), "—");
        // The flag hides the rank and the XP figures only; games played and memory level stay
        // visible.
        QCOMPARE(tileValue(panel, "Games Played"), "4");
        QCOMPARE(tileValue(panel, "Memory Level"), "6/20");

        m_summaryMode = SummaryMode::failing;
        // The mode is set first, because invalidating makes the provider load again and that load
        // has to be the failing one.
        studentGameSummaryProvider().invalidate(kStatsSlug);
        QPushButton *retry = nullptr;
        // The assignment inside the macro is repeated on each poll, so retry holds the button as
        // soon as it exists. The extra brackets mark the single = as intended.
        QTRY_VERIFY((retry = panel->findChild<QPushButton *>(QStringLiteral("rewardsRetry"))));
        QCOMPARE(retry->text(), "Rewards unavailable. Tap to retry.");
        QVERIFY(panel->findChild<MetricCardGroup *>());
        m_summaryMode = SummaryMode::available;
        // Taken after the failing load has been counted, so the + 1 below belongs to the retry
        // alone: one press, one load.
        const int loads = m_summaryLoads;
        QTest::mouseClick(sectionHeader(panel, "Rewards & activity"), Qt::LeftButton);
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(tileValue(panel, "Overall Rank 3"), "Achiever");
        QCOMPARE(m_summaryLoads, loads + 1);
        QCOMPARE(tileValue(panel, "Total XP"), "1300");
    }

    // The two rows of width 300 differ in text scale only: larger text needs wider cards, so the
    // count falls from 2 to 1.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("880") << 880 << 1.0 << 4;
        QTest::newRow("700") << 700 << 1.0 << 3;
        QTest::newRow("300") << 300 << 1.0 << 2;
        QTest::newRow("300 large text") << 300 << 1.6 << 1;
        QTest::newRow("200") << 200 << 1.0 << 1;
    }

    void columns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QWidget host;
        // Set on the host before the group is created as its child, so the group starts out with
        // the scale under test.
        setTextScaleFactor(&host, scale);
        auto *group = new MetricCardGroup({{"1", "A", {}, {}}, {"2", "B", {}, {}}, {"3", "C", {}, {}}, {"4", "D", {}, {}}}, &host);
        host.resize(width + 20, 900);
        host.show();
        // No layout places the group, so the test sizes it itself, with the height the group asks
        // for at that width.
        group->resize(width, group->heightForWidth(width));
        QTEST(group->columns(), "columns");
        const int columns = group->columns();
        // The 12 pixel gaps are taken off and the rest is shared out, rounded down. At 880 with 4
        // columns a card is (880 - 36) / 4 = 211 wide and the second starts at 223; at 700 with 3
        // it is 676 / 3 = 225 and 237.
        const int cardWidth = (width - (columns - 1) * 12) / columns;
        QCOMPARE(group->cards().at(0)->width(), cardWidth);
        if (columns > 1)
            QCOMPARE(group->cards().at(1)->x(), cardWidth + 12);
    }

    void trailOfTenReadings()
    {
        QList<QVariantMap> rows;
        // Newest first, as wpm 100 down to 10. The trail keeps the latest eight and turns them
        // round, which drops 10 and 20 and runs from 30 to 100.
        for (int i = 10; i >= 1; --i)
            rows.append(statsRow("reading", QStringLiteral("2024-05-%1").arg(i, 2, 10, QLatin1Char('0')), {{"wpm", i * 10}}));
        // The newest date of all with a wpm of 999, yet absent from the trail because it is not a
        // reading.
        rows.append(statsRow("spelling", "2024-06-01", {{"wpm", 999}}));
        QCOMPARE(StudentStats::readingTrail(rows), (QList<int>{30, 40, 50, 60, 70, 80, 90, 100}));

        ZoraluneReadingTrail trail({40, 80, 60});
        QCOMPARE(trail.accessibleName(), "Recent reading results, oldest to newest: 40, 80, 60 words per minute");
        trail.resize(300, 220);
        const QImage image = trail.grab().toImage();
        QVERIFY(!image.isNull());
        QCOMPARE(trail.chart()->height(), 100);
        // A single reading makes no line, so the trail hides itself.
        QVERIFY(ZoraluneReadingTrail({50}).isHidden());
    }

    void adjustmentsFollowTheResults()
    {
        insertStudent();
        insertComprehension("s1", "2024-05-01T10:00:00", 80);
        Shown shown = showPanel();
        StudentDashboardController *controller = shown.panel->controller();
        auto lists = std::make_shared<CountingLists>();
        // Installed before the first settle(), so that the first look at the stories is already
        // counted.
        controller->setStoryLists(lists);
        settle();
        QTRY_COMPARE(lists->reads, 1);
        awaitTask(controller->refreshResults());
        settle();
        // An unwanted read might be waiting for the end of the frame, where settle() does not see
        // it because no task has started. This turn of the event loop lets it appear before the
        // count is checked: the same results must not cause a second read.
        QTest::qWait(0);
        QCOMPARE(lists->reads, 1);

        insertComprehension("s2", "2024-05-02T10:00:00", 90);
        awaitTask(controller->refreshResults());
        QTRY_COMPARE(lists->reads, 2);
        settle();

        // A panel closed before its frame ends hands nothing over.
        insertComprehension("s3", "2024-05-03T10:00:00", 95);
        // Closed in the same turn that brings the new results, after the panel has seen them.
        connect(controller, &StudentDashboardController::changed, shown.scope.get(), [&shown, controller] {
            if (const auto *rows = controller->state().results.valueOrNull(); rows && rows->size() == 3)
                shown.scope->hide();
        });
        awaitTask(controller->refreshResults());
        settle();
        QTest::qWait(0);
        QCOMPARE(lists->reads, 2);
    }

    void painterGeometry()
    {
        const QList<QPointF> points = TrailPainter::points({40, 80, 60}, 212, 100);
        // The x values leave 6 at each side and share the rest: (212 - 12) / 2 = 100 a step. The y
        // values run from 92 for zero to 10 for the largest reading, so 40 of 80 lies at 92 - 82 *
        // 0.5 = 51 and 60 at 92 - 61.5 = 30.5.
        QCOMPARE(points, (QList<QPointF>{{6, 51}, {106, 10}, {206, 30.5}}));
        // The largest value is 0 here, which must not end in a division by zero: both points rest
        // on the base line.
        const QList<QPointF> flat = TrailPainter::points({0, 0}, 100, 100);
        QCOMPARE(flat.at(0).y(), 92.0);
        QCOMPARE(flat.at(1).y(), 92.0);
        QVERIFY(TrailPainter::points({50}, 100, 100).isEmpty());
    }

    void tiles()
    {
        // A value with a percent sign gets a bar, filled to 0.85 and named after the label for
        // screen readers. An empty caption creates no label at all.
        ZoraluneMetricTile percent("85%", "Comprehension", {}, {}, Qt::red);
        QVERIFY(percent.bar());
        QCOMPARE(percent.barFraction(), 0.85);
        QCOMPARE(percent.bar()->accessibleName(), "Comprehension");
        QVERIFY(!percent.captionLabel());
        ZoraluneMetricTile missing("N/A", "Story", "Tested: 5", {}, Qt::red);
        QCOMPARE(missing.shownValue(), "—");
        QVERIFY(!missing.bar());
        QCOMPARE(missing.captionLabel()->text(), "Tested: 5");
        // On an Afrikaans page a label the family table words reads Afrikaans once shown.
        QWidget page;
        page.setLocale(QLocale(QStringLiteral("af_ZA")));
        // Made a child of the page because a widget takes its locale from its parent. The labels
        // are read only after show(), when the wording has been changed.
        auto *perceptual = new ZoraluneMetricTile("12", "Perceptual spelling", {}, {}, Qt::red, &page);
        page.show();
        QStringList labels;
        for (const QLabel *label : perceptual->findChildren<QLabel *>())
            labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("Perseptuele spelling")), qPrintable(labels.join(u'|')));
        // The part before the first dot stays the label; T: and P: are spelt out, each on a line
        // of its own, and the dashes for a missing value are kept.
        QCOMPARE(StudentStats::splitCaption("Reading (WPM) • T:120 • P:--"),
                 (std::pair<QString, QString>{"Reading (WPM)", "Tested: 120\nPrevious: --"}));

        int runs = 0;
        JourneySectionHeader header([&] { ++runs; });
        header.show();
        // The wide layout follows each resize at once, with the change somewhere between 500 and
        // 700.
        header.resize(700, 120);
        QVERIFY(header.isWide());
        header.resize(500, 200);
        QVERIFY(!header.isWide());
        QCOMPARE(header.journeyButton()->button()->text(), "Join Play Journey");
        QTest::mouseClick(header.journeyButton()->button(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        // Busy replaces the text and disables the button, so a further press cannot start a second
        // run. The minimum height is checked in this state.
        header.journeyButton()->setBusy(true);
        QCOMPARE(header.journeyButton()->button()->text(), "Preparing your journey…");
        QVERIFY(!header.journeyButton()->button()->isEnabled());
        QVERIFY(header.journeyButton()->button()->minimumHeight() >= 52);
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentStatsPanelTest)
#include "student_stats_panel_test.moc"
