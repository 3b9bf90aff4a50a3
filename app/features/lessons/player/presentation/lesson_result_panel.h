#pragma once

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QVariantAnimation;
class SectionRewardFeedbackBuilder;

// A metric card of the result panel: a large heavy value over a grey caption on a white card.
class ResultMetric : public QWidget
{
    Q_OBJECT

public:
    ResultMetric(const QString &value, const QString &caption, QWidget *parent = nullptr);

    QString value() const;
    QString caption() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_value;
    QLabel *m_caption;
};

// The round mascot frame of the result panel. It shows the given visual, else the learning
// buddy's picture, and grows into place when first shown.
class LessonResultMascot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFrame = 156;

    LessonResultMascot(QWidget *visual, bool afrikaans, QWidget *parent = nullptr);
    ~LessonResultMascot() override;

    QWidget *visual() const { return m_visual; }
    bool hasBuddyPicture() const { return !m_buddy.isNull(); }
    double frameScale() const { return m_scale; }
    bool isGrowing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF frameRect() const;
    void placeVisual();

    QPointer<QWidget> m_visual;
    QImage m_buddy;
    double m_scale = 0.88;
    bool m_grown = false;
    QPointer<QVariantAnimation> m_grow;
};

// The panel every lesson activity ends in: mascot, headline, message, what the section earned, the
// score, optional details and the actions, on a dark card.
class LessonResultPanel : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        std::optional<SectionRewardFeedback> rewardFeedback;
        QString eyebrow;
        std::optional<QString> headline;
        std::optional<QString> message;
        QString metricValue;
        QString metricLabel;
        QString statusText;
        std::optional<int> correct;
        std::optional<int> total;
        // The panel takes ownership of the views.
        QWidget *visual = nullptr;
        QWidget *details = nullptr;
        QList<QWidget *> actions;
        bool afrikaans = false;
    };

    explicit LessonResultPanel(Inputs inputs, QWidget *parent = nullptr);

    bool hasScore() const;
    double accuracy() const;
    bool isPerfect() const;

    QString eyebrowText() const { return m_inputs.eyebrow; }
    QString headlineText() const;
    QString messageText() const;
    QString accuracyText() const;

    LessonResultMascot *mascot() const { return m_mascot; }
    // Null without a reward feedback.
    SectionRewardFeedbackBuilder *rewardBuilder() const { return m_builder; }
    // The status line shown without a reward feedback; null when there is none.
    QLabel *statusLabel() const { return m_status; }
    QList<ResultMetric *> metrics() const { return m_metrics; }
    bool metricsSideBySide() const { return m_sideBySide; }
    // The accuracy bar; null without a score.
    QWidget *accuracyBar() const { return m_bar; }
    QWidget *details() const { return m_inputs.details; }
    QList<QWidget *> actions() const { return m_inputs.actions; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeMetrics();

    Inputs m_inputs;
    LessonResultMascot *m_mascot = nullptr;
    SectionRewardFeedbackBuilder *m_builder = nullptr;
    QLabel *m_status = nullptr;
    QGridLayout *m_metricGrid = nullptr;
    QList<ResultMetric *> m_metrics;
    QWidget *m_bar = nullptr;
    bool m_sideBySide = true;
};
