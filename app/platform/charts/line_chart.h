#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QWidget;

// A line chart over numbered places on the horizontal axis (lesson 1, 2, ...), drawn by the charts
// library (platform/charts/charts_library.cpp) with Qt Charts, which App loads on first use.
struct LineChartSpec
{
    // A dashed horizontal line across the whole chart (a tested value, an aim).
    struct Reference
    {
        double value = 0;
        QColor color;
        QList<qreal> dashes;
        QString name;
    };

    // Horizontal axis: every place from 1 to `places` (`minX` to `maxX` shown); a place in
    // `numberedPlaces` is labelled with its number, the others stay blank.
    double minX = 0;
    double maxX = 1;
    int places = 0;
    QList<int> numberedPlaces;
    // Vertical axis from 0 to `maxY`, a grid line every `valueInterval`.
    double maxY = 1;
    double valueInterval = 1;

    QColor labelColor;
    QColor gridColor;
    QColor borderColor;
    int labelPixelSize = 11;
    int height = 180;

    QList<Reference> references;
    // The data line, broken where values are missing: one series per segment.
    QList<QList<QPointF>> segments;
    QString seriesName;
    QColor color;
    double lineWidth = 2.5;
    double markerSize = 6;
    // The tooltip of a point of the data line under the pointer.
    std::function<QString(QPointF)> pointText;
};

class ChartsBackend
{
public:
    virtual ~ChartsBackend() = default;
    // A chart view of `spec` (without a parent), animation off.
    virtual QWidget *newLineChart(const LineChartSpec &spec) = 0;

    // The charts library's backend, loaded on the first call (GUI thread); null, with a warning
    // logged once, when it cannot be loaded.
    static ChartsBackend *instance();
    // What a screen shows where a chart would be when the library cannot be loaded.
    static QString unavailableText();
};

inline constexpr char kChartsLibraryEntry[] = "kestrovaChartsBackend";
inline constexpr char kChartsLibraryName[] = "kestrova_charts";
