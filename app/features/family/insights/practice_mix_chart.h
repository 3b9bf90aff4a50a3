#pragma once

#include "features/family/insights/learning_progress_summary.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The practice mix as a ring: one arc per slice clockwise from the top, the total and its label in
// the middle. A tap on the ring hands over the slice under it.
class PracticeMixChart : public QWidget
{
    Q_OBJECT
public:
    using Tap = std::function<void(const PracticeSlice &slice)>;

    PracticeMixChart(QList<PracticeSlice> slices, Tap onTap, QString label, QWidget *parent = nullptr);

    // Repaints only for a different list.
    void setSlices(QList<PracticeSlice> slices);
    void setLabel(QString label);
    const QList<PracticeSlice> &slices() const { return m_slices; }
    int total() const;

    // The slice under `point` (widget coordinates): none in the middle, outside the ring or while
    // there is nothing to show.
    std::optional<PracticeSlice> sliceAt(const QPointF &point) const;

    QSize sizeHint() const override { return {230, 230}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateAccessibleName();

    QList<PracticeSlice> m_slices;
    Tap m_onTap;
    QString m_label;
};
