#pragma once

#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

// The section ids a lesson's rewards speak of.
namespace LessonRewardSections {
// The nine ids, in lesson order.
const QStringList &all();
// The sections whose original answers are judged; each has one issued assessment.
const QStringList &assessed();
bool isKnown(const QString &section);
bool isAssessed(const QString &section);
// Used for the ceilings of a receipt: "eye_kinetics" 1, "reading" 5, every other id 2.
int weight(const QString &section);
} // namespace LessonRewardSections

// Lower-case hex SHA-256 of the UTF-8 bytes of the value's ExactJson text: the one fingerprint of
// canonical texts for lessons, word rounds and missions. Throws FormatException for values that
// have no JSON form.
QString contentHash(const QVariant &value);

// The canonical manifest of a lesson: the form both sides compare as text. Throws FormatException
// "This lesson needs assessment verification." for any refused value.
QVariantMap lessonRewardManifest(const QString &language, qint64 level, const QString &story,
                                 const QString &perceptReadingFile,
                                 const std::optional<QString> &perceptSpellingFile,
                                 const std::optional<QString> &perceptSpellingAdvFile,
                                 const std::optional<QString> &ticketGroup, const QStringList &sections);

// The asset path an assessed section of a canonical manifest is judged against ("" for a section
// without an assessment).
QString lessonAssessmentAssetPath(const QVariantMap &manifest, const QString &section);

// A verified lesson reward session, immutable. It exists only in verified form.
class LessonRewardSession
{
public:
    static const QString kLocalPreparation; // "lesson-offline-v1"

    // Verifies an issued, device-prepared or stored document against the learner's current
    // account, the expected assignment (none for none), the expected canonical manifest and the
    // lesson session id the device asked for. Throws FormatException with a fixed sentence.
    static LessonRewardSession parse(const QVariantMap &document, const RewardAccountSnapshot &account,
                                     const std::optional<QString> &expectedAssignmentId,
                                     const QVariantMap &expectedManifest, const QString &ownerScope,
                                     const QString &requestId);

    // The verified document: the rebuilt manifest, no "ownerScope".
    const QVariantMap &document() const { return m_document; }
    const QString &ownerScope() const { return m_ownerScope; }
    // The stored form: the document with "ownerScope"; parse accepts it again.
    QVariantMap toJson() const;

    QString sessionId() const;
    QVariantMap manifest() const;
    QString policyFingerprint() const;
    bool isLocallyPrepared() const;
    QStringList sections() const;
    QVariantMap assessments() const;
    std::optional<QVariantMap> assessment(const QString &section) const;
    std::optional<QVariantMap> spelling() const { return assessment(QStringLiteral("spelling")); }

    bool operator==(const LessonRewardSession &other) const;

private:
    LessonRewardSession(QVariantMap document, QString ownerScope)
        : m_document(std::move(document)), m_ownerScope(std::move(ownerScope)) {}

    QVariantMap m_document;
    QString m_ownerScope;
};

// The verified answer to a lesson reward claim: the learner's account after the award and the
// receipt, kept whole.
class LessonRewardResult
{
public:
    // `section` is the claimed section, none for a whole-lesson claim. Throws FormatException "The
    // Lesson reward receipt could not be verified.", or the account's own error.
    static LessonRewardResult parse(const QVariantMap &answer, const RewardAccountSnapshot &claimAccount,
                                    const std::optional<QString> &section, const LessonRewardSession &session,
                                    const QString &learner);

    // A claim the journal already settled: the receipt it keeps, verified when it was answered,
    // and the learner's account as stored since.
    static LessonRewardResult kept(RewardAccountSnapshot account, QVariantMap receipt)
    {
        return LessonRewardResult(std::move(account), std::move(receipt));
    }

    // "section_" and the content hash of [sessionId, section]; "lesson_" and the session id without
    // a section.
    static QString eventId(const QString &sessionId, const std::optional<QString> &section);

    const RewardAccountSnapshot &rewardAccount() const { return m_account; }
    const QVariantMap &receipt() const { return m_receipt; }

private:
    LessonRewardResult(RewardAccountSnapshot account, QVariantMap receipt)
        : m_account(std::move(account)), m_receipt(std::move(receipt)) {}

    RewardAccountSnapshot m_account;
    QVariantMap m_receipt;
};
