#pragma once

#include "core/timer_factory.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/lesson_result_panel.h"

#include <QPointer>
#include <QWidget>

class LessonScaffold;
class LessonViewport;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ReadingScreenController;
class StoryPageView;

// The timed reading activity: the start gate, the story at the set pace (or the reading speed
// test), the status chips and the result panel that opens the comprehension quiz.
class ReadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReadingScreen(QWidget *parent = nullptr);
    explicit ReadingScreen(TimerFactory &timers, QWidget *parent = nullptr);
    ~ReadingScreen() override;

    ReadingScreenController *controller() const { return m_controller; }
    LessonResultPanel *resultPanel() const { return m_panel; }
    // The chips sit in the title bar on a window at least this wide, else in a strip under it.
    static constexpr int kChipsInBarWidth = 600;

public Q_SLOTS:
    void didChangeAppLifecycleState(Qt::ApplicationState state);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeChipRow(const QString &name, QWidget *parent);
    void render();
    void renderChips();
    void buildPanel();
    void closeWith(const QVariant &result);

    ReadingScreenController *m_controller;
    LessonScaffold *m_scaffold = nullptr;
    QWidget *m_chipsBar = nullptr;
    QWidget *m_chipsStrip = nullptr;
    QWidget *m_stripArea = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_noStory = nullptr;
    LessonViewport *m_gate = nullptr;
    QLabel *m_gateLine = nullptr;
    QWidget *m_readingArea = nullptr;
    StoryPageView *m_pageView = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    LessonViewport *m_panelViewport = nullptr;
    QPointer<LessonResultPanel> m_panel;
    QPointer<LessonResultAction> m_panelAction;
    bool m_placed = false;
    QMetaObject::Connection m_lifecycleConnection;
};
