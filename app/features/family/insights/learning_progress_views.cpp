/*
 * Turns recorded practice rows and ready-made values into labels, chart columns and chips for the
 * learning views. The functions keep no state between calls: each works from its arguments, and
 * each widget made here gets the parent it was passed, which owns it. Views that rebuild
 * themselves use two parts together: retire() takes the old body away, and periodChips() delays
 * its callback until the click has been handled, so the rebuild does not run inside the signal of
 * a chip it removes.
 */
#include "features/family/insights/learning_progress_views.h"

#include "features/arcade/hub/platform/models/arcade_time.h"
#include "features/family/insights/learning_observation_insights.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/wrap_layout.h"
#include "core/utils/json_read.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// A plain rounded bar of one colour.
class LearningChartBar : public QWidget
{
public:
    LearningChartBar(const QSize &size, const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        setFixedSize(size);
        // The pointer over the bar then counts as being over the column behind it, which carries
        // the tooltip.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A bar of no height paints nothing, so a zero value leaves its place empty.
        if (height() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        // Half the shorter side caps the radius, so low bars keep a regular shape: a 20 by 40 bar
        // gets 6, a 20 by 4 bar gets 2.
        const qreal radius = std::min<qreal>(6, std::min(width(), height()) / 2.0);
        painter.drawRoundedRect(rect(), radius, radius);
    }

private:
    QColor m_colour;
};

} // namespace

namespace learning_views {

QString longDate(const QDateTime &time)
{
    // The conversion comes before the date is taken, because the day can differ: 23:30 UTC is
    // already the next day at UTC+2.
    const QDate date = time.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString shortDate(const QDate &date)
{
    return QStringLiteral("%1/%2").arg(date.day()).arg(date.month());
}

std::optional<QDateTime> completedAt(const QJsonObject &row)
{
    const std::optional<ArcadeTime> time = ArcadeTimeText::parse(row.value(QLatin1StringView("completedAt")).toString());
    if (!time)
        return std::nullopt;
    // Rounds down to whole milliseconds, for times before 1970 as well: half a millisecond before
    // the epoch becomes -1, not 0.
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(*time).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

QString languageName(const QJsonObject &row, const FamilyCopy &copy)
{
    // A missing or non-string value does not equal "af" either, so it reads as English.
    return row.value(QLatin1StringView("language")) == QLatin1StringView("af") ? QStringLiteral("Afrikaans")
                                                                              : copy.text(QStringLiteral("English"));
}

QString sectionLabel(std::optional<DevelopmentalSection> section, const FamilyCopy &copy)
{
    return copy.text(section ? developmentalSectionLabel(*section) : QStringLiteral("Other recorded practice"));
}

TrendWords trendWords(std::optional<int> sign, const QString &neutral, const FamilyCopy &copy)
{
    // Having no sign is tested first, since it is not the same as a sign of 0: none gives the
    // neutral wording, 0 says the accuracy is similar. What is left after the other tests is
    // negative.
    if (!sign)
        return {QStringLiteral("✦"), neutral};
    if (*sign > 0)
        return {QStringLiteral("↗"), copy.text(QStringLiteral("Recent accuracy is higher"))};
    if (*sign == 0)
        return {QStringLiteral("→"), copy.text(QStringLiteral("Recent accuracy is similar"))};
    return {QStringLiteral("↘"), copy.text(QStringLiteral("Recent accuracy is lower"))};
}

QLabel *heading(const QString &text, QWidget *parent, int pointSize)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    setTextColour(label, ZoriLook::theme().text);
    return label;
}

QLabel *note(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    setTextColour(label, ZoriLook::theme().mutedText);
    return label;
}

QWidget *roundEntry(const QJsonObject &row, const FamilyCopy &copy, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("learning-round"));
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    const std::optional<QDateTime> when = completedAt(row);
    const QString level = copy.text(QStringLiteral("Level")) + QLatin1Char(' ')
                          + textOf(row.value(QLatin1StringView("difficulty")));
    QLabel *first = plainLabel((when ? longDate(*when) : QString()) + QStringLiteral(" · ") + level
                                   + QStringLiteral(" · ") + languageName(row, copy),
                               entry);
    QFont bold = first->font();
    bold.setWeight(QFont::DemiBold);
    first->setFont(bold);
    setTextColour(first, ZoriLook::theme().text);
    column->addWidget(first);
    const QString answers = textOf(row.value(QLatin1StringView("correct"))) + QLatin1Char('/')
                            + textOf(row.value(QLatin1StringView("attempts"))) + QLatin1Char(' ')
                            + copy.text(QStringLiteral("correct")) + QStringLiteral(" · ")
                            + copy.format(QStringLiteral("{count} incorrect"),
                                          {{QStringLiteral("count"), textOf(row.value(QLatin1StringView("incorrect")))}});
    column->addWidget(note(answers, entry));
    // A duration that yields no integer counts as 0, so the line is still shown, with 0 seconds.
    const qint64 durationMs = LearningObservationInsights::integerOf(row.value(QLatin1StringView("durationMs"))).value_or(0);
    // Adding 500 before the integer division rounds to the nearest second: 1499 ms gives 1, 1500
    // ms gives 2.
    column->addWidget(note(copy.format(QStringLiteral("{seconds} seconds recorded"),
                                       {{QStringLiteral("seconds"), (durationMs + 500) / 1000}}),
                           entry));
    const QJsonValue median = row.value(QLatin1StringView("reactionTimeMedian"));
    // A missing or null median leaves the line out instead of showing an invented value.
    if (median.isDouble())
        column->addWidget(note(copy.format(QStringLiteral("Median response: {ms} ms"),
                                           {{QStringLiteral("ms"), textOf(median)}}),
                               entry));
    return entry;
}

QWidget *barColumn(const QString &value, const QSize &bar, int maxHeight, const QColor &colour, const QString &date,
                   const QString &accessible, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    cell->setAccessibleName(accessible);
    cell->setToolTip(accessible);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *top = note(value, cell);
    top->setAlignment(Qt::AlignHCenter);
    column->addWidget(top);
    // Fills the height the bar does not use, so bars of columns with the same maxHeight stand on
    // one baseline: with maxHeight 100, a bar of 30 gets 70 above it. The bar must not be taller
    // than maxHeight.
    column->addSpacing(maxHeight - bar.height());
    auto *barWidget = new LearningChartBar(bar, colour, cell);
    barWidget->setObjectName(QStringLiteral("learning-bar"));
    column->addWidget(barWidget, 0, Qt::AlignHCenter);
    QLabel *bottom = note(date, cell);
    bottom->setAlignment(Qt::AlignHCenter);
    column->addWidget(bottom);
    return cell;
}

// Null is accepted, as on a view's first build, when there is no old body yet.
void retire(QWidget *body)
{
    if (!body)
        return;
    body->hide();
    // Losing its parent also takes the body out of the parent's layout, so the next one can fill
    // the place. From here no parent would delete it; deleteLater() does.
    body->setParent(nullptr);
    body->deleteLater();
}

QPushButton *chip(const QString &text, const QString &name, bool checked, QWidget *parent)
{
    // Qt reads a single ampersand in button text as a shortcut mark, so the text is converted
    // first.
    auto *button = new QPushButton(literalAmpersands(text), parent);
    button->setObjectName(name);
    button->setProperty("zoriChip", true);
    button->setCheckable(true);
    button->setChecked(checked);
    return button;
}

QWidget *periodChips(std::optional<int> days, const FamilyCopy &copy, QWidget *context,
                     std::function<void(std::optional<int>)> choose, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *wrap = new WrapLayout(row, 8);
    const std::pair<QString, std::optional<int>> periods[] = {{QStringLiteral("7 days"), 7},
                                                              {QStringLiteral("30 days"), 30},
                                                              {QStringLiteral("Recent 50"), std::nullopt}};
    for (const auto &[text, value] : periods) {
        // The comparison is between optionals: two empty ones are equal, so "Recent 50" is checked
        // when no days are set, and a value such as 14 checks no chip. The object names are
        // period-7, period-30 and period-all.
        QPushButton *button =
            chip(copy.text(text), QStringLiteral("period-") + (value ? QString::number(*value) : QStringLiteral("all")),
                 value == days, row);
        // A plain local for the lambda, since structured bindings cannot be captured before C++20.
        const std::optional<int> chosen = value;
        // The context bounds both steps: if it is destroyed before the click or before the queued
        // call runs, choose is not called.
        QObject::connect(button, &QPushButton::clicked, context, [context, choose, chosen] {
            // The view is rebuilt by the choice: never inside the chip's own signal.
            QMetaObject::invokeMethod(context, [choose, chosen] { choose(chosen); }, Qt::QueuedConnection);
        });
        wrap->addWidget(button);
    }
    return row;
}

} // namespace learning_views
