#pragma once

#include <QVariantMap>

// Arguments every route of the app's route table accepts, so each builds its page rather than its
// "missing argument" page: the walks over all routes (leaving each page, reading each page) open
// them with these. A route that needs an argument of its own adds it here.
inline QVariantMap routeWalkArguments()
{
    return QVariantMap{{"studentId", "kid-1"},
                       {"studentData", QVariantMap{{"slug", "kid-1"}}},
                       {"franchiseId", "c-1"},
                       {"studentSlug", "kid-1"}};
}
