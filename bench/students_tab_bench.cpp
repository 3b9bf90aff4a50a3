// One keystroke in the Students tab's search box with 2,000 learners: the filter runs, the list
// takes the new rows and the tiles in view are shown (kept ones again, others refilled or built)
// and laid out.
#include "features/centre/dashboard/institution_student_texts.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/centre/dashboard/views/institution_student_list_tile.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_identity.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"
#include "test_environment.h"

#include <QApplication>
#include <QLineEdit>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Types into the search field of a real students panel and times the turn until the posted events
// are delivered. The text goes through onSearchChanged into the query holder, the filtered list
// signals a change, and show hands the new rows to the panel. The panel works on its tiles through
// the callbacks in its options, which look rows up in the panel's own current list. Both
// benchmarks share this set-up and differ only in their queries.
constexpr int kLearners = 2000;

// This loader and the next answer with default values straight away, so no lookup of a player's
// look or honours enters the timing.
QCoro::Task<RevezWallet> tabBenchNoLook(QString)
{
    co_return RevezWallet();
}

QCoro::Task<PlayerHonours> tabBenchNoHonours(QString)
{
    co_return PlayerHonours();
}

// Building, refilling and the signature all go through this function, so a signature describes
// just what the tile shows. A new detail on the tile belongs here.
StudentTileFace tabBenchFace(const QVariantMap &row)
{
    StudentTileFace face;
    face.id = studentTileId(row);
    face.name = row.value(QStringLiteral("name")).toString();
    face.details = studentTileDetailsLine(row);
    face.ticket = studentHasTicket(row);
    return face;
}

QWidget *tabBenchTile(const std::shared_ptr<QVariantMap> &row)
{
    const QIcon icon = dashboardIcon(DashboardIcon::dashboard, Qt::white);
    QList<QWidget *> actions;
    for (const char *tip : {"Dashboard", "Evaluate", "Delete", "Play"})
        actions.append(studentListActionButton(QColor(0x3F, 0x51, 0xB5), icon, [] {}, QString::fromLatin1(tip)));
    auto *tile = new InstitutionStudentListTile(tabBenchFace(*row), row, studentTileActionRow(actions));
    // Replaced right after construction, before the card is handed to the panel.
    tile->avatarView()->setLoaderForTesting(tabBenchNoLook);
    tile->identityView()->setLoaderForTesting(tabBenchNoHonours);
    return new InstitutionStudentTileCard(tile);
}

// The tab over 2,000 learners with the given query typed each turn.
void runStudentsSearch(benchmark::State &state, const QStringList &queries)
{
    // Declared ahead of the scope so that it outlives it: locals go in reverse order, and the
    // panel's callbacks refer to the providers.
    InstitutionStudentsProviders providers;
    StudentRows rows;
    for (int index = 0; index < kLearners; ++index) {
        // The number in the name is padded to four digits, and the queries rely on that: "learner
        // 12" fits Learner 1200 to 1299 but not Learner 0012.
        rows.append(std::make_shared<QVariantMap>(QVariantMap{
            {QStringLiteral("slug"), QStringLiteral("kid-%1").arg(index)},
            {QStringLiteral("name"), QStringLiteral("Learner %1").arg(index, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("online_level"), QStringLiteral("Grade %1").arg(1 + index % 7)},
            {QStringLiteral("readingWpm"), 80 + index % 60}}));
    }
    providers.institutionStudentsSourceProvider().setValue(rows);

    InstitutionStudentsPanel *panel = nullptr;
    InstitutionStudentsPanel::Options options;
    // The panel is captured by reference because it does not exist yet; the pointer is set before
    // any callback can use it. The index counts within the filtered list, so 0 is the first match
    // and not learner 0.
    options.itemBuilder = [&panel](int index) { return tabBenchTile(panel->students().at(index)); };
    options.itemSignature = [&panel](int index) {
        // The first place has a mark of its own, so a learner who moves to or from the top gets a
        // different signature.
        return tabBenchFace(*panel->students().at(index)).signature() + (index == 0 ? "|first" : "|");
    };
    options.itemRefill = [&panel](QWidget *widget, int index) {
        auto *card = qobject_cast<InstitutionStudentTileCard *>(widget);
        // Returning false tells the caller that this widget was not refilled.
        if (!card)
            return false;
        const std::shared_ptr<QVariantMap> &row = panel->students().at(index);
        card->tile()->setStudent(tabBenchFace(*row), row);
        return true;
    };
    // Depends on the learner alone, unlike the signature, which also changes with the details
    // shown and the first place.
    options.itemIdentity = [&panel](int index) { return studentTileId(*panel->students().at(index)).toUtf8(); };
    options.onSearchChanged = [&providers](const QString &text) {
        providers.institutionStudentsSearchQueryProvider().setValue(text);
    };
    panel = new InstitutionStudentsPanel(std::move(options));
    const auto show = [&] {
        panel->setStudents(providers.institutionFilteredStudentsProvider().value(), false, std::nullopt);
    };
    QObject::connect(&providers.institutionFilteredStudentsProvider(), &InstitutionStudentsHolder::changed, panel, show);
    auto scope = std::make_unique<DashboardViewScope>(DashboardViewMode::colourful, DashboardPalette::colourful(), panel);
    scope->resize(1000, 900);
    scope->show();
    // The first fill and its layout happen before the loop, so the cost of the opening view is not
    // measured. The size set above decides how many tiles are in view.
    show();
    QCoreApplication::sendPostedEvents();

    int turn = 0;
    for (auto _ : state) {
        const QString &query = queries.at(turn++ % queries.size());
        panel->searchField()->setText(query);
        // QLineEdit sends textEdited only for input by the user and not for setText, so the signal
        // is raised by hand.
        Q_EMIT panel->searchField()->textEdited(query);
        // Delivers the layout requests posted by the change inside the measured turn instead of
        // leaving them to a later one.
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(panel->column()->builtWidgets().size());
    }
}

// Each keystroke moves between two queries whose first matches differ: the tiles of the matches
// shown a keystroke before come back.
void BM_StudentsSearchKeystroke(benchmark::State &state)
{
    // The first query fits Learner 1000 onwards and the second Learner 1200 onwards, so the top of
    // the list changes every turn.
    runStudentsSearch(state, {QStringLiteral("learner 1"), QStringLiteral("learner 12")});
}
BENCHMARK(BM_StudentsSearchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Each keystroke shows matches none of the last keystrokes showed (twenty queries, each matching a
// hundred learners of its own), so every tile in view is filled with a learner it did not show.
void BM_StudentsSearchNewTiles(benchmark::State &state)
{
    QStringList queries;
    // Two digits pick one block of a hundred: 7 gives "learner 07", which fits Learner 0700 to
    // 0799. The twenty blocks cover all 2,000 learners without overlap.
    for (int hundred = 0; hundred < 20; ++hundred)
        queries.append(QStringLiteral("learner %1").arg(hundred, 2, 10, QLatin1Char('0')));
    runStudentsSearch(state, queries);
}
BENCHMARK(BM_StudentsSearchNewTiles)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    // The environment is set up in two steps, one before the application object exists and one
    // after, so the order of these three lines matters.
    TestEnvironment environment("bench_students_tab");
    QApplication app(argc, argv);
    environment.afterApplication();
    // Keeps the program's debug and info messages from being written during the measured turns.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
