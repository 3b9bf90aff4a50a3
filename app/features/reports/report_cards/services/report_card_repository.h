#pragma once

#include "features/reports/report_cards/models/report_card_record.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class NodeApiClient;

// A learner's report cards on the node API: list, create, change, delete, upload, review and
// download. Keeps nothing but its client, so a failed call leaves nothing behind; calls still
// running keep the client alive when the repository goes.
class ReportCardRepository
{
public:
    static const QString kInvalidDownload;
    // A list answer (2xx) that cannot be read: a FormatException with this text.
    static const QString kUnreadableList;
    // A report card download may take this long in all; the client's receive limit still ends one
    // that stalls.
    static constexpr std::chrono::milliseconds kDownloadTotalLimit{std::chrono::minutes(15)};

    // Over a new NodeApiClient (and so a new TokenStore) when none is given.
    explicit ReportCardRepository(std::shared_ptr<NodeApiClient> client = nullptr);

    NodeApiClient &client() const { return *m_client; }

    // An answer without an "items" list is the empty result. Fails with TypeError when a card is
    // unreadable.
    QCoro::Task<ReportCardListResult> listForStudent(QString studentSlug) const;
    // Every report card of the signed-in centre, read the same way.
    QCoro::Task<ReportCardListResult> listForCentre() const;
    // A parent's read receipt of a newly shared card; sends nothing for any other card.
    QCoro::Task<> markViewed(ReportCardRecord card, QString studentSlug) const;
    // A new card is always a review-managed draft hidden from parents.
    QCoro::Task<ReportCardRecord> create(QString reportType, QMap<QString, QString> reviewFields, QString source,
                                         std::optional<QString> sourceEvaluationSlug,
                                         std::optional<QString> studentName, QString studentSlug,
                                         std::optional<QString> term, QString title, std::optional<qint64> year,
                                         std::optional<QString> fileName = std::nullopt,
                                         std::optional<QString> sourceSessionId = std::nullopt) const;
    // Sends only the values given.
    QCoro::Task<ReportCardRecord> update(QString reportCardId, QString studentSlug,
                                         std::optional<QMap<QString, QString>> reviewFields = std::nullopt,
                                         std::optional<QString> status = std::nullopt,
                                         std::optional<QString> term = std::nullopt,
                                         std::optional<QString> title = std::nullopt,
                                         std::optional<bool> visibleToParents = std::nullopt,
                                         std::optional<qint64> year = std::nullopt) const;
    QCoro::Task<> deleteCard(QString reportCardId, QString studentSlug) const;
    QCoro::Task<ReportCardRecord> uploadPdf(QByteArray bytes, QString fileName, QString reportCardId,
                                            QString studentSlug) const;
    // Approves the record's content revision, or shares it with parents.
    QCoro::Task<ReportCardRecord> reviewAction(QString studentSlug, ReportCardRecord record, bool approve) const;
    // Without `reviewRevision` a refused download fails with the server's message when its body
    // carries one; an answer that is not a PDF fails with the server's message or kInvalidDownload.
    QCoro::Task<ReportCardBinaryFile> downloadPdf(QString reportCardId, QString studentSlug,
                                                  std::optional<qint64> reviewRevision = std::nullopt) const;

private:
    std::shared_ptr<NodeApiClient> m_client;
};

// The one repository of the running app, made on first use and never rebuilt.
ReportCardRepository &reportCardRepositoryProvider();
