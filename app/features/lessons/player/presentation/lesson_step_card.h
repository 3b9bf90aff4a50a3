#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// One activity of the lesson overview: its icon, number or completion mark, title, description,
// a details button and the button that starts it.
class LessonStepCard : public QWidget
{
    Q_OBJECT

public:
    // `number` counts from 1; `locked` disables the start button whether or not the step is done.
    LessonStepCard(const QString &title, const QString &description, const QString &primaryLabel, const QIcon &icon,
                   int number, bool completed, bool locked, std::function<void()> start,
                   std::function<void()> details, QWidget *parent = nullptr);

    // Lavender, sky blue, success or amber, by (number − 1) mod 4.
    static QColor accentFor(int number);
    static QColor slate();

    QColor accent() const { return m_accent; }
    QColor borderColour() const;
    bool isCompleted() const { return m_completed; }
    QLabel *badgeLabel() const { return m_badge; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }
    QToolButton *detailsButton() const { return m_details; }
    QPushButton *startButton() const { return m_start; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    bool m_completed;
    QLabel *m_badge;
    QLabel *m_title;
    QLabel *m_description;
    QToolButton *m_details;
    QPushButton *m_start;
};
