/*
 * Works out the text and figures that the results panel shows from raw result rows, and arranges
 * metric cards in a grid. The StudentStats functions are static and depend on their arguments
 * alone. Some of them trust the order of the rows, newest first, while the date searches compare
 * dates themselves. The MetricCardGroup half has no Qt layout: heightForWidth predicts the height
 * and place sets the geometry, both from columnsFor and the same card width sum.
 */
#include "features/student/dashboard/student_stats.h"

#include "kit/ui/text_scale.h"
#include "core/utils/json_read.h"

#include <QDateTime>
#include <QResizeEvent>

#include <algorithm>
#include <initializer_list>

namespace {

// Counted by both heightForWidth and place; if the two used different gaps, the reported height
// would no longer fit the placed rows.
constexpr int kCardGap = 12;

// Dates as the adjustments read them: unreadable counts as the epoch.
qint64 statsRowDate(const QVariantMap &row)
{
    const QDateTime parsed
        = StudentResultMetrics::parseDateTime(firstPresentText(row, {"date_taken", "last_date", "date"}).trimmed());
    // Zero keeps an undated row in the comparison as a very old one instead of dropping it.
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
}

} // namespace

// Scans all the rows, so their order does not matter. Rows whose date cannot be read are skipped,
// and a dash is returned when none can.
QString StudentStats::getLastDate(const QList<QVariantMap> &rows)
{
    std::optional<QDateTime> newest;
    for (const QVariantMap &row : rows) {
        const QDateTime parsed = StudentResultMetrics::parseDateTime(firstPresentText(row, {"last_date", "date", "date_taken"}).trimmed());
        if (parsed.isValid() && (!newest || parsed > *newest))
            newest = parsed;
    }
    if (!newest)
        return QStringLiteral("—");
    // ISO text puts a T between date and time, so the first section is the date alone.
    return newest->toString(Qt::ISODate).section(QLatin1Char('T'), 0, 0);
}

// A non-blank label wins, then the entry in the label map, then the slug itself; only a blank slug
// without a label gives N/A.
QString StudentStats::labelForSlug(const QString &story, const QMap<QString, QString> &labels, const QString &label)
{
    if (!label.trimmed().isEmpty())
        return label.trimmed();
    const QString slug = story.trimmed();
    if (slug.isEmpty())
        return QStringLiteral("N/A");
    const QString known = labels.value(slug).trimmed();
    return known.isEmpty() ? slug : known;
}

// Finds the latest row whose story differs from the current one. The comparison is exact and uses
// the row's trimmed text, so currentStory must come without outer spaces.
QString StudentStats::getPreviousStory(const QString &currentStory, const QList<QVariantMap> &rows,
                                       const QMap<QString, QString> &centreStoryLabels)
{
    const QVariantMap *best = nullptr;
    QString bestStory;
    qint64 bestDate = 0;
    for (const QVariantMap &row : rows) {
        QString story = firstPresentText(row, {"story", "story_name", "title", "story_code"}).trimmed();
        if (story.isEmpty())
            story = firstPresentText(row, {"story_label", "storyLabel"}).trimmed();
        if (story.isEmpty() || story == currentStory)
            continue;
        const qint64 date = statsRowDate(row);
        // The strict comparison keeps the earlier row when dates are equal. The first candidate is
        // taken whatever its date, so undated rows alone still give a story.
        if (!best || date > bestDate) {
            best = &row;
            bestStory = story;
            bestDate = date;
        }
    }
    if (!best)
        return QStringLiteral("N/A");
    return labelForSlug(bestStory, centreStoryLabels, firstPresentText(*best, {"story_label", "storyLabel"}));
}

// Repeats of the newest file are passed over: stories B, B, A give B and A. With one distinct
// story the second value stays empty.
std::pair<std::optional<QString>, std::optional<QString>> StudentStats::sightWordFiles(const QList<QVariantMap> &rows)
{
    std::optional<QString> newest;
    std::optional<QString> previous;
    for (const QVariantMap &row : rows) {
        if (StudentResultMetrics::typeOf(row) != QLatin1String("perceptual_spelling_adv"))
            continue;
        const QString story = textOf(row.value(QStringLiteral("story")));
        if (story.isEmpty())
            continue;
        if (!newest) {
            newest = story;
        } else if (story != *newest) {
            previous = story;
            break;
        }
    }
    return {newest, previous};
}

QList<int> StudentStats::readingTrail(const QList<QVariantMap> &rows)
{
    QList<int> values;
    for (const QVariantMap &row : rows) {
        const QString type = StudentResultMetrics::typeOf(row);
        if (type != QLatin1String("reading") && type != QLatin1String("reading_test"))
            continue;
        // A reading row without a speed uses up none of the eight places. The conversion to int
        // drops any fraction.
        if (const auto wpm = StudentResultMetrics::readingWpm(row)) {
            values.append(int(*wpm));
            if (values.size() == 8)
                break;
        }
    }
    std::reverse(values.begin(), values.end());
    return values;
}

// "Speed • P:80 • T:3" gives the title "Speed" and the lines "Previous: 80" and "Tested: 3".
// Splitting yields at least one part even for an empty caption, so takeFirst always has something
// to take.
std::pair<QString, QString> StudentStats::splitCaption(const QString &caption)
{
    QStringList parts = caption.split(QStringLiteral(" • "));
    const QString title = parts.takeFirst();
    QString detail = parts.join(QLatin1Char('\n'));
    detail.replace(QStringLiteral("P:"), QStringLiteral("Previous: "));
    detail.replace(QStringLiteral("T:"), QStringLiteral("Tested: "));
    return {title, detail};
}

int MetricCardGroup::columnsFor(int width, double textScale)
{
    if (width >= 880)
        return 4;
    if (width >= 600)
        return 3;
    // A text scale of 1.5 makes 21 and keeps two columns; 1.6 makes 22.4 and drops to one.
    if (width >= 270)
        return 14 * textScale >= 22 ? 1 : 2;
    return 1;
}

int MetricCardGroup::columns() const
{
    return columnsFor(width(), textScaleFactor(this));
}

int MetricCardGroup::heightForWidth(int width) const
{
    const int columns = columnsFor(width, textScaleFactor(this));
    // At width 640 there are 3 columns, so each card gets (640 - 24) / 3 = 205. The lower bound
    // keeps the width positive in very narrow groups.
    const int cardWidth = std::max(1, (width - (columns - 1) * kCardGap) / columns);
    int height = 0;
    for (qsizetype start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min<qsizetype>(start + columns, m_cards.size()); ++i) {
            QWidget *card = m_cards.at(i);
            rowHeight = std::max(rowHeight, card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height());
        }
        // The gap goes only between rows: rows of 90 and 120 give 90 + 12 + 120 = 222.
        height += rowHeight + (start > 0 ? kCardGap : 0);
    }
    return height;
}

QSize MetricCardGroup::sizeHint() const
{
    // A group that is still narrower than 270 is measured at 270, the least width that can hold
    // two columns.
    const int w = std::max(width(), 270);
    return {w, heightForWidth(w)};
}

void MetricCardGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
}

void MetricCardGroup::place(int width)
{
    const int columns = columnsFor(width, textScaleFactor(this));
    const int cardWidth = std::max(1, (width - (columns - 1) * kCardGap) / columns);
    int y = 0;
    for (qsizetype start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(start + columns, m_cards.size());
        for (qsizetype i = start; i < end; ++i) {
            QWidget *card = m_cards.at(i);
            rowHeight = std::max(rowHeight, card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height());
        }
        // The row's height is known only after all its cards are measured, hence the second pass,
        // which gives them one common height. Cards 205 wide start at 0, 217 and 434.
        for (qsizetype i = start; i < end; ++i)
            m_cards.at(i)->setGeometry(int(i - start) * (cardWidth + kCardGap), y, cardWidth, rowHeight);
        y += rowHeight + kCardGap;
    }
}
