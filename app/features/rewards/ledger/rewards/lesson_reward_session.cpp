/*
 * Checks reward session documents and claim receipts field by field and builds a
 * LessonRewardSession or LessonRewardResult only when everything agrees. lessonRewardManifest
 * produces the one canonical manifest form, and session parsing rebuilds the received manifest
 * through it before comparing bytes. A parsed session is then an input to receipt parsing, which
 * takes the section list, event id and policy fingerprint from it. A failed check in this code
 * throws FormatException with a fixed message, and no partly checked object is returned.
 */
#include "features/rewards/ledger/rewards/lesson_reward_session.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

// An exact match with this marker switches on the checks for prepared sessions. If the value
// changed, stored sessions carrying the old text would be read as ordinary ones and their
// unavailable assessments would no longer be counted.
const QString LessonRewardSession::kLocalPreparation = QStringLiteral("lesson-offline-v1");

namespace {
// Equals 2^53 - 1, up to which a double holds every integer exactly. The limit also keeps the sum
// of two receipt counts far below the qint64 maximum.
constexpr qint64 kLrsMaxCount = 9007199254740991LL;

const QString kLrsNeedsVerification = QStringLiteral("This lesson needs assessment verification.");
const QString kLrsUnverifiedLesson = QStringLiteral("The reward lesson could not be verified.");
const QString kLrsLessonChanged = QStringLiteral("The assigned lesson changed.");
const QString kLrsAssessmentSet = QStringLiteral("Missing or unexpected assessment.");
const QString kLrsInvalidAssessment = QStringLiteral("Invalid issued assessment.");
const QString kLrsInvalidTicket = QStringLiteral("Invalid saved Ticket selection.");
const QString kLrsInvalidEstimate = QStringLiteral("Invalid local assessment estimate.");
const QString kLrsUnverifiedReceipt = QStringLiteral("The Lesson reward receipt could not be verified.");

// The noreturn attribute tells the compiler that code after a failed check is not reached, so
// callers need no return statement after refusing.
[[noreturn]] void lrsRefuse(const QString &message)
{
    throw FormatException(message);
}

// Compares the stored type because toString() converts: a numeric 5 would otherwise pass as the
// text 5. The map and list tests are strict for the same reason, as toMap() and toList() turn an
// unsuitable value into an empty container.
bool lrsIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool lrsIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool lrsIsList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

// ^[a-f0-9]{64}$
bool lrsIsHex64(const QVariant &value)
{
    if (!lrsIsText(value))
        return false;
    const QString text = value.toString();
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               const char16_t u = c.unicode();
               return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
           });
}

bool lrsIsLetter(const QVariant &value)
{
    if (!lrsIsText(value))
        return false;
    const QString text = value.toString();
    // The size is tested first because front() must not be called on an empty string. Only ASCII a
    // to z passes, so capitals and accented letters are refused.
    return text.size() == 1 && text.front().unicode() >= u'a' && text.front().unicode() <= u'z';
}

// Requires a text as well as equal content, so an absent field does not match even when the
// expected string is empty.
bool lrsTextEquals(const QVariant &value, const QString &expected)
{
    return lrsIsText(value) && value.toString() == expected;
}

// A text, or none for null or absence; any other type refuses with `message`.
std::optional<QString> lrsOptionalText(const QVariantMap &map, const QString &key, const QString &message)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || ExactJson::isNull(value))
        return std::nullopt;
    if (!lrsIsText(value))
        lrsRefuse(message);
    return value.toString();
}

// One of the ten receipt counts, or refusal.
qint64 lrsReceiptCount(const QVariantMap &receipt, const QString &key)
{
    const QVariant value = receipt.value(key);
    // The type is checked before conversion, since toLongLong() returns 0 for values it cannot
    // convert and a missing count would then look like a real zero.
    if (!ExactJson::isInteger(value) || value.toLongLong() < 0 || value.toLongLong() > kLrsMaxCount)
        lrsRefuse(kLrsUnverifiedReceipt);
    return value.toLongLong();
}

// The manifest of a document, rebuilt; wrong types refuse like refused values.
QVariantMap lrsRebuildManifest(const QVariantMap &manifest)
{
    // Only the known keys are looked up, so extra keys in the received manifest vanish from the
    // rebuilt one. The required fields are checked for type before conversion, and the values
    // themselves are judged by lessonRewardManifest.
    const QVariant level = manifest.value(QStringLiteral("level"));
    const QVariant language = manifest.value(QStringLiteral("language"));
    const QVariant story = manifest.value(QStringLiteral("story"));
    const QVariant reading = manifest.value(QStringLiteral("perceptReadingFile"));
    const QVariant sectionList = manifest.value(QStringLiteral("sections"));
    if (!ExactJson::isInteger(level) || !lrsIsText(language) || !lrsIsText(story) || !lrsIsText(reading) || !lrsIsList(sectionList))
        lrsRefuse(kLrsNeedsVerification);
    QStringList sections;
    for (const QVariant &section : sectionList.toList()) {
        if (!lrsIsText(section))
            lrsRefuse(kLrsNeedsVerification);
        sections.append(section.toString());
    }
    return lessonRewardManifest(language.toString(), level.toLongLong(), story.toString(), reading.toString(),
                                lrsOptionalText(manifest, QStringLiteral("perceptSpellingFile"), kLrsNeedsVerification),
                                lrsOptionalText(manifest, QStringLiteral("perceptSpellingAdvFile"), kLrsNeedsVerification),
                                lrsOptionalText(manifest, QStringLiteral("ticketGroup"), kLrsNeedsVerification), sections);
}

// Does no type check: entries are converted with toString(), and a value that is no list gives an
// empty result. Callers must check the entries themselves or pass a list that was already
// verified.
QStringList lrsTexts(const QVariant &list)
{
    QStringList texts;
    for (const QVariant &entry : list.toList())
        texts.append(entry.toString());
    return texts;
}
} // namespace

namespace LessonRewardSections {
// The set of section ids a manifest may contain. Its order has no effect on manifests, because
// lessonRewardManifest sorts the ids it is given.
const QStringList &all()
{
    static const QStringList ids{QStringLiteral("eye_kinetics"), QStringLiteral("perceptual_reading"),
                                 QStringLiteral("writing"),      QStringLiteral("practice_spelling"),
                                 QStringLiteral("spelling"),     QStringLiteral("perceptual_spelling"),
                                 QStringLiteral("perceptual_spelling_adv"), QStringLiteral("reading"),
                                 QStringLiteral("ticket")};
    return ids;
}

// The sections that need an issued assessment, or an unavailable entry in a prepared session.
// Membership also selects the higher XP ceiling for receipts, so adding an id here changes both
// checks.
const QStringList &assessed()
{
    static const QStringList ids{QStringLiteral("spelling"), QStringLiteral("perceptual_spelling"),
                                 QStringLiteral("perceptual_spelling_adv"), QStringLiteral("reading"),
                                 QStringLiteral("ticket")};
    return ids;
}

bool isKnown(const QString &section)
{
    return all().contains(section);
}

bool isAssessed(const QString &section)
{
    return assessed().contains(section);
}

// Feeds the receipt ceilings: eye_kinetics, writing and reading together weigh 1 + 2 + 5 = 8. An
// unknown id would also weigh 2, so ids have to be checked with isKnown beforehand, as the
// manifest does.
int weight(const QString &section)
{
    if (section == QLatin1String("eye_kinetics"))
        return 1;
    if (section == QLatin1String("reading"))
        return 5;
    return 2;
}
} // namespace LessonRewardSections

// Hashes the written JSON bytes and returns 64 lowercase hex digits. Two values share a hash when
// ExactJson writes them alike, so a change in its output would change the event ids built from it.
QString contentHash(const QVariant &value)
{
    return QString::fromLatin1(QCryptographicHash::hash(ExactJson::write(value), QCryptographicHash::Sha256).toHex());
}

// Validates the lesson's settings and returns them in canonical form. Equal lessons must give
// equal bytes here, because LessonRewardSession::parse compares manifests in written form.
QVariantMap lessonRewardManifest(const QString &language, qint64 level, const QString &story,
                                 const QString &perceptReadingFile,
                                 const std::optional<QString> &perceptSpellingFile,
                                 const std::optional<QString> &perceptSpellingAdvFile,
                                 const std::optional<QString> &ticketGroup, const QStringList &sections)
{
    // Sorting a copy makes the caller's order irrelevant and puts duplicates side by side, which
    // adjacent_find needs in order to detect them.
    QStringList sorted = sections;
    std::sort(sorted.begin(), sorted.end());
    const bool sectionsValid = !sorted.isEmpty()
        && std::adjacent_find(sorted.cbegin(), sorted.cend()) == sorted.cend()
        && std::all_of(sorted.cbegin(), sorted.cend(), &LessonRewardSections::isKnown);
    const bool languageValid = language == QLatin1String("English") || language == QLatin1String("Afrikaans");
    const bool readingValid = perceptReadingFile == QLatin1String("ML51") || perceptReadingFile == QLatin1String("ML52")
        || perceptReadingFile == QLatin1String("ML53");
    // An empty section list, a duplicate or an unknown id refuses the lesson, as does a level
    // outside 1 to 100. The story is trimmed only for the blank test and is kept below with its
    // original spaces.
    if (!sectionsValid || !languageValid || level < 1 || level > 100 || story.trimmed().isEmpty() || !readingValid)
        lrsRefuse(kLrsNeedsVerification);

    QVariantMap manifest{
        {QStringLiteral("sections"), QVariantList(sorted.cbegin(), sorted.cend())},
        {QStringLiteral("language"), language},
        {QStringLiteral("level"), level},
        {QStringLiteral("story"), story},
        {QStringLiteral("perceptReadingFile"), perceptReadingFile},
    };
    const QString defaultFile = QStringLiteral("DA1");
    // Optional keys are written only when their section is part of the lesson. A file name passed
    // for an absent section is dropped, so it cannot make two otherwise equal manifests differ.
    if (sorted.contains(QLatin1String("perceptual_spelling")))
        manifest.insert(QStringLiteral("perceptSpellingFile"), perceptSpellingFile.value_or(defaultFile));
    // Falls back in two steps: without a file of its own the advanced section takes the given
    // perceptSpellingFile, and only without that one the default. The fallback works even if
    // perceptual_spelling is not in the lesson.
    if (sorted.contains(QLatin1String("perceptual_spelling_adv")))
        manifest.insert(QStringLiteral("perceptSpellingAdvFile"),
                        perceptSpellingAdvFile.value_or(perceptSpellingFile.value_or(defaultFile)));
    if (sorted.contains(QLatin1String("ticket")))
        manifest.insert(QStringLiteral("ticketGroup"), ticketGroup.value_or(QStringLiteral("1")));
    return manifest;
}

// Derives the only asset path a session may name for a section. For English, level 3 and a story
// called Fox, spelling gives assets/LEVEL3/Fox.SPL; for Afrikaans the folder is VLAK3.
QString lessonAssessmentAssetPath(const QVariantMap &manifest, const QString &section)
{
    const QString prefix = manifest.value(QStringLiteral("language")).toString() == QLatin1String("Afrikaans")
        ? QStringLiteral("VLAK")
        : QStringLiteral("LEVEL");
    const QString folder = QStringLiteral("assets/") + prefix + QString::number(manifest.value(QStringLiteral("level")).toLongLong())
        + QLatin1Char('/') + manifest.value(QStringLiteral("story")).toString();
    if (section == QLatin1String("spelling"))
        return folder + QStringLiteral(".SPL");
    if (section == QLatin1String("reading"))
        return folder + QStringLiteral(".BGP");
    if (section == QLatin1String("perceptual_spelling"))
        return QStringLiteral("assets/PERSEP/Pspelling/") + manifest.value(QStringLiteral("perceptSpellingFile")).toString()
            + QStringLiteral(".SPL");
    if (section == QLatin1String("perceptual_spelling_adv"))
        return QStringLiteral("assets/PERSEP/Pspelling/") + manifest.value(QStringLiteral("perceptSpellingAdvFile")).toString()
            + QStringLiteral(".SPL");
    // All groups share one file, so the group is named after the number sign to keep the paths of
    // different groups distinct.
    if (section == QLatin1String("ticket"))
        return QStringLiteral("assets/ticket/GROUPS.CKT#group-") + manifest.value(QStringLiteral("ticketGroup")).toString();
    // Sections without an assessment have no asset and give a null string; session parsing asks
    // only for assessed ones.
    return QString();
}

// Accepts a document only if it belongs to this request, account and lesson. The steps build on
// one another: the manifest is verified before its section list decides which assessments must
// exist, and that set is verified before the entries are read.
LessonRewardSession LessonRewardSession::parse(const QVariantMap &document, const RewardAccountSnapshot &account,
                                               const std::optional<QString> &expectedAssignmentId,
                                               const QVariantMap &expectedManifest, const QString &ownerScope,
                                               const QString &requestId)
{
    // 1. Identity and time. Expiry is the service's to judge, so the clock is not read.
    const QVariant assignment = document.value(QStringLiteral("assignmentId"));
    // Without an expected assignment the field must be absent or null, so a session issued for an
    // assignment is refused for a lesson opened without one.
    const bool assignmentMatches = expectedAssignmentId
        ? lrsTextEquals(assignment, *expectedAssignmentId)
        : (!assignment.isValid() || ExactJson::isNull(assignment));
    const std::optional<QString> fingerprint = account.policyFingerprint();
    const QVariant issued = document.value(QStringLiteral("issuedAtMs"));
    const QVariant expires = document.value(QStringLiteral("expiresAtMs"));
    // The order in this chain matters: the fingerprint is tested for presence before it is
    // dereferenced, and both times are known to be integers before they are compared. Equal issue
    // and expiry times are refused.
    if (!lrsTextEquals(document.value(QStringLiteral("sessionId")), requestId) || !assignmentMatches
        || !lrsTextEquals(document.value(QStringLiteral("accountId")), account.accountId())
        || !lrsTextEquals(document.value(QStringLiteral("schemeId")), account.schemeId())
        || !lrsTextEquals(document.value(QStringLiteral("migrationId")), account.migrationId()) || !fingerprint
        || !lrsTextEquals(document.value(QStringLiteral("policyFingerprint")), *fingerprint)
        || !ExactJson::isInteger(issued) || !ExactJson::isInteger(expires) || issued.toLongLong() >= expires.toLongLong()
        || !lrsIsMap(document.value(QStringLiteral("manifest"))))
        lrsRefuse(kLrsUnverifiedLesson);

    // 2. Manifest.
    const QVariantMap manifest = lrsRebuildManifest(document.value(QStringLiteral("manifest")).toMap());
    // The received manifest was rebuilt but the expected one is used as passed, so it must already
    // have the form lessonRewardManifest returns; otherwise the same lesson would be refused.
    if (ExactJson::write(manifest) != ExactJson::write(expectedManifest))
        lrsRefuse(kLrsLessonChanged);

    // 3. Assessment set: the issued and the unavailable sections name each assessed one once.
    const bool prepared = lrsTextEquals(document.value(QStringLiteral("localPreparation")), kLocalPreparation);
    // Taken from the rebuilt manifest, so the list is sorted and free of duplicates, which the
    // counting below relies on.
    QStringList assessed;
    for (const QString &section : lrsTexts(manifest.value(QStringLiteral("sections")))) {
        if (LessonRewardSections::isAssessed(section))
            assessed.append(section);
    }
    // Stays empty for a session without the preparation marker, so each assessed section then
    // needs an issued assessment.
    QStringList unavailable;
    if (prepared) {
        const QVariant list = document.value(QStringLiteral("unavailableAssessments"));
        if (!lrsIsList(list))
            lrsRefuse(kLrsAssessmentSet);
        for (const QVariant &entry : list.toList()) {
            // An entry must be a text, name an assessed section of this lesson and appear once. A
            // repeated name would otherwise stand in for a missing section in the size check
            // below.
            if (!lrsIsText(entry) || !assessed.contains(entry.toString()) || unavailable.contains(entry.toString()))
                lrsRefuse(kLrsAssessmentSet);
            unavailable.append(entry.toString());
        }
    }
    const QVariant assessmentsValue = document.value(QStringLiteral("assessments"));
    // An absent field is accepted and read as an empty map, which suits a lesson with no assessed
    // sections or one whose assessments are all unavailable.
    if (assessmentsValue.isValid() && !lrsIsMap(assessmentsValue))
        lrsRefuse(kLrsAssessmentSet);
    const QVariantMap issuedAssessments = assessmentsValue.toMap();
    // Together with the loop below this proves an exact split. With three assessed sections and
    // one unavailable, two must be issued; map keys are unique, and the loop keeps out foreign
    // ones and those listed as unavailable.
    if (issuedAssessments.size() + unavailable.size() != assessed.size())
        lrsRefuse(kLrsAssessmentSet);
    for (auto it = issuedAssessments.cbegin(); it != issuedAssessments.cend(); ++it) {
        if (!assessed.contains(it.key()) || unavailable.contains(it.key()))
            lrsRefuse(kLrsAssessmentSet);
    }

    // 4. Each issued assessment, in manifest order.
    const QString ticketGroup = manifest.value(QStringLiteral("ticketGroup")).toString();
    for (const QString &section : assessed) {
        if (unavailable.contains(section))
            continue;
        // Only a prepared session with ticket group 6 carries its chosen letters. In any other
        // case a ticketLetters field makes the entry too large and is refused.
        const bool randomTicket = prepared && section == QLatin1String("ticket") && ticketGroup == QLatin1String("6");
        const QVariant entryValue = issuedAssessments.value(section);
        if (!lrsIsMap(entryValue))
            lrsRefuse(kLrsInvalidAssessment);
        const QVariantMap entry = entryValue.toMap();
        const QVariant count = entry.value(QStringLiteral("questionCount"));
        // The exact size leaves no room for unknown fields: four are named here, and the fifth is
        // ticketLetters. The asset path must equal the one derived from the manifest, and the
        // question count must lie between 1 and 200.
        if (entry.size() != (randomTicket ? 5 : 4)
            || !lrsTextEquals(entry.value(QStringLiteral("assetPath")), lessonAssessmentAssetPath(manifest, section))
            || !lrsIsHex64(entry.value(QStringLiteral("assetSha256"))) || !lrsIsHex64(entry.value(QStringLiteral("contentHash")))
            || !ExactJson::isInteger(count) || count.toLongLong() < 1 || count.toLongLong() > 200)
            lrsRefuse(kLrsInvalidAssessment);
        if (randomTicket) {
            const QVariant letters = entry.value(QStringLiteral("ticketLetters"));
            if (!lrsIsList(letters) || count.toLongLong() != 6)
                lrsRefuse(kLrsInvalidTicket);
            const QVariantList list = letters.toList();
            const QStringList texts = lrsTexts(letters);
            // The set shows up repeated letters: a, b, c, d, e, e shrinks to five entries and is
            // refused.
            if (list.size() != 6 || !std::all_of(list.cbegin(), list.cend(), &lrsIsLetter)
                || QSet<QString>(texts.cbegin(), texts.cend()).size() != 6)
                lrsRefuse(kLrsInvalidTicket);
        }
        // A prepared session must also bring one text key for each question of each issued
        // assessment. A section with 10 questions and 9 keys is refused.
        if (prepared) {
            const QVariant keys = document.value(QStringLiteral("localAnswerKeys"));
            const QVariant sectionKeys = keys.toMap().value(section);
            if (!lrsIsMap(keys) || !lrsIsList(sectionKeys) || sectionKeys.toList().size() != count.toLongLong())
                lrsRefuse(kLrsInvalidEstimate);
            const QVariantList list = sectionKeys.toList();
            if (!std::all_of(list.cbegin(), list.cend(), &lrsIsText))
                lrsRefuse(kLrsInvalidEstimate);
        }
    }

    // 5. Result.
    QVariantMap kept = document;
    // The rest of the document is kept as received, including fields not checked here, but the
    // manifest is replaced by its rebuilt form, so later readers see sorted sections and filled-in
    // defaults.
    kept.insert(QStringLiteral("manifest"), manifest);
    // The scope comes from the caller and is held in its own member. Dropping the copy in the
    // document keeps a stored value from competing with it; toJson puts the current one back.
    kept.remove(QStringLiteral("ownerScope"));
    return LessonRewardSession(kept, ownerScope);
}

// Works on a copy and adds the owner scope, so the result carries what parse was given separately.
// Parsing removes that key again.
QVariantMap LessonRewardSession::toJson() const
{
    QVariantMap stored = m_document;
    stored.insert(QStringLiteral("ownerScope"), m_ownerScope);
    return stored;
}

QString LessonRewardSession::sessionId() const
{
    return m_document.value(QStringLiteral("sessionId")).toString();
}

QVariantMap LessonRewardSession::manifest() const
{
    return m_document.value(QStringLiteral("manifest")).toMap();
}

QString LessonRewardSession::policyFingerprint() const
{
    return m_document.value(QStringLiteral("policyFingerprint")).toString();
}

// Tests for the same marker as parse, so a true result means that the unavailable list and the
// local answer keys were checked when the session was parsed.
bool LessonRewardSession::isLocallyPrepared() const
{
    return lrsTextEquals(m_document.value(QStringLiteral("localPreparation")), kLocalPreparation);
}

QStringList LessonRewardSession::sections() const
{
    return lrsTexts(manifest().value(QStringLiteral("sections")));
}

QVariantMap LessonRewardSession::assessments() const
{
    return m_document.value(QStringLiteral("assessments")).toMap();
}

// None means that the section has no issued assessment: it is not assessed, it is unavailable, or
// it is not part of the lesson.
std::optional<QVariantMap> LessonRewardSession::assessment(const QString &section) const
{
    const QVariant entry = assessments().value(section);
    if (!lrsIsMap(entry))
        return std::nullopt;
    return entry.toMap();
}

// Compares the written JSON together with the owner scope, so equal documents under different
// scopes are different sessions.
bool LessonRewardSession::operator==(const LessonRewardSession &other) const
{
    return m_ownerScope == other.m_ownerScope && ExactJson::write(m_document) == ExactJson::write(other.m_document);
}

// Gives the same id each time the same claim is made. The session id and section are hashed as a
// JSON list, which keeps their border visible: ab with c and a with bc give different ids, though
// joined text would be equal.
QString LessonRewardResult::eventId(const QString &sessionId, const std::optional<QString> &section)
{
    if (!section)
        return QStringLiteral("lesson_") + sessionId;
    return QStringLiteral("section_") + contentHash(QVariantList{sessionId, *section});
}

// Checks a claim's answer against what was claimed. claimAccount is the account the claim was made
// under, while the account read from the answer reflects the state after it, so identities must
// match but totals may have grown. Without a section the receipt is for the whole lesson.
LessonRewardResult LessonRewardResult::parse(const QVariantMap &answer, const RewardAccountSnapshot &claimAccount,
                                             const std::optional<QString> &section, const LessonRewardSession &session,
                                             const QString &learner)
{
    // 1.
    const QVariant receiptValue = answer.value(QStringLiteral("receipt"));
    const QVariant accountValue = answer.value(QStringLiteral("rewardAccount"));
    // replayed must be present as a boolean, but its value is neither judged nor kept, so a
    // repeated claim passes the same checks as a first one.
    if (!lrsIsMap(receiptValue) || !lrsIsMap(accountValue)
        || answer.value(QStringLiteral("replayed")).typeId() != QMetaType::Bool)
        lrsRefuse(kLrsUnverifiedReceipt);
    const QVariantMap receipt = receiptValue.toMap();

    // 2. The account's own refusal passes unchanged.
    const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(accountValue.toMap(), learner, claimAccount.tenantId());

    // 3.
    const qint64 xpAwarded = lrsReceiptCount(receipt, QStringLiteral("xpAwarded"));
    // Each count is confirmed to be a non-negative integer within the limit before any arithmetic
    // uses it, so the sums and comparisons below cannot overflow.
    const qint64 revezAwarded = lrsReceiptCount(receipt, QStringLiteral("revezAwardedUnits"));
    const qint64 revezProposed = lrsReceiptCount(receipt, QStringLiteral("revezProposedUnits"));
    const qint64 accountRevision = lrsReceiptCount(receipt, QStringLiteral("accountRevision"));
    const qint64 balance = lrsReceiptCount(receipt, QStringLiteral("balanceRevezUnits"));
    const qint64 totalXp = lrsReceiptCount(receipt, QStringLiteral("totalXp"));
    const qint64 lessonXp = lrsReceiptCount(receipt, QStringLiteral("lessonXp"));
    const qint64 arcadeXp = lrsReceiptCount(receipt, QStringLiteral("arcadeXp"));
    const qint64 revezSpent = lrsReceiptCount(receipt, QStringLiteral("revezSpentUnits"));
    // The value is not needed later; the call is made for its refusal of a missing or invalid
    // count.
    lrsReceiptCount(receipt, QStringLiteral("dayStreak"));

    // 4.
    const QStringList sessionSections = session.sections();
    if (section && !sessionSections.contains(*section))
        lrsRefuse(kLrsUnverifiedReceipt);
    // The ceilings are worked out over this list: one section for a section claim, the entire
    // lesson otherwise.
    const QStringList claimed = section ? QStringList{*section} : sessionSections;

    // 5.
    const QString expectedEvent = eventId(session.sessionId(), section);

    // 6.
    const QVariant earned = receipt.value(QStringLiteral("earnedAchievements"));
    if (!lrsIsList(earned))
        lrsRefuse(kLrsUnverifiedReceipt);
    // Taken from the account in the answer, so an achievement reported as newly earned must
    // already be listed there. An empty earned list passes.
    const QStringList held = account.achievements();
    for (const QVariant &achievement : earned.toList()) {
        if (!lrsIsText(achievement) || !held.contains(achievement.toString()))
            lrsRefuse(kLrsUnverifiedReceipt);
    }

    // 7.
    const QVariant schemaVersion = receipt.value(QStringLiteral("schemaVersion"));
    // Both ids must equal the event id computed from this session and section, so a valid receipt
    // for another section or lesson is refused.
    if (!lrsTextEquals(receipt.value(QStringLiteral("eventId")), expectedEvent)
        || !lrsTextEquals(receipt.value(QStringLiteral("referenceId")), expectedEvent)
        || !ExactJson::isInteger(schemaVersion) || schemaVersion.toLongLong() != 1
        || !lrsTextEquals(receipt.value(QStringLiteral("kind")), QStringLiteral("award"))
        || !lrsTextEquals(receipt.value(QStringLiteral("source")), QStringLiteral("journey")))
        lrsRefuse(kLrsUnverifiedReceipt);

    // 8. and 9.
    const std::optional<QString> policyId = claimAccount.policyId();
    // policyId is optional and tested first, because the same chain dereferences it. The
    // fingerprint is compared with the session's, which ties the receipt to the policy the session
    // was issued under.
    if (!policyId || !lrsTextEquals(receipt.value(QStringLiteral("accountId")), claimAccount.accountId())
        || !lrsTextEquals(receipt.value(QStringLiteral("schemeId")), claimAccount.schemeId())
        || !lrsTextEquals(receipt.value(QStringLiteral("migrationId")), claimAccount.migrationId())
        || !lrsTextEquals(receipt.value(QStringLiteral("policyId")), *policyId)
        || !lrsTextEquals(receipt.value(QStringLiteral("policyFingerprint")), session.policyFingerprint()))
        lrsRefuse(kLrsUnverifiedReceipt);
    // Repeats the identity checks on the returned account, since a matching receipt alone would
    // not show that the account beside it is the same one. Optional values are compared as
    // optionals, so a missing fingerprint does not match.
    if (account.accountId() != claimAccount.accountId() || account.canonicalStudentId() != claimAccount.canonicalStudentId()
        || account.schemeId() != claimAccount.schemeId() || account.migrationId() != claimAccount.migrationId()
        || account.policyId() != policyId || account.policyFingerprint() != std::optional<QString>(session.policyFingerprint()))
        lrsRefuse(kLrsUnverifiedReceipt);

    // 10.
    if (revezSpent != 0)
        lrsRefuse(kLrsUnverifiedReceipt);

    // 11. Ceilings.
    qint64 weight = 0;
    // One assessed section is enough to raise the ceiling for the whole claim, including the
    // weight of its unassessed sections.
    bool anyAssessed = false;
    for (const QString &id : claimed) {
        weight += LessonRewardSections::weight(id);
        anyAssessed = anyAssessed || LessonRewardSections::isAssessed(id);
    }
    // Multiplies before dividing, because 70 / 20 alone would truncate to 3. Reading has weight 5,
    // giving 350 / 20 = 17 XP; with writing the weight is 7 and the ceiling 490 / 20 = 24. Writing
    // alone is not assessed and stays at 2.
    const qint64 xpCeiling = anyAssessed ? weight * 70 / 20 : weight;
    // These are upper limits, so smaller awards and zero pass. For reading, up to 5 * 2500 = 12500
    // units may be proposed, and the award may not exceed the proposal.
    if (xpAwarded > xpCeiling || revezProposed > weight * 2500 || revezAwarded > revezProposed)
        lrsRefuse(kLrsUnverifiedReceipt);

    // 12.
    if (totalXp != lessonXp + arcadeXp || account.revision() < accountRevision || account.totalXp() < totalXp
        || lessonXp < xpAwarded)
        lrsRefuse(kLrsUnverifiedReceipt);

    // 13.
    static const QStringList reasons{QStringLiteral("eligible"), QStringLiteral("capped"),
                                     QStringLiteral("content_already_rewarded_today"),
                                     QStringLiteral("completion_already_processed")};
    // Accepts a fixed set of reasons, so a new one must be added here before receipts carrying it
    // are accepted. The reason is not compared with the awarded amounts.
    const QVariant reason = receipt.value(QStringLiteral("reason"));
    if (!lrsIsText(reason) || !reasons.contains(reason.toString()))
        lrsRefuse(kLrsUnverifiedReceipt);

    // 14. A later account revision may hold later awards, so only an equal one is compared.
    if (accountRevision == account.revision()
        && (balance != account.balanceRevezUnits() || totalXp != account.totalXp() || arcadeXp != account.arcadeXp()
            || lessonXp != account.lessonXp()))
        lrsRefuse(kLrsUnverifiedReceipt);

    // Reached only after all checks have passed. The result keeps the updated account and the
    // receipt map as received, including fields not examined here.
    return LessonRewardResult(account, receipt);
}
