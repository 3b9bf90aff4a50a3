// The tolerant JSON reader on a 1 MB list answer, as a large roster or results page arrives.
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {
// Serialising the array again for each row would make the cost grow with the square of the row
// count, so it is done on every 256th row. The size test therefore sees the last snapshot: `out`
// holds 1, 257, 513 and so on rows, and the loop ends right after the snapshot that reaches
// `targetBytes`, which may overshoot it.
QByteArray makeDocument(qsizetype targetBytes)
{
    QJsonArray items;
    QByteArray out;
    for (int i = 0; out.size() < targetBytes; ++i) {
        QJsonObject row;
        row.insert(QStringLiteral("student_number"), QStringLiteral("S%1").arg(i));
        row.insert(QStringLiteral("name"), QStringLiteral("Learner %1").arg(i));
        row.insert(QStringLiteral("school_grade"), i % 12);
        row.insert(QStringLiteral("learning_language"), i % 2 ? QStringLiteral("af") : QStringLiteral("en"));
        row.insert(QStringLiteral("active"), true);
        items.append(row);
        if (i % 256 == 0)
            out = QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
    }
    return out;
}

void BM_ReadListAnswer(benchmark::State &state)
{
    const QByteArray document = makeDocument(1 << 20);
    for (auto _ : state) {
        // The parse is inside the timed loop and the building of the document is not, so the
        // result covers parsing and field reads together.
        const QJsonDocument doc = QJsonDocument::fromJson(document);
        qint64 grades = 0;
        for (const QJsonObject &row : json::objectsOf(QJsonValue(doc.object()))) {
            const QString number = json::textOr(row, {QStringLiteral("studentNumber")});
            grades += json::integer(row, {QStringLiteral("schoolGrade"), QStringLiteral("grade")}).value_or(0);
            benchmark::DoNotOptimize(number);
        }
        benchmark::DoNotOptimize(grades);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * document.size());
}
BENCHMARK(BM_ReadListAnswer)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
