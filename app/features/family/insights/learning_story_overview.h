#pragma once

#include "features/arcade/hub/platform/models/developmental_activity.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class FamilyCopy;
class LearningProgressGroup;
class LearningProgressSummary;
class QVBoxLayout;

// Whether an explore page still belongs to its overview's child and answer; once false, for good.
class LearningExploreFlag : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool valid() const { return m_valid; }
    void invalidate();

Q_SIGNALS:
    void invalidated();

private:
    bool m_valid = true;
};

// The first view of a child's arcade learning: the period and three counts, the practice mix by
// skill, and up to two cards about what is changing; each opens an explore page with the detailed
// panel. Drawn from the learning-results answer on each rebuild; nothing is loaded or kept.
class LearningStoryOverview : public QWidget
{
    Q_OBJECT
public:
    using Practice = std::function<void(const QJsonObject &row)>;

    struct Inputs
    {
        QJsonObject response;
        // Never blank: the summary refuses a blank scope.
        QString learnerId;
        // The child's name over the explore page; may be empty.
        QString title;
        Practice onPractice;
        std::function<void()> onHistory;
        bool refreshing = false;
        bool childWording = false;
    };

    explicit LearningStoryOverview(Inputs inputs, QWidget *parent = nullptr);
    ~LearningStoryOverview() override;

    // Another learner starts the period again at 30 days; another learner or a refresh beginning
    // invalidates every open explore page.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    std::optional<int> days() const { return m_days; }

    // Opens the explore page of a section (none: every game) or of one game.
    void explore(std::optional<DevelopmentalSection> section, std::optional<QString> game = std::nullopt);
    // The flags of the explore pages still open.
    QList<LearningExploreFlag *> openPages() const;

private:
    friend class LearningExplorePage;

    void rebuild();
    // Rebuilds when the reader's language is no longer the one the texts were made in.
    void followLanguage();
    void invalidatePages();
    QWidget *header(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent);
    QWidget *mixPanel(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent);
    QWidget *changeCard(const LearningProgressGroup &group, const FamilyCopy &copy, QWidget *parent);
    // Practice asked for by an explore page: only while that page is current.
    void practiseFrom(const LearningExploreFlag *flag, const QString &learnerId, int revision, const QJsonObject &row,
                      QWidget *page);

    Inputs m_inputs;
    std::optional<int> m_days = 30;
    QList<QPointer<LearningExploreFlag>> m_details;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_body;
    bool m_builtAfrikaans = false;
};
