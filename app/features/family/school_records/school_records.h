#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The staff path of a learner's school records: "/students/<slug>/school-records-v1", the slug as
// one encoded segment (ArgumentError for "." and "..").
QString schoolStaffPath(const QString &slug);
// The parent's path of a child's school records under the family service: each id one segment.
QString schoolParentPath(const QString &familyId, const QString &playerId);

// The draft slot of one account and one records path: lower-case hex SHA-256 of the compact JSON
// array [scope, path].
QString schoolDraftKey(const QString &scope, const QString &path);

// The display text of one mark: "75%", "72.5%", "13 / 20", an observation's words or the symbol.
// A number prints as it is held: an integer without a decimal point, a real with at least one. A
// QJsonValue keeps a whole real as an integer, so only the map form can hold 75.0 as a real.
QString schoolMeasureText(const QVariantMap &measure);
QString schoolMeasureText(const QJsonObject &measure);

// One school report as the service keeps it; the constructor throws FormatException when the map
// breaks the record rules.
class SchoolRecord
{
public:
    static const QString kVersion;
    static constexpr int kMaximumEntries = 30;

    explicit SchoolRecord(QJsonObject data);

    const QJsonObject &data() const { return m_data; }
    QString id() const;
    QList<QJsonObject> entries() const;
    // Saved and not replaced by a later correction.
    bool current() const;
    // The record body of a save command that corrects this record.
    QJsonObject correction() const;

private:
    QJsonObject m_data;
};

// One page of records. Throws FormatException for another version, a missing item list or an
// invalid record, StateError for an item that is not an object or a cursor that is not text.
struct SchoolRecordsPage
{
    QList<SchoolRecord> records;
    std::optional<QString> nextCursor;
    bool canManage = false;

    static SchoolRecordsPage fromJson(const QJsonObject &page);
};

// A report file chosen by the parent.
class SchoolFile
{
public:
    static constexpr qint64 kMaximumBytes = 10485760;
    static constexpr int kMaximumNameLength = 120;
    static const QString kInvalid;

    SchoolFile(QString fileName, QString contentType, QByteArray bytes);

    const QString &fileName() const { return m_fileName; }
    const QString &contentType() const { return m_contentType; }
    const QByteArray &bytes() const { return m_bytes; }

    // Throws FormatException(kInvalid) unless size, name and signature fit a PDF, PNG or JPEG.
    void validate() const;
    // {fileName, contentType, bytes, sha256}.
    QJsonObject descriptor() const;

private:
    QString m_fileName;
    QString m_contentType;
    QByteArray m_bytes;
};
