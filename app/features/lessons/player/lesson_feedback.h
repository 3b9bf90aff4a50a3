#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QPushButton;

// The match or miss sound after a judged answer, unless the lesson sound effects are switched off
// ("lesson_audio.effects"). Never throws: a failure is only logged. Callers start it without
// waiting.
QCoro::Task<> playLessonAnswerFeedback(bool matched);

// Praises or corrects one typed word in a modal panel over `screen` and completes when the learner
// goes on (or the screen goes away). Both texts are shown as plain text.
QCoro::Task<> showLessonWordFeedback(QWidget *screen, bool afrikaans, bool correct, bool lastWord, QString expected,
                                     QString answer);

// The panel of showLessonWordFeedback: it covers the screen, takes the keyboard focus and swallows
// clicks, Enter and the back move; every other key goes on to the screen. Going on (the button or
// an Enter press) emits wentOn once. After an Enter press it stays, invisible, until that key is
// released, so no part of the key reaches the screen.
class LessonWordFeedbackDialog : public QWidget
{
    Q_OBJECT

public:
    LessonWordFeedbackDialog(QWidget *screen, bool afrikaans, bool correct, bool lastWord, const QString &expected,
                             const QString &answer);
    ~LessonWordFeedbackDialog() override;

    bool isClosed() const { return m_closed; }
    QFrame *panel() const { return m_panel; }
    QPushButton *continueButton() const { return m_continue; }

    // Goes on once; later calls do nothing.
    void goOn();

Q_SIGNALS:
    void wentOn();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitPanel();
    void finish();

    QFrame *m_panel = nullptr;
    QPushButton *m_continue = nullptr;
    QPointer<QWidget> m_previousFocus;
    bool m_closed = false;
    bool m_awaitingEnterRelease = false;
    bool m_finished = false;
};
