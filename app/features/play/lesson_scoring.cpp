/*
 * Turns lesson figures into display text and copies a lesson's XP into the learner's cloud
 * progress. The label functions are plain text helpers. The mirror coroutine checks its ids
 * locally, then reads the award and progress documents and writes both in one transaction, where
 * the award document marks the session as counted. Percentages are clamped before use, and the
 * running totals go through an addition that stops at the 64-bit limits.
 */
#include "features/play/lesson_scoring.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "database/db_helper.h"
#include "features/gamification/rewards/reward_account_store.h"
#include "features/play/vadu_zizovu_controller.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Firestore's limit on a document id, in UTF-8 bytes and not characters: 750 times "é" is exactly
// 1500 bytes and passes, 751 is 1502 and is refused. The exception text below repeats the number,
// so change both together.
constexpr qsizetype kLessonMirrorMaxIdBytes = 1500;

double lessonScoringClampPercent(double value)
{
    // NaN fails both comparisons inside std::clamp and would come back unchanged, so it is turned
    // into 0 first.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 100.0);
}

// Halves away from zero.
qint64 lessonScoringRound(double value)
{
    return qint64(std::round(value));
}

// Cloud totals can sit at the 64-bit limit: adding must not wrap.
qint64 lessonMirrorSaturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Overflow needs two operands of the same sign, so the sign of b alone tells which limit was
    // passed: max + 5 stays at max, min + -5 at min.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

void lessonMirrorCheckIdLength(const QString &id)
{
    if (id.toUtf8().size() > kLessonMirrorMaxIdBytes)
        throw FirebaseException(QStringLiteral("cloud_firestore"), QStringLiteral("invalid-argument"),
                                QStringLiteral("A document id is longer than 1500 bytes."));
}
} // namespace

QString formatImprovementLabel(std::optional<double> previousAccuracyPercent, double accuracyPercent)
{
    if (!previousAccuracyPercent)
        return QStringLiteral("new baseline");
    // Both values are clamped first and only their difference is rounded. From 80 to 82.5 the gain
    // of 2.5 shows as "+3%"; from 80 to 80.4 it rounds to 0, and a drop is negative, so both read
    // "no gain".
    const qint64 gain =
        lessonScoringRound(lessonScoringClampPercent(accuracyPercent) - lessonScoringClampPercent(*previousAccuracyPercent));
    return gain > 0 ? QStringLiteral("+%1%").arg(gain) : QStringLiteral("no gain");
}

QString lessonSectionLabel(const QString &type)
{
    const QString key = type.trimmed().toLower();
    if (key == QLatin1String("comprehension"))
        return QStringLiteral("Comprehension");
    if (key == QLatin1String("spelling"))
        return QStringLiteral("Spelling");
    if (key == QLatin1String("ticket"))
        return QStringLiteral("Ticket");
    if (key == QLatin1String("perceptual_spelling"))
        return QStringLiteral("Perceptual Spelling");
    if (key == QLatin1String("perceptual_spelling_adv"))
        return QStringLiteral("Perceptual Spelling Adv");
    // Other types are built from the raw text, not from key, so their capitals survive:
    // "my_NEW_type" gives "My NEW Type". Skipping empty parts drops doubled or outer underscores
    // and guarantees that word[0] exists.
    QStringList words = QString(type).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QCoro::Task<> mirrorLessonXpToFirestore(int xp, std::optional<double> previousAccuracyPercent, QString sessionId,
                                        QString studentSlug, double accuracyPercent)
{
    const QString slug = studentSlug.trimmed();
    const QString session = sessionId.trimmed();
    // An xp of 0 would change no total, so it leaves no award document either.
    if (slug.isEmpty() || session.isEmpty() || xp == 0)
        co_return;
    QString failure;
    try {
        if (co_await RewardAccountStore::instance().isBlocked(slug))
            co_return;
        const QStringList progressPath{QStringLiteral("student_progress"), slug};
        const QStringList awardPath = progressPath + QStringList{QStringLiteral("lesson_awards"), session};
        // Outside ids that cannot name exactly this document stop here, before anything is sent.
        lessonMirrorCheckIdLength(slug);
        lessonMirrorCheckIdLength(session);
        FirebaseFirestore::checkDocumentPath(awardPath);
        const double accuracy = lessonScoringClampPercent(accuracyPercent);
        const QVariant previous = previousAccuracyPercent ? QVariant(lessonScoringClampPercent(*previousAccuracyPercent))
                                                          : QVariant::fromValue(nullptr);
        // Capturing by reference holds because this coroutine's frame stays alive while it awaits
        // the transaction. The body changes none of the captures, so a repeated run would start
        // from the same values.
        co_await FirebaseFirestore::instance().runTransaction([&](FirestoreTransaction &transaction) -> QCoro::Task<> {
            // An existing award document means the session was already counted, so nothing is
            // written. Both reads come before the first write, as Firestore transactions require.
            if (co_await transaction.get(awardPath))
                co_return;
            const std::optional<FirestoreDocument> progress = co_await transaction.get(progressPath);
            const QVariantMap data = progress ? progress->data : QVariantMap();
            const qint64 total = DBHelper::asInt(data.value(QStringLiteral("xp_total")));
            const qint64 lessonTotal = DBHelper::asInt(data.value(QStringLiteral("xp_lesson_total")));
            transaction.setMerge(awardPath,
                                 {{QStringLiteral("studentSlug"), slug},
                                  {QStringLiteral("sessionId"), session},
                                  {QStringLiteral("xp_awarded"), qint64(xp)},
                                  {QStringLiteral("accuracy_percent"), accuracy},
                                  {QStringLiteral("previous_accuracy_percent"), previous}},
                                 {QStringLiteral("awardedAt")});
            // Belongs in the same transaction as the award document: with only one of the two
            // written, a later call for this session could add the XP twice or not at all.
            transaction.setMerge(progressPath,
                                 {{QStringLiteral("student_slug"), slug},
                                  {QStringLiteral("xp_total"), lessonMirrorSaturatingAdd(total, xp)},
                                  {QStringLiteral("xp_lesson_total"), lessonMirrorSaturatingAdd(lessonTotal, xp)},
                                  {QStringLiteral("last_lesson_accuracy_percent"), accuracy},
                                  {QStringLiteral("last_session_id"), session}},
                                 {QStringLiteral("updatedAt")});
        });
    } catch (const AppException &error) {
        failure = error.toString();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Firestore lesson XP mirror failed for ") + slug + QStringLiteral(": ") + failure;
}

LessonScoring::LessonScoring(VaduZizovuController &player)
    : m_player(player)
{
}

QCoro::Task<> LessonScoring::run(LessonScoringInputs inputs, LessonFinishFigures &figures, LessonScoringOutcome &outcome)
{
    Q_UNUSED(inputs);
    Q_UNUSED(figures);
    Q_UNUSED(outcome);
    Q_UNUSED(m_player.state());
    co_return;
}
