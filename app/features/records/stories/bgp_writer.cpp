/*
 * Appends the questions one after another to a single text that is returned only when the loop has
 * ended without a throw.
 */
#include "features/records/stories/bgp_writer.h"

#include "core/app_exception.h"
#include "features/records/stories/story_text.h"

#include <algorithm>

QString BgpWriter::build(const QList<CentreStoryQuestion> &questions)
{
    constexpr qsizetype kMaxWrittenOptions = 4;
    QString text;
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const CentreStoryQuestion &question = questions.at(i);
        // This check also ensures that at least one option is written, without which the clamp
        // below would have an upper bound of -1.
        if (question.options.isEmpty())
            throw ArgumentError(QStringLiteral("Question %1 has no options.").arg(i + 1));
        text += QString::number(i + 1) + QStringLiteral(") ") + story_text::trim(question.prompt) + u'\n';
        const qsizetype written = std::min(question.options.size(), kMaxWrittenOptions);
        for (qsizetype j = 0; j < written; ++j)
            text += QChar(char16_t(u'a' + j)) + QStringLiteral(") ") + question.options.at(j) + u'\n';
        // With five options and correctIndex 4, four are written and the answer becomes "@D"; an
        // index of -1 becomes "@A".
        const qint64 answer = std::clamp<qint64>(question.correctIndex, 0, written - 1);
        text += u'@';
        text += QChar(char16_t(u'A' + answer));
        text += QStringLiteral("\n\n");
    }
    return story_text::trim(text);
}
