/*
 * Supplies the reward fuzzers with a cloud origin setting and two learner accounts. Each account
 * starts as fixed JSON text, which jsonMap() turns into a map and RewardAccountSnapshot verifies
 * on the first call. The snapshot is then kept in a function static and handed out by const
 * reference, so all callers share one instance and must not expect a fresh one.
 */
#include "reward_fuzz_support.h"

#include "core/app_config.h"
#include "core/utils/exact_json.h"

// Store item pictures resolve against the cloud origin; the fuzzers link no configuration.
QString AppConfig::cloudApiOrigin()
{
    return QStringLiteral("https://cloud.example");
}

namespace reward_fuzz {
namespace {
// Verifies the text for student "amy" of tenant "t1", so an account text added here has to name
// those same ids.
RewardAccountSnapshot readAccount(const char *text)
{
    return RewardAccountSnapshot::fromJson(jsonMap(text), QStringLiteral("amy"), QStringLiteral("t1"));
}
} // namespace

QVariantMap jsonMap(const QByteArray &text)
{
    // A failed parse becomes an invalid QVariant, and toMap() turns that, or a value such as a
    // list, into an empty map. No case needs an exception.
    return ExactJson::parse(text).value_or(QVariant()).toMap();
}

const RewardAccountSnapshot &accountWithProgress()
{
    // The amounts agree with each other: 100 lesson and 50 arcade xp make 150, and 1000 earned
    // less 300 spent leaves 700, where the 300 is the price of the single purchase. Keep these
    // sums intact when changing a number.
    static const RewardAccountSnapshot account = readAccount(
        R"({"status":"active","schemaVersion":1,"requestedStudentId":"amy",)"
        R"("accountId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","revision":5,)"
        R"("account":{"scope":{"tenantId":"t1","studentId":"student-amy","centreId":"centre-1"},)"
        R"("schemeId":"scheme-1",)"
        R"("migrationId":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","xp":{"total":150,)"
        R"("lesson":100,"arcade":50},"earnedRevezUnits":1000,"spentRevezUnits":300,"balanceRevezUnits":700,)"
        R"("carriedCosmeticIds":["title_moon"],)"
        R"("schemePurchases":[{"id":"store_00000000000000000000000000000001","priceUnits":300}]},)"
        R"("equipped":{"avatar":"avatar_profile"},"capabilities":{"earn":true,"purchase":true,"equip":true},)"
        R"("policy":{"id":"policy-1",)"
        R"("fingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"},)"
        R"("progress":{"dayStreak":3,"achievements":["first-lesson","bee-streak"]}})");
    return account;
}

const RewardAccountSnapshot &accountWithFrame()
{
    // The worn frame "frame_orbit" is also listed among the carried cosmetics, so the learner owns
    // what is equipped. Revision 5 is the lowest revision the mission fuzzer lets an accepted
    // receipt return.
    static const RewardAccountSnapshot account = readAccount(
        R"({"status":"active","schemaVersion":1,"requestedStudentId":"amy",)"
        R"("accountId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","revision":5,)"
        R"("account":{"scope":{"tenantId":"t1","studentId":"student-amy","centreId":"centre-1"},)"
        R"("schemeId":"scheme-1",)"
        R"("migrationId":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","xp":{"total":150,)"
        R"("lesson":100,"arcade":50},"earnedRevezUnits":1000,"spentRevezUnits":300,"balanceRevezUnits":700,)"
        R"("carriedCosmeticIds":["title_moon","frame_orbit"],)"
        R"("schemePurchases":[{"id":"store_00000000000000000000000000000001","priceUnits":300}]},)"
        R"("equipped":{"avatar":"avatar_profile","frame":"frame_orbit"},"capabilities":{"earn":true,)"
        R"("purchase":true,"equip":true},"policy":{"id":"policy-1",)"
        R"("fingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"}})");
    return account;
}
} // namespace reward_fuzz
