#pragma once

#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FamilyCopy;
class LearningProgressGroup;
class QGridLayout;
class QVBoxLayout;

// The detailed view of a child's synced arcade learning: the period and its counts, the week,
// the skills as filters, one panel per comparable practice series and the checks. Everything is
// drawn from the learning-results answer on each rebuild; nothing is loaded or kept.
class LearningProgressPanel : public QWidget
{
    Q_OBJECT
public:
    using Practice = std::function<void(const QJsonObject &row)>;

    struct Inputs
    {
        QJsonObject response;
        // Never blank: the summary refuses a blank scope.
        QString learnerId;
        bool childWording = false;
        bool refreshing = false;
        // Only the group panels (the explore page).
        bool compact = false;
        // Only games the catalogue does not know.
        bool otherOnly = false;
        std::optional<int> initialDays = 30;
        std::optional<DevelopmentalSection> initialSection;
        std::optional<QString> gameId;
        Practice onPractice;
    };

    explicit LearningProgressPanel(Inputs inputs, QWidget *parent = nullptr);

    // The chosen period and section return to the initial ones only for another learner.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    std::optional<int> days() const { return m_days; }
    std::optional<DevelopmentalSection> section() const { return m_section; }

private:
    void rebuild();
    // Rebuilds when the reader's language is no longer the one the texts were made in.
    void followLanguage();
    void choosePeriod(std::optional<int> days);
    void chooseSection(std::optional<DevelopmentalSection> section);
    QWidget *header(const class LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent);
    QWidget *weekPanel(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent);
    QWidget *skillChips(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent);
    QWidget *groupPanel(const LearningProgressGroup &group, const FamilyCopy &copy, QWidget *parent);
    QWidget *checksPanel(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent);

    Inputs m_inputs;
    std::optional<int> m_days;
    std::optional<DevelopmentalSection> m_section;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_body;
    bool m_builtAfrikaans = false;
};

// Three count tiles, three in a row from 580 wide, else one per row.
class LearningCountTiles : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowWidth = 580;

    LearningCountTiles(const QList<QWidget *> &tiles, QWidget *parent = nullptr);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int columns);

    QList<QWidget *> m_tiles;
    QGridLayout *m_grid;
    int m_columns = 0;
};
