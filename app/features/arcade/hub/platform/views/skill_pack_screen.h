#pragma once

#include "features/arcade/hub/platform/assessments/check_page.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/views/skill_pack_screen_state.h"

#include <QPointer>
#include <QWidget>

#include <QProgressBar>
#include <QPushButton>

// One skill pack for the player: what it practises, how far they came, the activities of the
// current pack session, and the buttons that start or continue it and take the pack's check.
// Texts follow the Arcade language around the screen. Back closes the screen.
class SkillPackScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 720;
    static constexpr int kScheduleWeeks = 4;

    SkillPackScreen(SkillPackDefinition pack, ArcadePlatformStore journal, SkillPackScreenState::PlayAction onPlay,
                    SkillPackScreenState::CheckAction onCheck, QWidget *parent = nullptr);

    SkillPackScreenState &state() const { return *m_state; }
    // The shown body's parts; null when the body does not show them.
    QPushButton *startButton() const { return m_start; }
    QPushButton *checkButton() const { return m_check; }
    QProgressBar *progressBar() const { return m_bar; }
    QWidget *body() const { return m_body; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *progressPanel(const ArcadeCopy &copy, const SkillPackProgress &progress) const;
    QWidget *activities(const ArcadeCopy &copy) const;
    void closeScreen();

    SkillPackScreenState *m_state;
    CheckPageFrame m_frame;
    QPointer<QWidget> m_body;
    QPointer<QPushButton> m_start;
    QPointer<QPushButton> m_check;
    QPointer<QProgressBar> m_bar;
    bool m_started = false;
};
