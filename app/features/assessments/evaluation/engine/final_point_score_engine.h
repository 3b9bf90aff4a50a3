#pragma once

struct EvaluationSession;

// 1 to 4 points per banded domain.
struct FinalPointScores
{
    int formPerception = 1;
    int sequence = 1;
    int auditory = 1;
    int spacialRelations = 1;

    double average() const;

    bool operator==(const FinalPointScores &) const = default;
};

struct FinalPointScoreEngine
{
    // From the session's grade and its four section totals; an absent total counts as 0. Unlike
    // the band ladders, a negative total gives 1 point and one above the maximum 4.
    static FinalPointScores fromSession(const EvaluationSession &session);
};
