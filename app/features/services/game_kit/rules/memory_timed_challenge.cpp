/*
 * Derives the board, times, stars and card symbols of a memory challenge from its version, step
 * and phase. The constructor checks those three values, and the other methods rely on that when
 * they index the tables. Under v3 the phase sets a memory level, which sets the board; under v1
 * and v2 the step or its track picks the board directly. The pair count then feeds the target
 * time, the star limits and the number of symbols dealt.
 */
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include "core/app_exception.h"

#include <array>
#include <utility>

namespace {
// Memory level under v3 at phase 3, by track and level.
constexpr std::array<std::array<int, 5>, 5> kV3MemoryLevels{{
    {3, 4, 5, 6, 7},
    {7, 8, 8, 9, 9},
    {9, 9, 10, 10, 10},
    {10, 10, 11, 11, 11},
    {11, 11, 11, 11, 11},
}};
// Board by memory level (1..11) under v3.
constexpr std::array<int, 11> kLevelRows{2, 2, 2, 3, 4, 5, 6, 6, 6, 7, 8};
// Rows and columns are read at the same index, and each product must be even to fill the board
// with pairs: level 10 is 7 × 6, or 21 pairs.
constexpr std::array<int, 11> kLevelColumns{2, 3, 4, 4, 4, 4, 4, 5, 6, 6, 6};
// Beginner steps 1..5 (every version but v1).
constexpr std::array<int, 5> kBeginnerRows{2, 2, 2, 3, 3};
constexpr std::array<int, 5> kBeginnerColumns{2, 3, 4, 4, 4};
// The beginner rows, columns and memory levels serve v2 only, because v3 takes its board from the
// level tables first. The two beginner time tables below serve v2 and v3.
constexpr std::array<int, 5> kBeginnerMemoryLevels{1, 2, 3, 4, 4};
constexpr std::array<int, 5> kBeginnerPreviewMs{6500, 6000, 5500, 5000, 4500};
constexpr std::array<int, 5> kBeginnerTargetMsPerPair{14000, 12000, 10000, 8000, 7000};
// Tracks (v1, and v2 past the beginner steps).
constexpr std::array<int, 5> kTrackRows{3, 4, 4, 6, 8};
constexpr std::array<int, 5> kTrackColumns{4, 4, 6, 6, 6};
constexpr std::array<int, 5> kTrackMemoryLevels{4, 5, 7, 9, 11};
// Symbol pools by track: shapes kept, corner steps (v3, then other versions).
constexpr std::array<int, 5> kSymbolShapes{6, 4, 3, 3, 2};
constexpr std::array<int, 5> kSymbolCornersV3{1, 3, 2, 3, 4};
// The pool these tables produce must hold at least as many symbols as the board has pairs. Track 3
// has no slack here: 3 shapes × 2 marks × 2 corners gives 12 for the 12 pairs of a 4 × 6 board.
constexpr std::array<int, 5> kSymbolCornersOther{1, 2, 2, 3, 4};

// The dealing's random source, shared with the rewards service: a 32-bit linear congruential
// generator whose draws are its high 16 bits.
class MemorySymbolRandom
{
public:
    explicit MemorySymbolRandom(quint32 seed) : m_state(seed) {}

    quint32 below(quint32 n)
    {
        // Unsigned arithmetic gives the wrap at 2^32. From seed 0 the state becomes 1013904223,
        // its high 16 bits are 15470, and below(6) gives 2. A bound of 0 would divide by zero.
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 16) % n;
    }

    template <typename List>
    void shuffle(List &list)
    {
        // Walks from the end and spends one draw per position, so a list of n items uses n - 1
        // draws. Changing the direction or the number of draws changes every later result for the
        // same seed.
        for (qsizetype i = list.size() - 1; i >= 1; --i)
            std::swap(list[i], list[below(quint32(i + 1))]);
    }

private:
    quint32 m_state;
};

QString memorySymbol(int shape, int mark, int corner, int variant)
{
    return QStringLiteral("cg2:%1,%2,%3,%4").arg(shape).arg(mark).arg(corner).arg(variant);
}
} // namespace

MemoryTimedChallenge::MemoryTimedChallenge(QString rulesVersion, int step, int phase)
    : m_rulesVersion(std::move(rulesVersion)), m_step(step), m_phase(phase)
{
    if (phase < 1 || phase > 3)
        throw ArgumentError(QStringLiteral("phase: %1").arg(phase));
    // Reads the member, since the parameter has been moved from.
    if (!supports(m_rulesVersion))
        throw ArgumentError(m_rulesVersion);
    if (step < 1 || step > 25)
        throw ArgumentError(QStringLiteral("step: %1").arg(step));
}

MemoryTimedChallenge MemoryTimedChallenge::forTrack(int track, int level, const QString &rulesVersion, int phase)
{
    // Checked before the sum, because track 1 with level 6 would otherwise pass as step 6, which
    // is track 2, level 1. Track 3, level 2 gives step 12.
    if (track < 1 || track > 5 || level < 1 || level > 5)
        throw ArgumentError(QStringLiteral("Invalid Memory difficulty track"));
    return MemoryTimedChallenge(rulesVersion, 5 * (track - 1) + level, phase);
}

bool MemoryTimedChallenge::supports(const QString &rulesVersion)
{
    return rulesVersion == kVersion1 || rulesVersion == kVersion2 || rulesVersion == kVersion3;
}

bool MemoryTimedChallenge::beginner() const
{
    return m_rulesVersion != kVersion1 && m_step <= 5;
}

bool MemoryTimedChallenge::growsByPhase() const
{
    return m_rulesVersion == kVersion3;
}

int MemoryTimedChallenge::memoryLevel() const
{
    // The table holds phase 3, and each earlier phase is one level lower: step 1 goes 1, 2, 3 over
    // its phases. The results stay in 1..11, the range of the level tables.
    if (growsByPhase())
        return kV3MemoryLevels.at(trackIndex()).at(levelIndex()) + m_phase - 3;
    return beginner() ? kBeginnerMemoryLevels.at(m_step - 1) : kTrackMemoryLevels.at(trackIndex());
}

int MemoryTimedChallenge::rows() const
{
    if (growsByPhase())
        return kLevelRows.at(memoryLevel() - 1);
    return beginner() ? kBeginnerRows.at(m_step - 1) : kTrackRows.at(trackIndex());
}

int MemoryTimedChallenge::columns() const
{
    if (growsByPhase())
        return kLevelColumns.at(memoryLevel() - 1);
    return beginner() ? kBeginnerColumns.at(m_step - 1) : kTrackColumns.at(trackIndex());
}

int MemoryTimedChallenge::pairs() const
{
    return rows() * columns() / 2;
}

int MemoryTimedChallenge::previewMs() const
{
    // Past the beginner steps the preview falls by 80 ms a step, from 3600 ms at step 6 to 2080 ms
    // at step 25. v1 has no beginner steps and starts at 4000 ms.
    return beginner() ? kBeginnerPreviewMs.at(m_step - 1) : 4000 - 80 * (m_step - 1);
}

int MemoryTimedChallenge::targetMs() const
{
    return pairs() * (beginner() ? kBeginnerTargetMsPerPair.at(m_step - 1) : 5000 - 100 * (m_step - 1));
}

int MemoryTimedChallenge::masterMs() const
{
    return targetMs() * 80 / 100;
}

int MemoryTimedChallenge::maximumPassingMoves() const
{
    // Rounds down: 6 pairs give 7 moves, as 6 of 8 would be only 75%.
    return pairs() * 100 / 80;
}

QString MemoryTimedChallenge::policyFingerprint() const
{
    if (m_rulesVersion == kVersion1)
        return kPolicyFingerprintV1;
    if (m_rulesVersion == kVersion3)
        return kPolicyFingerprintV3;
    return kPolicyFingerprintOther;
}

int MemoryTimedChallenge::stars(int moves, qint64 elapsedMs) const
{
    const qint64 pairCount = pairs();
    if (moves < pairCount || elapsedMs < 0)
        throw ArgumentError(QStringLiteral("Invalid completed challenge"));
    // Widened to 64 bits so that the products below cannot overflow for a large move count.
    const qint64 turns = moves;
    // Under 100 ms a move, or more than 2 seconds past the target, earns nothing, however few the
    // moves.
    if (elapsedMs < 100 * turns || elapsedMs > qint64(targetMs()) + 2000)
        return 0;
    // With 10 pairs, 11 moves can earn three stars, 12 earn two, 13 to 16 earn one and 17 none. A
    // run with 11 moves that misses the master time falls through to two stars.
    if (100 * pairCount >= 90 * turns && elapsedMs <= qint64(masterMs()) + 2000)
        return 3;
    if (100 * pairCount >= 80 * turns)
        return 2;
    if (100 * pairCount >= 60 * turns)
        return 1;
    return 0;
}

OrderedJsonObject MemoryTimedChallenge::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("version"), m_rulesVersion);
    json.insert(QStringLiteral("policyFingerprint"), policyFingerprint());
    json.insert(QStringLiteral("step"), qint64(m_step));
    if (growsByPhase())
        json.insert(QStringLiteral("phase"), qint64(m_phase));
    json.insert(QStringLiteral("rows"), qint64(rows()));
    json.insert(QStringLiteral("columns"), qint64(columns()));
    json.insert(QStringLiteral("pairs"), qint64(pairs()));
    json.insert(QStringLiteral("memoryLevel"), qint64(memoryLevel()));
    json.insert(QStringLiteral("previewMs"), qint64(previewMs()));
    json.insert(QStringLiteral("targetMs"), qint64(targetMs()));
    json.insert(QStringLiteral("masterMs"), qint64(masterMs()));
    return json;
}

MemoryLevelConfig MemoryTimedChallenge::config(int level) const
{
    // The level is only the number put on the result; the board and preview come from this
    // challenge, with 6500 ms becoming 6.5 seconds.
    return {level, rows(), columns(), previewMs() / 1000.0};
}

QStringList MemoryTimedChallenge::symbols(qint64 seed) const
{
    MemorySymbolRandom random(quint32(quint64(seed) & 0xFFFFFFFFu));
    const int track = trackIndex() + 1;
    QList<int> shapes{0, 1, 2, 3, 4, 5};
    random.shuffle(shapes);
    shapes.resize(kSymbolShapes.at(trackIndex()));
    // Drawn after the shape shuffle and before the pool shuffle; this order is part of what a seed
    // means.
    const int corner = int(random.below(4));

    QStringList pool;
    if (growsByPhase() && track == 1) {
        // The mark is the outer loop and the pool is not shuffled again, so the first six symbols
        // all differ in shape and mark 1 appears only from the seventh pair. The 12 symbols just
        // cover step 5 at phase 3.
        for (int mark = 0; mark < 2; ++mark) {
            for (int shape : shapes)
                pool.append(memorySymbol(shape, mark, corner, 0));
        }
    } else {
        const int marks = track == 1 ? 1 : 2;
        const int corners = (growsByPhase() ? kSymbolCornersV3 : kSymbolCornersOther).at(trackIndex());
        const int variants = track <= (growsByPhase() ? 2 : 3) ? 1 : 3;
        for (int shape : shapes) {
            for (int mark = 0; mark < marks; ++mark) {
                for (int j = 0; j < corners; ++j) {
                    for (int variant = 0; variant < variants; ++variant)
                        pool.append(memorySymbol(shape, mark, (corner + j) % 4, variant));
                }
            }
        }
        random.shuffle(pool);
    }
    return pool.mid(0, pairs());
}
