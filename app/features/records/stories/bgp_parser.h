#pragma once

#include "features/records/stories/centre_story_question.h"

#include <QList>
#include <QString>

// The story editor's reader of ".BGP" text. It never fails: a question without an answer, an
// option or a prompt line, or whose answer is not one of its options, is left out.
class BgpParser
{
public:
    // Prompts lose their question number; options come in letter order; continuation lines of
    // an option are dropped. No end-of-file or control character check.
    static QList<CentreStoryQuestion> parseToCentreQuestions(const QString &text);
};
