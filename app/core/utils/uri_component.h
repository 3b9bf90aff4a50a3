#pragma once

#include <QString>

// Percent-encodes `text` as one URI component: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is
// encoded, so "/", "?", "#" and "%" can never reach another route.
QString encodeUriComponent(const QString &text);

// An id as one segment of a request path: percent-encoded except for the unreserved characters
// and ":" and "@", so "/", "?", "#" and "%" stay inside the segment. "", "." and ".." throw
// ArgumentError: an empty segment or a dot segment (resolved by the transport even when encoded)
// would lead the request to another route.
QString encodePathSegment(const QString &id);
