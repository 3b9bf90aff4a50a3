// Feeds arbitrary bytes through the dashboard contract's JSON readers and checks that whatever they
// read is written and read back unchanged, and survives the trip through the records.
#include "backend/app_contract/dashboard_dtos.h"
#include "backend/app_contract/dashboard_models.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Relies on the type's own operator==: a field that equality covers and that toJson or fromJson
// drops or alters ends the run.
template<typename Dto>
void checkRewrite(const Dto &dto)
{
    if (!(Dto::fromJson(dto.toJson()) == dto))
        std::abort();
}

template<typename Dto>
void checkThroughRecord(const Dto &dto)
{
    if (!(dto.toDomain().toDto() == dto))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Text that is not a JSON object goes in as an array, and unparsable text as an empty one, so
    // the readers below run on every input.
    const QJsonObject body = contract_json::asMap(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));

    const DashboardSnapshotDto snapshot = DashboardSnapshotDto::fromJson(body);
    checkRewrite(snapshot);
    if (snapshot.toCompactJson() != QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact))
        std::abort();
    // The record takes its kind from the argument and does not carry rosterOverrideVersion, so the
    // way back yields "parent" and false whatever was read. The copy gets those two values first;
    // every other compared field must survive.
    DashboardSnapshotDto expected = snapshot;
    expected.summary.kind = QStringLiteral("parent");
    if (expected.rosterDay)
        expected.rosterDay->rosterOverrideVersion = false;
    if (!(snapshot.toDomain(DashboardKind::parent).toDto() == expected))
        std::abort();

    const CatchupDto catchup = CatchupDto::fromJson(body);
    checkRewrite(catchup);
    checkThroughRecord(catchup);
    const RosterRowDto row = RosterRowDto::fromJson(body);
    checkRewrite(row);
    checkThroughRecord(row);
    const RosterDayDto day = RosterDayDto::fromJson(body);
    checkRewrite(day);
    return 0;
}
