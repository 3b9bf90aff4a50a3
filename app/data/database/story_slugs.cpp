/*
 * Reduces story and file names to upper-case codes for lookup by stripping patterns in a fixed
 * order. Both normalizers trim, give up on empty text, share the removal of extension and
 * brackets, and only then delete white space. The patterns are function-local statics, compiled on
 * first use.
 */
#include "data/database/story_slugs.h"

#include <QRegularExpression>

namespace {

// Digits are ASCII on purpose: QRegularExpression's \d also matches other scripts' digits.
const QRegularExpression &extensionPattern()
{
    static const QRegularExpression s_pattern(QStringLiteral("\\.(spl|bgp|txt)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return s_pattern;
}

// The lazy match ends at the nearest closing bracket, so text between two bracketed parts stays:
// "A (x) B (y)" becomes "A B".
const QRegularExpression &bracketPattern()
{
    static const QRegularExpression s_pattern(QStringLiteral("\\s*\\(.*?\\)"));
    return s_pattern;
}

const QRegularExpression &whiteSpacePattern()
{
    static const QRegularExpression s_pattern(QStringLiteral("\\s+"));
    return s_pattern;
}

// Extension, then every bracketed part with the white space before it.
QString withoutExtensionAndBrackets(const QString &text)
{
    QString result = text;
    result.remove(extensionPattern());
    result.remove(bracketPattern());
    return result;
}

} // namespace

QString normalizeStorySlug(const QString &text)
{
    static const QRegularExpression dashedLevel(QStringLiteral("[-\u2013]\\s*level\\s*[0-9]+"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailingLevel(QStringLiteral("level\\s*[0-9]+$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString result = withoutExtensionAndBrackets(trimmed);
    result.remove(dashedLevel);
    // Catches a level without a dash, as in "My Cat Level 2". The extension must be gone already,
    // because this pattern matches only at the end.
    result.remove(trailingLevel);
    result = result.trimmed();
    if (result.isEmpty() || digitsOnly.match(result).hasMatch())
        return {};
    return result.remove(whiteSpacePattern()).toUpper();
}

QString normalizeLessonFileCode(const QString &text, bool rejectGenericStoryNames)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString result = withoutExtensionAndBrackets(trimmed).trimmed();
    if (result.isEmpty())
        return {};
    result = result.remove(whiteSpacePattern()).toUpper();
    // The check needs the finished form, since the generic pattern is upper case and allows no
    // space: "Story 12.txt" is "STORY12" by now and gives "".
    if (rejectGenericStoryNames && isGenericStorySlug(result))
        return {};
    return result;
}

bool isGenericStorySlug(const QString &slug)
{
    static const QRegularExpression generic(QStringLiteral("^STORY[0-9]+$"));
    return generic.match(slug).hasMatch();
}
