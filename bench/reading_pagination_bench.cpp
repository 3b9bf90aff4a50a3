// Story pages of a 1,500-word story: one full pagination (the cache cleared each time) at two
// area sizes and two text scales, and one redraw of a page in the word-by-word method, which runs
// ten times a second while a learner reads. Targets: pagination under 50 ms, a redraw under 2 ms.
#include "features/lessons/player/reading/reading_pacer.h"
#include "features/lessons/player/reading/reading_pagination.h"
#include "features/lessons/player/reading/story_page_view.h"
#include "kit/ui/text_scale.h"

#include "offscreen_bench_main.h"

#include <QApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Builds the same text on every run, so page counts and timings can be compared between runs.
QString makeStory()
{
    const QStringList vocabulary{QStringLiteral("The"), QStringLiteral("little"), QStringLiteral("red"),
                                 QStringLiteral("hen"), QStringLiteral("found"), QStringLiteral("some"),
                                 QStringLiteral("grains"), QStringLiteral("of"), QStringLiteral("wheat"),
                                 QStringLiteral("in"), QStringLiteral("the"), QStringLiteral("farmyard")};
    QStringList lines;
    int words = 0;
    int line = 0;
    // The count includes the three closing words added to each line, so the story ends between
    // 1,500 and 1,503 words.
    while (words < 1500) {
        QStringList sentence;
        const int length = 8 + line % 9;
        for (int i = 0; i < length && words < 1500; ++i, ++words)
            sentence << vocabulary.at((words * 7 + line) % vocabulary.size());
        lines << sentence.join(QLatin1Char(' ')) + QStringLiteral(". Then it rested.");
        words += 3;
        // The increment also drives the next sentence's length and word choice. After every sixth
        // line an empty entry becomes a blank line in the joined text.
        if (++line % 6 == 0)
            lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

// The text is built on the first call and kept until the process ends, so both benchmarks read the
// same string.
const QString &story()
{
    static const QString text = makeStory();
    return text;
}

void BM_Paginate(benchmark::State &state)
{
    const double width = double(state.range(0));
    const double height = double(state.range(1));
    // Benchmark arguments are integers, so the scale is passed in tenths: 13 means 1.3.
    const double scale = double(state.range(2)) / 10.0;
    int pages = 0;
    for (auto _ : state) {
        ReadingPagination::clearCache();
        pages = int(ReadingPagination::paginate(story(), scale, height, width).size());
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Paginate)
    ->Args({900, 600, 10})
    ->Args({900, 600, 13})
    ->Args({600, 400, 10})
    ->Args({600, 400, 13})
    ->Unit(benchmark::kMillisecond);

void BM_WordWindowRedraw(benchmark::State &state)
{
    // The view is given a pointer to the pacer. Declaring the pacer first means it is destroyed
    // after the view.
    ReadingPacer pacer;
    pacer.setMethod(ReadingPacer::Method::WordByWord);
    pacer.setWpm(150);
    pacer.setStoryText(story());
    StoryPageView view(&pacer);
    view.resize(int(state.range(0)), int(state.range(1)));
    setTextScaleFactor(&view, double(state.range(2)) / 10.0);
    // Size and text scale are set before this call, so the pages are made for the values under
    // test.
    view.repaginate();
    pacer.startWordByWord();
    QCoreApplication::sendPostedEvents();
    // One image serves every iteration, which keeps its allocation out of the timing. It is
    // refilled with white before each render so no earlier frame shows through.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    pacer.close();
}
BENCHMARK(BM_WordWindowRedraw)
    ->Args({900, 600, 10})
    ->Args({900, 600, 13})
    ->Args({600, 400, 10})
    ->Args({600, 400, 13})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runOffscreenBenchmarks(argc, argv);
}
