#pragma once

#include "core/timer_factory.h"
#include "features/lessons/player/activities/percept_spelling_controller.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/lesson_flash_panel.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

// The redo question of the sight words: covers the screen; a click outside its panel goes on like
// "Redo Now".
class PerceptRedoQuestion : public QWidget
{
    Q_OBJECT

public:
    PerceptRedoQuestion(QWidget *screen, bool afrikaans);

    QWidget *panel() const { return m_panel; }
    QPushButton *backToAdjustButton() const { return m_back; }
    QPushButton *redoNowButton() const { return m_redo; }

Q_SIGNALS:
    // True for "Back to Adjust". Emitted once, just before the question goes.
    void answered(bool backToAdjust);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void answer(bool backToAdjust);
    void fit();

    QWidget *m_panel;
    QPushButton *m_back;
    QPushButton *m_redo;
    bool m_answered = false;
};

// The one view of both word-flash sections. The route arguments are read from the navigator entry
// once the page is first shown.
class PerceptSpellingView : public QWidget
{
    Q_OBJECT

public:
    enum class Page { none, error, noWords, loading, round, results };

    PerceptSpellingView(PerceptSpellingKind kind, TimerFactory &timers, QWidget *parent = nullptr);
    ~PerceptSpellingView() override;

    PerceptSpellingController *controller() const { return m_controller; }
    Page page() const { return m_pageKind; }
    QWidget *currentPage() const { return m_page; }
    // Null unless the matching part is on screen.
    LessonAnswerPanel *answerPanel() const { return m_answerPanel; }
    LessonFlashPanel *flashPanel() const { return m_flashPanel; }
    LessonResultPanel *resultPanel() const { return m_resultPanel; }
    PerceptRedoQuestion *redoQuestion() const { return m_question; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QString pageKey() const;
    QWidget *makeAppBar(const QString &title);
    QWidget *buildResults();
    QWidget *buildRound();
    void closeWith(const QVariant &result);
    QCoro::Task<> startCheck();
    QCoro::Task<bool> askRedoOption();

    PerceptSpellingController *m_controller;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    QString m_key;
    Page m_pageKind = Page::none;
    QPointer<LessonAnswerPanel> m_answerPanel;
    QPointer<LessonFlashPanel> m_flashPanel;
    QPointer<LessonResultPanel> m_resultPanel;
    QPointer<PerceptRedoQuestion> m_question;
    bool m_started = false;
};
