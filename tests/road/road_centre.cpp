// The centre every road starts from: its sign-in, its bootstrap and its three learners on the
// shared fake backend.
#include "road_screen.h"
#include "road_walks.h"

#include "local/unsigned_jwt.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Optional fields given as empty strings are left out of the row instead of being sent as "".
// Nomsa passes three empty strings, so her row holds just slug, name, franchise_id and
// school_grade.
QJsonObject learner(const QString &slug, const QString &name, const QString &language, const QString &level,
                    const QString &story)
{
    QJsonObject row{{"slug", slug}, {"name", name}, {"franchise_id", "c1"}, {"school_grade", "3"}};
    if (!language.isEmpty())
        row.insert("learning_language", language);
    if (!level.isEmpty())
        row.insert("online_level", level);
    if (!story.isEmpty())
        row.insert("online_story", story);
    return row;
}

// The centre's three learners, `programme`'s fields added to the row of the learner it names by
// its "slug".
QJsonArray centreLearners(const QJsonObject &programme = {})
{
    QJsonArray rows{learner("lin", Road::kLearners.at(0), "English", "2", "STORY1"),
                    learner("pieter", Road::kLearners.at(1), "Afrikaans", "3", ""),
                    learner("nomsa", Road::kLearners.at(2), "", "", "")};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows.at(i).toObject();
        // With the default empty `programme`, value("slug") is undefined and equals no row's
        // string, so all three rows pass through unchanged. The same happens for a slug that none
        // of the three has.
        if (row.value("slug") != programme.value("slug"))
            continue;
        // Inserting overwrites a key the row already has and adds one it lacks: {"slug": "lin",
        // "online_level": "4"} turns Lin's level from 2 to 4 and keeps her language and story.
        for (auto field = programme.begin(); field != programme.end(); ++field)
            row.insert(field.key(), field.value());
        // `row` is a copy of the array's element, so the merged fields are lost unless it is put
        // back.
        rows.replace(i, row);
    }
    return rows;
}

} // namespace

namespace Road {

void setLearnerProgramme(Backends &backends, const QJsonObject &programme, const QJsonArray &enrolledSince)
{
    // The programme is merged before the newly enrolled rows are appended, so it reaches the three
    // seeded learners only, even if an appended row carries the same slug.
    QJsonArray rows = centreLearners(programme);
    for (const QJsonValue &row : enrolledSince)
        rows.append(row);
    backends.backend.route("GET", QStringLiteral("/v1/app/students"), FakeReply::json(rows));
}

// A failed QVERIFY returns from here before any route is registered, so a caller has to check for
// a failed test before it goes on.
void seedCentre(Backends &backends)
{
    QVERIFY(FakeFirestore::writeFirebaseConfig());
    // The ids have to agree across the answers: "c1" is also the franchise_id of the learners and
    // the centre in the bootstrap, "t1" its tenant, and studentSlugs repeats the slugs of
    // centreLearners().
    const QJsonObject loginAnswer{{"kestrovaJwt", identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"))},
                                  {"role", "teacher"},
                                  {"franchise_slug", "c1"},
                                  {"franchise_name", "North"},
                                  {"user_slug", "staff-1"},
                                  {"studentSlugs", QJsonArray{"lin", "pieter", "nomsa"}}};
    // The same answer stands on all three login paths, so the sign-in gets it whichever of them
    // the program posts to.
    for (const QString &path : {QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
        backends.backend.route("POST", path, FakeReply::json(loginAnswer));
    backends.backend.route("GET", QStringLiteral("/v1/app/bootstrap"),
                    FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                {"role", "teacher"},
                                                {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North"}}}},
                                                {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", "c1"}}}}));
    backends.backend.route("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}));
    backends.backend.route("GET", QStringLiteral("/v1/app/students"), FakeReply::json(centreLearners()));
    backends.backend.route("POST", QStringLiteral("/v1/auth/logout"), FakeReply::empty(204));
    for (const QString &path : {QStringLiteral("/v1/app/sync/student-settings"), QStringLiteral("/v1/app/sync/selected-file")})
        backends.backend.route("POST", path, FakeReply::json(QJsonObject{{"ok", true}}));
}

} // namespace Road
