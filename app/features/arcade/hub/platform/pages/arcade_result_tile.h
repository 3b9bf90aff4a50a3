#pragma once

#include "features/arcade/hub/platform/models/arcade_game_session.h"

#include <QPushButton>

class QDialog;

// One saved round as a list tile: a trophy for a personal best, else a check; the game, its
// difficulty, length and day; the accuracy. A click opens the round's result dialog.
class ArcadeResultTile : public QPushButton
{
    Q_OBJECT
public:
    ArcadeResultTile(ArcadeGameSession round, bool best = false, QWidget *parent = nullptr);

    const ArcadeGameSession &round() const { return m_round; }
    bool best() const { return m_best; }

    // The catalogue title, or "Arcade mission" for a game the catalogue lacks.
    static QString title(const ArcadeGameSession &round);
    // "Difficulty 3 · 59 sec · 7/4", the day and month in local time.
    static QString subtitle(const ArcadeGameSession &round);
    // The accuracy in whole percent, else "Saved" with neither an accuracy nor an attempt.
    static QString result(const ArcadeGameSession &round);
    // The dialog's body, one line each.
    static QString details(const ArcadeGameSession &round);
    // Opens the round's dialog over `parent`; "Done" closes it.
    static QDialog *openDialog(const ArcadeGameSession &round, QWidget *parent);

private:
    ArcadeGameSession m_round;
    bool m_best;
};
