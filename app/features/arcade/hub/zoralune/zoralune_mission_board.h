#pragma once

#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/services/game_kit/rules/arcade_mission_trial.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QList>
#include <QWidget>

#include <functional>

class MissionOptionGrid;
class QLabel;
class QProgressBar;
class SpaceButton;
class ZoraluneRoute;
enum class SpaceButtonShape;

// The galaxy board of one trial: crew, world and round, the route, the instrument panel with the
// passage, rule and prompt or the cargo to remember, and the answer buttons. It judges nothing:
// a tap hands the option's text to `onChoose`.
class ZoraluneMissionBoard : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kGold = ArcadeColour::gold;
    static constexpr int kTwoColumnMinWidth = 280;
    static constexpr int kLongOption = 18;

    ZoraluneMissionBoard(const ZoraluneExpedition &expedition, const ArcadeMissionTrial &trial, int round, int total,
                         const QString &language, bool previewing, bool recording, bool answerPending,
                         std::function<void(const QString &)> onChoose, std::function<void()> onRetry,
                         QWidget *parent = nullptr);

    // Whether the options take two columns at `width` with the text scale `textScale`.
    static bool twoColumns(const QStringList &options, int width, double textScale);
    // The options' outline, colour and text size in a game.
    static SpaceButtonShape optionShape(const QString &gameId);
    static QColor optionColour(const QString &gameId, const QColor &expeditionColour);
    static int optionTextSize(const QString &option) { return option.size() > kLongOption ? 16 : 20; }
    // The prompt's size: symbols, else text.
    static int promptSymbolSize(const QString &gameId);
    static int promptTextSize(const QString &gameId);
    static bool hasScope(const QString &gameId);

    // Null while previewing.
    MissionOptionGrid *options() const { return m_options; }
    QList<SpaceButton *> optionButtons() const { return m_optionButtons; }
    // Null while previewing.
    QWidget *prompt() const { return m_prompt; }
    QLabel *roundLabel() const { return m_round; }
    QLabel *worldLabel() const { return m_world; }
    ZoraluneRoute *route() const { return m_route; }
    QList<QWidget *> cargoItems() const { return m_cargo; }
    // Null unless recording.
    QProgressBar *recordingBar() const { return m_recordingBar; }
    // Null unless an answer waits to be saved again and nothing is recording.
    SpaceButton *retryButton() const { return m_retry; }

private:
    QWidget *buildPrompt(const ZoraluneExpedition &expedition, const ArcadeMissionTrial &trial, int round,
                         const QString &language);

    MissionOptionGrid *m_options = nullptr;
    QList<SpaceButton *> m_optionButtons;
    QWidget *m_prompt = nullptr;
    QLabel *m_round = nullptr;
    QLabel *m_world = nullptr;
    ZoraluneRoute *m_route = nullptr;
    QList<QWidget *> m_cargo;
    QProgressBar *m_recordingBar = nullptr;
    SpaceButton *m_retry = nullptr;
};
