#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace exact_json {

// ExactJson::parse, but every object becomes an OrderedJsonObject in the order its keys were
// written, for documents whose key order carries meaning (a queue kept as an object). The same
// texts are refused.
std::optional<QVariant> parseKeepingOrder(const QByteArray &bytes);

} // namespace exact_json
