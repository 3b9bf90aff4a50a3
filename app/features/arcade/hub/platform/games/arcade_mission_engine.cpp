/*
 * Runs one mission as a chain of eight trials driven by the number of answers recorded so far. The
 * constructor prepares the first trial; each answer is checked, judged and appended, and the new
 * count then picks the next trial, from the given list or from the game's maker. Except in the
 * radar game, makers pass the answer and the wrong choices through options(), which mixes them.
 * Once eight answers are in, session() turns the stored responses into scores and timing figures.
 * All chance goes through draw(), so the order of draws decides what a seeded generator yields.
 */
#include "features/arcade/hub/platform/games/arcade_mission_engine.h"

#include "features/arcade/hub/platform/data/arcade_word_content.h"
#include "core/app_exception.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
const QString kMissionRadar = QStringLiteral("space_radar");
const QString kMissionColourClash = QStringLiteral("colour_clash");
const QString kMissionCognitiveVersion = QStringLiteral("arcade-cognitive-v2");

// The ink of colour_clash colour 0..3: green, yellow, purple, pink.
constexpr std::array<qint64, 4> kMissionInks{0xFF75E6CE, 0xFFFFD878, 0xFFB49CFF, 0xFFFF9AAD};

const QString kMissionCircle = QStringLiteral("●");
const QString kMissionTriangle = QStringLiteral("▲");
const QString kMissionSquare = QStringLiteral("■");
const QString kMissionDiamond = QStringLiteral("◆");
const QString kMissionStar = QStringLiteral("★");

QString missionNumber(qint64 value)
{
    return QString::number(value);
}

// The nine mission games.
const QStringList &missionGames()
{
    static const QStringList games{
        QStringLiteral("word_rocket"),  QStringLiteral("story_detective"),  QStringLiteral("space_radar"),
        QStringLiteral("meteor_maths"), QStringLiteral("mission_supplies"), QStringLiteral("alien_riddles"),
        QStringLiteral("colour_clash"), QStringLiteral("cargo_recall"),     QStringLiteral("space_scan"),
    };
    return games;
}
} // namespace

bool ArcadeMissionEngine::isMissionGame(const QString &gameId)
{
    return missionGames().contains(gameId);
}

ArcadeMissionEngine::ArcadeMissionEngine(int level, QString gameId, std::optional<QList<ArcadeMissionTrial>> trials,
                                         QString language, QRandomGenerator &random)
    : m_gameId(std::move(gameId)), m_language(std::move(language)), m_level(std::clamp(level, 1, 5)),
      m_trials(std::move(trials)), m_random(&random)
{
    // Tests the members, since the parameters were moved from above. An empty given list is
    // refused too, as its size is 0 and not 8.
    if (!missionGames().contains(m_gameId) || (m_trials && m_trials->size() != total))
        throw ArgumentError(QStringLiteral("Unsupported Arcade mission."));
    // i % 3 != 1 is false for 1, 4 and 7, which gives five targets and three waits before the
    // mixing. The flags are made whatever the game, so skipping this for the others would shift
    // their later draws. They must be filled before nextTrial() below, because the first radar
    // trial reads flag 0.
    QList<bool> targets;
    for (int i = 0; i < total; ++i)
        targets.append(i % 3 != 1);
    shuffle(targets);
    std::copy(targets.cbegin(), targets.cend(), m_focusTargets.begin());
    m_current = nextTrial();
}

int ArcadeMissionEngine::correct() const
{
    return int(std::count_if(m_responses.cbegin(), m_responses.cend(),
                             [](const ArcadeMissionResponse &response) { return response.correct; }));
}

qint64 ArcadeMissionEngine::focusWindow() const
{
    // Without a window in the trial itself, level 1 gives 2020 ms and level 5 gives 1300 ms.
    return m_current.responseWindowMs.value_or(2200 - 180 * m_level);
}

bool ArcadeMissionEngine::afrikaans() const
{
    return m_language.toLower().startsWith(QLatin1String("af"));
}

QString ArcadeMissionEngine::tr(const QString &english, const QString &afrikaans) const
{
    return this->afrikaans() ? afrikaans : english;
}

ArcadeMissionResponse ArcadeMissionEngine::answer(const std::optional<QString> &value, qint64 elapsedMs)
{
    if (complete())
        throw StateError(QStringLiteral("This mission has already finished."));
    if (elapsedMs < 0)
        throw ArgumentError(QStringLiteral("Invalid argument (elapsedMs): must not be negative: %1").arg(elapsedMs));
    if (value && !m_current.options.contains(*value))
        throw ArgumentError(QStringLiteral("Choose a shown option."));

    const bool radar = m_gameId == kMissionRadar;
    const bool target = m_current.target.value_or(false);
    ArcadeMissionResponse response;
    // In space_radar doing nothing can be right: a tapped target and an untapped wait are correct,
    // a missed target is an omission and a tapped wait a commission. In the other games an empty
    // value is simply wrong.
    if (radar)
        response.correct = target == value.has_value();
    else
        response.correct = value && m_current.answer && *value == *m_current.answer;
    response.omission = radar && target && !value;
    response.commission = radar && !target && value;
    if (response.correct && value && (radar || m_gameId == kMissionColourClash))
        response.reactionMs = elapsedMs;

    // The response must be appended before complete() and nextTrial() are called, as both go by
    // the number of responses. After the eighth no trial is fetched: index 8 would lie outside a
    // given list, and session() still reads the last trial.
    m_responses.append(response);
    m_streak = response.correct ? m_streak + 1 : 0;
    m_bestStreak = std::max(m_bestStreak, m_streak);
    if (!complete())
        m_current = nextTrial();
    return response;
}

ArcadeGameSession ArcadeMissionEngine::session(const QString &sessionId, const QString &playerId,
                                               ArcadeTime startedAt, ArcadeTime completedAt, qint64 durationMs,
                                               const QString &deviceType, const QStringList &skills) const
{
    if (!complete())
        throw StateError(QStringLiteral("Complete the mission before recording it."));

    QList<qint64> times;
    for (const ArcadeMissionResponse &response : m_responses) {
        if (response.reactionMs)
            times.append(*response.reactionMs);
    }
    // Sorted for the median. Times of 400, 500, 700 and 800 ms give a mean of 600 and a median of
    // (500 + 700) / 2 = 600.
    std::sort(times.begin(), times.end());
    std::optional<double> mean;
    std::optional<double> median;
    std::optional<double> variability;
    const qsizetype n = times.size();
    if (n > 0) {
        double sum = 0;
        for (qint64 time : times)
            sum += double(time);
        mean = sum / double(n);
        median = n % 2 == 1 ? double(times.at(n / 2)) : (double(times.at(n / 2 - 1)) + double(times.at(n / 2))) / 2;
    }
    // Spread around the mean, divided by n and not n - 1: the four times above give sqrt(100000 /
    // 4), about 158 ms. With a single time it stays empty rather than 0.
    if (n > 1) {
        double squares = 0;
        for (qint64 time : times)
            squares += (double(time) - *mean) * (double(time) - *mean);
        variability = std::sqrt(squares / double(n));
    }

    const bool radar = m_gameId == kMissionRadar;
    const qint64 right = correct();
    std::optional<qint64> omissions;
    std::optional<qint64> commissions;
    if (radar) {
        omissions = std::count_if(m_responses.cbegin(), m_responses.cend(),
                                  [](const ArcadeMissionResponse &response) { return response.omission; });
        commissions = std::count_if(m_responses.cbegin(), m_responses.cend(),
                                    [](const ArcadeMissionResponse &response) { return response.commission; });
    }
    // The cast keeps the fraction: 6 right of 8 gives 0.75, where integer division would give 0.
    const double accuracy = double(right) / total;
    ArcadeSkillResults skillResults;
    for (const QString &skill : skills)
        skillResults.append({skill, accuracy});
    ArcadeExtraMetrics metrics{{QStringLiteral("finalDifficulty"), QVariant(qint64(m_level))},
                               {QStringLiteral("adaptiveDifficulty"), QVariant(qint64(0))}};
    // Taken from the last trial, where m_current stays, so that trial decides for the whole
    // mission. The makers here set no step; only a given list can bring one.
    const std::optional<qint64> step = m_current.cognitiveStep;
    if (step)
        metrics.append({QStringLiteral("cognitiveStep"), QVariant(*step)});

    // A step overrides the name built from the game id, which would be for example
    // "space_radar-v1".
    QString contentVersion = m_gameId + QStringLiteral("-v1");
    if (step)
        contentVersion = kMissionCognitiveVersion;
    else if (m_gameId == QLatin1String("story_detective"))
        contentVersion = QStringLiteral("story-detective-v1");
    else if (m_gameId == QLatin1String("word_rocket"))
        contentVersion = QStringLiteral("word-rocket-v2");

    return ArcadeGameSession(
        sessionId, playerId, m_gameId, std::nullopt, startedAt, completedAt, durationMs, m_level, right, total - right,
        total, qint64(m_level), right * 100, omissions, commissions, qint64(m_bestStreak), accuracy, mean, median,
        variability, 0, 0, 0, skillResults, metrics, QString(), deviceType,
        step ? kMissionCognitiveVersion : QStringLiteral("arcade-assessment-fixed-v1"),
        afrikaans() ? QStringLiteral("af") : QStringLiteral("en"), contentVersion);
}

ArcadeMissionTrial ArcadeMissionEngine::nextTrial()
{
    if (m_trials)
        return m_trials->at(recorded());
    const QString &game = m_gameId;
    if (game == QLatin1String("word_rocket"))
        return wordTrial();
    if (game == QLatin1String("story_detective"))
        return storyTrial();
    if (game == kMissionRadar)
        return focusTrial();
    if (game == QLatin1String("meteor_maths"))
        return mathsTrial();
    if (game == QLatin1String("mission_supplies"))
        return suppliesTrial();
    if (game == QLatin1String("alien_riddles"))
        return logicTrial();
    if (game == kMissionColourClash)
        return brainTrial();
    if (game == QLatin1String("cargo_recall"))
        return memoryTrial();
    // Only space_scan is left here, because the constructor refuses ids outside the list. A game
    // added to the list without a branch above would get these trials too.
    return visualTrial();
}

QString ArcadeMissionEngine::deckKey() const
{
    return m_language + QLatin1Char(':') + QString::number(m_level);
}

ArcadeMissionTrial ArcadeMissionEngine::wordTrial()
{
    const QString key = deckKey();
    // Shuffled once and then read in order, so no item returns before the deck is used up.
    if (!m_wordDecks.contains(key)) {
        QList<QStringList> deck =
            ArcadeWordContent::forDifficulty(afrikaans() ? QStringLiteral("af") : QStringLiteral("en"), m_level);
        shuffle(deck);
        m_wordDecks.insert(key, deck);
    }
    const QList<QStringList> &deck = m_wordDecks[key];
    // With six items, the seventh trial wraps to 6 % 6 = 0 and shows the first again. The deck
    // must not be empty, as its size is the divisor.
    const QStringList &item = deck.at(recorded() % deck.size());
    const QString blank = QStringLiteral("___");
    // Item 0 is the sentence, item 1 the missing word and the rest are wrong choices. Only the
    // first blank is filled, and the sentence must contain one.
    QString explanation = item.at(0);
    explanation.replace(explanation.indexOf(blank), blank.size(), item.at(1));

    ArcadeMissionTrial trial;
    trial.prompt = item.at(0);
    trial.options = options(item.at(1), item.mid(2));
    trial.answer = item.at(1);
    trial.clue = tr(QStringLiteral("Choose the word that completes the sentence."),
                    QStringLiteral("Kies die woord wat die sin voltooi."));
    trial.explanation = explanation;
    return trial;
}

ArcadeMissionTrial ArcadeMissionEngine::storyTrial()
{
    const QString key = deckKey();
    if (!m_storyDecks.contains(key)) {
        QList<ArcadeStoryItem> deck = ArcadeStoryContent::forDifficulty(m_level, m_language);
        shuffle(deck);
        m_storyDecks.insert(key, deck);
    }
    const QList<ArcadeStoryItem> &deck = m_storyDecks[key];
    const ArcadeStoryItem &item = deck.at(recorded() % deck.size());

    ArcadeMissionTrial trial;
    trial.prompt = item.question;
    trial.passage = item.passage;
    // The first option is skipped because the answer is put in front separately, so the content
    // must list the answer first or that option is lost.
    trial.options = options(item.answer, item.options.mid(1));
    trial.answer = item.answer;
    trial.explanation = item.explanation;
    return trial;
}

ArcadeMissionTrial ArcadeMissionEngine::focusTrial() const
{
    const bool target = m_focusTargets.at(recorded());
    const QString launch = tr(QStringLiteral("Launch"), QStringLiteral("Lanseer"));
    ArcadeMissionTrial trial;
    trial.prompt = target ? kMissionStar : kMissionDiamond;
    trial.options = {launch};
    // A wait carries no answer; answer() judges radar trials by the target flag instead.
    if (target)
        trial.answer = launch;
    trial.target = target;
    trial.clue = tr(QStringLiteral("Tap only the STAR. Wait when you see a diamond."),
                    QStringLiteral("Tik net die STER. Wag wanneer jy ’n diamant sien."));
    return trial;
}

ArcadeMissionTrial ArcadeMissionEngine::mathsTrial()
{
    const int r = recorded();
    const int most = m_level == 1 ? 5 : m_level == 2 ? 12 : 20;
    const qint64 x = draw(most) + 1;
    const qint64 y = draw(most) + 1;
    const QString clue =
        tr(QStringLiteral("Power the rocket with numbers."), QStringLiteral("Gee die vuurpyl krag met getalle."));
    // Levels 4 and 5 use products on odd rounds, counted from 0. On level 5 only round 3 is both
    // odd and a multiple of 3, so a mission has one division.
    if (m_level >= 4 && r % 2 == 1) {
        const qint64 f = draw(m_level == 5 ? 12 : 6) + 2;
        const qint64 g = draw(9) + 2;
        // Built backwards from the product so that it comes out whole: f = 7 and g = 4 ask 28 ÷ 4,
        // answer 7.
        if (m_level == 5 && r % 3 == 0)
            return numberTrial(QStringLiteral("%1 ÷ %2 = ?").arg(f * g).arg(g), f, clue);
        return numberTrial(QStringLiteral("%1 × %2 = ?").arg(f).arg(g), f * g, clue);
    }
    // The larger number goes first, so the result cannot fall below 0: 3 and 9 ask 9 − 3.
    if (r % 2 == 1)
        return numberTrial(QStringLiteral("%1 − %2 = ?").arg(std::max(x, y)).arg(std::min(x, y)), std::abs(x - y), clue);
    return numberTrial(QStringLiteral("%1 + %2 = ?").arg(x).arg(y), x + y, clue);
}

ArcadeMissionTrial ArcadeMissionEngine::suppliesTrial()
{
    const qint64 a = draw(5 * m_level) + 2;
    qint64 b = draw(4 * m_level) + 1;
    switch (recorded() % 3) {
    case 0:
        return numberTrial(tr(QStringLiteral("Yarla packs %1 apples and %2 pears. How many pieces of fruit?"),
                              QStringLiteral("Yarla pak %1 appels en %2 pere. Hoeveel vrugte is daar?"))
                               .arg(a)
                               .arg(b),
                           a + b, tr(QStringLiteral("Count both supplies."), QStringLiteral("Tel albei voorrade.")));
    case 1:
        // The starting amount is a + b, so what remains is a and cannot be negative: a = 5 and b =
        // 3 ask 8 − 3.
        return numberTrial(tr(QStringLiteral("The rocket has %1 fuel cells. It uses %2. How many remain?"),
                              QStringLiteral("Die vuurpyl het %1 brandstofselle. Dit gebruik %2. Hoeveel bly oor?"))
                               .arg(a + b)
                               .arg(b),
                           a, tr(QStringLiteral("Find what is left."), QStringLiteral("Vind wat oorbly.")));
    default:
        // From level 3 the price doubles before the total is formed, so the answer is still a: a =
        // 5 and b = 4 give 13 Revez and a price of 8.
        if (m_level >= 3)
            b *= 2;
        return numberTrial(tr(QStringLiteral("Yarla has %1 Revez. A map costs %2 Revez. What is left?"),
                              QStringLiteral("Yarla het %1 Revez. ’n Kaart kos %2 Revez. Wat bly oor?"))
                               .arg(a + b)
                               .arg(b),
                           a,
                           tr(QStringLiteral("This is a story problem; your wallet is unchanged."),
                              QStringLiteral("Dit is ’n woordsom; jou beursie bly dieselfde.")));
    }
}

ArcadeMissionTrial ArcadeMissionEngine::logicTrial()
{
    if (recorded() % 2 == 1 && m_level <= 2) {
        const QStringList shapes{kMissionCircle, kMissionTriangle, kMissionSquare, kMissionStar};
        const QString first = shapes.at(draw(int(shapes.size())));
        const QString second = first == shapes.at(0) ? shapes.at(1) : shapes.at(0);
        QStringList others = shapes;
        others.removeOne(first);
        ArcadeMissionTrial trial;
        trial.prompt = QStringList{first, second, first, second, QStringLiteral("?")}.join(QStringLiteral("  "));
        trial.options = options(first, others);
        trial.answer = first;
        trial.clue =
            tr(QStringLiteral("What comes next in the pattern?"), QStringLiteral("Wat kom volgende in die patroon?"));
        return trial;
    }
    // The step is 1 to 3 on the two lowest levels and level + 1 above them. Level 4 with start 3
    // shows 3, 8, 13 and wants 3 + 15 = 18.
    const qint64 step = m_level <= 2 ? draw(3) + 1 : m_level + 1;
    const qint64 start = draw(8) + 1;
    return numberTrial(QStringLiteral("%1  %2  %3  ?").arg(start).arg(start + step).arg(start + 2 * step),
                       start + 3 * step,
                       tr(QStringLiteral("Find the rule, then the next number."),
                          QStringLiteral("Vind die reël, dan die volgende getal.")));
}

ArcadeMissionTrial ArcadeMissionEngine::brainTrial()
{
    const QStringList names = colourNames();
    const int word = draw(4);
    const int shift = draw(3);
    // Moves 1 to 3 places round the four colours, so the ink never matches the word. Word 2 with
    // shift 1 gives 4 % 4 = 0, purple written in green: green is right on even rounds, purple on
    // odd ones.
    const int ink = (word + 1 + shift) % 4;
    ArcadeMissionTrial trial;
    trial.prompt = names.at(word);
    trial.ink = kMissionInks.at(ink);
    if (recorded() % 2 == 0) {
        trial.answer = names.at(ink);
        trial.rule = tr(QStringLiteral("INK COLOUR"), QStringLiteral("INKKLEUR"));
        trial.clue = tr(QStringLiteral("Choose the colour of the letters."), QStringLiteral("Kies die kleur van die letters."));
    } else {
        trial.answer = names.at(word);
        trial.rule = tr(QStringLiteral("WRITTEN WORD"), QStringLiteral("GESKREWE WOORD"));
        trial.clue = tr(QStringLiteral("Choose the word you read."), QStringLiteral("Kies die woord wat jy lees."));
    }
    trial.options = options(*trial.answer, names);
    return trial;
}

ArcadeMissionTrial ArcadeMissionEngine::memoryTrial()
{
    const QStringList shapes{kMissionCircle, kMissionTriangle, kMissionSquare, kMissionStar};
    // Two shapes at level 1, rising to six at level 5. Shapes may repeat within the sequence, so
    // only a position singles out one cargo.
    const int count = std::min(m_level + 1, 6);
    QStringList sequence;
    for (int i = 0; i < count; ++i)
        sequence.append(shapes.at(draw(int(shapes.size()))));
    const int position = draw(count);
    ArcadeMissionTrial trial;
    trial.prompt = tr(QStringLiteral("Which cargo was in position %1?"), QStringLiteral("Watter vrag was in posisie %1?"))
                       .arg(position + 1);
    trial.options = options(sequence.at(position), shapes);
    trial.answer = sequence.at(position);
    trial.clue =
        tr(QStringLiteral("Remember the cargo from left to right."), QStringLiteral("Onthou die vrag van links na regs."));
    trial.sequence = sequence;
    return trial;
}

ArcadeMissionTrial ArcadeMissionEngine::visualTrial()
{
    const QStringList shapes{kMissionCircle, kMissionTriangle, kMissionSquare, kMissionDiamond};
    const QString shape = shapes.at(draw(int(shapes.size())));
    ArcadeMissionTrial trial;
    trial.prompt = shape;
    trial.options = options(shape, shapes);
    trial.answer = shape;
    trial.clue = tr(QStringLiteral("Find exactly the same shape."), QStringLiteral("Vind presies dieselfde vorm."));
    return trial;
}

ArcadeMissionTrial ArcadeMissionEngine::numberTrial(const QString &prompt, qint64 answer, const QString &clue)
{
    ArcadeMissionTrial trial;
    trial.prompt = prompt;
    // Answer 6 yields 6, 7, 5 and 8. For answer 0 the lower neighbour is held at 0 and dropped as
    // a duplicate, so answer + 3 fills the fourth place.
    trial.options = options(missionNumber(answer), {missionNumber(answer + 1), missionNumber(std::max<qint64>(answer - 1, 0)),
                                             missionNumber(answer + 2), missionNumber(answer + 3)});
    trial.answer = missionNumber(answer);
    trial.clue = clue;
    return trial;
}

QStringList ArcadeMissionEngine::options(const QString &answer, const QStringList &others)
{
    // The answer goes in first so that the cut to four cannot remove it; the shuffle comes last so
    // that its place gives nothing away.
    QStringList options{answer};
    for (const QString &other : others) {
        if (!options.contains(other))
            options.append(other);
    }
    options = options.mid(0, 4);
    shuffle(options);
    return options;
}

int ArcadeMissionEngine::draw(int bound)
{
    return int(m_random->bounded(bound));
}

template<typename T>
void ArcadeMissionEngine::shuffle(QList<T> &list)
{
    // Works from the end and lets an item stay where it is, hence i + 1: without it some orders
    // could not occur. An empty or single-item list draws nothing.
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, draw(int(i) + 1));
}

QStringList ArcadeMissionEngine::colourNames() const
{
    // The order must match kMissionInks, as brainTrial() uses one index for both.
    return afrikaans() ? QStringList{QStringLiteral("groen"), QStringLiteral("geel"), QStringLiteral("pers"),
                                     QStringLiteral("pienk")}
                       : QStringList{QStringLiteral("green"), QStringLiteral("yellow"), QStringLiteral("purple"),
                                     QStringLiteral("pink")};
}
