// The report workspace at every build: the learners shown, each learner's selected evaluation and
// readiness for the three report types over 500 learners and 5,000 report cards, and the evaluation
// names of one page of 25 cards. "cold" also regroups the cards by learner, as after a load.
#include "features/reports/report_cards/management/report_management_workspace_state.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLearners = 500;
constexpr int kCards = 5000;

// The list passed last holds the learner's number, the second name by which makeCards() refers to
// a learner. The two formats must stay in step, or half the cards would match nobody.
QList<ReportStudent> makeLearners()
{
    QList<ReportStudent> learners;
    for (int i = 0; i < kLearners; ++i)
        learners.append(ReportStudent(QStringLiteral("learner-%1").arg(i), QStringLiteral("Learner %1").arg(i),
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      {QStringLiteral("number-%1").arg(i)}));
    return learners;
}

// Gives each learner ten cards, 500 indexes apart. As 500 divides by 4 and by 2, a learner's cards
// all share one term and one year; as it does not divide by 3, they rotate through the three
// types. Learner 1 has only term 2 of 2025, in types 1, 0, 2 and so on.
QList<ReportCardRecord> makeCards()
{
    static const char *const types[] = {"evaluation-report", "reading-report", "reading-skills-test"};
    const QDateTime start(QDate(2024, 1, 8), QTime(8, 0), Qt::UTC);
    QList<ReportCardRecord> cards;
    cards.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        const int learner = i % kLearners;
        ReportCardRecord card;
        card.id = QStringLiteral("r-%1").arg(i);
        // Half the cards name the learner by slug, half by number.
        card.studentSlug = (i / kLearners) % 2 ? QStringLiteral("number-%1").arg(learner)
                                               : QStringLiteral("learner-%1").arg(learner);
        card.reportType = QString::fromLatin1(types[i % 3]);
        // Depends on the learner and not on the card, so a learner's ten cards agree on the
        // evaluation. The review field below repeats the same value.
        card.sourceEvaluationSlug = QStringLiteral("ev-%1").arg(learner % 7);
        card.reviewFields.insert(QStringLiteral("selected_evaluation"), *card.sourceEvaluationSlug);
        card.term = QString::number(i % 4 + 1);
        card.year = 2024 + i % 2;
        card.reviewManaged = true;
        card.storagePath = QStringLiteral("reports/%1.pdf").arg(i);
        card.contentRevision = 2;
        card.fileRevision = 2;
        // Odd cards are approved at the current content revision 2, even ones at revision 1, which
        // is behind it.
        card.approvedRevision = i % 2 ? 2 : 1;
        card.approvedBy = QStringLiteral("staff");
        card.updatedAt = start.addSecs(qint64(i) * 600);
        cards.append(card);
    }
    return cards;
}

// Asks the state what one build of the screen asks. With all 500 learners shown that is 1,500
// calls of ready(), while evaluation names are fetched for the current page only.
void build(const ReportManagementWorkspaceState &state)
{
    int ready = 0;
    const QList<ReportStudent> shown = state.shown();
    for (const ReportStudent &learner : shown) {
        benchmark::DoNotOptimize(state.selection(learner));
        for (ManagedReportType type : kManagedReportTypes)
            ready += state.ready(learner, type) ? 1 : 0;
    }
    QStringList names;
    for (const ReportStudent &learner : state.pageStudents())
        names.append(state.evaluationName(learner));
    benchmark::DoNotOptimize(ready);
    benchmark::DoNotOptimize(names);
}

void BM_ReportWorkspaceBuild(benchmark::State &bench)
{
    const bool cold = bench.range(0) != 0;
    ReportManagementWorkspaceState state(makeLearners());
    const QList<ReportCardRecord> cards = makeCards();
    state.setReports(cards);
    // Term 2 belongs to cards with i % 4 == 1, so 125 of the learners have cards in it. Those
    // indexes are odd, so these cards are all approved at revision 2.
    state.setTerm(QStringLiteral("2"));
    for (auto _ : bench) {
        // The warm run keeps the reports set before the loop. The cold one sets them again inside
        // the timed part, so that cost is counted in every iteration.
        if (cold)
            state.setReports(cards);
        build(state);
    }
}
BENCHMARK(BM_ReportWorkspaceBuild)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
