#include "features/records/stories/story_text.h"

namespace story_text {

bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    switch (u) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000: case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

QString trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString withoutEndOfFileTail(const QString &text)
{
    // A scan rather than a search for "\x1a+[ \t\r\n]*" at the end: the search retries every
    // start inside a long run of Ctrl-Z and becomes quadratic; the leftmost match is the same.
    qsizetype end = text.size();
    while (end > 0) {
        const char16_t u = text.at(end - 1).unicode();
        if (u != u' ' && u != u'\t' && u != u'\r' && u != u'\n')
            break;
        --end;
    }
    qsizetype start = end;
    while (start > 0 && text.at(start - 1).unicode() == 0x1A)
        --start;
    return start == end ? text : text.left(start);
}

bool hasForbiddenCharacter(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20) {
            if (u != u'\t' && u != u'\n' && u != u'\r')
                return true;
        } else if (u == 0xFFFD) {
            return true;
        }
    }
    return false;
}

} // namespace story_text
