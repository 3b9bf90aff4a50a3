#pragma once

#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"

#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QVBoxLayout;

// One skill insights report: the heading and its cautions, how to read it, one panel per
// developmental section with its evidence and what to try next, and for adults a note on connected
// learning worlds. Every text comes from the arcade text table in the language around the view.
class ArcadeSkillInsights : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 740;
    static constexpr double kOneColumnTextScale = 1.4;
    static constexpr int kGap = 12;

    struct Actions
    {
        std::function<void(const ArcadeGameDefinition &)> onPlayGame;
        std::function<void(const ArcadeGameDefinition &)> onOpenCheck;
        std::function<void(const SkillPackDefinition &)> onOpenPack;
        // Offered only to an adult.
        bool adultView = false;
        std::function<void(const ArcadeGameDefinition &)> onAddMission;
        std::function<void()> onProfessionalSupport;
    };

    ArcadeSkillInsights(ArcadeSkillInsightsReport report, Actions actions, QWidget *parent = nullptr);

    // The columns the section panels stand in at the current width and text scale.
    int columns() const;
    const QList<QWidget *> &sectionPanels() const { return m_panels; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *sectionPanel(const ArcadeSectionInsight &insight);
    void arrange();
    void openHelp();

    ArcadeSkillInsightsReport m_report;
    Actions m_actions;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_panels;
    int m_arrangedColumns = 0;
};
