#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"
#include "features/lessons/player/presentation/lesson_result_action.h"
#include "features/lessons/player/presentation/ticket_train_steam.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class SectionRewardFeedbackBuilder;
class TicketTrainSteam;

// The train stage behind every state of the ticket activity: sky, the farm-train picture, the
// steam and the content, which scrolls and is laid out from the stage's own width.
class TicketTrainStage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kContentWidth = 480;

    TicketTrainStage(QWidget *content, bool complete, int completedRides, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    TicketTrainSteam *steam() const { return m_steam; }
    QScrollArea *scrollArea() const { return m_scroll; }
    TicketPictureFit pictureFit() const { return m_fit; }
    bool hasPicture() const { return !m_picture.isNull(); }
    int contentTopInset() const;
    // Where the content sits in stage coordinates.
    QRect contentGeometry() const;

    void setCompletedRides(int completedRides);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QWidget *m_content;
    bool m_complete;
    TicketPictureFit m_fit = TicketPictureFit::cover;
    QImage m_picture;
    QPixmap m_scaled;
    TicketTrainSteam *m_steam;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
};

// The stage around `content`; `complete` gives the ride-complete layout.
TicketTrainStage *ticketStage(QWidget *content, bool complete = false, int completedRides = 0);

// The ticket app bar: back arrow, "Ticket Train" and a "Settings" button, disabled without a
// settings action.
QWidget *ticketAppBar(std::function<void()> back, std::function<void()> settings, bool afrikaans = false);

// The header above the tickets: the ride's title, one strip segment per ticket and the stars.
class TicketAdventureHeader : public QWidget
{
    Q_OBJECT

public:
    enum class Segment
    {
        done,
        current,
        pending,
    };

    TicketAdventureHeader(int ticketNumber, int count, int stars, bool answering, bool afrikaans = false,
                          QWidget *parent = nullptr);

    QList<Segment> segments() const;
    QString subtitle() const;
    QString footer() const;
    QWidget *strip() const { return m_strip; }

private:
    int m_ticket;
    int m_count;
    bool m_answering;
    bool m_afrikaans;
    QWidget *m_strip;
};

// The panel after a ride: the result, what the section earned and the next steps.
class TicketRideComplete : public QWidget
{
    Q_OBJECT

public:
    TicketRideComplete(std::optional<QString> message, std::optional<SectionRewardFeedback> feedback, bool practice,
                       int collected, int total, LessonResultAction::Action keepRiding,
                       LessonResultAction::Action adjustMethod, LessonResultAction::Action backToLesson,
                       bool afrikaans = false, QWidget *parent = nullptr);

    // collected × 100 / total rounded half away from zero; 0 without tickets.
    static int percent(int collected, int total);

    QString headline() const;
    QString scoreLine() const;
    QWidget *announcedHeader() const { return m_header; }
    QWidget *starRow() const { return m_stars; }
    SectionRewardFeedbackBuilder *rewardBuilder() const { return m_builder; }
    QList<LessonResultAction *> actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_collected;
    int m_total;
    bool m_afrikaans;
    QWidget *m_header;
    QWidget *m_stars;
    SectionRewardFeedbackBuilder *m_builder = nullptr;
    QList<LessonResultAction *> m_actions;
};
