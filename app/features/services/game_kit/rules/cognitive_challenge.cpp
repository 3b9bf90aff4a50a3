/*
 * Builds eight trials for one of four games from a seed, a stage and a step from 1 to 25. The
 * selection is checked first, then a single run object makes all the trials from one random
 * source, filling a map per trial, which can also be read into typed trials. Higher steps bring
 * more cells, more varying fields and harder rules. Because all draws share one source, adding,
 * removing or reordering a draw changes everything after it.
 */
#include "features/services/game_kit/rules/cognitive_challenge.h"

#include "core/app_exception.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>

namespace {
using PatternCell = std::array<int, 4>;
using PatternCells = QList<PatternCell>;

// The ink of colour 0..3: green, yellow, purple, pink.
constexpr std::array<qint64, 4> kChallengeInks{0xFF75E6CE, 0xFFFFD878, 0xFFB49CFF, 0xFFFF9AAD};

// One generation: its random source and what it was asked for. Every random choice is one draw, in
// a fixed order, so the same inputs give the same trials.
class ChallengeRun
{
public:
    // Any language but "af" gives English texts; maps() has refused other codes before this runs.
    ChallengeRun(const QString &language, int stage, quint32 seed, int step)
        : m_afrikaans(language == QLatin1String("af")), m_stage(stage), m_step(step), m_random(seed)
    {
    }

    QList<QVariantMap> trials(const QString &game);

private:
    int draw(int bound) { return m_random.draw(bound); }

    template<typename T>
    QList<T> shuffled(QList<T> list)
    {
        // Takes one draw fewer than the list has items: four items draw with bounds 4, 3 and 2.
        for (qsizetype n = list.size() - 1; n > 0; --n)
            list.swapItemsAt(n, draw(int(n) + 1));
        return list;
    }

    PatternCell symbol()
    {
        // Takes two draws below step 6, three up to step 10 and four from step 11. A field not yet
        // in play stays 0 and uses no draw, so the step also shifts the draws that follow.
        PatternCell cell{};
        cell[0] = draw(6);
        cell[1] = m_step >= 6 ? draw(2) : 0;
        cell[2] = draw(4);
        cell[3] = m_step >= 11 ? draw(3) : 0;
        return cell;
    }

    PatternCells symbols(int count)
    {
        PatternCells cells;
        for (int i = 0; i < count; ++i)
            cells.append(symbol());
        return cells;
    }

    // Cells {2,0,3,0} and {1,1,0,2} become "cg2:2,0,3,0;1,1,0,2". Patterns are compared by this
    // text, so equal cells must always give equal text.
    static QString encode(const PatternCells &cells)
    {
        QStringList parts;
        for (const PatternCell &cell : cells)
            parts.append(QStringLiteral("%1,%2,%3,%4").arg(cell[0]).arg(cell[1]).arg(cell[2]).arg(cell[3]));
        return QStringLiteral("cg2:") + parts.join(QLatin1Char(';'));
    }

    // A copy with one field of one cell moved on: the shape (and the dot) below step 6, else the
    // field that the trial and the stage pick.
    PatternCells mutate(const PatternCells &cells, int i)
    {
        PatternCells copy = cells;
        // Draws even when there is only one cell to pick.
        PatternCell &cell = copy[draw(int(cells.size()))];
        // In stage 3, trial index 2 picks field (2 + 3 - 1) % 4 = 0; the next index moves on to
        // field 1.
        const int field = m_step >= 6 ? (i + m_stage - 1) % 4 : 0;
        // A shape moves on by 1 to 5 places, depending on i, and another field by one, wrapping at
        // the field's bound.
        cell[field] = (cell[field] + 1 + (field == 0 ? i % 5 : 0)) % CognitivePattern::fieldBounds.at(field);
        if (m_step < 6)
            cell[2] = (cell[2] + i + 1) % 4;
        return copy;
    }

    // The pattern and three patterns near it, shuffled. From the 22nd attempt the first shape is
    // forced away from the pattern's, so the loop always ends.
    QVariantList choices(const PatternCells &cells)
    {
        // The right pattern goes in first, so it is among the options and a near pattern that
        // equals it is dropped as a duplicate.
        QStringList texts{encode(cells)};
        for (int i = 0; texts.size() < 4; ++i) {
            PatternCells candidate = mutate(cells, i);
            // The list holds one to three texts here, so the shape moves by 1 to 3 of 6 and cannot
            // come back to its own value.
            if (i > 20)
                candidate[0][0] = (cells[0][0] + int(texts.size())) % 6;
            const QString text = encode(candidate);
            if (!texts.contains(text))
                texts.append(text);
        }
        QVariantList options;
        for (const QString &text : shuffled(texts))
            options.append(text);
        return options;
    }

    QString tr(const char *english, const char *afrikaans) const
    {
        // The texts hold characters outside ASCII, such as "ë", so they are decoded as UTF-8.
        return QString::fromUtf8(m_afrikaans ? afrikaans : english);
    }

    void addRadar(QVariantMap &map, int i, bool target, const PatternCells &reference);
    void addRecall(QVariantMap &map, int i);
    void addClash(QVariantMap &map, int i, int rule, const QStringList &names);

    bool m_afrikaans;
    int m_stage;
    int m_step;
    CognitiveChallengeRandom m_random;
};

QList<QVariantMap> ChallengeRun::trials(const QString &game)
{
    // Targets, rules and the reference are drawn for every game, even one that does not use them;
    // skipping them for a game would change its trials for the same seed.
    const QList<bool> targets = shuffled(QList<bool>{true, true, true, true, false, false, false, false});
    // From step 11 rules 0 and 1 come three times each and rule 2 twice; below that, 0 and 1 come
    // four times each.
    const QList<int> rules =
        m_step >= 11 ? shuffled(QList<int>{0, 1, 2, 0, 1, 2, 0, 1}) : shuffled(QList<int>{0, 1, 0, 1, 1, 0, 0, 1});
    const int cells = m_step <= 5 ? 1 : m_step <= 15 ? 4 : 9;
    const PatternCells reference = symbols(cells);
    const QStringList names = m_afrikaans ? QStringList{QStringLiteral("groen"), QStringLiteral("geel"),
                                                        QStringLiteral("pers"), QStringLiteral("pienk")}
                                          : QStringList{QStringLiteral("green"), QStringLiteral("yellow"),
                                                        QStringLiteral("purple"), QStringLiteral("pink")};

    QList<QVariantMap> maps;
    for (int i = 0; i < 8; ++i) {
        // The empty sequence is there because ArcadeMissionTrial::fromJson() requires the key;
        // addRecall() replaces it. The response window shrinks from 20000 at step 1 to 8000 at
        // step 25.
        QVariantMap map{{QStringLiteral("trialId"), QStringLiteral("trial_%1").arg(i)},
                        {QStringLiteral("sequence"), QVariantList()},
                        {QStringLiteral("cognitiveStep"), qint64(m_step)},
                        {QStringLiteral("responseWindowMs"), qint64(20500 - 500 * m_step)}};
        if (game == QLatin1String("space_scan")) {
            const PatternCells pattern = symbols(cells);
            map.insert(QStringLiteral("prompt"), encode(pattern));
            map.insert(QStringLiteral("answer"), encode(pattern));
            map.insert(QStringLiteral("options"), choices(pattern));
            map.insert(QStringLiteral("clue"),
                       tr("Find the exact pattern. Check every shape, mark and position.",
                          "Vind die presiese patroon. Kyk na elke vorm, merk en posisie."));
        } else if (game == QLatin1String("space_radar")) {
            addRadar(map, i, targets.at(i), reference);
        } else if (game == QLatin1String("cargo_recall")) {
            addRecall(map, i);
        } else {
            // Up to step 5 the rule is always 0, the ink colour, whatever was dealt.
            addClash(map, i, m_step > 5 ? rules.at(i) : 0, names);
        }
        maps.append(map);
    }
    return maps;
}

void ChallengeRun::addRadar(QVariantMap &map, int i, bool target, const PatternCells &reference)
{
    // Only a trial that is not a target calls mutate(), and so only that one takes a draw here.
    const PatternCells shown = target ? reference : mutate(reference, i);
    const QString scan = tr("Scan", "Skandeer");
    map.insert(QStringLiteral("prompt"), encode(shown));
    map.insert(QStringLiteral("reference"), encode(reference));
    map.insert(QStringLiteral("target"), target);
    // A trial to be left alone carries an explicit null as its answer, while its single option
    // stays the same.
    map.insert(QStringLiteral("answer"), target ? QVariant(scan) : QVariant::fromValue(nullptr));
    map.insert(QStringLiteral("options"), QVariantList{scan});
    // The base rises where the pattern grows to 4 and 9 cells: step 5 gives 2060, step 6 gives
    // 4200 and step 16 gives 6500. This replaces the window set in trials().
    const int base = m_step <= 5 ? 2360 : m_step <= 15 ? 4560 : 7460;
    map.insert(QStringLiteral("responseWindowMs"), qint64(base - 60 * m_step));
    map.insert(QStringLiteral("rule"), tr("MATCH THE TARGET", "PAS BY DIE TEIKEN"));
    map.insert(QStringLiteral("clue"), tr("Tap only for an exact match. Otherwise wait.",
                                          "Tik slegs vir ’n presiese pasmaat. Wag andersins."));
}

void ChallengeRun::addRecall(QVariantMap &map, int i)
{
    // Two symbols at step 1, three at step 5, eight at step 25.
    const int count = (m_step - 1) / 4 + 2;
    const PatternCells row = symbols(count);
    const int chosen = draw(count);
    const bool fromEnd = m_step > 10 && i % 2 == 1;
    QVariantList sequence;
    for (const PatternCell &cell : row)
        sequence.append(encode({cell}));
    map.insert(QStringLiteral("sequence"), sequence);
    map.insert(QStringLiteral("answer"), encode({row.at(chosen)}));
    // The wrong options are variations of the chosen symbol, not the other symbols of the row.
    map.insert(QStringLiteral("options"), choices({row.at(chosen)}));
    // Time per symbol falls as the row grows: step 1 gives 1100 * 2 = 2200, step 25 gives 380 * 8
    // = 3040.
    map.insert(QStringLiteral("previewMs"), qint64(std::clamp((1130 - 30 * m_step) * count, 1800, 20000)));
    // Both counts start at 1: of five symbols, index 1 is position 2 from the start and 4 from the
    // end.
    map.insert(QStringLiteral("prompt"),
               fromEnd ? tr("Which symbol was %1 from the END?", "Watter simbool was %1 van die EINDE af?").arg(count - chosen)
                       : tr("Which symbol was in position %1?", "Watter simbool was in posisie %1?").arg(chosen + 1));
    map.insert(QStringLiteral("clue"),
               tr("Remember the shapes AND their small details.", "Onthou die vorms EN hul klein besonderhede."));
}

void ChallengeRun::addClash(QVariantMap &map, int i, int rule, const QStringList &names)
{
    const int word = draw(4);
    // Adding 1 to 3 modulo 4 makes the ink differ from the word. Below step 6 the odd trials keep
    // them equal and take no draw.
    const int ink = m_step >= 6 || i % 2 == 0 ? (word + draw(3) + 1) % 4 : word;
    std::optional<int> frame;
    if (m_step >= 11)
        frame = (ink + draw(3) + 1) % 4;
    map.insert(QStringLiteral("prompt"), names.at(word));
    map.insert(QStringLiteral("ink"), kChallengeInks.at(ink));
    // Rule 2 is dealt only from step 11, where the frame is also set; the two thresholds must move
    // together or an empty frame would be read.
    map.insert(QStringLiteral("answer"), names.at(rule == 0 ? ink : rule == 1 ? word : *frame));
    if (frame)
        map.insert(QStringLiteral("frameInk"), kChallengeInks.at(*frame));
    QVariantList options;
    for (const QString &name : shuffled(names))
        options.append(name);
    map.insert(QStringLiteral("options"), options);
    // Offsets 1 and 3 never give the word itself: for green the flankers are yellow and pink. The
    // clue below changes at the same step.
    if (m_step > 15)
        map.insert(QStringLiteral("flankers"), QVariantList{names.at((word + 1) % 4), names.at((word + 3) % 4)});
    map.insert(QStringLiteral("rule"), rule == 0   ? tr("INK COLOUR", "INKKLEUR")
                                       : rule == 1 ? tr("WRITTEN WORD", "GESKREWE WOORD")
                                                   : tr("FRAME COLOUR", "RAAMKLEUR"));
    map.insert(QStringLiteral("clue"), m_step < 16 ? tr("Read the rule before choosing.", "Lees die reël voordat jy kies.")
                                                   : tr("Use only the centre word. Ignore the surrounding words.",
                                                        "Gebruik net die middelste woord. Ignoreer die omliggende woorde."));
}
} // namespace

int CognitiveChallenge::stepFor(int track, int level)
{
    if (track < 1 || track > 5 || level < 1 || level > 5)
        throw ArgumentError(QStringLiteral("Invalid cognitive track"));
    // Numbers the steps without gaps: track 1 level 1 is 1, track 3 level 4 is 14 and track 5
    // level 5 is 25.
    return track * 5 + level - 5;
}

QList<QVariantMap> CognitiveChallenge::maps(const QString &game, const QString &language, int stage, qint64 seed,
                                            int step)
{
    static const QStringList games{QStringLiteral("space_scan"), QStringLiteral("space_radar"),
                                   QStringLiteral("cargo_recall"), QStringLiteral("colour_clash")};
    // trials() treats any name it does not test for as the colour game, so unknown names have to
    // be stopped here.
    if (!games.contains(game) || (language != QLatin1String("en") && language != QLatin1String("af")) || step < 1
        || step > 25 || stage < 1 || stage > 3)
        throw ArgumentError(QStringLiteral("Invalid cognitive selection"));
    // Only the low 32 bits count, so seeds that differ by 2^32 give the same trials; -1 becomes
    // 4294967295.
    return ChallengeRun(language, stage, quint32(quint64(seed) & 0xFFFFFFFFu), step).trials(game);
}

QList<ArcadeMissionTrial> CognitiveChallenge::generate(const QString &game, const QString &language, int stage,
                                                       qint64 seed, int step)
{
    QList<ArcadeMissionTrial> trials;
    // Reads the maps through fromJson(), so generated trials pass the same kind checks as issued
    // ones.
    for (const QVariantMap &map : maps(game, language, stage, seed, step))
        trials.append(ArcadeMissionTrial::fromJson(map));
    return trials;
}
