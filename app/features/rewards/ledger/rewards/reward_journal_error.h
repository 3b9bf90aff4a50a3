#pragma once

#include "core/app_exception.h"

// A reward journal refused a step because one of its rules was broken. The message stays the
// journal's own sentence (logs and the generic paths read it); a caller that must tell the rules
// apart reads rule().
class RewardJournalError : public StateError
{
public:
    enum class Rule {
        // The round or lesson has no journal row.
        sessionMissing,
        // The lesson was never saved to the journal.
        lessonNotSaved,
        // An original assessment has no journalled answers.
        evidenceMissing,
        // The activities claimed differ from those the journal saved.
        completionChanged,
    };

    RewardJournalError(Rule rule, QString message) : StateError(std::move(message)), m_rule(rule) {}

    Rule rule() const { return m_rule; }

private:
    Rule m_rule;
};
