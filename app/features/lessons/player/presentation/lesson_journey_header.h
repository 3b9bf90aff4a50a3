#pragma once

#include <QWidget>

class QLabel;

// The lesson's progress line: a 9-high track filled to completed ÷ total (empty without a total).
class LessonJourneyBar : public QWidget
{
    Q_OBJECT

public:
    LessonJourneyBar(int completed, int total, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    static QColor trackColour();
    static QColor fillColour();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
};

// The greeting card of the lesson overview: the learner's avatar, "Let’s go, <name>!", the story,
// a subtitle and how many of the lesson's activities are done.
class LessonJourneyHeader : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of `avatar` (may be null).
    LessonJourneyHeader(QWidget *avatar, const QString &name, const QString &story, const QString &subtitle,
                        int completed, int total, QWidget *parent = nullptr);

    QWidget *avatar() const { return m_avatar; }
    QLabel *greetingLabel() const { return m_greeting; }
    QLabel *storyLabel() const { return m_story; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *countLabel() const { return m_count; }
    LessonJourneyBar *bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_avatar;
    QLabel *m_greeting;
    QLabel *m_story;
    QLabel *m_subtitle;
    QLabel *m_count;
    LessonJourneyBar *m_bar;
};
