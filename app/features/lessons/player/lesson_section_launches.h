#pragma once

#include "features/rewards/ledger/rewards/spelling_reward_attempt.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LessonProgressStore;
class LessonSectionStart;
class Navigator;
class QWidget;
struct LessonPlayerState;

// What the launches need of the lesson player around them.
struct LessonSectionLaunchHooks
{
    // The player is still shown; every wait is followed by this check.
    std::function<bool()> isOpen;
    // Where the activity pages are pushed and notices appear; null opens nothing.
    std::function<Navigator *()> navigator;
    // Builds the eye exercise page from its route arguments and its completion operation; it is
    // pushed directly, not by route name. Unset: the section cannot open.
    std::function<QWidget *(const QVariantMap &arguments, SectionSubmitAction onCompleted)> eyeKineticsPage;
};

// The launch operation of each section: opens the section's activity with the lesson's settings,
// files and reward evidence, waits until it closes and answers whether the section was completed.
// Works on the player's state record, steps and section start, which must outlive it.
class LessonSectionLaunches : public QObject
{
    Q_OBJECT

public:
    static const QString kSpellingFileDiffers;

    LessonSectionLaunches(LessonPlayerState &state, LessonProgressStore &steps, LessonSectionStart &start,
                          LessonSectionLaunchHooks hooks, QObject *parent = nullptr);

    QCoro::Task<bool> openEyeKinetics();
    QCoro::Task<bool> openPerceptReading();
    QCoro::Task<bool> openPerceptSpelling();
    QCoro::Task<bool> openSpelling();
    QCoro::Task<bool> openTicket();
    QCoro::Task<bool> openReading();
    QCoro::Task<bool> openPerceptSpellingAdvanced();
    // The opening after the practice time was chosen.
    QCoro::Task<bool> openPracticeSpellingScreen();

    // The player's save of `sectionId`, as the screens receive it.
    SectionSubmitAction sectionCompleted(const QString &sectionId) const;
    // A new reward attempt for `module`; invalid when the lesson's session issued no assessment
    // for it.
    QVariant rewardAttempt(const QString &module) const;

private:
    enum class Reading { trueOnly, trueOrMap };

    struct Opening
    {
        QString sectionId;
        QString route;
        QString notFound;
        bool prepares = true;
        Reading reading = Reading::trueOrMap;
        bool marksDone = false;
        // The review details key of a result map whose "section" is it; empty keeps none.
        QString reviewKey;
        // Checked after the session id; false opens nothing.
        std::function<bool()> precondition;
        // Built after the session id is known.
        std::function<QVariantMap(const QString &sessionId)> arguments;
    };

    QCoro::Task<bool> open(Opening opening);
    // The spelling and sight-word flash launches share everything but their settings.
    QCoro::Task<bool> openFlashSpelling(QString sectionId, QString route, QString notFound,
                                        std::optional<QString> file, int ms);
    QVariantMap commonArguments(const QString &sessionId) const;
    void notice(const QString &text) const;
    bool isOpen() const;

    LessonPlayerState &m_state;
    LessonProgressStore &m_steps;
    LessonSectionStart &m_start;
    LessonSectionLaunchHooks m_hooks;
};
