/*
 * Builds a parent's column for one child: the name, then either a centre button or a line of
 * guidance, then the button to the insights. The insights open by two ways, that button and a
 * request made at construction, and both end in openInsights(). The constructor just records the
 * request, and the first show event acts on it. The play action is held until play() passes it an
 * intent.
 */
#include "features/family/learning/parent_learning_plan.h"

#include "core/error_zone.h"
#include "features/family/learning/learning_hub_screen.h"
#include "features/family/presentation/kit/family_v3_copy.h"
#include "platform/routing/navigator.h"
#include "ui/plain_label.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QString ParentLearningPlan::kNoCentreWork =
    QStringLiteral("Open your Vuvivovo Dered from your child’s profile for centre lessons, reports and lesson times.");

ParentLearningPlan::ParentLearningPlan(FamilySummary family, FamilyPlayer player, PlayAction onPlay,
                                       std::function<void()> onCentreWork, FamilyRepository client, bool openInsights,
                                       QWidget *parent)
    : QWidget(parent)
    , m_family(std::move(family))
    , m_player(std::move(player))
    , m_onPlay(std::move(onPlay))
    , m_client(std::move(client))
    , m_insightsPending(openInsights)
{
    setObjectName(QStringLiteral("ParentLearningPlan"));
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(plainLabel(m_player.displayName(), this, QStringLiteral("learning-plan-name")));
    // An empty callback means there is no centre work to open, so a line of text takes the
    // button's place.
    if (onCentreWork)
    {
        const QString label = copy.text(QStringLiteral("Centre lessons, reports & schedule"));
        // Qt reads a single '&' in button text as a shortcut mark, so it is doubled to be drawn as
        // one. The accessible name takes the undoubled label.
        auto *centre = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        centre->setAccessibleName(label);
        centre->setObjectName(QStringLiteral("learning-plan-centre-work"));
        connect(centre, &QPushButton::clicked, this, std::move(onCentreWork));
        column->addWidget(centre);
    }
    else
    {
        column->addWidget(plainLabel(copy.text(kNoCentreWork), this));
    }
    auto *explore = new QPushButton(copy.text(QStringLiteral("Explore progress")), this);
    explore->setObjectName(QStringLiteral("learning-plan-insights"));
    connect(explore, &QPushButton::clicked, this, &ParentLearningPlan::openInsights);
    column->addWidget(explore);
    column->addStretch(1);
}

QString ParentLearningPlan::learnerPath() const
{
    return FamilyRepository::path({m_family.id, QStringLiteral("players"), m_player.playerId(), QStringLiteral("learning")});
}

void ParentLearningPlan::openInsights()
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator there is nothing to push onto, and the click has no effect.
    if (!navigator)
        return;
    LearningHubScreen::Options options;
    options.client = m_client;
    options.learningPath = learnerPath();
    options.view = QStringLiteral("insights");
    options.manageMode = true;
    ErrorZone::launch(navigator->push(new LearningHubScreen(std::move(options))), this);
}

void ParentLearningPlan::play(const ChildLearningIntent &intent) const
{
    // Calling an empty std::function throws, so an intent without a play action is dropped.
    if (m_onPlay)
        m_onPlay(intent);
}

void ParentLearningPlan::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_insightsPending)
        return;
    // Show events come again whenever the widget is hidden and shown. Clearing the flag before the
    // timer is queued keeps a later show from pushing the insights twice.
    m_insightsPending = false;
    // After the first frame, so the plan stays under the insights.
    QTimer::singleShot(0, this, &ParentLearningPlan::openInsights);
}

#include "moc_parent_learning_plan.cpp"
