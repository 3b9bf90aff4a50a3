#pragma once

#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringView>

// Text rules shared by every reader and writer of story files. Lengths are UTF-16 units
// (QString::size()); case changes use QString::toLower/toUpper (full Unicode mapping).
namespace story_text {

// TAB, LF, VT, FF, CR, SPACE, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000 and the byte-order mark U+FEFF, which QString::trimmed keeps.
bool isWhiteSpace(QChar c);
QString trim(QStringView text);

// The white-space class of the file patterns: ECMAScript's \s (the set above without U+0085),
// written out because PCRE's \s is a different set.
inline constexpr QLatin1String kPatternSpace{
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"};

// `text` without its end-of-file tail: one or more U+001A (Ctrl-Z) followed only by spaces, tabs,
// CR and LF up to the end. A U+001A elsewhere stays.
QString withoutEndOfFileTail(const QString &text);

// True when `text` holds U+0000..U+0008, U+000B, U+000C, U+000E..U+001F or U+FFFD (what a damaged
// decode leaves); TAB, LF and CR are allowed.
bool hasForbiddenCharacter(QStringView text);

} // namespace story_text
