#pragma once

#include "core/timer_factory.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class AppVideoController;
class PerceptReadingScreenController;

// The perceptual reading activity: the whole text in fixed-width cells, read at the set pace or
// as an untimed test, then the result panel. Closes with whether the reading finished.
class PerceptReadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PerceptReadingScreen(QWidget *parent = nullptr, TimerFactory &timers = TimerFactory::system());
    ~PerceptReadingScreen() override;

    // Null until the page is first shown.
    PerceptReadingScreenController *controller() const { return m_controller.get(); }
    bool isVideoReady() const { return m_video != nullptr; }

public Q_SLOTS:
    void didChangeAppLifecycleState(Qt::ApplicationState state);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> initVideo();
    void start(const QVariant &arguments);
    void render();
    QWidget *makeAppBar();
    QWidget *buildReadingView();
    QWidget *buildResultView();
    void closeWith(bool result);

    TimerFactory &m_timers;
    std::unique_ptr<PerceptReadingScreenController> m_controller;
    std::shared_ptr<AppVideoController> m_video;
    QPointer<QWidget> m_videoView;
    bool m_videoStarted = false;
    QPointer<QWidget> m_view;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_shown = false;
};
