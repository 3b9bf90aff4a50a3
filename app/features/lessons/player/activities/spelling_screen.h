#pragma once

#include "core/timer_factory.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"
#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"
#include "features/lessons/player/activities/spelling_session_state.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppVideoController;
class SpellingSessionController;

// The spelling activity and its practice form: shows the session controller's state, reports the
// section when the first round is over, plays the result video and hands the completion payload
// back to the lesson player.
class SpellingScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto kSaveFailedMessage = "Your answer could not be saved. Please retry before continuing.";
    static constexpr auto kSectionPendingMessage = "Section save pending. Return to the lesson to retry.";

    explicit SpellingScreen(QWidget *parent = nullptr, TimerFactory &timers = TimerFactory::system(),
                            std::chrono::milliseconds flashDelay = std::chrono::seconds(1));
    ~SpellingScreen() override;

    // Null without an argument record (or before the page is first shown).
    SpellingSessionController *controller() const { return m_controller.get(); }
    bool hasRecord() const { return m_record.has_value(); }
    bool isAfrikaans() const;
    bool isFeedbackAfrikaans() const;
    // The last result video asked for; empty before any.
    QString requestedVideo() const { return m_videoAsset; }
    int sectionReports() const { return m_sectionReports; }
    QVariantMap completionPayload() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start(const QVariant &arguments);
    void watch(const SpellingSessionState *previous, const SpellingSessionState &current);
    void render();
    bool showsResults() const;
    QWidget *makeAppBar(const QString &title);
    QWidget *buildRoundView();
    QWidget *buildResultsView();
    QCoro::Task<> check();
    QCoro::Task<> reportSection();
    QCoro::Task<> prepareResultVideo();
    QCoro::Task<> backToLesson();
    QCoro::Task<> practiseMissedWords();
    void showSaveFailed();
    QString text(const char *english, const char *afrikaans) const;

    TimerFactory &m_timers;
    const std::chrono::milliseconds m_flashDelay;
    std::optional<SpellingSessionArgs> m_record;
    SectionSubmitAction m_onSectionCompleted;
    std::unique_ptr<SpellingSessionController> m_controller;
    bool m_reportRunning = false;
    bool m_reportDone = false;
    int m_sectionReports = 0;
    std::optional<SectionRewardFeedback> m_sectionFeedback;
    QString m_sectionStatus;
    std::shared_ptr<AppVideoController> m_video;
    QPointer<QWidget> m_videoView;
    bool m_videoPreparing = false;
    QString m_videoAsset;
    QPointer<QWidget> m_view;
    bool m_shown = false;
    bool m_closing = false;
};
