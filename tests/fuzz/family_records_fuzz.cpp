// Feeds arbitrary JSON objects to the family records' readers: each either reads the object or
// throws TypeError, and what it reads is consistent.
#include "core/app_exception.h"
#include "features/family/client/family_records.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Swallows TypeError alone, so one reader's refusal does not stop the next; an exception of
// another type escapes and ends the run.
template<typename Read>
void tryRead(Read read)
{
    try {
        read();
    } catch (const TypeError &) {
    }
}

void checkPlayer(const FamilyPlayer &player)
{
    // Without rewards, both xp and balance must test false.
    if (!player.hasRewards() && (player.xp() || player.balanceUnits()))
        std::abort();
    // An absent grade is fine; a present one must lie in 0 to 12, both ends included.
    if (player.schoolGrade() && (*player.schoolGrade() < 0 || *player.schoolGrade() > 12))
        std::abort();
    // The profile must hold the school_grade key exactly when the player has a grade, neither more
    // nor less.
    if (player.arcadeProfile().contains(QStringLiteral("school_grade")) != player.schoolGrade().has_value())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData borrows the fuzzer's buffer without copying it, which holds because data
    // outlives this call.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();
    tryRead([&] { checkPlayer(FamilyPlayer::fromJson(object)); });
    tryRead([&] { (void)FamilySummary::fromJson(object); });
    tryRead([&] { (void)FamilyLinkCandidate::fromJson(object); });
    // Players read as part of a page must keep the same rules as one read alone.
    tryRead([&] {
        for (const FamilyPlayer &player : FamilyPage<FamilyPlayer>::fromJson(object).items)
            checkPlayer(player);
    });
    tryRead([&] { (void)FamilyPage<FamilySummary>::fromJson(object); });
    tryRead([&] { (void)FamilyPage<FamilyLinkCandidate>::fromJson(object); });
    return 0;
}
