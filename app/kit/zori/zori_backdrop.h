#pragma once

#include <QWidget>

// The family backdrop: a fixed dark three-colour diagonal gradient behind one child that fills it.
class ZoriBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit ZoriBackdrop(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
};
