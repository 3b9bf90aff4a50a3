#pragma once

#include <QList>
#include <QSet>
#include <QVariantList>

// The checked record of the turns played on one memory board (the pair index of every card).
class MemoryMoveHistory
{
public:
    // Replays saved turns in order: a turn that is not a list of exactly two integers fails with
    // FormatException "Invalid saved move."; each turn is then recorded as record() does.
    explicit MemoryMoveHistory(QList<int> board, const QVariantList &turns = {});

    // FormatException "Invalid saved board history." for the same card twice, a card off the
    // board or a card already matched; nothing is recorded then.
    void record(int first, int second);

    // Copies of the turns in play order.
    QList<QList<int>> turns() const { return m_turns; }
    const QSet<int> &matchedCards() const { return m_matchedCards; }
    const QList<int> &board() const { return m_board; }

private:
    QList<int> m_board;
    QList<QList<int>> m_turns;
    QSet<int> m_matchedCards;
};
