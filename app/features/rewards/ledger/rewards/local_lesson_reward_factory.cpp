/*
 * Builds a lesson reward session from assets on the device and estimates what a section's answers
 * would earn before a claim is settled. Preparation turns every assessed section of the manifest
 * into questions, hashes and an answer key, then hands the assembled document to the session's own
 * verification, so an unverified document is not returned. The estimate later reads the answer
 * keys back from such a document and compares them with the learner's answers by position. Key
 * order must therefore stay the question order from preparation through to estimation.
 */
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/clock.h"
#include "core/logging.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/records/spelling/utils/word_loader.h"
#include "features/records/stories/bgp_question.h"
#include "core/utils/json_read.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

const QString kLocalLessonContentFormat = QStringLiteral("lesson-assessment-content-v1");
constexpr qint64 kLocalLessonLifetimeMs = 86400000;
// Bounds two things: the length of a word in UTF-16 units and the number of questions in one
// section.
constexpr int kLocalAssessmentMaxLength = 200;
constexpr int kLocalTicketLines = 5;
constexpr int kLocalTicketLetters = 6;
constexpr int kLocalRandomTicketGroup = 6;

// Gives a valid variant holding nullptr, which stands for JSON null; a default-constructed
// QVariant would be invalid instead.
QVariant localLessonNull()
{
    return QVariant::fromValue(nullptr);
}

QString localLessonUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error rather than state kept
    // for a next call. ConvertInitialBom keeps a leading byte order mark in the text as U+FEFF
    // instead of skipping it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() is lazy: the conversion runs when its result becomes a QString, so hasError() means
    // something only after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in lesson content."));
    return text;
}

QVariantMap localWordQuestion(const QString &prompt, const QString &answer)
{
    return {{QStringLiteral("kind"), QStringLiteral("word")},
            {QStringLiteral("prompt"), prompt},
            {QStringLiteral("answer"), answer}};
}

// Options are keyed by letter, so if a letter occurs twice the later text replaces the earlier
// one.
QVariantMap localChoiceQuestion(const BgpQuestion &question)
{
    QVariantMap options;
    for (const BgpOption &option : question.options)
        options.insert(option.letter, option.text);
    return {{QStringLiteral("kind"), QStringLiteral("choice")},
            {QStringLiteral("prompt"), question.prompt},
            {QStringLiteral("options"), options},
            {QStringLiteral("answer"), question.answer}};
}

void checkLocalAssessmentWord(const QString &word)
{
    if (word.isEmpty() || word.size() > kLocalAssessmentMaxLength)
        throw FormatException(QStringLiteral("Invalid assessment word."));
}

// Checks the stored type strictly, because toString() would also turn numbers and other types into
// text.
bool isLocalLessonText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

} // namespace

// The estimate compares this with the document's policyFingerprint as exact text, and its
// arithmetic applies to no other policy. Preparation writes the account's own fingerprint, so a
// session can be prepared and still have no estimate.
const QString LocalLessonRewardFactory::kLocalLessonPolicyFingerprint =
    QStringLiteral("d9ac16c2cc4e0ac1e57b07f07e5ad15b789a5a84b8556f8fe97263b8340e8c9e");

// An empty loader or random source falls back to the bundled assets or the system generator. A
// supplied random source must keep the same contract: for a bound n it returns a value from 0 to n
// - 1, since the result is used as a list index.
LocalLessonRewardFactory::LocalLessonRewardFactory(AssetLoader loader, RandomSource random)
    : m_loadAsset(loader ? std::move(loader) : AssetLoader(&AssetManifestCache::loadAsset))
    , m_random(random ? std::move(random) : RandomSource([](int bound) {
          return int(QRandomGenerator::system()->bounded(quint32(bound)));
      }))
{
}

bool LocalLessonRewardFactory::isSafeAssetKey(const QString &key)
{
    if (!key.startsWith(QLatin1String("assets/")) || key.contains(QLatin1Char('\\')))
        return false;
    // Splitting keeps empty components, so "assets/", "assets//a" and "assets/a/" are refused
    // along with "assets/../a".
    for (const QString &component : key.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return false;
    }
    return true;
}

// Builds one single-letter question per letter of the chosen group: groups 1 to 5 take that line
// of the file, group 6 draws letters from all lines. `letters` is written only for group 6, which
// is how the caller knows the letters were drawn.
QVariantList LocalLessonRewardFactory::ticketQuestions(const QString &text, const QVariant &ticketGroup,
                                                       QStringList *letters) const
{
    static const QRegularExpression sixLetters(QStringLiteral("^[A-Za-z]{6}$"));
    QStringList lines;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    // Letters must differ regardless of case: "Abcdea" fails because its lower-case form has five
    // distinct letters.
    const auto validLine = [](const QString &line) {
        const QString lower = line.toLower();
        return sixLetters.match(line).hasMatch() && QSet<QChar>(lower.cbegin(), lower.cend()).size() == kLocalTicketLetters;
    };
    // The whole file must be valid whichever group is asked for; one bad line refuses them all. It
    // also guarantees the draw below at least six distinct letters.
    if (lines.size() != kLocalTicketLines || !std::all_of(lines.cbegin(), lines.cend(), validLine))
        throw FormatException(QStringLiteral("Invalid Ticket groups."));

    bool isNumber = false;
    const int group = textOf(ticketGroup).trimmed().toInt(&isNumber);
    if (!isNumber)
        throw FormatException(QStringLiteral("Invalid Ticket groups."));

    QStringList words;
    if (group == kLocalRandomTicketGroup) {
        QStringList distinct;
        // Collects letters in order of first appearance, so the same file and the same random
        // values give the same draw.
        for (const QChar letter : lines.join(QString()).toLower()) {
            if (!distinct.contains(letter))
                distinct << QString(letter);
        }
        // Fisher-Yates shuffle from the back. With eight letters the first draw is from 0 to 7 and
        // swaps into index 7, the next is from 0 to 6 and swaps into index 6.
        for (int length = int(distinct.size()); length > 1;) {
            const int pick = m_random(length);
            --length;
            distinct.swapItemsAt(length, pick);
        }
        words = distinct.mid(0, kLocalTicketLetters);
        *letters = words;
    } else if (group >= 1 && group <= kLocalTicketLines) {
        for (const QChar letter : lines.at(group - 1))
            words << QString(letter);
    } else {
        throw FormatException(QStringLiteral("Invalid Ticket groups."));
    }

    QVariantList questions;
    for (const QString &word : words) {
        checkLocalAssessmentWord(word);
        questions << localWordQuestion(word.toUpper(), word.toLower());
    }
    return questions;
}

// Throws when the asset, its text or its questions are unusable; prepare() turns that into an
// unavailable section.
LocalLessonRewardFactory::PreparedAssessment LocalLessonRewardFactory::prepareSection(const QVariantMap &manifest,
                                                                                      const QString &section) const
{
    const QString assetPath = lessonAssessmentAssetPath(manifest, section);
    // Only the part before the first '#' names a file to load; the full path, with any fragment,
    // goes into the hashed content and the entry.
    const QString fileKey = assetPath.section(QLatin1Char('#'), 0, 0);
    // Story names can come from a centre's imported stories: only plain keys inside the bundle.
    if (!isSafeAssetKey(fileKey))
        throw FormatException(QStringLiteral("Invalid assessment asset."));
    const QByteArray bytes = m_loadAsset(fileKey);
    const QString text = localLessonUtf8(bytes);

    QVariantList questions;
    QStringList ticketLetters;
    if (section == QLatin1String("reading")) {
        for (const BgpQuestion &question : parseBgpQuestions(text, true))
            questions << localChoiceQuestion(question);
    } else if (section == QLatin1String("ticket")) {
        questions = ticketQuestions(text, manifest.value(QStringLiteral("ticketGroup")), &ticketLetters);
    } else {
        for (const QString &word : parseSplWords(text)) {
            checkLocalAssessmentWord(word);
            questions << localWordQuestion(word, word);
        }
    }
    if (questions.isEmpty() || questions.size() > kLocalAssessmentMaxLength)
        throw FormatException(QStringLiteral("Invalid assessment length."));

    // Hashes the raw bytes as loaded, so even a change in line endings alters it. The content hash
    // additionally covers the questions and answers, including any drawn letters.
    const QString assetSha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QVariantMap content{{QStringLiteral("format"), kLocalLessonContentFormat},
                              {QStringLiteral("assetPath"), assetPath},
                              {QStringLiteral("assetSha256"), assetSha256},
                              {QStringLiteral("questions"), questions}};

    PreparedAssessment prepared;
    prepared.entry = {{QStringLiteral("assetPath"), assetPath},
                      {QStringLiteral("assetSha256"), assetSha256},
                      {QStringLiteral("contentHash"), contentHash(content)},
                      {QStringLiteral("questionCount"), qlonglong(questions.size())}};
    if (!ticketLetters.isEmpty())
        prepared.entry.insert(QStringLiteral("ticketLetters"), QVariant(ticketLetters).toList());
    // Answers keep the question order, which the estimate relies on.
    for (const QVariant &question : std::as_const(questions))
        prepared.answers << question.toMap().value(QStringLiteral("answer")).toString();
    return prepared;
}

QCoro::Task<LessonRewardSession> LocalLessonRewardFactory::prepare(RewardAccountSnapshot account,
                                                                   std::optional<QString> assignmentId,
                                                                   QVariantMap manifest, QString ownerScope,
                                                                   QString sessionId) const
{
    QVariantMap assessments;
    QVariantList unavailable;
    QVariantMap answerKeys;
    // Each assessed section is prepared on its own: a failure lists it as unavailable and the
    // others carry on. Sections without an assessment appear in neither list.
    for (const QVariant &value : manifest.value(QStringLiteral("sections")).toList()) {
        const QString section = value.toString();
        if (!LessonRewardSections::isAssessed(section))
            continue;
        try {
            const PreparedAssessment prepared = prepareSection(manifest, section);
            assessments.insert(section, prepared.entry);
            answerKeys.insert(section, QVariant(prepared.answers).toList());
        } catch (const std::exception &error) {
            qCInfo(lcRewards).noquote() << "[rewards] Lesson section" << section
                                        << "could not be prepared on the device:" << error.what();
            // Nothing was inserted for this section, since the inserts come after the call that
            // can refuse it.
            unavailable << section;
        } catch (...) {
            unavailable << section;
        }
    }

    // Read once, so that expiry lies exactly one lifetime after issue.
    const qint64 issuedAtMs = Clock::nowMs();
    const std::optional<QString> fingerprint = account.policyFingerprint();
    const QVariantMap document{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("assignmentId"), assignmentId ? QVariant(*assignmentId) : localLessonNull()},
        {QStringLiteral("manifest"), manifest},
        {QStringLiteral("accountId"), account.accountId()},
        {QStringLiteral("schemeId"), account.schemeId()},
        {QStringLiteral("migrationId"), account.migrationId()},
        {QStringLiteral("policyFingerprint"), fingerprint ? QVariant(*fingerprint) : localLessonNull()},
        {QStringLiteral("issuedAtMs"), qlonglong(issuedAtMs)},
        {QStringLiteral("expiresAtMs"), qlonglong(issuedAtMs + kLocalLessonLifetimeMs)},
        {QStringLiteral("localPreparation"), LessonRewardSession::kLocalPreparation},
        {QStringLiteral("assessments"), assessments},
        {QStringLiteral("unavailableAssessments"), unavailable},
        {QStringLiteral("localAnswerKeys"), answerKeys},
    };
    // The document passes the same checks as an issued or stored one; a refusal reaches the caller
    // as an exception when the task is awaited.
    co_return LessonRewardSession::parse(document, account, assignmentId, manifest, ownerScope, sessionId);
}

// Gives an empty estimate unless the document was prepared on the device under the known policy,
// the module is a known section and, for an assessed one, there is exactly one answer per key.
PendingLessonEstimate estimatePendingLessonData(const QVariantMap &data, const QString &module,
                                                const QStringList &answers)
{
    const QVariant preparation = data.value(QStringLiteral("localPreparation"));
    const QVariant fingerprint = data.value(QStringLiteral("policyFingerprint"));
    if (!isLocalLessonText(preparation) || preparation.toString() != LessonRewardSession::kLocalPreparation
        || !isLocalLessonText(fingerprint) || fingerprint.toString() != LocalLessonRewardFactory::kLocalLessonPolicyFingerprint
        || !LessonRewardSections::isKnown(module))
        return {};
    const qint64 base = LessonRewardSections::weight(module);
    // Without an assessment the answers are ignored and the full amount counts: weight 2 gives 2
    // and 5000.
    if (!LessonRewardSections::isAssessed(module))
        return {base, base * 2500};

    const QVariant keysValue = data.value(QStringLiteral("localAnswerKeys")).toMap().value(module);
    if (keysValue.typeId() != QMetaType::QVariantList && keysValue.typeId() != QMetaType::QStringList)
        return {};
    const QVariantList keys = keysValue.toList();
    // The empty check also protects the divisions by n below.
    if (keys.isEmpty() || keys.size() != answers.size())
        return {};
    qint64 correct = 0;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Case and outer spaces don't count, so " Cat" matches "cat"; spaces inside an answer do.
        if (answers.at(i).trimmed().toLower() == textOf(keys.at(i)).trimmed().toLower())
            ++correct;
    }
    const qint64 n = keys.size();
    // The share correct in ten-thousandths, rounded down: 2 of 3 gives 6666 and so a bonus of 10.
    const qint64 score = correct * 10000 / n;
    const qint64 bonus = score >= 9000 ? 30 : score >= 7000 ? 20 : score >= 5000 ? 10 : 0;
    const qint64 xp = std::max<qint64>(1, base * (20 + bonus) / 20);
    // Units run from four fifths of the full amount with nothing correct to all of it. For
    // "reading", weight 5, with 7 of 10 correct: the score 7000 gives bonus 20, xp is 5 * 40 / 20
    // = 10 and units are 12500 * 47 / 50 = 11750. Multiplying before the single division leaves
    // just one rounding down.
    const qint64 units = base * 2500 * (4 * n + correct) / (5 * n);
    return {xp, units};
}

PendingLessonEstimate estimatePendingLessonSection(const LessonRewardSession &session, const QString &module,
                                                   const QStringList &answers)
{
    return estimatePendingLessonData(session.document(), module, answers);
}
