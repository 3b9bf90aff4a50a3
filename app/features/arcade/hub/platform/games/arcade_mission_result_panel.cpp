/*
 * Builds the panel of a finished round from what the screen state says at that moment. The panel
 * is thrown away and built again on later changes, while the reward card and the XP bursts live on
 * in MissionResultKeep. This needs a fixed order: rescue() moves those widgets to the keeper
 * before the old panel is deleted, and the next build makes them children of the new one. The
 * buttons decide nothing themselves; they call the functions in MissionResultActions.
 */
#include "features/arcade/hub/platform/games/arcade_mission_result_panel.h"

#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"
#include "features/arcade/hub/platform/games/arcade_practice_xp_burst.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/zoralune/zoralune_crew_portrait.h"
#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "core/utils/reading_timing.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds one tile with a figure above its label. The name goes to the tile's content and, with
// Value added, to the figure, so missionAccuracy also gives missionAccuracyValue and the figure
// can be found on its own.
QWidget *resultMetric(const QString &value, const QString &label, const QString &name)
{
    auto *tile = new QWidget;
    tile->setObjectName(name);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 8, 8, 8);
    QLabel *shown = missionLabel(value, 22, QFont::ExtraBold, Qt::white);
    shown->setObjectName(name + QStringLiteral("Value"));
    column->addWidget(shown);
    column->addWidget(missionLabel(label, 13, QFont::Normal, QColor::fromRgba(ArcadeColour::lavender)));
    return new SpacePanel(tile, 8);
}

} // namespace

// Has to run before the panel is deleted, because a Qt parent deletes its children and the kept
// widgets would go with it. The keeper must be set by then: with a null parent they would be left
// without an owner.
void MissionResultKeep::rescue()
{
    for (const QPointer<ArcadePracticeXpBurst> &burst : std::as_const(bursts)) {
        // A QPointer becomes null when its widget is deleted, so such an entry is skipped here;
        // the next build that needs its key fills it again.
        if (burst)
            burst->setParent(keeper);
    }
    if (summary)
        summary->setParent(keeper);
}

QWidget *buildMissionResultPanel(const ArcadeMissionScreenState &state, MissionResultKeep &keep,
                                 const MissionResultActions &actions)
{
    // The state must hold a result, as it is read without a test. The screen calls this function
    // only when the state reports that the round is finished.
    const ArcadeGameSession &record = *state.result();
    const ArcadeMissionScreenArguments &args = state.arguments();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("missionResult"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const std::optional<ZoraluneExpedition> expedition = ZoraluneExpedition::find(state.gameId());
    // Both conditions are needed for a portrait: a game id without an expedition gets the sparkle
    // even in Zoralune mode.
    if (state.zoralune() && expedition)
        layout->addWidget(new ZoraluneCrewPortrait(expedition->crew, 74, content), 0, Qt::AlignHCenter);
    else
        layout->addWidget(missionLabel(QStringLiteral("✨"), 40, QFont::Bold, QColor::fromRgba(ArcadeColour::gold)));
    layout->addWidget(missionLabel(state.tr(QStringLiteral("Mission complete!"), QStringLiteral("Missie voltooi!")), 26,
                                   QFont::ExtraBold, Qt::white));
    QLabel *score = missionLabel(QStringLiteral("%1/%2").arg(record.correct()).arg(record.attempts()), 40,
                                 QFont::ExtraBold, QColor::fromRgba(ArcadeColour::gold));
    score->setObjectName(QStringLiteral("missionScore"));
    layout->addWidget(score);
    layout->addWidget(missionLabel(state.tr(QStringLiteral("correct answers"), QStringLiteral("korrekte antwoorde")),
                                   14, QFont::Normal, QColor::fromRgba(ArcadeColour::lavender)));

    auto *tiles = new QHBoxLayout;
    // Accuracy is a fraction and is rounded to the nearest whole percent, halves upwards: 0.875
    // shows as 88%. A record without an accuracy shows 0%.
    const qint64 percent = std::llround(record.accuracy().value_or(0) * 100);
    const qint64 seconds = ReadingTiming::displaySecondsRemaining(std::chrono::milliseconds(record.durationMs()));
    tiles->addWidget(resultMetric(QStringLiteral("%1%").arg(percent), state.tr(QStringLiteral("Accuracy"), QStringLiteral("Akkuraatheid")),
                                  QStringLiteral("missionAccuracy")));
    tiles->addWidget(resultMetric(QStringLiteral("%1s").arg(seconds), state.tr(QStringLiteral("Active play"), QStringLiteral("Aktiewe spel")),
                                  QStringLiteral("missionActivePlay")));
    tiles->addWidget(resultMetric(QString::number(record.highestStreak().value_or(0)),
                                  state.tr(QStringLiteral("Best streak"), QStringLiteral("Beste reeks")), QStringLiteral("missionStreak")));
    layout->addLayout(tiles);
    // The test asks whether the record has this count, not whether it is above zero, so 0 missed
    // stars still shows the line. A missing count of tapped diamonds reads as 0.
    if (record.omissionErrors()) {
        QLabel *errors = missionLabel(state
                                          .tr(QStringLiteral("Missed stars: %1 · Tapped diamonds: %2"),
                                              QStringLiteral("Gemiste sterre: %1 · Getikte diamante: %2"))
                                          .arg(*record.omissionErrors())
                                          .arg(record.commissionErrors().value_or(0)),
                                      14, QFont::Normal, QColor::fromRgba(ArcadeColour::mist));
        errors->setObjectName(QStringLiteral("missionRadarErrors"));
        layout->addWidget(errors);
    }

    QString status;
    // The order settles which text wins when several flags are set: confirming comes before
    // saving, and saving before saved. The state's own message shows only when none of them holds.
    if (state.confirming())
        status = state.tr(QStringLiteral("Game complete. Checking rewards…"), QStringLiteral("Speletjie voltooi. Belonings word nagegaan…"));
    else if (state.saving())
        status = args.checkModule ? state.tr(QStringLiteral("Recording your activity…"), QStringLiteral("Jou aktiwiteit word aangeteken…"))
                                  : state.tr(QStringLiteral("Saving your mission…"), QStringLiteral("Jou missie word gestoor…"));
    else if (state.saved())
        status = args.checkModule
                     ? state.tr(QStringLiteral("Activity completed. Return to your check to continue."),
                                QStringLiteral("Aktiwiteit voltooi. Gaan terug na jou toets om voort te gaan."))
                     : state.tr(QStringLiteral("Result saved. Keep exploring at your own pace."),
                                QStringLiteral("Uitslag gestoor. Ontdek teen jou eie pas."));
    else
        status = state.message().value_or(QString());
    QLabel *statusLine = missionLabel(status, 15, QFont::Bold, QColor::fromRgba(ArcadeColour::mist));
    statusLine->setObjectName(QStringLiteral("missionResultStatus"));
    layout->addWidget(statusLine);

    // The footer function is called on each build after the save and may return null for no
    // footer. The layout gives its widget to the panel, which deletes it in the end, so the
    // function must not return one that it means to keep.
    if (state.saved() && args.resultFooter) {
        if (QWidget *footer = args.resultFooter())
            layout->addWidget(footer);
    }

    if (args.rewardService) {
        const std::optional<ArcadeRewardResult> &receipt = args.rewardService->result();
        const std::optional<QString> &notice = args.rewardService->notice();
        ArcadeRewardSummaryController::Arguments summary;
        // The key joins player and session, so it stays the same over all rebuilds of one round
        // and changes with the session.
        summary.roundKey = args.playerId + QLatin1Char(':') + record.sessionId();
        if (receipt) {
            summary.xpAwarded = receipt->xp();
            summary.revezAwardedUnits = receipt->revezUnits();
            const QString reason = receipt->reason();
            // An empty reason leaves the field of the card's arguments at its default.
            if (!reason.isEmpty())
                summary.reason = reason;
        }
        summary.notice = notice;
        // A notice counts as pending by its wording: it has to contain the word in lower case, so
        // rewording it in the reward service also changes this flag.
        summary.pending = state.confirming() || (notice && notice->contains(QLatin1String("pending")));
        summary.afrikaans = state.afrikaans();
        if (keep.summary)
            keep.summary->setArguments(summary);
        else
            keep.summary = new ArcadeRewardSummary(summary);
        keep.summary->setParent(content);
        layout->addWidget(keep.summary);
    }

    if (state.saved() && record.practiceXp() > 0 && !state.issued()) {
        const QString key = QStringLiteral("practice-xp-") + record.sessionId();
        // The first build for a session inserts an empty pointer here and fills it below; later
        // builds find the same burst. The reference points into the hash, so nothing may be
        // inserted there while it is in use.
        QPointer<ArcadePracticeXpBurst> &burst = keep.bursts[key];
        if (!burst)
            burst = new ArcadePracticeXpBurst(record.practiceXp(), state.afrikaans());
        burst->setParent(content);
        layout->addWidget(burst);
    }

    // The message brings out the retry button. During a new attempt the button stays in place but
    // is disabled, so that a second save cannot be started from it.
    if (state.message() && !state.confirming()) {
        auto *retry = new SpaceButton(state.tr(QStringLiteral("Retry save"), QStringLiteral("Probeer weer stoor")),
                                      QIcon(), QColor::fromRgba(ArcadeColour::violet), 16, actions.retrySave, content);
        retry->setObjectName(QStringLiteral("missionRetrySave"));
        retry->setEnabled(!state.saving());
        layout->addWidget(retry);
    }
    // Both exits below wait until the result is saved. Before that, the way out is the back button
    // in the screen's top bar, which asks first when the state does not allow leaving.
    const bool closable = state.saved() && !state.saving();
    auto *back = new SpaceButton(args.checkModule
                                     ? state.tr(QStringLiteral("Back to check"), QStringLiteral("Terug na toets"))
                                     : state.tr(QStringLiteral("Back to Arcade"), QStringLiteral("Terug na Arcade")),
                                 QIcon(), QColor::fromRgba(ArcadeColour::gold), 16, actions.back, content);
    back->setObjectName(QStringLiteral("missionResultBack"));
    back->setEnabled(closable);
    layout->addWidget(back);
    if (state.zoralune()) {
        auto *again = new SpaceButton(state.tr(QStringLiteral("Play again"), QStringLiteral("Speel weer")), QIcon(),
                                      QColor::fromRgba(ArcadeColour::practiceAccent), 16, actions.again, content);
        again->setObjectName(QStringLiteral("missionPlayAgain"));
        again->setEnabled(closable);
        layout->addWidget(again);
    }
    return new SpacePanel(content);
}
