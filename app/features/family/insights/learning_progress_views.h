#pragma once

#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class FamilyCopy;
class QLabel;
class QPushButton;
class QWidget;

// The small parts the learning progress views share: dates, round entries, chart columns and the
// period chips.
namespace learning_views {

// "5/3/2025" and "5/3": local time, no leading zeros.
QString longDate(const QDateTime &time);
QString shortDate(const QDate &date);
// A row's completion in local time; none when it does not parse.
std::optional<QDateTime> completedAt(const QJsonObject &row);
// "Afrikaans" for "af", else the wording of "English".
QString languageName(const QJsonObject &row, const FamilyCopy &copy);
// The section's label in the reader's language; "Other recorded practice" without one.
QString sectionLabel(std::optional<DevelopmentalSection> section, const FamilyCopy &copy);

// The icon and status line of a change: `sign` of the change (none: no trend yet, `neutral`).
struct TrendWords
{
    QString icon;
    QString status;
};
TrendWords trendWords(std::optional<int> sign, const QString &neutral, const FamilyCopy &copy);

QLabel *heading(const QString &text, QWidget *parent, int pointSize = 15);
QLabel *note(const QString &text, QWidget *parent);

// Date, level and language; correct and incorrect; the recorded seconds; the median response.
QWidget *roundEntry(const QJsonObject &row, const FamilyCopy &copy, QWidget *parent);

// One chart column: `value` over a bar of size `bar` (in a column `maxHeight` tall) and `date`
// below; `accessible` names the whole column.
QWidget *barColumn(const QString &value, const QSize &bar, int maxHeight, const QColor &colour, const QString &date,
                   const QString &accessible, QWidget *parent);

// "7 days", "30 days" and "Recent 50" (none), the one equal to `days` checked; choosing one calls
// `choose` after the click has been handled.
QWidget *periodChips(std::optional<int> days, const FamilyCopy &copy, QWidget *context,
                     std::function<void(std::optional<int>)> choose, QWidget *parent);

// Takes a rebuilt view's old body out of the tree at once and deletes it once the event that led
// to the rebuild is over (the rebuild may come from a click inside it).
void retire(QWidget *body);

// A chip in the family look.
QPushButton *chip(const QString &text, const QString &name, bool checked, QWidget *parent);

} // namespace learning_views
