/*
 * Rebuilds and extends the turns of one memory board, refusing a turn that could not have been
 * played. Saved turns go through the same record() as live ones, so the set of matched cards
 * always follows from the turns recorded so far, and their order matters.
 */
#include "features/services/game_kit/rules/memory_move_history.h"

#include "core/app_exception.h"

#include <QMetaType>

#include <cmath>
#include <limits>
#include <optional>

namespace {
// A saved card position: an integer, also when a JSON reader kept it as a whole double.
std::optional<int> savedCard(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(number);
    }
    case QMetaType::Double: {
        const double number = value.toDouble();
        // The limit of 1e9 keeps the cast to int in range. 3.0 gives 3, while 3.5, NaN and
        // infinity give none.
        if (!std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 1e9)
            return std::nullopt;
        return int(number);
    }
    default:
        return std::nullopt;
    }
}
} // namespace

MemoryMoveHistory::MemoryMoveHistory(QList<int> board, const QVariantList &turns) : m_board(std::move(board))
{
    // The replay needs m_board, which the initializer has already filled. A bad turn throws out of
    // the constructor, so no half-replayed history exists.
    for (const QVariant &turn : turns) {
        if (turn.typeId() != QMetaType::QVariantList)
            throw FormatException(QStringLiteral("Invalid saved move."));
        const QVariantList cards = turn.toList();
        if (cards.size() != 2)
            throw FormatException(QStringLiteral("Invalid saved move."));
        const std::optional<int> first = savedCard(cards.at(0));
        const std::optional<int> second = savedCard(cards.at(1));
        if (!first || !second)
            throw FormatException(QStringLiteral("Invalid saved move."));
        record(*first, *second);
    }
}

void MemoryMoveHistory::record(int first, int second)
{
    const auto onBoard = [this](int card) { return card >= 0 && card < m_board.size() && !m_matchedCards.contains(card); };
    if (first == second || !onBoard(first) || !onBoard(second))
        throw FormatException(QStringLiteral("Invalid saved board history."));
    // A mismatch is recorded too, but its cards stay playable. On board {0, 1, 0, 1}, turn (0, 2)
    // matches, after which (0, 1) is refused; played first, (0, 1) is merely a miss.
    m_turns.append({first, second});
    if (m_board.at(first) == m_board.at(second)) {
        m_matchedCards.insert(first);
        m_matchedCards.insert(second);
    }
}
