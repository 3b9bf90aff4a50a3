#pragma once

#include "kit/ui/copy_rows.h"
#include "kit/ui/kestrova_copy.h"

class QWidget;

// The texts of the centre dashboard's Students and Roster tabs in English and Afrikaans. Texts the dashboard
// keeps or compares (its notices) are keys in English; a text without a row shows as it is.
namespace CentreTabsCopy {

const detail::OrderedCopyTable &table();

// `key` in `language` ("af" or "en"), its "{name}" placeholders filled from `values`.
QString text(const QString &key, const QString &language, const KestrovaCopy::Values &values = {});
// `key` in the language `widget` reads.
QString text(const QString &key, const QWidget *widget, const KestrovaCopy::Values &values = {});

} // namespace CentreTabsCopy
