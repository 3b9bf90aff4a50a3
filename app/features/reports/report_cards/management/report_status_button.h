#pragma once

#include "features/reports/report_cards/models/report_generation.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

// One report type of a learner in the report workspace: the type's label over its state
// ("Preparing…", "Ready" or "View & edit"), in the type's colour; pressing it runs its action
// while enabled.
class ReportStatusButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Glyph { hourglass, readyCheck, evaluationCloud, readingBook, skillsCheck };

    ReportStatusButton(ManagedReportType type, bool ready, bool enabled, bool preparing, std::function<void()> onPressed,
                       QWidget *parent = nullptr);

    ManagedReportType type() const { return m_type; }
    bool isReady() const { return m_ready; }
    bool isPreparing() const { return m_preparing; }

    QString stateText() const;
    Glyph glyph() const;
    // Teal when ready (also while preparing), else the type's own colour.
    QColor glyphColour() const;
    // The type's colour at 8 %.
    QColor background() const;
    // Teal when ready, else the outline colour.
    QColor border() const;

    static QColor typeColour(ManagedReportType type);
    // The type's label in the language `widget` reads.
    static QString typeLabel(ManagedReportType type, const QWidget *widget);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ManagedReportType m_type;
    bool m_ready;
    bool m_preparing;
};
