/*
 * Inline helpers that bound a word's playing time and list the plain texts of the words a reward
 * session issued.
 */
#pragma once

// Helpers shared by the word mystery controller's files.

#include "features/arcade/diraziru/diraziru_controller.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace diraziru_controller_detail {

inline qint64 clampedMs(qint64 ms)
{
    return std::clamp<qint64>(ms, 0, DiraziruController::kLongestWordMs);
}

// A value without a "text" entry gives an empty string, so issuedTexts keeps one entry per word.
inline QString issuedWordText(const QVariant &word)
{
    return word.toMap().value(QStringLiteral("text")).toString();
}

inline QStringList issuedTexts(const WordRewardSession &session)
{
    QStringList texts;
    for (const QVariant &word : session.words())
        texts.append(issuedWordText(word));
    return texts;
}

} // namespace diraziru_controller_detail
