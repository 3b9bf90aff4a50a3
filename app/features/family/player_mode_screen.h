/*
 * Declares the child's home page, which holds its widgets and the PlayerModeScreenState they are
 * drawn from.
 */
#pragma once

#include "features/family/child_learning_intent.h"

#include <QWidget>

#include <optional>

class PlayerModeScreenState;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

// The child's home on a paired device or in Kid Mode. Every variant refuses the back move.
class PlayerModeScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerModeScreen(std::optional<ChildLearningIntent> intent = std::nullopt, QWidget *parent = nullptr);
    // Lets callers pass just a parent, since a widget pointer cannot stand in for the optional
    // intent that comes first.
    explicit PlayerModeScreen(QWidget *parent) : PlayerModeScreen(std::nullopt, parent) {}
    ~PlayerModeScreen() override;

    // The reference must not be kept beyond the page's life.
    PlayerModeScreenState &state() const { return *m_state; }

private:
    void render();
    void signOutOfDevice();
    QString text(const char *english, const char *afrikaans) const;

    PlayerModeScreenState *m_state;
    QProgressBar *m_progress;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_body;
    QPushButton *m_refresh;
    QToolButton *m_help;
};
