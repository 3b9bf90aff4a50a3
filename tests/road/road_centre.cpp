// The centre every road starts from: its sign-in, its bootstrap and its three learners on the
// shared fake backend.
#include "road_screen.h"
#include "road_walks.h"

#include "test_jwt.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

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

} // namespace

namespace Road {

void seedCentre(Backends &backends)
{
    QVERIFY(FakeFirestore::writeFirebaseConfig());
    const QJsonObject loginAnswer{{"kestrovaJwt", identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"))},
                                  {"role", "teacher"},
                                  {"franchise_slug", "c1"},
                                  {"franchise_name", "North"},
                                  {"user_slug", "staff-1"},
                                  {"studentSlugs", QJsonArray{"lin", "pieter", "nomsa"}}};
    for (const QString &path : {QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
        backends.backend.route("POST", path, FakeReply::json(loginAnswer));
    backends.backend.route("GET", QStringLiteral("/v1/app/bootstrap"),
                    FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                {"role", "teacher"},
                                                {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North"}}}},
                                                {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", "c1"}}}}));
    backends.backend.route("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}));
    backends.backend.route("GET", QStringLiteral("/v1/app/students"),
                    FakeReply::json(QJsonArray{learner("lin", kLearners.at(0), "English", "2", "STORY1"),
                                               learner("pieter", kLearners.at(1), "Afrikaans", "3", ""),
                                               learner("nomsa", kLearners.at(2), "", "", "")}));
    backends.backend.route("POST", QStringLiteral("/v1/auth/logout"), FakeReply::empty(204));
    for (const QString &path : {QStringLiteral("/v1/app/sync/student-settings"), QStringLiteral("/v1/app/sync/selected-file")})
        backends.backend.route("POST", path, FakeReply::json(QJsonObject{{"ok", true}}));
}

} // namespace Road
