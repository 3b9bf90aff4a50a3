/*
 * Builds the labelled inputs, shaded cells and grid rows of the report card info forms from plain
 * Qt widgets. The two row builders fill consecutive columns of one row in the caller's grid, using
 * the shaded cell for the tested value and the shared input builder for the rest, and hand back
 * pointers to the widgets whose contents matter later. Those pointers are borrowed, because the
 * widgets belong to their Qt parents. The header takes row 0, so data rows have to start at 1.
 */
#include "features/reports/report_cards/report_info_form_widgets.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QWidget *reportInfoField(QLineEdit *&field, QWidget *parent, const QString &label, const QString &hintText,
                         const QString &suffixText, bool numeric, bool readOnly)
{
    // The returned box is what goes into a layout, while `field` is overwritten with the edit
    // inside it. Deleting the box deletes the edit too.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (!label.isEmpty())
        layout->addWidget(new QLabel(label, box));
    auto *line = new QHBoxLayout();
    field = new QLineEdit(box);
    field->setPlaceholderText(hintText);
    field->setReadOnly(readOnly);
    // Grid rows pass no label, so a screen reader then hears the hint, such as "Current".
    field->setAccessibleName(label.isEmpty() ? hintText : label);
    // This only suggests a keyboard to input methods; it is no validator, so readers of the field
    // still have to parse its text.
    if (numeric)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line->addWidget(field, 1);
    if (!suffixText.isEmpty())
        line->addWidget(new QLabel(suffixText, box));
    layout->addLayout(line);
    return box;
}

QLabel *reportInfoReadonlyGridCell(const QString &text, QWidget *parent)
{
    auto *cell = new QLabel(text, parent);
    cell->setObjectName(QStringLiteral("reportInfoCell"));
    cell->setAlignment(Qt::AlignCenter);
    cell->setStyleSheet(
        lookSheet(QStringLiteral("background: %dashboard.slate100%; border-radius: 8px; padding: 6px;")));
    return cell;
}

void reportInfoGridHeader(QGridLayout *grid, QWidget *parent, const QStringList &titles, const QList<int> &ratios)
{
    for (int column = 0; column < titles.size(); ++column) {
        auto *title = new QLabel(titles.at(column), parent);
        title->setObjectName(QStringLiteral("reportInfoGridTitle"));
        title->setAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        title->setStyleSheet(lookSheet(QStringLiteral("font-weight: 600; color: %dashboard.slate600%;")));
        grid->addWidget(title, 0, column);
        // A ratio list shorter than the titles is allowed: the columns beyond it get a stretch of
        // 1.
        grid->setColumnStretch(column, ratios.value(column, 1));
    }
}

QWidget *reportInfoSectionContainer(QWidget *content, QWidget *parent)
{
    auto *section = new QFrame(parent);
    section->setObjectName(QStringLiteral("reportInfoSection"));
    // The object name in the selector keeps the border off nested frames; QLabel is a QFrame too
    // and would otherwise get one.
    section->setStyleSheet(lookSheet(
        QStringLiteral("QFrame#reportInfoSection { background: white; border: 1px solid %dashboard.slate200%; "
                       "border-radius: 14px; }")));
    auto *layout = new QVBoxLayout(section);
    // Adding `content` to the layout also reparents it to the section, which owns it from here on.
    layout->addWidget(content);
    return section;
}

ReportInfoMetricFields reportInfoMetricRow(QGridLayout *grid, QWidget *parent, int row, const QString &name,
                                           std::optional<int> tested, const QString &currentSuffix,
                                           const QString &progressSuffix)
{
    ReportInfoMetricFields fields;
    grid->addWidget(new QLabel(name, parent), row, 0);
    fields.tested = reportInfoReadonlyGridCell(tested ? QString::number(*tested) : QStringLiteral("--"), parent);
    grid->addWidget(fields.tested, row, 1);
    grid->addWidget(reportInfoField(fields.current, parent, QString(), QStringLiteral("Current"), currentSuffix, true),
                    row, 2);
    grid->addWidget(
        reportInfoField(fields.progress, parent, QString(), QStringLiteral("Progress"), progressSuffix, true, true), row, 3);
    grid->addWidget(reportInfoField(fields.aim, parent, QString(), QStringLiteral("Aim"), QString(), true), row, 4);
    return fields;
}

ReportInfoEvaluationFields reportInfoEvaluationRow(QGridLayout *grid, QWidget *parent, int row, const QString &name,
                                                   std::optional<int> tested)
{
    ReportInfoEvaluationFields fields;
    grid->addWidget(new QLabel(name, parent), row, 0);
    fields.tested = reportInfoReadonlyGridCell(tested ? QString::number(*tested) : QString(), parent);
    grid->addWidget(fields.tested, row, 1);
    // Columns 0 and 1 hold the name and the tested value, so term 1 lands in column 2 and term 4
    // in column 5. In `terms` the same edits sit at indexes 0 to 3.
    for (int term = 1; term <= 4; ++term) {
        QLineEdit *band = nullptr;
        grid->addWidget(reportInfoField(band, parent, QString(), QStringLiteral("\u2014"), QString(), false), row, term + 1);
        fields.terms.append(band);
    }
    return fields;
}
