#pragma once

#include "core/timer_factory.h"
#include "features/help/support/coachmark_runner.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class ZidaAvatar;

// The greeting of the first assistant button of a run: claimed once per process.
class ZidaGreetingSession
{
public:
    static ZidaGreetingSession &shared();
    // True exactly once, for the first caller.
    bool claim();
    void resetForTesting() { m_claimed = false; }

private:
    bool m_claimed = false;
};

// The floating "Ask Zode" pill with Zode's avatar and, on the first button of a run, a greeting
// bubble that goes away after 8 s, on its close button or on the first press.
class ZidaHelpLauncher : public QWidget
{
    Q_OBJECT
public:
    using OnTap = std::function<QCoro::Task<>()>;
    static constexpr std::chrono::seconds kGreetingTime{8};
    static constexpr int kMaxColumnWidth = 280;
    static constexpr int kWideGreeting = 220;

    ZidaHelpLauncher(OnTap onTap, CoachmarkTarget buttonKey = nullptr, bool compact = false, int maxWidth = kMaxColumnWidth,
                     QWidget *parent = nullptr, TimerFactory &timers = TimerFactory::system());

    void setMaxWidth(int maxWidth);
    int maxWidth() const { return m_maxWidth; }
    bool compact() const { return m_compact; }
    bool greeting() const { return m_greeting; }
    bool busy() const { return m_busy; }

    QPushButton *button() const { return m_button; }
    ZidaAvatar *avatar() const { return m_avatar; }
    QFrame *bubble() const { return m_bubble; }

    void dismiss();
    // Runs onTap once at a time; busy until it ends, a failure passes on to the caller.
    QCoro::Task<> open();

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBubble();
    void updateTexts();
    void updateLabelVisibility();
    void updateMask();
    void setBusy(bool busy);
    void launchOpen();

    OnTap m_onTap;
    bool m_compact;
    int m_maxWidth;
    bool m_greeting;
    bool m_busy = false;
    TimerHandle m_dismissal;

    QPushButton *m_button = nullptr;
    ZidaAvatar *m_avatar = nullptr;
    QWidget *m_label = nullptr;
    QFrame *m_bubble = nullptr;
    QLabel *m_bubbleTitle = nullptr;
    QLabel *m_bubbleText = nullptr;
    QPushButton *m_bubbleAsk = nullptr;
};
