#pragma once

#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QWidget>

// The night sky behind the lesson overview, the comprehension quiz and the lesson-complete dialog:
// a diagonal gradient with stars and two soft glows, painted behind the child. The picture is
// drawn once per size and reused, so the sky never costs more than a copy per paint.
class LessonAdventureBackdrop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStarCount = 45;

    // Takes ownership of `child` (may be null), which fills the backdrop.
    explicit LessonAdventureBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

    // Where star `index` sits and how it looks on an area of `size`.
    static QPointF starCentre(int index, const QSizeF &size);
    static double starRadius(int index);
    static double starOpacity(int index);

    // The sky for an area of `size`, as painted behind the child.
    static QPixmap renderSky(const QSize &size);
    // How many times the sky picture was drawn (once per size).
    int skyRenderCount() const { return m_renders; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    QPixmap m_sky;
    int m_renders = 0;
};
