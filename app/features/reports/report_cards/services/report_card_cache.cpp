/*
 * Keeps JSON values in the preferences under a key made of scope, student and section. Callers get
 * a cache from forStudent(), which waits for the scope; after that key(), read(), write() and
 * rows() run without waiting. Errors end here as an absent value or an unsaved one.
 */
#include "features/reports/report_cards/services/report_card_cache.h"

#include "backend/session/sync_scope.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ReportCardCache::ReportCardCache(std::optional<QString> scope, QString student)
    : m_scope(std::move(scope)), m_student(std::move(student))
{
}

QCoro::Task<ReportCardCache> ReportCardCache::forStudent(QString student)
{
    std::optional<QString> scope;
    try {
        scope = co_await resolveCurrentSyncScope();
    } catch (...) {
        // A failed lookup counts as no identity, which turns the cache off instead of failing the
        // screen's load.
        scope.reset();
    }
    co_return ReportCardCache(std::move(scope), std::move(student));
}

QString ReportCardCache::key(const QString &section) const
{
    // JSON quoting keeps the parts apart whatever characters they hold, and a missing scope
    // becomes null, which differs from the text "null". Scope "a", student "b" and section
    // "reports" end in ["a","b","reports"].
    const QJsonArray parts{m_scope ? QJsonValue(*m_scope) : QJsonValue(QJsonValue::Null), m_student, section};
    return QStringLiteral("report_card_v1:") + QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact));
}

std::optional<QJsonValue> ReportCardCache::read(const QString &section) const
{
    if (!m_scope)
        return std::nullopt;
    try {
        const std::optional<QString> text = Preferences::instance().getString(key(section));
        if (!text)
            return std::nullopt;
        // Wrapped in a list, so a stored text, number or null reads as well as a list or object.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson("[" + text->toUtf8() + "]", &error);
        // The size check rejects text that parses only because of the added brackets: an empty
        // text gives no element and "1,2" gives two.
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            return std::nullopt;
        return document.array().first();
    } catch (...) {
        return std::nullopt;
    }
}

void ReportCardCache::write(const QString &section, const QJsonValue &value) const
{
    if (!m_scope)
        return;
    try {
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the list brackets that read() puts back: the value 5 is wrapped as [5] and
        // stored as 5.
        Preferences::instance().setString(key(section), QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2)));
    } catch (...) {
        // The stored copy only speeds up the next opening.
    }
}

QList<QVariantMap> ReportCardCache::rows(const QString &section) const
{
    QList<QVariantMap> rows;
    const std::optional<QJsonValue> stored = read(section);
    if (!stored || !stored->isArray())
        return rows;
    for (const QJsonValue &item : stored->toArray()) {
        if (item.isObject())
            rows.append(item.toObject().toVariantMap());
    }
    return rows;
}
