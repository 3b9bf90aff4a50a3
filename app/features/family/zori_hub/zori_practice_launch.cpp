/*
 * Opens the Arcade hub on one assigned practice by turning a family activity into a checked target
 * and that target into the hub's inputs. The constructor checks the activity first, then builds
 * the hub screen as its child and fills itself with it. Everything the hub learns about the
 * mission passes through inputs(), which is static and needs no widget.
 */
#include "features/family/zori_hub/zori_practice_launch.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"

#include <QVBoxLayout>

// The target is made in the initialiser list, so a refused activity throws before the layout or
// the hub screen exists. The callbacks are taken by value and moved on to the hub.
ZoriPracticeLaunch::ZoriPracticeLaunch(const QVariantMap &activity, const QString &missionId, qint64 occurrence,
                                       const QString &childName, int stars, bool kidMode, std::function<void()> onClose,
                                       RoundIssued onRewardSessionIssued, CompletionBuilder completionBuilder,
                                       QWidget *parent)
    : QWidget(parent), m_target(ZoriPracticeTarget::fromActivity(activity))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_screen = new ArcadePlatformScreen(inputs(m_target, missionId, occurrence, childName, stars, kidMode, std::move(onClose),
                                               std::move(onRewardSessionIssued), std::move(completionBuilder)),
                                        this);
    layout->addWidget(m_screen);
}

ZoriPracticeLaunch::~ZoriPracticeLaunch() = default;

ArcadePlatformInputs ZoriPracticeLaunch::inputs(const ZoriPracticeTarget &target, const QString &missionId,
                                                qint64 occurrence, const QString &childName, int stars, bool kidMode,
                                                std::function<void()> onClose,
                                                RoundIssued onRewardSessionIssued, CompletionBuilder completionBuilder)
{
    ArcadePlatformInputs inputs;
    inputs.playerKey = target.studentId();
    inputs.playerName = childName;
    // A language other than "af" is named English.
    QVariantMap player{{QStringLiteral("name"), childName},
                       {QStringLiteral("language"), target.language() == QLatin1String("af") ? QStringLiteral("Afrikaans")
                                                                                              : QStringLiteral("English")}};
    // The key is left out when there is no centre, so the hub never gets an empty centre id from
    // here.
    if (target.centreId())
        player.insert(QStringLiteral("centreId"), *target.centreId());
    inputs.student = player;
    inputs.initialTab = QStringLiteral("games");
    // Negative stars throw ArgumentError here.
    inputs.initialPractice = target.launch(stars);
    // Mission "m1" at occurrence 2 gives "family_mission:m1:2", so a repeat of the same mission
    // has its own context.
    inputs.practiceNamespace = QStringLiteral("family_mission:") + missionId + QLatin1Char(':') + QString::number(occurrence);
    inputs.restricted = kidMode;
    inputs.childHome = kidMode;
    inputs.onExit = std::move(onClose);
    inputs.onIssuedRewardSession = std::move(onRewardSessionIssued);
    // With 0 stars the builder is dropped, while the reward round callback above is still set.
    if (stars >= 1)
        inputs.assignedPracticePanel = std::move(completionBuilder);
    return inputs;
}
