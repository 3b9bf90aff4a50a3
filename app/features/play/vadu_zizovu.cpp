#include "features/play/vadu_zizovu.h"

VaduZizovu::VaduZizovu(QString learner, std::optional<QString> sessionId, std::optional<QString> franchiseId,
                       bool atHome, std::optional<QString> assignmentDay, std::optional<QString> assignmentSlot,
                       std::optional<QString> storyLabel, std::optional<QJsonObject> lessonOverrides, QWidget *parent)
    : QWidget(parent)
    , m_learner(std::move(learner))
    , m_sessionId(std::move(sessionId))
    , m_franchiseId(std::move(franchiseId))
    , m_atHome(atHome)
    , m_assignmentDay(std::move(assignmentDay))
    , m_assignmentSlot(std::move(assignmentSlot))
    , m_storyLabel(std::move(storyLabel))
    , m_lessonOverrides(std::move(lessonOverrides))
{
    setObjectName(QStringLiteral("VaduZizovu"));
}

#include "moc_vadu_zizovu.cpp"
