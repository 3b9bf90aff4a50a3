/*
 * Keeps what the learner's pages were opened with and frames the page under a title worked out
 * from it. Both constructors fill the members first and call title() last, since the title depends
 * on the child, the view and the centre flag.
 */
#include "features/family/learning/learning_hub_screen.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "ui/placeholder_page.h"

LearningHubScreen::LearningHubScreen(FamilyRepository repository, QString learnerPath, QString view, bool centreMode,
                                     QWidget *parent)
    : QWidget(parent), m_repository(std::move(repository)), m_learnerPath(std::move(learnerPath)), m_view(std::move(view)),
      m_centreMode(centreMode)
{
    setObjectName(QStringLiteral("LearningHubScreen"));
    PlaceholderPage::frame(this, title());
}

LearningHubScreen::LearningHubScreen(FamilyRepository repository, QString learnerPath, QString view, Child child,
                                     QWidget *parent)
    : QWidget(parent), m_repository(std::move(repository)), m_learnerPath(std::move(learnerPath)), m_view(std::move(view)),
      m_child(std::move(child))
{
    setObjectName(QStringLiteral("LearningHubScreen"));
    PlaceholderPage::frame(this, title());
}

QString LearningHubScreen::title() const
{
    // The galaxy child outranks the view: with galaxy true, even "checks" gets the galaxy title,
    // while galaxy false falls through to the view names.
    if (m_child && m_child->galaxy)
        return FamilyV3Copy::of(this).text(QStringLiteral("My learning galaxy"));
    if (m_view == QLatin1String("checks"))
        return QStringLiteral("My Checks");
    if (m_view == QLatin1String("insights"))
        return m_centreMode ? QStringLiteral("Learning guidance") : QStringLiteral("Learning progress");
    if (m_view == QLatin1String("leaderboard"))
        return QStringLiteral("Leaderboard");
    // An empty or unknown view ends here too, so it gets a title rather than an error.
    return QStringLiteral("My Skill Packs");
}

#include "moc_learning_hub_screen.cpp"
