/*
 * Holds the fixed table of expeditions, one per game id, with names and objectives in English and
 * Afrikaans, and the names and picture paths of the crew. A caller finds an expedition by game id
 * and then asks it for texts by level and language. The level is first turned into a band index,
 * and that index picks the objective from the list of the chosen language. The table is built once
 * and not changed afterwards.
 */
#include "features/arcade/hub/zoralune/zoralune_expedition.h"

#include <algorithm>

namespace {

// Turns one row of literals into an expedition. The levels are the first level of each band, in
// ascending order, with one objective pair per band; nothing here checks that the counts agree.
// The names and objectives are read as UTF-8 because they contain characters such as ’ and ë,
// while the game id is plain Latin text.
ZoraluneExpedition makeExpedition(const char *gameId, const char *english, const char *afrikaans, ZoraluneCrew crew,
                              QRgb colour, QList<int> levels,
                              std::initializer_list<std::pair<const char *, const char *>> objectives)
{
    ZoraluneExpedition built;
    built.gameId = QString::fromLatin1(gameId);
    built.englishName = QString::fromUtf8(english);
    built.afrikaansName = QString::fromUtf8(afrikaans);
    built.crew = crew;
    built.colour = colour;
    built.objectiveLevels = std::move(levels);
    // Both languages are appended in the same pass, so one index means the same objective in
    // either list.
    for (const auto &[en, af] : objectives) {
        built.englishObjectives.append(QString::fromUtf8(en));
        built.afrikaansObjectives.append(QString::fromUtf8(af));
    }
    return built;
}

// The order of the rows is the order in which all() lists them. Figures inside the objectives,
// such as 2.02 seconds or 20 boards, are plain text that nothing here calculates, so a change to a
// game's rules has to be carried into both languages by hand.
QList<ZoraluneExpedition> buildExpeditions()
{
    using C = ZoraluneCrew;
    // Five bands give each level from 1 to 5 its own objective. The single band below serves every
    // level, and a row with {1, 3, 5} has one objective for levels 1 and 2, one for 3 and 4, and
    // one from 5 up.
    const QList<int> five{1, 2, 3, 4, 5};
    const QList<int> one{1};
    return {
        makeExpedition("word_rocket", "Wordlight Launchpad", "Woordlig-lanseerbasis", C::yarla, 0xFF8CDFF7, five,
                   {{"Complete short everyday sentences.", "Voltooi kort alledaagse sinne."},
                    {"Use clues in longer sentences.", "Gebruik leidrade in langer sinne."},
                    {"Choose precise words from context.", "Kies presiese woorde uit die konteks."},
                    {"Explore meaning and description.", "Verken betekenis en beskrywing."},
                    {"Read carefully and use advanced vocabulary.", "Lees aandagtig en gebruik gevorderde woordeskat."}}),
        makeExpedition("story_detective", "Story Signal Station", "Storie-seinstasie", C::revazav, 0xFFA6E9C5, {1, 3, 5},
                   {{"Find a fact in a short story.", "Vind ’n feit in ’n kort storie."},
                    {"Connect details across a passage.", "Verbind besonderhede in ’n leesstuk."},
                    {"Explain an inference using the story.", "Verduidelik ’n afleiding uit die storie."}}),
        makeExpedition("space_radar", "Starlight Watch", "Sterlig-wagpos", C::zode, 0xFF94E9D3, five,
                   {{"Launch for stars; wait for diamonds. 2.02 seconds per signal.",
                     "Lanseer vir sterre; wag vir diamante. 2,02 sekondes per sein."},
                    {"Watch each signal. 1.84 seconds per signal.", "Kyk na elke sein. 1,84 sekondes per sein."},
                    {"Keep the rule as signals speed up. 1.66 seconds.",
                     "Hou by die reël met vinniger seine. 1,66 sekondes."},
                    {"Stay accurate at 1.48 seconds per signal.", "Bly akkuraat met 1,48 sekondes per sein."},
                    {"Fast signals: 1.30 seconds. Stars only!", "Vinnige seine: 1,30 sekondes. Net sterre!"}}),
        makeExpedition("meteor_maths", "Meteor Belt", "Meteoorgordel", C::zode, 0xFFFFBD8C, five,
                   {{"Add and subtract with numbers from 1 to 5.", "Tel op en trek af met getalle van 1 tot 5."},
                    {"Add and subtract with numbers up to 12.", "Tel op en trek af met getalle tot 12."},
                    {"Add and subtract with numbers up to 20.", "Tel op en trek af met getalle tot 20."},
                    {"Multiply to plot a safe route.", "Vermenigvuldig vir ’n veilige roete."},
                    {"Multiply and divide to navigate the belt.", "Vermenigvuldig en deel deur die gordel."}}),
        makeExpedition("mission_supplies", "Rur’s Supply Dock", "Rur se vragdok", C::rur, 0xFFFFD48B, five,
                   {{"Count small supply totals and leftovers.", "Tel klein voorraadhoeveelhede en oorblyfsels."},
                    {"Read the problem before choosing an operation.", "Lees die probleem voor jy ’n bewerking kies."},
                    {"Work out larger supply and fuel amounts.", "Bereken groter voorraad- en brandstofhoeveelhede."},
                    {"Solve bigger cargo problems.", "Los groter vragprobleme op."},
                    {"Check the operation and solve the full problem.",
                     "Kontroleer die bewerking en los die probleem op."}}),
        makeExpedition("alien_riddles", "Pattern Portals", "Patroonportale", C::revazav, 0xFFC6ADFF, five,
                   {{"Continue repeating shapes and number patterns.", "Voltooi herhalende vorm- en getalpatrone."},
                    {"Switch between shapes and counting patterns.", "Wissel tussen vorm- en telpatrone."},
                    {"Find number patterns that increase by 4.", "Vind getalpatrone wat met 4 vermeerder."},
                    {"Find number patterns that increase by 5.", "Vind getalpatrone wat met 5 vermeerder."},
                    {"Find number patterns that increase by 6.", "Vind getalpatrone wat met 6 vermeerder."}}),
        makeExpedition("colour_clash", "Aurora Beacons", "Aurora-bakens", C::zode, 0xFFF4A9D5, one,
                   {{"Follow the changing rule: ink colour, then written word.",
                     "Volg die veranderende reël: inkkleur, dan geskrewe woord."}}),
        makeExpedition("cargo_recall", "Memory Freighter", "Geheue-vragskip", C::rur, 0xFFFFD48B, five,
                   {{"Remember 2 cargo positions.", "Onthou 2 vragposisies."},
                    {"Remember 3 cargo positions.", "Onthou 3 vragposisies."},
                    {"Remember 4 cargo positions.", "Onthou 4 vragposisies."},
                    {"Remember 5 cargo positions.", "Onthou 5 vragposisies."},
                    {"Remember 6 cargo positions.", "Onthou 6 vragposisies."}}),
        makeExpedition("space_scan", "Moon Observatory", "Maansterrewag", C::yarla, 0xFF9EBBFF, one,
                   {{"Scan the target and find exactly the same shape.",
                     "Bestudeer die teiken en vind presies dieselfde vorm."}}),
        makeExpedition("hangman", "Secret Signal Lab", "Geheime-seinlaboratorium", C::revazav, 0xFFA6E9C5, five,
                   {{"Decode short words, one letter at a time.", "Ontsyfer kort woorde, een letter op ’n slag."},
                    {"Decode the next word bank with its clues.", "Ontsyfer die volgende woordbank met leidrade."},
                    {"Use the clue and known letters together.", "Gebruik die leidraad en bekende letters saam."},
                    {"Explore longer words and letter patterns.", "Verken langer woorde en letterpatrone."},
                    {"Crack the most challenging word bank.", "Ontsyfer die uitdagendste woordbank."}}),
        makeExpedition("spelling_bee", "Yarla’s Word Comet", "Yarla se woordkomeet", C::yarla, 0xFF8CDFF7, one,
                   {{"Listen and spell words from your selected reading list.",
                     "Luister en spel woorde uit jou gekose leeslys."}}),
        makeExpedition("memory_match", "Rur’s Orbit Pairs", "Rur se wentelbaanpare", C::rur, 0xFFC6ADFF, one,
                   {{"Match pairs across 20 boards: more cards and shorter previews.",
                     "Pas pare op 20 borde: meer kaarte en korter voorskoue."}}),
    };
}

} // namespace

// The lower-case name is also the file name of the picture, so changing one here changes both the
// path and the name shown to players.
QString zoraluneCrewName(ZoraluneCrew crew)
{
    switch (crew) {
    case ZoraluneCrew::yarla:
        return QStringLiteral("yarla");
    case ZoraluneCrew::revazav:
        return QStringLiteral("revazav");
    case ZoraluneCrew::rur:
        return QStringLiteral("rur");
    case ZoraluneCrew::zode:
        return QStringLiteral("zode");
    }
    // Reached when the value is none of the listed enumerators. With no default case in the
    // switch, the compiler can warn when a new crew member is not handled.
    return QString();
}

// Raises the first letter of the plain name, so "yarla" becomes "Yarla". The empty check is needed
// because at(0) requires at least one character.
QString zoraluneCrewDisplayName(ZoraluneCrew crew)
{
    QString name = zoraluneCrewName(crew);
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

// For example, rur gives "assets/images/zoralune/rur.png".
QString zoraluneCrewAsset(ZoraluneCrew crew)
{
    return QStringLiteral("assets/images/zoralune/") + zoraluneCrewName(crew) + QStringLiteral(".png");
}

const QList<ZoraluneExpedition> &ZoraluneExpedition::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The language guarantees that the first call builds it just once, even with several
    // threads.
    static const QList<ZoraluneExpedition> expeditions = buildExpeditions();
    return expeditions;
}

// Compares ids exactly, including case, and returns a copy of the match. An unknown id gives no
// value, which the caller has to handle.
std::optional<ZoraluneExpedition> ZoraluneExpedition::find(const QString &gameId)
{
    for (const ZoraluneExpedition &expedition : all()) {
        if (expedition.gameId == gameId)
            return expedition;
    }
    return std::nullopt;
}

// Only the exact code "af" selects Afrikaans; any other value, including "af-ZA" or an empty one,
// falls back to English.
QString ZoraluneExpedition::worldName(const QString &language) const
{
    return language == QLatin1String("af") ? afrikaansName : englishName;
}

// Finds the last band that starts at or below the level. With bands {1, 3, 5}, level 4 passes 1
// and 3 but not 5, so the index is 1. Level 9 stays in the last band with index 2, and level 0
// matches none and keeps index 0.
int ZoraluneExpedition::indexFor(int level) const
{
    int index = 0;
    // A later match overwrites an earlier one, so the result is right only while the levels
    // ascend.
    for (int i = 0; i < objectiveLevels.size(); ++i) {
        if (objectiveLevels.at(i) <= level)
            index = i;
    }
    // The inner max keeps the upper bound from dropping to -1 for an empty list, since clamp needs
    // a lower bound no greater than the upper one.
    return std::clamp(index, 0, std::max(0, int(objectiveLevels.size()) - 1));
}

QString ZoraluneExpedition::objective(int level, const QString &language) const
{
    const QStringList &objectives = language == QLatin1String("af") ? afrikaansObjectives : englishObjectives;
    const int index = indexFor(level);
    // Guards against a band without a text, or no texts at all, by returning an empty string
    // instead of reading past the end.
    return index < objectives.size() ? objectives.at(index) : QString();
}
