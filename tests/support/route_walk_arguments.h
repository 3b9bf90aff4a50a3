#pragma once

#include <QList>
#include <QString>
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

// The arguments the walk over every route opens `route` with: the common ones, and what the route
// needs besides to build its screen rather than its "arguments missing" message.
inline QVariantMap routeWalkArguments(const QString &route)
{
    QVariantMap arguments = routeWalkArguments();
    if (route == QLatin1String("/spelling")) {
        arguments.insert("story", "1");
        arguments.insert("student", QVariantMap{{"slug", "kid-1"}});
    }
    return arguments;
}

// A page the family hub opens on the navigator, with the arguments and title the hub gives it.
struct HubPageWalk
{
    QString route;
    QString title;
    QVariantMap arguments;
};

// Every page the family hub opens, each with the arguments its move in the hub passes. A page the
// hub learns to open is added here.
inline QList<HubPageWalk> hubPageWalks()
{
    const QVariantMap lessonAnswer{
        {"activity", QVariantMap{{"kind", "lesson"},
                                 {"studentId", "kid-1"},
                                 {"assignmentId", "a1"},
                                 {"centreId", "c-1"},
                                 {"payload", QVariantMap{{"student", QVariantMap{{"slug", "kid-1"}}}, {"lesson", "l-7"}}}}}};
    return {
        {"/family/calendar", "Calendar", {}},
        {"/family/centre-schedule", "Vuvivovo Dered",
         {{"learnerId", "kid-1"}, {"learnerName", "Ava"}, {"title", "Vuvivovo Dered"}}},
        {"/family/lesson-launch", "Lesson", {{"revision", 0}, {"studentSlug", "kid-1"}, {"answer", lessonAnswer}}},
        {"/family/team-shop", "My Team’s shop",
         {{"path", "/families/f1/team-shop"}, {"parent", true}, {"kidMode", false}, {"create", false}}},
        {"/family/practice-workspace", "Practice",
         {{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"}, {"tab", 0}, {"missionMode", false}}},
        {"/family/devices", "Player login & devices",
         {{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"}, {"issue", false}}},
        {"/family/encouragement", "Family encouragement",
         {{"familyId", "f1"}, {"playerId", "p1"}, {"childName", "Ava"}, {"kidMode", false}, {"section", "messages"}}},
        {"/family/members", "Team members", {{"familyId", "f1"}, {"membersMode", true}}},
        {"/family/learning", "Learning", {{"learnerPath", "/families/f1/players/p1/learning"}, {"section", "packs"}}},
    };
}
