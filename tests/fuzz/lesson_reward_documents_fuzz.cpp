// Lesson reward session documents and claim answers come from the rewards service or the device's
// journal: verifying one must never crash, and an accepted session must verify again from its
// stored form to an equal session.
#include "reward_fuzz_support.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "core/utils/exact_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const QString kFuzzScope = QStringLiteral("[\"u1\",\"t1\",null]");

// The baseline lesson: fuzzSession is verified against it, and fuzzSessionDocument falls back to
// it when a document's own manifest does not build. The three nullopt arguments leave the optional
// files and ticket group unset.
const QVariantMap &fuzzManifest()
{
    static const QVariantMap manifest = lessonRewardManifest(
        QStringLiteral("English"), 3, QStringLiteral("Cat Tale"), QStringLiteral("ML51"), std::nullopt, std::nullopt, std::nullopt,
        {QStringLiteral("eye_kinetics"), QStringLiteral("reading"), QStringLiteral("spelling")});
    return manifest;
}

// Built on the first claim answer, inside the try of fuzzClaimAnswer. The literal must therefore
// stay acceptable to parse: a FormatException from here would be swallowed there, and no answer
// would get as far as being read.
const LessonRewardSession &fuzzSession()
{
    // The literal has to agree with the arguments that follow it: its manifest repeats
    // fuzzManifest's sections, language, level 3, story and file, its sessionId is the "s-1"
    // passed last, and its null assignmentId matches the nullopt. Change both sides together.
    // Three sections are listed, but only reading and spelling have assessments, with 5 and 10
    // questions.
    static const LessonRewardSession session = LessonRewardSession::parse(
        reward_fuzz::jsonMap(R"({"sessionId":"s-1","assignmentId":null,"accountId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","schemeId":"scheme-1","migrationId":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","policyFingerprint":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd","issuedAtMs":1000,"expiresAtMs":2000,"manifest":{"sections":["eye_kinetics","reading","spelling"],"language":"English","level":3,"story":"Cat Tale","perceptReadingFile":"ML51"},"assessments":{"reading":{"assetPath":"assets/LEVEL3/Cat Tale.BGP","assetSha256":"1111111111111111111111111111111111111111111111111111111111111111","contentHash":"2222222222222222222222222222222222222222222222222222222222222222","questionCount":5},"spelling":{"assetPath":"assets/LEVEL3/Cat Tale.SPL","assetSha256":"1111111111111111111111111111111111111111111111111111111111111111","contentHash":"2222222222222222222222222222222222222222222222222222222222222222","questionCount":10}}})"),
        reward_fuzz::accountWithProgress(), std::nullopt, fuzzManifest(), kFuzzScope, QStringLiteral("s-1"));
    return session;
}

void fuzzSessionDocument(const QVariantMap &document)
{
    // Expect the document's own lesson where it builds, so that more documents reach the later checks.
    QVariantMap expected = fuzzManifest();
    // expected is assigned only once lessonRewardManifest has returned, so a refused manifest
    // leaves the baseline in place. Missing fields do not throw by themselves: they turn into
    // empty strings, level 0 or an empty section list, and it is left to lessonRewardManifest to
    // judge them.
    try {
        const QVariantMap own = document.value(QStringLiteral("manifest")).toMap();
        QStringList sections;
        for (const QVariant &section : own.value(QStringLiteral("sections")).toList())
            sections.append(section.toString());
        // Accepts real strings only: a number 7 or a null gives nullopt, not the text "7" or an
        // empty string. The required fields, by contrast, go through QVariant's conversions.
        auto optional = [&](const char *key) {
            const QVariant value = own.value(QLatin1String(key));
            return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        expected = lessonRewardManifest(own.value(QStringLiteral("language")).toString(), own.value(QStringLiteral("level")).toLongLong(),
                                        own.value(QStringLiteral("story")).toString(),
                                        own.value(QStringLiteral("perceptReadingFile")).toString(), optional("perceptSpellingFile"),
                                        optional("perceptSpellingAdvFile"), optional("ticketGroup"), sections);
    } catch (const FormatException &) {
    }
    // The assignment and session id to expect also come from the document, since fixed ones would
    // hardly ever match arbitrary input. An assignmentId that is not a string counts as none.
    const std::optional<QString> assignment = document.value(QStringLiteral("assignmentId")).typeId() == QMetaType::QString
        ? std::optional<QString>(document.value(QStringLiteral("assignmentId")).toString())
        : std::nullopt;
    const QString requestId = document.value(QStringLiteral("sessionId")).toString();
    try {
        const LessonRewardSession session
            = LessonRewardSession::parse(document, reward_fuzz::accountWithProgress(), assignment, expected, kFuzzScope, requestId);
        // Goes through text and not just through the map, so the writer and the parser of the
        // stored form are exercised too.
        const std::optional<QVariant> stored = ExactJson::parse(ExactJson::write(session.toJson()));
        if (!stored)
            std::abort();
        // Every argument but the document is the same as in the first parse, so a difference
        // between the two sessions can only come from the stored form.
        const LessonRewardSession again
            = LessonRewardSession::parse(stored->toMap(), reward_fuzz::accountWithProgress(), assignment, expected, kFuzzScope, requestId);
        if (!(again == session))
            std::abort();
        // Looks up each section the session itself lists; the results are dropped, as only the
        // calls matter.
        for (const QString &section : session.sections())
            session.assessment(section);
    } catch (const FormatException &) {
    }
}

void fuzzClaimAnswer(const QVariantMap &answer)
{
    // Each answer is read twice, once as a claim for "reading" and once with no section. The try
    // is inside the loop, so a refusal of the first reading does not skip the second.
    for (const std::optional<QString> &section : {std::optional<QString>(QStringLiteral("reading")), std::optional<QString>()}) {
        try {
            LessonRewardResult::parse(answer, reward_fuzz::accountWithProgress(), section, fuzzSession(), QStringLiteral("amy"));
        } catch (const FormatException &) {
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QVariant> value = ExactJson::parse(bytes);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return 0;
    // Both calls catch FormatException themselves, so a document refused as a session is still
    // tried as a claim answer.
    fuzzSessionDocument(value->toMap());
    fuzzClaimAnswer(value->toMap());
    return 0;
}
