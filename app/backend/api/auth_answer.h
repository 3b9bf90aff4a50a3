#pragma once

#include "backend/session/session_data.h"

#include <QJsonObject>
#include <QString>

namespace api {

// Reads the answer of a centre sign-in endpoint tolerantly into an AuthSession: the first
// non-empty of several key spellings, top level before the nested "user", the display name from
// the name keys of several nested objects or else from the e-mail. The token is "kestrovaJwt" when
// that key is present (even empty), else "token"; it must be token text (InvalidSignInAnswerException).
AuthSession readAuthAnswer(const QJsonObject &answer, const QString &email);

// The display name of an answer, else one made from the e-mail's local part.
QString readAuthDisplayName(const QJsonObject &answer, const QString &email);

} // namespace api
