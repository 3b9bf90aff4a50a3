#pragma once

#include "features/assessments/evaluation/models/evaluation_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The one-minute reading page: a one-minute countdown, one number field per input of the
// section's definition, a warning outside the expected range, and the completion button. It keeps
// no assessment data: every entry goes out through inputChanged and comes back through setData.
class EvaluationSectionScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTickInterval{1000};
    static constexpr int kCountdownSeconds = 60;

    EvaluationSectionScreen(EvaluationSectionData data, EvaluationSectionDefinition definition, AppLanguage language,
                            std::chrono::milliseconds tickInterval = kTickInterval, QWidget *parent = nullptr);
    ~EvaluationSectionScreen() override;

    // Redraws everything but the fields, whose text is set once, when they are made.
    void setData(EvaluationSectionData data, AppLanguage language);

    int remainingSeconds() const { return m_remainingSeconds; }
    bool isRunning() const { return m_running; }
    bool hasActiveTimer() const;
    // The countdown card's warning look (10 seconds or fewer left).
    bool isWarningLook() const { return m_remainingSeconds <= 10; }
    QLineEdit *inputField(int index) const;

    // The range warning of the first input, empty when none.
    static QString warningText(const EvaluationSectionDefinition &definition, const EvaluationSectionData &data,
                               AppLanguage language);
    static QString hintText(const EvaluationSectionDefinition &definition);
    static QString displayValue(double value);

Q_SIGNALS:
    void inputChanged(int index, double value);
    void markCompletedRequested();

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildCountdownCard();
    void redraw();
    void redrawCountdown();
    void startCountdown();
    void stopCountdown();
    void tick();
    void cancelTimer();
    void focusFirstField();
    QString t(const QString &english, const QString &afrikaans) const;

    EvaluationSectionData m_data;
    EvaluationSectionDefinition m_definition;
    AppLanguage m_language;
    std::chrono::milliseconds m_tickInterval;

    int m_remainingSeconds = kCountdownSeconds;
    bool m_running = false;
    QPointer<QTimer> m_timer;

    QLabel *m_title = nullptr;
    QLabel *m_statusMark = nullptr;
    QLabel *m_subtotal = nullptr;
    QFrame *m_warningPanel = nullptr;
    QLabel *m_warningLabel = nullptr;
    QFrame *m_countdownCard = nullptr;
    QLabel *m_timerSymbol = nullptr;
    QLabel *m_timerHeading = nullptr;
    QLabel *m_seconds = nullptr;
    QLabel *m_secondsCaption = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_startButton = nullptr;
    QList<QLabel *> m_fieldLabels;
    QList<QLineEdit *> m_fields;
    QPushButton *m_completeButton = nullptr;
};
