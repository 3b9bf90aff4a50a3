#pragma once

#include "features/assessments/evaluation/models/reading_report_info.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// A learner's reading speed, comprehension and level lesson by lesson, each against the tested
// value and the aim, in a white card. Stateless: build a new one for new values.
class ReadingReportProgressCharts : public QWidget
{
    Q_OBJECT

public:
    ReadingReportProgressCharts(const ReadingReportProgress &progress,
                                std::optional<qint64> testedSpeed = std::nullopt,
                                std::optional<qint64> testedComprehension = std::nullopt,
                                std::optional<qint64> aimSpeed = std::nullopt,
                                std::optional<qint64> aimComprehension = std::nullopt,
                                std::optional<qint64> testedLevel = std::nullopt,
                                std::optional<qint64> aimLevel = std::nullopt, QWidget *parent = nullptr);

    static inline const QColor kSpeedColor = QColor::fromRgba(DashboardColour::linkBlue);
    static inline const QColor kComprehensionColor = QColor::fromRgba(DashboardColour::tealDark);
    static inline const QColor kLevelColor = QColor::fromRgba(DashboardColour::chartLevel);
    static inline const QColor kTestedColor = QColor::fromRgba(DashboardColour::slate500);
    static inline const QColor kAimColor = QColor::fromRgba(DashboardColour::chartAim);
    static inline const QColor kGridColor = QColor::fromRgba(DashboardColour::chartGrid);
    static inline const QColor kBorderColor = QColor::fromRgba(DashboardColour::slate300);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *chart(const ReadingReportChartData &data, const QColor &color, const QString &name);
    // The plot of `data` (drawn by the charts library), or a note that charts are not available.
    QWidget *plot(const ReadingReportChartData &data, const QColor &color);
};
