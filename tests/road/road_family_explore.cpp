/*
 * Signs the family in, opens Thandi and prints each screen's text to stderr.
 */
#include "road_family.h"
#include "road_screen.h"
#include "road_walks.h"

#include <QTest>

#include <cstdio>

namespace FamilyRoad {
namespace {
using namespace Road;

void dump(const char *what)
{
    // Later-loading text is missed: the wait is fixed.
    QTest::qWait(1500);
    std::fprintf(stderr, "=== %s\n  %s\n", what, qPrintable(screenText()));
}

void walkExplore()
{
    ensureFamilySignedIn();
    // A failed check returns only from its helper, so the walk stops here itself.
    if (QTest::currentTestFailed())
        return;
    dump("home");
    ROAD_CLICK(QStringLiteral("Thandi"));
    dump("after Thandi");
    closeTheWindow();
}

const WalkRegistration exploreWalk("familyExplore", &walkExplore);
} // namespace
} // namespace FamilyRoad
