#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

class QPushButton;
class QScrollArea;
class QVariantAnimation;
class LessonAdventureBackdrop;

// What the lesson-complete dialog shows.
struct LessonCelebrationContent
{
    // The lesson reached the centre (else it waits on this device).
    bool submitted = false;
    qint64 lessonXp = 0;
    // In percent.
    double accuracy = 0.0;
    // The lesson reward's outcome: "newScheme", "awardedUnits", "status", "awarded", "eligible",
    // "base", "accuracyBonus", "levelBonus", "capped", "pendingXp", "pendingRevezUnits",
    // "pendingSections", "completionOnly". A value of the wrong type counts as absent.
    std::optional<QVariantMap> rewardStatus;
    std::optional<QString> unlockMessage;
    // Label and value of each figure under "My lesson results".
    QList<std::pair<QString, QString>> resultRows;
    QStringList achievements;
    // The learner's language: the dialog's own texts follow it.
    bool afrikaans = false;
};

// The dialog that ends a submitted lesson: whether the results reached the centre, the lesson's
// Revez and XP with the reward service's verdict, new stories, achievements and the figures, over
// the night sky, with one burst of confetti when first shown.
class LessonCelebration : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kCornerRadius = 30;
    static constexpr int kPictureHeight = 132;
    static constexpr int kCoinHeight = 48;
    static constexpr int kFlakeCount = 34;

    // One confetti flake at progress `t` (0 .. 1) on a dialog `width` wide.
    struct Flake
    {
        QPointF centre;
        double turn = 0; // radians
        QColor colour;
        double opacity = 1;
    };
    static Flake confettiFlake(int index, double t, double width);

    LessonCelebration(LessonCelebrationContent content, std::function<void()> closeAction, QWidget *parent = nullptr,
                      int confettiMs = 1800);
    ~LessonCelebration() override;

    // The verdict of the current reward scheme for a "status" value (absent or not text: none).
    static QString verdictLine(const QVariant &status, bool afrikaans = false);

    // Escape runs the close action, as "Awesome!" does.
    void reject() override;

    const LessonCelebrationContent &content() const { return m_content; }
    bool hasPicture() const { return m_hasPicture; }
    bool hasCoinPicture() const { return m_hasCoin; }
    LessonAdventureBackdrop *backdrop() const { return m_backdrop; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Confetti position from 0 to 1; nothing is painted at 1.
    double confettiProgress() const { return m_t; }
    bool isConfettiRunning() const;
    // How many times the confetti was started (at most once per dialog).
    int confettiStarts() const { return m_starts; }
    // Tests: stop the confetti at `t`.
    void seekConfettiForTesting(double t);

    // Sizes the dialog to its window before it first shows.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *buildRevezBox(QWidget *parent);
    QWidget *buildResults(QWidget *parent);
    void fitToWindow();
    void setProgress(double t);

    LessonCelebrationContent m_content;
    std::function<void()> m_closeAction;
    int m_confettiMs;
    LessonAdventureBackdrop *m_backdrop = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_confetti = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPointer<QVariantAnimation> m_animation;
    double m_t = 0.0;
    int m_starts = 0;
    bool m_confettiDecided = false;
    bool m_hasPicture = false;
    bool m_hasCoin = false;
};
