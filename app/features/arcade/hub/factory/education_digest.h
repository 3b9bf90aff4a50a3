#pragma once

#include <QString>
#include <QVariant>

// The canonical form of a JSON value: every object, at every depth, as a map whose keys sort by
// UTF-16 code units (ordered objects included); lists keep their order; other values unchanged.
// The copy shares nothing with the value it came from.
const QVariant freezeMission(const QVariant &value);

// Lowercase hexadecimal SHA-256 of the compact JSON of freezeMission(value): content cache names
// and content integrity.
QString educationDigest(const QVariant &value);
