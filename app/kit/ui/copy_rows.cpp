/*
 * Decodes each row once and stores its texts both in written order and in hashes for lookup.
 */
#include "kit/ui/copy_rows.h"

namespace detail {
OrderedCopyTable buildCopyTable(std::span<const CopyRow> rows)
{
    OrderedCopyTable built;
    QHash<QString, QString> english;
    QHash<QString, QString> afrikaans;
    for (const CopyRow &row : rows) {
        const QString key = QString::fromUtf8(row.key);
        built.english.append({key, QString::fromUtf8(row.english)});
        built.afrikaans.append({key, QString::fromUtf8(row.afrikaans)});
        // A repeated key stays twice in the lists, but here the later row replaces the earlier.
        english.insert(key, built.english.last().second);
        afrikaans.insert(key, built.afrikaans.last().second);
    }
    built.lookup = CopyTable(std::move(english), std::move(afrikaans));
    return built;
}
} // namespace detail
