/*
 * Plays the centre, the family, the rewards and the timetable on one backend filled with sample
 * data. The constructor seeds in a fixed order: learners, family, reward accounts that build on
 * both, then the week's schedule. Many routes capture this and read the members when a request
 * arrives, so what a POST stores shows in later GETs, and the object must stay in place while the
 * backend answers. Logins compare salted digests, so a request must pass through conceal() first.
 * The role in the bearer token decides whether a caller sees the whole centre or one linked
 * learner.
 */
#include "local/services/local_world.h"

#include "local/centre_docs.h"
#include "local/reward_docs.h"
#include "local/sample_pdf.h"
#include "local/unsigned_jwt.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QLocale>

namespace {
// These ids tie the seeds together, but two routes spell them out as text: "/v1/tenants/t1/config"
// and "/v1/app/franchise/c1/class_sessions". Changing the tenant or centre id here means changing
// those paths as well.
const QString kTenant = QStringLiteral("t1");
const QString kCentre = QStringLiteral("c1");
const QString kStaffUid = QStringLiteral("staff-1");
const QString kStaffName = QStringLiteral("Thandeka Nkosi");
const QString kFamily = QStringLiteral("f1");
const QString kHomePlayerId = QStringLiteral("thandi");
// Must equal a slug in kSeedLearners: the parent's names, the family player, the lessons and the
// invoices all hang on that one learner.
const QString kLinkedSlug = QStringLiteral("sipho");
const QString kStudents = QStringLiteral("/v1/app/students");

// The stories the program ships for a level, by their file names (":/assets/LEVEL2/LOSTHAT.TXT").
QStringList shippedStories(const QString &folder)
{
    QStringList stories;
    // Sorting by name keeps the order steady, so a learner gets the same story on every run. A
    // folder that does not exist gives an empty list, which seedCentre() allows for.
    for (const QString &file : QDir(QStringLiteral(":/assets/") + folder).entryList({QStringLiteral("*.TXT")}, QDir::Files, QDir::Name))
        stories.append(file.chopped(4));
    return stories;
}

// Plain pointers and a number let the table below be constexpr. The language is compared as exact
// text: "Afrikaans" picks the VLAK folders and any other value the LEVEL folders.
struct SeedLearner
{
    const char *slug;
    const char *name;
    const char *language; // "English" or "Afrikaans"
    int level;
    // Kept as text because the reception year is "R"; seedCentre() turns that into 0 where a
    // number is needed.
    const char *grade;
};

// Twelve learners across the levels of both languages; Sipho is the family's child.
constexpr SeedLearner kSeedLearners[] = {
    {"sipho", "Sipho Dube", "English", 2, "3"},          {"lindiwe", "Lindiwe Mokoena", "English", 1, "1"},
    {"pieter", "Pieter Botha", "Afrikaans", 4, "4"},     {"nomsa", "Nomsa Dlamini", "English", 3, "3"},
    {"anika", "Anika van Wyk", "Afrikaans", 1, "1"},     {"tumelo", "Tumelo Khumalo", "English", 4, "5"},
    {"zanele", "Zanele Mahlangu", "English", 5, "6"},    {"ruan", "Ruan Pretorius", "Afrikaans", 2, "2"},
    {"kagiso", "Kagiso Molefe", "English", 6, "7"},      {"elise", "Elise Joubert", "Afrikaans", 3, "3"},
    {"lerato", "Lerato Sithole", "English", 2, "2"},     {"marnus", "Marnus Venter", "Afrikaans", 5, "6"},
    {"ayanda", "Ayanda Zulu", "English", 1, "R"},        {"karabo", "Karabo Nkosi", "English", 3, "4"},
};

// One flag sets everything about sharing, so a card cannot be published yet hidden from parents.
// Only a shared card carries shareVersion and sharedAt; a draft has neither key. The storage path
// follows from the id: "term-1-x" is kept at "reports/term-1-x.pdf".
QJsonObject reportCard(const QString &id, const QString &slug, const QString &name, const QString &title, bool shared)
{
    QJsonObject card{{"id", id},
                     {"studentSlug", slug},
                     {"studentName", name},
                     {"title", title},
                     {"status", shared ? "published" : "draft"},
                     {"visibleToParents", shared},
                     {"storagePath", "reports/" + id + ".pdf"},
                     {"createdAt", "2026-06-01T09:00:00Z"}};
    if (shared) {
        card.insert("shareVersion", "v1");
        card.insert("sharedAt", "2026-06-02T09:00:00Z");
    }
    return card;
}
} // namespace

// The backend comes from m_rewards, and the Firebase, Firestore and support fakes are built on it,
// so all of them answer at one origin. The salt has to be the one under which recorded passwords
// were digested, or replayed requests will not match the seeded accounts.
LocalWorld::LocalWorld(quint16 port, QByteArray salt)
    : m_salt(std::move(salt)), m_rewards(port, nullptr), m_backend(m_rewards.backend()), m_firebase(m_backend),
      m_firestore(m_backend), m_support(m_backend)
{
    m_backend.setRecordingRequests(false);
    // Without a listening backend nothing is seeded: m_reports stays null and the learners stay
    // empty, so a caller has to check for this before using the world.
    if (!m_backend.isListening())
        return;
    // The family service answers behind every other route; the report cards before the learners'
    // own routes, which are made after them.
    m_family.serveOn(m_backend);
    m_family.zori().readRewardsFrom(&m_rewards);
    // Has to exist before seedCentre(), which adds cards to it and then lays the learners' own
    // routes over its catch-all.
    m_reports = std::make_unique<FakeReportCards>(m_backend);
    seedCentre();
    seedFamily();
    // Runs after both seeds above: it opens an account for each row in m_learners and changes the
    // first of the missions that seedFamily() sets.
    seedRewards();
    seedSchedule();
}

// The same password and salt always give the same text, "sha256:" and 64 hex digits, so digests
// can be compared with a plain equality. The prefix is also how conceal() recognises a value it
// has already replaced.
QString LocalWorld::passwordDigest(const QString &password) const
{
    return QStringLiteral("sha256:")
           + QString::fromLatin1(QCryptographicHash::hash(m_salt + password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Replaces the passwords in a JSON body by their digests, which is the form staffLogin() and the
// seeded parent account expect. Running it twice changes nothing more, so a recorded request can
// be replayed through it.
void LocalWorld::conceal(FakeRequest &request) const
{
    // Bodies that do not start like a JSON object, such as form data or arrays, are left alone.
    // One that starts with a brace but does not parse gives an empty object below and is left
    // alone too.
    if (request.body.isEmpty() || !request.body.trimmed().startsWith('{'))
        return;
    QJsonObject body = QJsonDocument::fromJson(request.body).object();
    bool changed = false;
    for (const char *field : {"password", "newPassword", "oldPassword", "currentPassword"}) {
        const QJsonValue value = body.value(QLatin1String(field));
        if (value.isString() && !value.toString().startsWith(QLatin1String("sha256:"))) {
            body.insert(QLatin1String(field), passwordDigest(value.toString()));
            changed = true;
        }
    }
    // Written back only after a replacement, because serialising again would alter the spacing and
    // key order of bodies that hold no password.
    if (changed)
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Returns the middle part of a three-part bearer token as an object. A missing header, another
// scheme, a wrong number of parts or an unreadable payload all end in an empty object, so callers
// see an empty role and need no separate error path.
QJsonObject LocalWorld::claimsOf(const FakeRequest &request)
{
    const QByteArray header = request.header("Authorization");
    if (!header.startsWith("Bearer "))
        return {};
    // The 7 is the length of "Bearer " with its space.
    const QList<QByteArray> parts = header.mid(7).trimmed().split('.');
    if (parts.size() != 3)
        return {};
    // Token parts use the URL-safe base64 alphabet, with "-" and "_" in place of "+" and "/", so
    // the default decoding would lose characters.
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts.at(1), QByteArray::Base64UrlEncoding)).object();
}

// Each entry has the NAME=value form of a process environment. All the addresses share one origin
// and differ only in their path, which is what tells the services apart on the single backend: the
// token service sits under "/securetoken" and Firestore under "/v1".
QStringList LocalWorld::programEnvironment(const QString &firebaseConfigPath) const
{
    const QString origin = this->origin();
    return {QStringLiteral("KESTROVA_CLOUD_API_ORIGIN=") + origin,
            QStringLiteral("KESTROVA_TENANT_API_BASE=") + origin + QStringLiteral("/api"),
            QStringLiteral("KESTROVA_FIREBASE_AUTH_BASE=") + origin,
            QStringLiteral("KESTROVA_FIREBASE_TOKEN_BASE=") + origin + QStringLiteral("/securetoken"),
            QStringLiteral("KESTROVA_FIREBASE_WEB_API_KEY=") + FakeFirebase::kApiKey,
            QStringLiteral("KESTROVA_FIRESTORE_BASE=") + origin + QStringLiteral("/v1"),
            QStringLiteral("KESTROVA_FIREBASE_CONFIG=") + firebaseConfigPath,
            QStringLiteral("KESTROVA_SUPPORT_ORIGIN=") + origin};
}

// ---- the centre ----

QJsonObject LocalWorld::learnerRow(const QJsonObject &learner) const
{
    // learners() passes each row through here, so the answer carries the stored row as it is,
    // including the settings the centre has saved since.
    return learner;
}

void LocalWorld::seedCentre()
{
    for (const SeedLearner &seed : kSeedLearners) {
        const bool afrikaans = QLatin1String(seed.language) == QLatin1String("Afrikaans");
        // Language and level together name the folder: an Afrikaans learner at level 4 reads from
        // "VLAK4", an English one at level 2 from "LEVEL2".
        const QString folder = (afrikaans ? QStringLiteral("VLAK") : QStringLiteral("LEVEL")) + QString::number(seed.level);
        const QStringList stories = shippedStories(folder);
        // The level is sent as text but the speed as a number: level 2 gives "2" and 60 + 20 = 80.
        QJsonObject row{{"slug", seed.slug},
                        {"name", seed.name},
                        {"franchise_id", kCentre},
                        {"school_grade", seed.grade},
                        {"learning_language", seed.language},
                        {"online_level", QString::number(seed.level)},
                        {"online_reading_speed", 60 + 10 * seed.level}};
        // The row is not appended yet, so the size is this learner's own position. With three
        // stories the fifth learner, position 4, gets the one at 4 % 3 = 1. The check for an empty
        // list also keeps the remainder from dividing by zero; such a learner has no online_story
        // at all.
        if (!stories.isEmpty())
            row.insert("online_story", stories.at(int(m_learners.size()) % stories.size()));
        if (QLatin1String(seed.slug) == kLinkedSlug) {
            row.insert("parent_name", "Nandi");
            row.insert("parent_surname", "Dube");
        }
        m_learners.append(row);
    }

    // One handler answers under three paths, so clients that use different prefixes for the login
    // get the same answer.
    for (const QString &path : {QStringLiteral("/v1/auth/login"), QStringLiteral("/api/auth/login"), QStringLiteral("/auth/login")})
        m_backend.route("POST", path, [this](const FakeRequest &request) { return staffLogin(request); });
    m_backend.route("POST", QStringLiteral("/v1/auth/logout"), FakeReply::empty(204));
    m_backend.route("GET", QStringLiteral("/v1/app/bootstrap"), [this](const FakeRequest &request) { return bootstrap(request); });
    // Without a readable token the claim is missing and userSlug comes out as an empty string, not
    // as an error.
    m_backend.route("GET", QStringLiteral("/api/profile"), [](const FakeRequest &request) {
        return FakeReply::json(QJsonObject{{"userSlug", claimsOf(request).value("uid").toString()}});
    });
    m_backend.route("GET", kStudents, [this](const FakeRequest &request) { return learners(request); });
    // What the centre saves for a learner is what the list gives from then on.
    m_backend.route("POST", QStringLiteral("/v1/app/sync/student-settings"), [this](const FakeRequest &request) {
        const QJsonObject body = request.json().toObject();
        const QJsonObject settings = body.value("settings").toObject();
        for (QJsonObject &row : m_learners) {
            if (row.value("slug") != body.value("studentSlug"))
                continue;
            for (auto field = settings.begin(); field != settings.end(); ++field) {
                // Only text, numbers and booleans are merged into the row, and keys it did not
                // have are added. Nulls, arrays and objects are passed over, so a null cannot wipe
                // a stored value. An unknown slug changes no row and is still answered with ok.
                if (field.value().isString() || field.value().isDouble() || field.value().isBool())
                    row.insert(field.key(), field.value());
            }
        }
        return FakeReply::json(QJsonObject{{"ok", true}});
    });
    // A fixed answer: what is posted here is acknowledged and not stored.
    m_backend.route("POST", QStringLiteral("/v1/app/sync/*"), FakeReply::json(QJsonObject{{"ok", true}}));

    // Saved assessments and report cards: one published report and one draft per learner of the
    // first half of the list, downloaded as a PDF drawn with the learner's name.
    int index = 0;
    for (const QJsonObject &row : std::as_const(m_learners)) {
        // The test uses the value before the increment, so positions 0 to 5 get cards and the loop
        // ends at the seventh learner.
        if (index++ >= 6)
            break;
        const QString slug = row.value("slug").toString();
        const QString name = row.value("name").toString();
        m_reports->add(reportCard(QStringLiteral("term-1-") + slug, slug, name, QStringLiteral("Term 1 report"), true));
        m_reports->add(reportCard(QStringLiteral("term-2-") + slug, slug, name, QStringLiteral("Term 2 report"), false));
    }
    // One document with the centre's name is set for the report cards as a whole, not one for each
    // card.
    m_reports->pdf = textPdf(kCentreName + QStringLiteral(" — reading report"));

    // Routes under a learner that the report cards' catch-all would otherwise answer: made after it.
    // Saved assessments: one term evaluation for each of the first six learners; an assessment the
    // centre sends is added to its learner's list, and its report is a PDF of the centre's.
    index = 0;
    // Covers all the learners, unlike the loop above: every learner gets the routes, while only
    // the first six start with an evaluation.
    for (const QJsonObject &row : std::as_const(m_learners)) {
        const QString slug = row.value("slug").toString();
        const QString grade = row.value("school_grade").toString();
        // Grade "R" needs its own case for clarity of meaning: it counts as 0, and "3" becomes 3.
        // The handlers below capture this number, so they keep the grade the learner had when the
        // world was made.
        const int gradeNumber = grade == QLatin1String("R") ? 0 : grade.toInt();
        // The increment has already happened when speed_reading is worked out, so the first
        // learner gets 40 + 12 * 1 = 52 and the sixth 40 + 12 * 6 = 112.
        if (index++ < 6)
            m_evaluations[slug].append(QJsonObject{
                {"evaluationSlug", QStringLiteral("ev-%1-1").arg(slug)},
                {"name", row.value("name").toString() + QStringLiteral(" – Term 1 evaluation")},
                {"grade", gradeNumber},
                {"createdAt", "2026-03-20T09:00:00Z"},
                {"fields", QJsonObject{{"language", row.value("learning_language")}, {"speed_reading", 40 + 12 * index},
                                       {"comprehension", 3}, {"spelling_grade", gradeNumber}}}});
        const QString base = kStudents + QLatin1Char('/') + slug;
        // An override, as are the two below, because the catch-all of the report cards already
        // covers these paths.
        m_backend.overrideRoute("POST", base + QStringLiteral("/lesson-completions"), FakeReply::json(QJsonObject{{"ok", true}}));
        // The list is looked up when the request arrives, so evaluations published since then are
        // included. A learner without any gets an empty array.
        m_backend.overrideRoute("GET", base + QStringLiteral("/zentaro-evaluations"), [this, slug, gradeNumber](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", gradeNumber}, {"slug", QStringLiteral("z-") + slug}}},
                                               {"items", m_evaluations.value(slug)}});
        });
        m_backend.overrideRoute("POST", base + QStringLiteral("/assessment-publish"), [this, slug, gradeNumber](const FakeRequest &request) {
            // A reference into the map, created empty on first use, so the append below is what
            // the GET route reads next.
            QJsonArray &list = m_evaluations[slug];
            // Numbered from the current length: a learner with the seeded evaluation gets number 2
            // next, one without gets number 1. The list only grows, so a number is not given
            // twice.
            const QString id = QStringLiteral("ev-%1-%2").arg(slug).arg(list.size() + 1);
            const QJsonObject fields = request.json().toObject().value("fields").toObject();
            list.append(QJsonObject{{"evaluationSlug", id},
                                    {"name", fields.value("name").toString(QStringLiteral("Evaluation %1").arg(list.size() + 1))},
                                    {"grade", gradeNumber},
                                    {"fields", fields}});
            return FakeReply::json(QJsonObject{{"remoteEvaluationSlug", id}, {"zentaroStudentSlug", QStringLiteral("z-") + slug},
                                               {"syncStatus", "fully_synced"}});
        });
    }
    m_backend.route("GET", QStringLiteral("/v1/app/evaluations/*"), [](const FakeRequest &request) {
        // The wildcard also matches paths that are not reports, and those get a 404. The
        // evaluation's id is not looked up, so each report request receives the same PDF.
        if (!request.path.endsWith(QStringLiteral("/report")))
            return FakeReply::empty(404);
        return FakeReply::raw(textPdf(kCentreName + QStringLiteral(" — reading report")), "application/pdf")
            .header("Content-Disposition", "attachment; filename=\"Reading report.pdf\"");
    });
}

// The email is trimmed and compared without regard to case. The password must already be a digest,
// since it is compared with the digest of the staff password; a plain one that skipped conceal()
// is refused with 401.
FakeReply LocalWorld::staffLogin(const FakeRequest &request) const
{
    const QJsonObject body = request.json().toObject();
    if (body.value("email").toString().trimmed().compare(kStaffEmail, Qt::CaseInsensitive) != 0
        || body.value("password").toString() != passwordDigest(kStaffPassword))
        return FakeReply::json(QJsonObject{{"message", "Invalid email or password"}}, 401);
    QJsonArray slugs;
    for (const QJsonObject &row : m_learners)
        slugs.append(row.value("slug"));
    // The role and uid put in here are what bootstrap(), learners() and the profile route later
    // read back through claimsOf().
    const QString token = mintJwt(QJsonObject{{"uid", kStaffUid}, {"tenantId", kTenant}, {"centreId", kCentre},
                                              {"role", "teacher"}, {"displayName", kStaffName}});
    return FakeReply::json(QJsonObject{{"kestrovaJwt", token},
                                       {"role", "teacher"},
                                       {"franchise_slug", kCentre},
                                       {"franchise_name", QStringLiteral("Pretoria East Reading")},
                                       {"user_slug", kStaffUid},
                                       {"studentSlugs", slugs}});
}

// Answers by role in three steps: a teacher gets the centre and its access, a caller without a
// role gets 401, and any other role is answered as the guardian.
FakeReply LocalWorld::bootstrap(const FakeRequest &request) const
{
    const QJsonObject claims = claimsOf(request);
    const QString role = claims.value("role").toString();
    if (role == QLatin1String("teacher"))
        return FakeReply::json(QJsonObject{{"tenantId", kTenant},
                                           {"role", "teacher"},
                                           {"centres", QJsonArray{QJsonObject{{"id", kCentre}, {"name", QStringLiteral("Pretoria East Reading")}}}},
                                           {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", kCentre}}}});
    // Tested before the guardian's answer, which would otherwise go to callers who have not signed
    // in.
    if (role.isEmpty())
        return FakeReply::json(QJsonObject{{"message", "Sign in first"}}, 401);
    return FakeReply::json(QJsonObject{{"tenantId", kTenant},
                                       {"uid", m_parentUid},
                                       {"role", "guardian"},
                                       {"centreId", kCentre},
                                       {"displayName", kParentName}});
}

FakeReply LocalWorld::learners(const FakeRequest &request) const
{
    const QString role = claimsOf(request).value("role").toString();
    QJsonArray rows;
    for (const QJsonObject &row : m_learners) {
        // A teacher gets every row; any other signed-in role gets just the linked learner's. The
        // rows gathered for a caller without a role are dropped by the check that follows.
        if (role == QLatin1String("teacher") || row.value("slug") == kLinkedSlug)
            rows.append(learnerRow(row));
    }
    if (role.isEmpty())
        return FakeReply::json(QJsonObject{{"message", "Sign in first"}}, 401);
    return FakeReply::json(rows);
}

// ---- the family ----

void LocalWorld::seedFamily()
{
    // Stored as a digest because sign-in requests arrive with their password already replaced by
    // conceal().
    m_firebase.addAccount(kParentEmail, passwordDigest(kParentPassword));
    // Read back from the new account. The custom token, the child token, the owner on the rewards
    // service and the parent's session all use this uid, so it has to be known before any of them
    // is set up.
    m_parentUid = m_firebase.account(kParentEmail).uid;
    // The return to Parent Mode signs the parent in again with a custom token.
    m_firebase.customTokens.insert(m_family.customToken, m_parentUid);
    m_family.setCapabilities(QJsonObject{{"familyHub", true}, {"playerPairing", true}});
    m_family.setFamilies({QJsonObject{{"id", kFamily}, {"name", "Dube family"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
    // Both children are the family's players already, each under the source a card of the parent's
    // home names it by: Thandi as the player this account made (her local id and her player on the
    // rewards service), Sipho as the centre's learner.
    QJsonObject thandi = FakeFamilyService::player(kHomePlayerId, kHomePlayer);
    thandi.insert("personalLocalId", kHomePlayerId);
    // The arcade id is derived from the home player's id in the same way as for the listed player
    // further down. Both must come from the same id, or the family's player and the one on the
    // rewards service would be two different children.
    thandi.insert(FakeFamilyService::kLinkSource,
                  QJsonObject{{"kind", "personal"}, {"arcadePlayerId", FakeRewardsService::personalCloudId(kHomePlayerId)}});
    QJsonObject siphoPlayer = FakeFamilyService::player(kLinkedSlug, kLinkedLearner);
    siphoPlayer.insert("sourceKind", "student");
    siphoPlayer.insert("centreId", kCentre);
    siphoPlayer.insert("studentSlug", kLinkedSlug);
    siphoPlayer.insert(FakeFamilyService::kLinkSource, QJsonObject{{"kind", "student"}, {"studentSlug", kLinkedSlug}});
    // Takes the two objects as they are now, so their extra keys have to be inserted before this
    // call.
    m_family.setPlayers(kFamily, {thandi, siphoPlayer});
    m_family.pairSecret = kPairingCode;
    // Names the child, the parent's uid, the tenant and the family, so it can be made only after
    // the parent account exists.
    m_family.pairToken = FakeFamilyService::childToken(kHomePlayerId, m_parentUid, kTenant, QStringLiteral("child-s1"), kFamily);

    // Thandi's home: the family hub and the rewarded arcade on, her arcade learner named.
    QJsonObject home = FakeFamilyService::player(kHomePlayerId, kHomePlayer);
    home.insert("progress", QJsonObject{{"source", "rewards_account"}});
    home.insert("arcadeId", kHomePlayerId);
    home.insert("capabilities", QJsonObject{{"zori", true}, {"arcade", true}, {"arcadeRewards", true}});
    m_family.home = home;
    m_family.zori().kidPlayerId = kHomePlayerId;

    // Her Reduz, a family reward she asked for, a reward idea and a running mission.
    FakeZori::Child &zori = m_family.zori().child(kHomePlayerId);
    zori.allowance = 20;
    zori.earned = 5;
    zori.starterAllowance = 50;
    zori.capabilities.insert("initialAllowance", true);
    zori.learner = kHomePlayerId;
    QJsonObject iceCream = FakeZori::reward(QStringLiteral("ice-cream"), 3);
    iceCream.insert("title", "Ice cream");
    QJsonObject park = FakeZori::reward(QStringLiteral("park"), 8);
    park.insert("title", "Afternoon at the park");
    zori.rewards = {iceCream, park};
    // The suggested 4 stars lie between the minimum of 2 and the maximum of 10; keep that order
    // when changing the numbers.
    zori.catalogue = {QJsonObject{{"id", "movie-night"}, {"kind", "reward"}, {"name", "Movie night"}, {"version", 1},
                                  {"suggestedStars", 4}, {"minimumStars", 2}, {"maximumStars", 10}}};
    QJsonObject rocketWords = FakeZori::mission(QStringLiteral("rocket-words"), 5);
    rocketWords.insert("title", "Rocket words");
    rocketWords.insert("verification", "server_completion");
    rocketWords.insert("activity", QJsonObject{{"kind", "arcade_practice"}, {"studentId", kHomePlayerId}, {"game", "word_rocket"},
                                               {"band", 1}, {"language", "en"}, {"minimumAccuracyPercent", 50},
                                               {"arcadeRewards", true}});
    QJsonObject tidy = FakeZori::mission(QStringLiteral("tidy-room"), 2);
    tidy.insert("title", "Tidy your room");
    // The order matters: seedRewards() writes the baseline revision into the first mission, which
    // has to be the arcade one that is verified by the server's completion.
    zori.missions = {rocketWords, tidy};
    // Refers to the reward above by its id and repeats its title and its price of 3 stars, so
    // these have to change together.
    zori.redemptions = {QJsonObject{{"id", "ice-cream-request"}, {"rewardId", "ice-cream"}, {"title", "Ice cream"},
                                    {"stars", 3}, {"status", "PENDING"}}};

    // The team shop: two things the family offers for Reduz.
    FakeTeamShop &shop = m_family.teamShop();
    shop.items = {FakeTeamShop::item(QStringLiteral("sticker-pack"), QStringLiteral("Sticker pack"), 4),
                  FakeTeamShop::item(QStringLiteral("book-token"), QStringLiteral("Book token"), 12, 3)};

    // Sipho's lessons at the centre, Tuesdays and Thursdays, for any window the program reads; an
    // attendance answer is kept and read back on its lesson.
    const QString sipho = kStudents + QLatin1Char('/') + kLinkedSlug;
    m_backend.overrideRoute("GET", sipho + QStringLiteral("/centre-schedule"), [this](const FakeRequest &request) {
        const QDate from = QDate::fromString(request.queryValue(QStringLiteral("fromDay")), Qt::ISODate);
        const QDate to = QDate::fromString(request.queryValue(QStringLiteral("toDay")), Qt::ISODate);
        // Refuses a missing or malformed day, a window that ends before it starts, and one whose
        // ends lie more than 400 days apart, which bounds the loop below. A window of a single day
        // is valid.
        if (!from.isValid() || !to.isValid() || to < from || from.daysTo(to) > 400)
            return FakeReply::json(QJsonObject{{"error", "fromDay and toDay are required"}}, 400);
        QJsonArray items;
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            // Qt counts Monday as 1, so 2 and 4 are Tuesday and Thursday. A window from a Monday
            // to the Sunday after it gives two lessons.
            if (day.dayOfWeek() != 2 && day.dayOfWeek() != 4)
                continue;
            const QString dayText = day.toString(Qt::ISODate);
            QJsonObject item{{"studentSlug", kLinkedSlug},    {"centreId", kCentre},
                             {"day", dayText},                {"slot", "15:00"},
                             {"endTime", "16:00"},            {"classSessionName", "Reading lesson"},
                             {"classSessionSlug", "reading"}, {"teachingSpaceName", "Blue room"},
                             {"teachingSpaceSlug", "blue-room"}};
            // Answers are found by the day's ISO text, so a request whose "day" is written in
            // another form is stored but never shows up on a lesson.
            if (const auto answer = m_scheduleAnswers.constFind(dayText); answer != m_scheduleAnswers.constEnd()) {
                item.insert("requestType", *answer);
                item.insert("requestStatus", "requested");
            }
            items.append(item);
        }
        return FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"requestsAvailable", true}, {"items", items}});
    });
    m_backend.route("POST", QStringLiteral("/v1/app/schedule-requests"), [this](const FakeRequest &request) {
        const QJsonObject body = request.json().toObject();
        // One answer is held for each day, and a later one replaces it. The learner is not stored:
        // the centre's reading of these answers in seedSchedule() puts the linked learner's slug
        // on all of them.
        m_scheduleAnswers.insert(body.value("day").toString(), body.value("requestType").toString());
        return FakeReply::json(QJsonObject{{"ok", true}});
    });

    // Thandi's own lessons this week in the family calendar's learning section, which Kid Mode reads.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    QJsonArray entries;
    // Offsets from Monday, giving Monday, Wednesday and Friday.
    for (int day : {0, 2, 4}) {
        const QString dayText = monday.addDays(day).toString(Qt::ISODate);
        const QJsonObject lesson{{"studentSlug", kHomePlayerId}, {"centreId", kCentre}, {"day", dayText},
                                 {"slot", "16:00"},              {"endTime", "16:30"},  {"classSessionName", "Reading practice"},
                                 {"teachingSpaceName", "Home"}};
        // The id and the key are made from the day, which is enough to keep them distinct because
        // there is one lesson on each day.
        entries.append(QJsonObject{{"id", "kid-lesson-" + dayText}, {"key", "kid-lesson-" + dayText}, {"kind", "lesson"},
                                   {"source", "learning"}, {"day", dayText}, {"playerIds", QJsonArray{kHomePlayerId}},
                                   {"lesson", lesson}});
    }
    m_family.calendarPages.insert(QStringLiteral("learning"), {QJsonObject{{"entries", entries}}});

    // The players this account makes are its own on the rewards service, Thandi first: a parent's
    // new device finds her there.
    m_rewards.personalOwnerUid = m_parentUid;
    m_rewards.personalTenantId = kTenant;
    m_rewards.addListedPlayer(FakeRewardsService::PersonalPlayer{
        FakeRewardsService::personalCloudId(kHomePlayerId), kHomePlayerId,
        QVariantMap{{"nickname", kHomePlayer}, {"schoolGrade", 1}}});

    // The centre the family's tenant names.
    m_backend.route("GET", QStringLiteral("/v1/tenants/t1/config"), [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"name", kCentreName},
                                           {"centres", QJsonArray{QJsonObject{{"slug", kCentre}, {"id", kCentre},
                                                                              {"franchiseName", kCentreName}}}}});
    });

    // The gateway's own session for the parent's Firebase sign-in.
    m_backend.route("POST", QStringLiteral("/v1/app/session"), [this](const FakeRequest &) {
        // The token is minted for each request with the guardian role, so bootstrap() answers it
        // with the parent's details and learners() with the one linked learner.
        return FakeReply::json(QJsonObject{
            {"kestrovaJwt", mintJwt(QJsonObject{{"uid", m_parentUid}, {"tenantId", kTenant}, {"centreId", kCentre},
                                                {"role", "guardian"}, {"sessionId", "parent-s1"},
                                                {"displayName", kParentName}, {"loginMode", "firebase"}})}});
    });

    // Sipho's centre documents: invoices (one new, one paid) and the inbox naming the new one.
    m_backend.overrideRoute("GET", sipho + QStringLiteral("/invoices"), [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"student_slug", kLinkedSlug},
                                           {"invoices", QJsonArray{CentreDocs::invoice("inv-7", "INV-7", "approved", "2026-12-14", 1),
                                                                   CentreDocs::invoice("inv-6", "INV-6", "paid", "2026-11-14", std::nullopt)}}});
    });
    // These ids have to match the invoice list above. Each PDF is drawn once, while the routes are
    // being made, and the same reply is served from then on.
    for (const char *id : {"inv-7", "inv-6"})
        m_backend.overrideRoute("GET", sipho + QStringLiteral("/invoices/%1/download").arg(QLatin1String(id)),
                                FakeReply::raw(textPdf(QStringLiteral("Invoice %1 — %2").arg(QLatin1String(id), kCentreName)),
                                               "application/pdf"));
    m_backend.overrideRoute("POST", sipho + QStringLiteral("/invoices/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    // The refId leads from the message to the invoice that is still open, so it must be an id the
    // invoice list contains.
    m_backend.route("GET", QStringLiteral("/v1/app/notifications"), [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "n-invoice"},
                                                                            {"destination", "invoice"},
                                                                            {"refId", "inv-7"},
                                                                            {"title", "Invoice INV-7 is ready"},
                                                                            {"studentSlug", kLinkedSlug},
                                                                            {"createdAt", "2026-12-15T10:00:00Z"},
                                                                            {"isNew", true}}}}});
    });
    m_backend.route("POST", QStringLiteral("/v1/app/notifications/*"), FakeReply::json(QJsonObject{{"ok", true}}));
}

// ---- the arcade and the rewards ----

void LocalWorld::seedRewards()
{
    // Every centre learner has a reward account with some progress and Revez to spend; Thandi's
    // home account starts empty.
    for (const QJsonObject &row : std::as_const(m_learners)) {
        const QString slug = row.value("slug").toString();
        RewardDocs account = RewardDocs::centreLearner(slug);
        // The same 80 goes into the purchases step and the account balance, so the two agree on
        // what is left to spend.
        account.withPolicy().withProgress().withPurchases({}, 80).set(QStringLiteral("account.balanceRevezUnits"), 80);
        m_rewards.setAccount(slug, account.map());
    }
    // Starts from the same builder as the centre's learners, so the experience with its parts, the
    // earned units and the balance are each set to zero explicitly.
    RewardDocs thandi = RewardDocs::centreLearner(kHomePlayerId);
    thandi.withPolicy()
        .withPurchases({}, 0)
        .withCarried({})
        .set(QStringLiteral("account.xp"), QVariantMap{{"total", 0}, {"lesson", 0}, {"arcade", 0}})
        .set(QStringLiteral("account.earnedRevezUnits"), 0)
        .set(QStringLiteral("account.balanceRevezUnits"), 0);
    m_rewards.setAccount(kHomePlayerId, thandi.map());
    FakeZori::Child &zori = m_family.zori().child(kHomePlayerId);
    // Taken by reference so that the insertion reaches the stored mission. first() needs a
    // non-empty list, which seedFamily() provides.
    QJsonObject &mission = zori.missions.first();
    // Asked for after the home player's account has been set. Without a revision the mission is
    // left with no baseline key at all.
    if (const auto revision = m_family.zori().accountRevision(kHomePlayerId))
        mission.insert("proofBaselineRevision", *revision);
}

// ---- the centre's week: roster, timetable and catch-ups ----

namespace {
// Slots of the centre's day as its roster draws it (45 minutes each).
const QStringList kSlots{QStringLiteral("14:15"), QStringLiteral("15:00"), QStringLiteral("15:45")};

// The slugs are what the class sessions below name as their teaching space, and the therapist is
// the seeded staff account.
QJsonArray teachingSpaces()
{
    return {QJsonObject{{"slug", "blue-room"}, {"name", "Blue room"}, {"capacity", 6}, {"colour", "#3b82f6"}, {"therapist_slug", "staff-1"}},
            QJsonObject{{"slug", "green-room"}, {"name", "Green room"}, {"capacity", 6}, {"colour", "#22c55e"}, {"therapist_slug", "staff-1"}}};
}

// rosterRows() writes these two slugs into its rows by language, so renaming one here leaves the
// rows pointing at no session.
QJsonArray classSessions()
{
    return {QJsonObject{{"slug", "reading-en"}, {"name", "Reading (English)"}, {"code", "RE"}, {"colour", "#3b82f6"},
                        {"duration", 60}, {"language", "en"}, {"level_code", "1"}, {"teaching_space_slug", "blue-room"}},
            QJsonObject{{"slug", "lees-af"}, {"name", "Lees (Afrikaans)"}, {"code", "LA"}, {"colour", "#22c55e"},
                        {"duration", 60}, {"language", "af"}, {"level_code", "1"}, {"teaching_space_slug", "green-room"}}};
}

// The list endpoints of the timetable wrap their array in an object under "items"; learners() by
// contrast answers with a bare array.
FakeReply items(const QJsonArray &list)
{
    return FakeReply::json(QJsonObject{{"items", list}});
}
} // namespace

// A day the centre has saved is returned exactly as saved, even when it is empty or falls on a
// weekend. Otherwise the rows are worked out from the learners' positions, so the same day gives
// the same roster each time.
QJsonArray LocalWorld::rosterRows(const QDate &day) const
{
    const QString iso = day.toString(Qt::ISODate);
    if (const auto saved = m_savedDays.constFind(iso); saved != m_savedDays.constEnd())
        return *saved;
    QJsonArray rows;
    const int weekday = day.dayOfWeek();
    if (weekday > 5)
        return rows;
    // Each learner comes twice a week, at the same hour; the class session follows the learner's
    // language. The rows name no teaching space: the roster shows them on the centre's own day.
    for (qsizetype i = 0; i < m_learners.size(); ++i) {
        // Position 0 comes on day 1 and day 3, Monday and Wednesday; position 4 on day 5 and,
        // since (4 + 2) % 5 + 1 = 2, on Tuesday. The two days are two apart in a cycle of five and
        // so never the same.
        if (int(i % 5) + 1 != weekday && int((i + 2) % 5) + 1 != weekday)
            continue;
        const QJsonObject &learner = m_learners.at(i);
        const bool afrikaans = learner.value("learning_language") == QLatin1String("Afrikaans");
        // The slot depends on the position alone, which gives a learner the same hour on both
        // days: position 4 takes 4 % 3 = 1, the 15:00 slot.
        rows.append(QJsonObject{{"slot", kSlots.at(int(i % kSlots.size()))},
                                {"student_slug", learner.value("slug")},
                                {"display_name", learner.value("name")},
                                {"day", iso},
                                {"week_day", QLocale(QLocale::English).dayName(weekday, QLocale::LongFormat)},
                                {"class_session_slug", afrikaans ? "lees-af" : "reading-en"},
                                {"status", "booked"},
                                {"target", "center"}});
    }
    return rows;
}

QJsonObject LocalWorld::rosterDay(const QDate &day) const
{
    return QJsonObject{{"day", day.toString(Qt::ISODate)},
                       {"week_day", QLocale(QLocale::English).dayName(day.dayOfWeek(), QLocale::LongFormat)},
                       {"rows", rosterRows(day)}};
}

// Leaves out removed catch-ups but keeps completed ones. Removal only sets a status, so the entry
// stays in m_catchups and its id can still be found by a later request.
QJsonArray LocalWorld::catchups() const
{
    QJsonArray list;
    for (const QJsonObject &catchup : m_catchups)
        if (catchup.value("status") != QLatin1String("removed"))
            list.append(catchup);
    return list;
}

void LocalWorld::seedSchedule()
{
    // Two learners missed a lesson earlier this week: a catch-up at the centre and one at home.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    // The student slugs have to be those of seeded learners. Both days are counted from this
    // week's Monday, so the entries fall in the current week on whatever day the world starts.
    m_catchups = {QJsonObject{{"slug", "catchup-1"}, {"id", "catchup-1"}, {"student_slug", "nomsa"},
                              {"day", monday.toString(Qt::ISODate)}, {"slot", "15:00"}, {"target", "center"},
                              {"title", "Missed lesson"}, {"status", "assigned"}},
                  QJsonObject{{"slug", "catchup-2"}, {"id", "catchup-2"}, {"student_slug", "tumelo"},
                              {"day", monday.addDays(1).toString(Qt::ISODate)}, {"slot", "14:00"}, {"target", "home"},
                              {"title", "Reading at home"}, {"body", "Read the story twice"}, {"status", "assigned"}}};
    // The next free number after the two entries above; a lower value would hand out an id already
    // in use.
    m_nextCatchup = 3;

    // A missing or malformed day falls back to today instead of an error. The lambda captures
    // nothing, so the routes below can hold their own copies after this method returns.
    const auto dayOf = [](const FakeRequest &request) {
        const QDate day = QDate::fromString(request.queryValue(QStringLiteral("day")), Qt::ISODate);
        return day.isValid() ? day : QDate::currentDate();
    };
    // The dashboard's reads go to the cloud origin itself, the node API's under "/v1/app".
    for (const QString &base : {QStringLiteral("/app"), QStringLiteral("/v1/app")}) {
        m_backend.route("GET", base + QStringLiteral("/roster/day"),
                        [this, dayOf](const FakeRequest &request) { return FakeReply::json(rosterDay(dayOf(request))); });
        // Put together anew for each request, so saved settings, roster days and catch-ups show up
        // at once. The totals for spaces and sessions are written as 2 and have to follow
        // teachingSpaces() and classSessions() when those change.
        m_backend.route("GET", base + QStringLiteral("/institution/dashboard"), [this, dayOf](const FakeRequest &request) {
            QJsonArray students;
            for (const QJsonObject &learner : std::as_const(m_learners))
                students.append(QJsonObject{{"slug", learner.value("slug")}, {"display_name", learner.value("name")},
                                            {"level_code", learner.value("online_level")}, {"story_code", learner.value("online_story")}});
            const QDate day = dayOf(request);
            return FakeReply::json(QJsonObject{
                {"summary", QJsonObject{{"kind", "institution"}, {"title", kCentreName},
                                        {"subtitle", QLocale(QLocale::English).dayName(day.dayOfWeek())},
                                        {"total_students", students.size()}, {"total_spaces", 2}, {"total_sessions", 2},
                                        {"total_catchups", catchups().size()}, {"active_day_iso", day.toString(Qt::ISODate)}}},
                {"teaching_spaces", teachingSpaces()},
                {"class_sessions", classSessions()},
                {"catchups", catchups()},
                {"students", students},
                {"roster_day", rosterDay(day)}});
        });
        m_backend.route("GET", base + QStringLiteral("/catchups"), [this](const FakeRequest &) { return items(catchups()); });
    }
    // The parent's attendance answers, as the centre reads them.
    m_backend.route("GET", QStringLiteral("/v1/app/schedule-requests"), [this](const FakeRequest &) {
        QJsonArray answers;
        // Reads the map that the parent's POST fills in seedFamily(), which is how an answer given
        // at home reaches the centre.
        for (auto answer = m_scheduleAnswers.cbegin(); answer != m_scheduleAnswers.cend(); ++answer)
            answers.append(QJsonObject{{"studentSlug", kLinkedSlug}, {"day", answer.key()}, {"requestType", answer.value()},
                                       {"status", "requested"}});
        return items(answers);
    });
    m_backend.route("GET", QStringLiteral("/v1/app/catchup-assignments"), [this](const FakeRequest &) { return items(catchups()); });
    m_backend.route("GET", QStringLiteral("/v1/app/teaching-space/list"), [](const FakeRequest &) { return items(teachingSpaces()); });
    m_backend.route("GET", QStringLiteral("/v1/app/class-session/list"), [](const FakeRequest &) { return items(classSessions()); });
    m_backend.route("GET", QStringLiteral("/v1/app/franchise/c1/class_sessions"), [](const FakeRequest &) { return items(classSessions()); });

    // What the centre changes on its roster is the roster from then on.
    m_backend.route("POST", QStringLiteral("/v1/app/schedule/sync-day"), [this](const FakeRequest &request) {
        const QJsonObject body = request.json().toObject();
        const QDate day = QDate::fromString(body.value("day").toString(), Qt::ISODate);
        if (!day.isValid() || !body.value("rows").isArray())
            return FakeReply::json(QJsonObject{{"error", "day and rows are required"}}, 400);
        // Replaces the whole day, so a learner missing from the posted rows is gone from that day.
        // The key is written from the parsed date, in the same form rosterRows() looks up.
        m_savedDays.insert(day.toString(Qt::ISODate), body.value("rows").toArray());
        return FakeReply::json(QJsonObject{{"ok", true}});
    });
    // Acknowledged without touching m_savedDays; the roster itself changes through sync-day.
    for (const char *path : {"/v1/app/roster/move", "/v1/app/roster/remove"})
        m_backend.route("POST", QLatin1String(path), FakeReply::json(QJsonObject{{"ok", true}}));
    m_backend.route("POST", QStringLiteral("/v1/app/catchup-assignments"), [this](const FakeRequest &request) {
        // The posted object is kept whole, so fields such as a title or a body come back in the
        // lists. The id, slug and status are set afterwards and override whatever the client sent.
        QJsonObject catchup = request.json().toObject();
        // The first catch-up added after the seed becomes "catchup-3". The counter only goes up,
        // so a removed entry's id is not reused.
        const QString id = QStringLiteral("catchup-%1").arg(m_nextCatchup++);
        catchup.insert("slug", id);
        catchup.insert("id", id);
        // Accepts either spelling of the learner's key and stores the one the seeded entries use;
        // when both are sent, student_slug stays as it is.
        if (catchup.contains("studentSlug") && !catchup.contains("student_slug"))
            catchup.insert("student_slug", catchup.value("studentSlug"));
        catchup.insert("status", "assigned");
        m_catchups.append(catchup);
        return FakeReply::json(QJsonObject{{"item", catchup}, {"id", id}});
    });
    m_backend.route("POST", QStringLiteral("/v1/app/catchup-assignments/*"), [this](const FakeRequest &request) {
        const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
        // Splitting "/v1/app/catchup-assignments/catchup-3/completed" without empty parts gives
        // five pieces, with the id at index 3 and the action at index 4. A path with more or fewer
        // pieces is answered with 404.
        if (parts.size() != 5)
            return FakeReply::empty(404);
        // Walks the list by reference because the insertions have to change the stored entry. The
        // first match ends the search; an id that is not found falls through to the 404 below.
        for (QJsonObject &catchup : m_catchups) {
            if (catchup.value("id").toString() != parts.at(3))
                continue;
            if (parts.at(4) == QLatin1String("completed")) {
                catchup.insert("status", "completed");
                // With no result in the request this stores an undefined value, and QJsonObject
                // then drops the key instead of keeping an empty one.
                catchup.insert("result", request.json().toObject().value("result"));
            } else if (parts.at(4) == QLatin1String("removed")) {
                catchup.insert("status", "removed");
            }
            return FakeReply::json(QJsonObject{{"ok", true}});
        }
        return FakeReply::json(QJsonObject{{"error", "Unknown catch-up"}}, 404);
    });
}
