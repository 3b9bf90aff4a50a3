#pragma once

#include "features/rewards/ledger/rewards/arcade_reward_summary.h"

#include <QSet>
#include <QString>

#include <functional>

class BeeController;
class BeeFlightTrail;
class BeeMascot;
class QLineEdit;
class QWidget;

// What the views of the bee's page read and call: the page owns the state, the persistent
// pieces (the answer field, the trail and the mascots keep their focus and motion across
// rebuilds) and every operation behind a control.
struct BeeViewContext
{
    BeeController *game = nullptr;
    // Launched as a stage of the arcade ladder.
    bool stagePlay = false;
    // A finished round shows the stage completion view.
    bool stageMode = false;
    bool localPracticeOnly = false;
    QString playerKey;
    int width = 0;

    QLineEdit *answer = nullptr;
    BeeFlightTrail *trail = nullptr;
    std::function<BeeMascot *(int size, bool talking)> mascot;
    // The reward block of the result, kept so that a confirmed reward is celebrated once.
    std::function<ArcadeRewardSummary *(const ArcadeRewardSummaryController::Arguments &arguments)> rewardSummary;
    // The accents section is open; kept across rebuilds.
    bool *accentsOpen = nullptr;
    // The mascot status line last shown; a new one fades in.
    QString *lastStatus = nullptr;

    const QSet<QString> *reportedRounds = nullptr;
    QString reportError;

    std::function<void()> start;
    std::function<void()> lobby;
    std::function<void()> exit;
    std::function<void()> submit;
    std::function<void(const QString &character)> insert;
    std::function<void()> retryReport;
};

// The views of the bee's page, one at a time under its frame, in the selection's language.
namespace bee_views {

// The accent keys, in order.
const QStringList &accentKeys();

QWidget *lobby(const BeeViewContext &context);
QWidget *stageReady(const BeeViewContext &context);
QWidget *flight(const BeeViewContext &context);
QWidget *stageFlight(const BeeViewContext &context);
QWidget *result(const BeeViewContext &context);
QWidget *stageCompletion(const BeeViewContext &context);

} // namespace bee_views
