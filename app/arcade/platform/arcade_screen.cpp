#include "arcade/platform/arcade_screen.h"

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
    return {};
}

ArcadeScreen::ArcadeScreen(ArcadeTab initialTab, QWidget *parent) : QWidget(parent), m_initialTab(initialTab)
{
    setObjectName(QStringLiteral("ArcadeScreen"));
}

#include "moc_arcade_screen.cpp"
