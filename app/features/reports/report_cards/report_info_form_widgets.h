#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// The drawing pieces of the report card info forms: the one over the report card screen and the
// one from a saved assessment's row show the same fields.

// One line edit with its hint, an optional label above it and an optional unit after it.
QWidget *reportInfoField(QLineEdit *&field, QWidget *parent, const QString &label, const QString &hintText,
                         const QString &suffixText, bool numeric, bool readOnly = false);
// A shaded, centred value that cannot be edited.
QLabel *reportInfoReadonlyGridCell(const QString &text, QWidget *parent);
// Row 0 of a panel: the titles, and each column's share of the width.
void reportInfoGridHeader(QGridLayout *grid, QWidget *parent, const QStringList &titles, const QList<int> &ratios);
// A rounded white panel around `content`.
QWidget *reportInfoSectionContainer(QWidget *content, QWidget *parent);

struct ReportInfoMetricFields
{
    QLabel *tested = nullptr;
    QLineEdit *current = nullptr;
    QLineEdit *progress = nullptr;
    QLineEdit *aim = nullptr;
};

// A metric's row: its name, Tested ("--" without a value), Current, Progress (read-only) and Aim.
ReportInfoMetricFields reportInfoMetricRow(QGridLayout *grid, QWidget *parent, int row, const QString &name,
                                           std::optional<int> tested, const QString &currentSuffix,
                                           const QString &progressSuffix);

struct ReportInfoEvaluationFields
{
    QLabel *tested = nullptr;
    // Terms 1 to 4.
    QList<QLineEdit *> terms;
};

// A perceptual skill's row: its name, Tested (empty without a value) and a free text per term.
ReportInfoEvaluationFields reportInfoEvaluationRow(QGridLayout *grid, QWidget *parent, int row, const QString &name,
                                                   std::optional<int> tested);
