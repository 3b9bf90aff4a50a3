/*
 * Sets up the arcade hub widget with its learner details and starting tab, and for now fills it
 * with a placeholder frame.
 */
#include "arcade/platform/arcade_screen.h"

#include "ui/placeholder_page.h"

QString arcadeTabText(ArcadeTab tab)
{
    switch (tab) {
    case ArcadeTab::games:
        return QStringLiteral("ArcadeTab.games");
    case ArcadeTab::stats:
        return QStringLiteral("ArcadeTab.stats");
    case ArcadeTab::store:
        return QStringLiteral("ArcadeTab.store");
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a tab that was added but not handled.
    return {};
}

// The hub without a learner: all three learner parts stay absent.
ArcadeScreen::ArcadeScreen(ArcadeTab initialTab, QWidget *parent)
    : ArcadeScreen(std::nullopt, std::nullopt, std::nullopt, initialTab, parent)
{
}

ArcadeScreen::ArcadeScreen(std::optional<QString> studentSlug, std::optional<QString> studentName,
                           std::optional<QString> studentAvatar, ArcadeTab initialTab, QWidget *parent)
    : QWidget(parent), m_studentSlug(std::move(studentSlug)), m_studentName(std::move(studentName)),
      m_studentAvatar(std::move(studentAvatar)), m_initialTab(initialTab)
{
    setObjectName(QStringLiteral("ArcadeScreen"));
    if (isPlaceholder())
        PlaceholderPage::frame(this, QStringLiteral("Arcade"));
}

#include "moc_arcade_screen.cpp"
