#pragma once

#include "core/utils/text_language.h"

#include <QList>
#include <QPair>
#include <QString>

#include <span>

namespace detail {
// One row of a bilingual text table as written in the source (UTF-8).
struct CopyRow
{
    const char *key;
    const char *english;
    const char *afrikaans;
};

// A text table kept both in its written order and for lookup.
struct OrderedCopyTable
{
    QList<QPair<QString, QString>> english;
    QList<QPair<QString, QString>> afrikaans;
    CopyTable lookup;
};

OrderedCopyTable buildCopyTable(std::span<const CopyRow> rows);
} // namespace detail
