#pragma once

#include "data/models/report_card_binary_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One report card as the node API keeps it: a PDF about one learner with its review and sharing
// state. The node API's answers and the local caches both use the JSON form.
struct ReportCardRecord
{
    QString id;
    std::optional<QString> tenantId;
    std::optional<QString> centreId;
    QString studentId;
    QString studentSlug;
    QString studentName;
    QStringList parentUserIds;
    QStringList guardianIds;
    QString title;
    std::optional<QString> term;
    std::optional<qint64> year;
    QString reportType;
    std::optional<QString> fileName;
    std::optional<QString> contentType;
    std::optional<QString> storagePath;
    std::optional<qint64> byteSize;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> uploadedAt;
    std::optional<QString> createdBy;
    bool visibleToParents = false;
    QString status = QStringLiteral("draft");
    std::optional<QString> source;
    std::optional<QString> sourceEvaluationSlug;
    std::optional<QDateTime> sharedAt;
    std::optional<QString> shareVersion;
    bool isUnread = false;
    bool reviewManaged = false;
    qint64 contentRevision = 0;
    std::optional<qint64> approvedRevision;
    std::optional<qint64> fileRevision;
    std::optional<QString> approvedBy;
    std::optional<QString> sourceSessionId;
    QMap<QString, QString> reviewFields;

    friend bool operator==(const ReportCardRecord &, const ReportCardRecord &) = default;

    // Throws TypeError when "approvedBy" or "sourceSessionId" is present but not text.
    static ReportCardRecord fromJson(const QJsonObject &json);
    // Every key; absent values as null, times as ISO-8601 (UTC kept UTC).
    QJsonObject toJson() const;

    bool isDraft() const;
    bool isPublished() const;
    bool isArchived() const;
    // The card has an uploaded file.
    bool hasFile() const;
    // The uploaded file is of the card's current revision.
    bool hasCurrentFile() const;
    // Approved at the current revision with the current file; never for evaluation reports,
    // which the school-management service makes.
    bool isApproved() const;
    // Shared with parents and not yet read by them.
    bool hasNewShare() const;
    // The name to save or share the card's PDF under: the stored name, else the title (or
    // "report-card") ending in ".pdf".
    QString effectiveFileName() const;
};

// A learner's report cards in the order the node API sent them.
struct ReportCardListResult
{
    QList<ReportCardRecord> items;
    bool canManage = false;

    friend bool operator==(const ReportCardListResult &, const ReportCardListResult &) = default;

    static ReportCardListResult empty() { return {}; }
};

