#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// How one family mission is worded, in English or Afrikaans, for the mission list, the detail
// sheet, the catalogue and the completion panel: its kind, goal, checker, reward, start button and
// a sentence of instructions for the child or the parent. Both languages are fixed here. An
// "activity" that is not a map is worded as no activity, and "stars" that are not a whole number
// as not confirmed. Widget-free; the mission map is only read.
class ZoriMissionCopy
{
public:
    ZoriMissionCopy(bool afrikaans, QVariantMap mission);

    // The activity's "kind", when the activity has a text one.
    std::optional<QString> kind() const;
    bool parentReview() const;
    bool appCheck() const;
    // Kind "home"; without a kind, a mission the parent reviews.
    bool homeTask() const;
    bool targeted() const;
    // The activity map, or an empty one.
    QVariantMap activity() const;
    // The Arcade title of the activity's game ("diraziru" looked up as "hangman"), or
    // "Arcade practice".
    QString gameName() const;
    // The stars when they are a whole number.
    std::optional<qint64> stars() const;

    QString start() const;
    QString type() const;
    QString checker() const;
    QString reward() const;
    QString goal() const;
    QString instructions(bool kid) const;

private:
    QString band() const;
    QString englishInstructions(bool kid) const;
    QString afrikaansInstructions(bool kid) const;

    bool m_af;
    QVariantMap m_mission;
};
