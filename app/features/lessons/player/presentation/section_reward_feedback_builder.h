#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// A section's reward line in the learner's language. The line is made in English where the
// reward is claimed, from parts joined by " · "; each known part is put in Afrikaans, amounts
// ("+5 XP") stay as they are.
QString sectionRewardMessage(const QString &message, bool afrikaans);

// Shows what a section earned and follows a pending feedback until its confirmation arrives,
// building the area again from the confirmed one. It is tied to the feedback object: giving it the
// same feedback again changes nothing, a different one starts it afresh.
class SectionRewardFeedbackBuilder : public QWidget
{
    Q_OBJECT

public:
    // Builds the area for a feedback; the builder owns what it returns (may be null).
    using Build = std::function<QWidget *(const SectionRewardFeedback &)>;

    explicit SectionRewardFeedbackBuilder(Build build, QWidget *parent = nullptr);

    // The usual area on a dark card: the reward burst when the feedback shows one, else the
    // pending estimate when there is one, then the feedback's message in the success colour.
    static QWidget *standardArea(const SectionRewardFeedback &feedback, bool afrikaans);

    void setFeedback(std::optional<SectionRewardFeedback> feedback);
    const std::optional<SectionRewardFeedback> &feedback() const { return m_feedback; }

    // The feedback the area was last built from.
    std::optional<SectionRewardFeedback> shown() const { return m_shown; }
    QWidget *area() const { return m_area; }
    // How many times the area was built, for tests.
    int buildCount() const { return m_builds; }

signals:
    void rebuilt();

private:
    static QCoro::Task<> follow(QPointer<SectionRewardFeedbackBuilder> self, SharedResult<SectionRewardFeedback> confirmation,
                                quint64 generation);
    SectionRewardFeedback current() const;
    void rebuild();

    Build m_build;
    QVBoxLayout *m_layout;
    std::optional<SectionRewardFeedback> m_feedback;
    std::optional<SectionRewardFeedback> m_shown;
    QPointer<QWidget> m_area;
    quint64 m_generation = 0;
    int m_builds = 0;
};

// The quiet list of an estimate still waiting for sync: a heading over an XP chip and a Revez
// chip. Takes no space unless the feedback is pending (an XP or Revez estimate of at least 1).
class SectionPendingRewards : public QWidget
{
    Q_OBJECT

public:
    explicit SectionPendingRewards(QWidget *parent = nullptr);

    void setFeedback(std::optional<SectionRewardFeedback> feedback);
    void setAfrikaans(bool afrikaans);

    static bool isPending(const SectionRewardFeedback &feedback);
    bool showsRewards() const;
    QString heading() const;
    QString xpChipText() const;
    QString revezChipText() const;

private:
    void refresh();

    std::optional<SectionRewardFeedback> m_feedback;
    bool m_afrikaans = false;
    QLabel *m_heading;
    QLabel *m_xpText;
    QLabel *m_revezText;
};
