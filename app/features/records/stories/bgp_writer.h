#pragma once

#include "features/records/stories/centre_story_question.h"

#include <QList>
#include <QString>

// Writes questions as ".BGP" text, the form both readers take back.
class BgpWriter
{
public:
    // Per question, numbered from 1: "n) <prompt trimmed>", up to 4 options "a) <text>", "@" and
    // the letter of correctIndex held to the written options, a blank line; the whole text
    // trimmed (no final line feed; "" for no questions). Throws ArgumentError, producing no
    // text, when a question has no options.
    static QString build(const QList<CentreStoryQuestion> &questions);
};
