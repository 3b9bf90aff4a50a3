#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class SectionRewardBurst;

// What a finished arcade round earned, as its result screen shows it: the feedback for a
// confirmed award (celebrated once per round key for the life of the view), the status icon and
// the status line.
class ArcadeRewardSummaryController : public QObject
{
    Q_OBJECT

public:
    struct Arguments
    {
        QString roundKey;
        std::optional<qint64> xpAwarded;
        // Thousandths of a Revez.
        std::optional<qint64> revezAwardedUnits;
        std::optional<QString> reason;
        std::optional<QString> notice;
        bool pending = false;
        bool afrikaans = false;
    };

    enum class StatusIcon { CloudUpload, Verified, Information };

    explicit ArcadeRewardSummaryController(Arguments arguments, QObject *parent = nullptr);

    void setArguments(Arguments arguments);
    const Arguments &arguments() const { return m_arguments; }

    // Both amounts were given; an absent amount never reads as 0.
    bool confirmed() const;
    const std::optional<SectionRewardFeedback> &feedback() const { return m_feedback; }
    bool showsBurst() const;
    StatusIcon icon() const;
    QString statusText() const;

signals:
    void changed();

private:
    void recomputeFeedback();

    Arguments m_arguments;
    QSet<QString> m_celebrated;
    std::optional<SectionRewardFeedback> m_feedback;
};

// The reward block under an arcade round's results: the reward burst, then the status panel,
// whose text is a live region for assistive technology.
class ArcadeRewardSummary : public QWidget
{
    Q_OBJECT

public:
    explicit ArcadeRewardSummary(ArcadeRewardSummaryController::Arguments arguments, QWidget *parent = nullptr,
                                 int flightMs = 2200);

    void setArguments(ArcadeRewardSummaryController::Arguments arguments);
    ArcadeRewardSummaryController *controller() const { return m_controller; }
    SectionRewardBurst *burst() const { return m_burst; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *statusIconLabel() const { return m_icon; }

signals:
    // The status line changed and was announced to assistive technology.
    void statusAnnounced(const QString &text);

private:
    void sync();

    ArcadeRewardSummaryController *m_controller;
    SectionRewardBurst *m_burst;
    QWidget *m_gap;
    QLabel *m_icon;
    QLabel *m_status;
    std::optional<ArcadeRewardSummaryController::StatusIcon> m_shownIcon;
};
