#pragma once

#include "core/timer_factory.h"
#include "features/lessons/player/activities/ticket_screen_controller.h"
#include "features/lessons/player/presentation/lesson_answer_panel.h"
#include "features/lessons/player/presentation/ticket_train_views.h"

#include <QImage>

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class TicketSettingsDialog;

// The ticket image fitted into its box and scaled about its centre for the pop-in.
class TicketPicture : public QWidget
{
    Q_OBJECT
public:
    explicit TicketPicture(const QString &path, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    bool hasImage() const { return !m_image.isNull(); }
    double scale() const { return m_scale; }
    void setScale(double scale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    QImage m_image;
    double m_scale = 1.0;
};

// The flashed letter groups activity: a ticket shows for a set time, then the learner types its
// letter. It closes with whether the section counts as done, on its back button and the window's
// back move alike.
class TicketScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TicketScreen(QWidget *parent = nullptr);
    explicit TicketScreen(TimerFactory &timers, QWidget *parent = nullptr);
    ~TicketScreen() override;

    TicketScreenController &controller() const { return *m_controller; }

    // Closes the screen with its route result (no value on the error page).
    void backToLesson();
    // The method settings; opened by the app bar and the ride-complete panel.
    void openSettings();
    // The settings dialog while it is open.
    TicketSettingsDialog *settingsDialog() const;

    QWidget *currentView() const { return m_view; }
    QPushButton *playButton() const { return m_play; }
    QWidget *startCard() const { return m_startCard; }
    LessonAnswerPanel *answerPanel() const { return m_answerPanel; }
    TicketPicture *ticketPicture() const { return m_picture; }
    TicketRideComplete *rideComplete() const { return m_complete; }
    QLabel *statusLabel() const { return m_status; }
    QToolButton *settingsButton() const;
    QLabel *messageLabel() const { return m_message; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    QWidget *buildRideView();
    QWidget *withAppBar(QWidget *body, bool settings);
    void popTicket();
    QCoro::Task<std::optional<TicketScreenController::Settings>> askSettings(TicketScreenController::Settings initial,
                                                                            bool rideComplete);

    TicketScreenController *m_controller;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_view;
    QPointer<QPushButton> m_play;
    QPointer<QWidget> m_startCard;
    QPointer<LessonAnswerPanel> m_answerPanel;
    int m_panelRound = -1;
    int m_panelIndex = -1;
    QPointer<TicketPicture> m_picture;
    QPointer<TicketRideComplete> m_complete;
    QPointer<QLabel> m_status;
    QPointer<QLabel> m_message;
    QPointer<TicketSettingsDialog> m_settingsDialog;
    QVariantAnimation *m_pop;
    double m_popScale = 1.0;
    int m_shownRides = 0;
    bool m_shown = false;
};
