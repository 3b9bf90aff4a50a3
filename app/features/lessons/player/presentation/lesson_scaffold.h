#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;

// The app bar of a lesson activity: a back control ("frameBack") that runs `back`, then the title
// ("frameTitle", plain text) filling the rest; no title label for an empty title unless `titleOut`
// asks for it (it receives the label, to be given its text later).
QWidget *lessonAppBar(const QString &title, std::function<void()> back, QLabel **titleOut = nullptr);

// The page frame of a lesson activity: optional app bar, body and optional bottom bar on the page
// background, giving everything inside the lesson look (ink app bar with white display titles,
// accent filled buttons, touch-sized controls).
class LessonScaffold : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the views; `appBar` and `bottomBar` may be null.
    LessonScaffold(QWidget *appBar, QWidget *body, QWidget *bottomBar = nullptr, QWidget *parent = nullptr);

    QWidget *appBar() const { return m_appBar; }
    QWidget *body() const { return m_body; }
    QWidget *bottomBar() const { return m_bottomBar; }

private:
    QFrame *m_appBarFrame = nullptr;
    QWidget *m_appBar = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_bottomBar = nullptr;
};

// A vertically scrolling body with a margin of 16: the child is centred both ways and no wider than
// the maximum width (720 for activity bodies, 620 for panels and dialogs). Short content sits in
// the middle of the visible height; inside another scrolling region it takes only its own height.
class LessonViewport : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kActivityWidth = 720;
    static constexpr int kPanelWidth = 620;

    LessonViewport(QWidget *child, int maxWidth = kActivityWidth, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    int maximumContentWidth() const { return m_maxWidth; }
    // The least height of the content region: the visible height less 32 (never below 0), and 0
    // when the height is unbounded because another scrolling region holds this one.
    int contentMinimumHeight() const;
    bool isUnbounded() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateBounds();

    QWidget *m_child;
    QWidget *m_content;
    int m_maxWidth;
};
