#pragma once

#include <QPixmap>
#include <QWidget>

// The family backdrop: a fixed dark three-colour diagonal gradient behind one child that fills it.
// The gradient is drawn once per size and kept.
class ZoriBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit ZoriBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QPixmap &gradientFor(const QSize &size);

    QWidget *m_child;
    QPixmap m_gradient;
};
