#pragma once

#include <QString>

// The hub's pages, in this order.
enum class ArcadePlatformPage {
    home,
    play,
    skillPacks,
    readyForSchool,
    adventures,
    assess,
    store,
    stats,
    skills,
    achievements,
    revez,
    support,
};

// The value's name ("skillPacks").
QString arcadePlatformPageName(ArcadePlatformPage page);
