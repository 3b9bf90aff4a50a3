// Feeds arbitrary JSON objects through the timetable records' readers and writers.
#include "core/app_exception.h"
#include "features/centre/dashboard/timetable/timetable_models.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void readProfile(const QJsonObject &object)
{
    // Declared outside the try block so that only the first read may refuse the input. The later
    // reads take the profile's own output, and an exception from them is left uncaught and fails
    // the run.
    TimetableProfile profile;
    try {
        profile = TimetableProfile::fromJson(object);
    } catch (const FormatException &) {
        return;
    }
    // A blank id is filled from the slugs on the way back; after that the text is stable.
    const QJsonObject written = profile.toJson();
    const QJsonObject again = TimetableProfile::fromJson(written).toJson();
    // With a blank id the first two texts may differ, so they are compared only when an id was
    // given. The check after this one holds for both cases, since by then the id has been filled
    // in.
    if (!profile.profileId.isEmpty() && again != written)
        std::abort();
    if (TimetableProfile::fromJson(again).toJson() != again)
        std::abort();
    for (auto it = profile.slotSessionAssignments.begin(); it != profile.slotSessionAssignments.end(); ++it) {
        // Takes the part of the key after the last bar: "a|b" gives "b", and a key without a bar
        // is used whole.
        const QString slot = it.key().section(QLatin1Char('|'), -1);
        // Two Mondays one week apart, then two dates far from the present, so the week arithmetic
        // is also tried at its far ends.
        for (const QDate &day : {QDate(2025, 3, 3), QDate(2025, 3, 10), QDate(1970, 1, 1), QDate(9999, 12, 31)})
            (void)recurringSlotSession(profile.slotSessionAssignments, day, slot);
    }
    for (const TimetableSpecialSession &session : profile.specialSessions)
        (void)session.foreground();
    (void)parseTimetableColor(profile.teachingSpaceColour, QColor(0x67, 0x3A, 0xB7));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData() does not copy the input. That is enough here because the byte array is needed
    // only while fromJson() parses it.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();
    readProfile(object);

    // From here on no exception is caught, so these readers have to cope with any JSON object.
    const ClassSessionSummary session = ClassSessionSummary::fromJson(object);
    const QJsonObject sessionJson = session.toJson();
    // The comparison is between two written forms, not with the input, because reading may drop or
    // normalise fields. What was written once must come back unchanged.
    if (ClassSessionSummary::fromJson(sessionJson).toJson() != sessionJson)
        std::abort();
    const TeachingSpaceSummary space = TeachingSpaceSummary::fromJson(object);
    const QJsonObject spaceJson = space.toJson();
    if (TeachingSpaceSummary::fromJson(spaceJson).toJson() != spaceJson)
        std::abort();
    (void)space.colorValue();
    const TimetableSpecialSession special = TimetableSpecialSession::fromJson(object);
    const QJsonObject specialJson = special.toJson();
    if (TimetableSpecialSession::fromJson(specialJson).toJson() != specialJson)
        std::abort();
    (void)TimetableTherapist::fromJson(object);
    return 0;
}
