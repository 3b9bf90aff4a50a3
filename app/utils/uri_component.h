#pragma once

#include <QString>

// Percent-encodes `text` as one URI component: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is
// encoded, so "/", "?", "#" and "%" can never reach another route.
QString encodeUriComponent(const QString &text);
