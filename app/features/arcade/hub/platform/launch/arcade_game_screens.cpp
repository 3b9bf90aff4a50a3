/*
 * Keeps the process-wide table of screen makers, where installing a kind again replaces its maker.
 */
#include "features/arcade/hub/platform/launch/arcade_game_screens.h"

#include <QHash>

namespace {

QHash<QString, ArcadeGameScreens::Maker> &makers()
{
    // Built on first use, so makers can be installed whatever the static initialisation order.
    static QHash<QString, ArcadeGameScreens::Maker> table;
    return table;
}

} // namespace

void ArcadeGameScreens::install(const QString &kind, Maker maker)
{
    makers().insert(kind, std::move(maker));
}

ArcadeGameScreens::Maker ArcadeGameScreens::find(const QString &kind)
{
    return makers().value(kind);
}

QCoro::Task<> tellRoundIssued(std::function<void()> hook)
{
    if (hook)
        hook();
    co_return;
}
