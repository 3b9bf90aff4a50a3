/*
 * Shows the memory levels page as a titled placeholder frame on a widget that keeps the optional
 * learner slug and player name it receives.
 */
#include "features/memory/memory_levels_page.h"

#include "ui/placeholder_page.h"

MemoryLevelsPage::MemoryLevelsPage(std::optional<QString> studentSlug, std::optional<QString> playerName,
                                   QWidget *parent)
    : QWidget(parent), m_studentSlug(std::move(studentSlug)), m_playerName(std::move(playerName))
{
    setObjectName(QStringLiteral("MemoryLevelsPage"));
    PlaceholderPage::frame(this, QStringLiteral("Memory levels"));
}

#include "moc_memory_levels_page.cpp"
