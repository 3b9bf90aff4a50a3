// The school-report reader on this computer: one scanned A4 page (no text layer, so rendered at
// 2000 px and recognised) and a 12-page PDF with a text layer, read through the reader's library
// as the host reads them. For the one-core figure run it with OMP_THREAD_LIMIT=1.
#include "report_reader/report_reader_backend.h"

#include "platform/libraries/app_library.h"

#include "offscreen_bench_main.h"

#include <QApplication>
#include <QBuffer>
#include <QLoggingCategory>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace {

void drawReportPage(QPainter &painter, const QSizeF &page, int number)
{
    // The scanned path passes a QImage whose pixels are not yet set, so this fill must come before
    // the text.
    painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
    QFont font;
    font.setPixelSize(qRound(page.height() / 60));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double line = page.height() / 40;
    for (int row = 0; row < 30; ++row) {
        const double y = line * (row + 3);
        painter.drawText(QPointF(page.width() * 0.1, y), QStringLiteral("Subject %1 page %2").arg(row + 1).arg(number));
        // Marks stay between 40 and 99: row 9 gives 63 % 60 = 3, so "43%". The last percent sign
        // is not a placeholder and is printed.
        painter.drawText(QPointF(page.width() * 0.5, y), QStringLiteral("%1%").arg(40 + (row * 7) % 60));
        painter.drawText(QPointF(page.width() * 0.7, y), QStringLiteral("Term %1").arg(row % 4 + 1));
    }
}

// Both kinds of page hold the same content. A scanned one is first painted into an image and only
// that picture goes into the PDF, while the other writes its text straight to the PDF.
QByteArray reportPdf(int pages, bool scanned)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before the buffer is read; until
        // then the PDF is incomplete.
        QPdfWriter writer(&buffer);
        // At 72 dpi one unit is one point. Resolution, page size and margins are set before the
        // painter starts, and the size read below depends on all three.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const QSizeF size(writer.width(), writer.height());
        for (int page = 1; page <= pages; ++page) {
            // The painter opens the first page itself, so a newPage() there would put a blank page
            // in front.
            if (page > 1)
                writer.newPage();
            if (scanned) {
                // A4 at 150 dpi.
                QImage image(QSize(1240, 1754), QImage::Format_RGB32);
                QPainter scan(&image);
                drawReportPage(scan, QSizeF(image.size()), page);
                scan.end();
                painter.drawImage(QRectF(QPointF(0, 0), size), image);
            } else {
                drawReportPage(painter, size, page);
            }
        }
    }
    return buffer.data();
}

ReportReaderBackend *reader()
{
    // The static loads the library on the first call only. A null backend is kept as well, so a
    // failed load is not tried again.
    static auto *backend = static_cast<ReportReaderBackend *>(
        app_library::load(QString::fromLatin1(report_reader::kLibraryName), report_reader::kEntry).backend);
    return backend;
}

void readPdf(benchmark::State &state, const QByteArray &pdf)
{
    // This first call also does the loading, which keeps it out of the timed loop.
    if (!reader()) {
        state.SkipWithError("the report reader's library is not built");
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        const ReportReadResult result = reader()->read(pdf, QStringLiteral("application/pdf"), report_reader::kReadBudget);
        if (!result.ok()) {
            state.SkipWithError("the report could not be read");
            return;
        }
        rows = result.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void BM_ScannedPage(benchmark::State &state)
{
    // Static because the benchmark function is entered again for each repetition; the PDF is drawn
    // only once.
    static const QByteArray pdf = reportPdf(1, true);
    readPdf(state, pdf);
}
BENCHMARK(BM_ScannedPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TextLayerPdf12Pages(benchmark::State &state)
{
    static const QByteArray pdf = reportPdf(12, false);
    readPdf(state, pdf);
}
BENCHMARK(BM_TextLayerPdf12Pages)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runOffscreenBenchmarks(argc, argv);
}
