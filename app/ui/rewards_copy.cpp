/*
 * Gives the team and rewards guide screens their wording in English or Afrikaans, looked up by
 * key. A fixed list of rows is turned into lookup tables once, on first use, and all later
 * requests share that result. A caller asks for a RewardsCopy for its widget, which settles the
 * language, and then requests texts from it. A text with gaps in braces takes the same lookup and
 * is filled in afterwards. New wording therefore means editing a row, while renaming a key also
 * means changing the callers that ask for it.
 */
#include "ui/rewards_copy.h"

#include "ui/copy_rows.h"

namespace {
// A row is key, English, Afrikaans, in that order; all three are plain strings, so swapped columns
// would still compile. Gaps such as {time}, {name} and {count} must be spelled alike in both
// languages, because one set of values fills either text. The guide.example rows tell one sum and
// have to change together: 100 XP and 80 Revez plus 20 and 10 for the lesson give 120 and 90, then
// the cosmetic takes 20 Revez, which leaves 70 with the XP still at 120. The guide.zori keys hold
// the texts about Reduz.
constexpr detail::CopyRow kRewardRows[] = {
    {"team.title", "My Team", "My Span"},
    {"team.players", "Players", "Spelers"},
    {"team.missions", "Missions", "Missies"},
    {"team.rewards", "Rewards", "Belonings"},
    {"team.create", "Create your team", "Skep jou span"},
    {"team.createHint", "Add your children as players to start missions and rewards.",
     "Voeg jou kinders as spelers by om met missies en belonings te begin."},
    {"team.together", "Learn and earn together", "Leer en verdien saam"},
    {"team.economies", "Reduz pay for family rewards; XP and Revez come from learning.",
     "Reduz betaal vir gesinsbelonings; XP en Revez kom uit leerwerk."},
    {"team.checking", "Checking your team…", "Kontroleer tans jou span…"},
    {"team.refreshFailed", "Your team could not be refreshed.", "Jou span kon nie verfris word nie."},
    {"team.refreshHint", "Showing the last confirmed details. Try again when you are online.",
     "Die laaste bevestigde besonderhede word gewys. Probeer weer wanneer jy aanlyn is."},
    {"team.retry", "Try again", "Probeer weer"},
    {"team.empty", "No players yet", "Nog geen spelers nie"},
    {"team.emptyHint", "Add a player to get started.", "Voeg ’n speler by om te begin."},
    {"team.connect", "Connect a player", "Koppel ’n speler"},
    {"team.lastConfirmed", "Last confirmed {time}", "Laas bevestig {time}"},
    {"team.missionsFor", "Missions for {name}", "Missies vir {name}"},
    {"team.rewardsFor", "Rewards for {name}", "Belonings vir {name}"},
    {"team.morePlayers", "+{count} more players", "+{count} meer spelers"},
    {"team.moreTeams", "+{count} more teams", "+{count} meer spanne"},
    {"team.devices", "Devices", "Toestelle"},
    {"team.devicesHint", "The paired devices of your players.", "Die gekoppelde toestelle van jou spelers."},
    {"team.refresh", "Refresh", "Verfris"},
    {"guide.rewardsTab", "Rewards", "Belonings"},
    {"guide.earnTab", "Earn", "Verdien"},
    {"guide.centreTab", "Centres", "Sentrums"},
    {"guide.parentTab", "Parents", "Ouers"},
    {"guide.title", "KESTROVA REWARDS GUIDE", "KESTROVA-BELONINGSGIDS"},
    {"guide.close", "Close", "Maak toe"},
    {"guide.heroTitle", "Big adventures.\nBrilliant rewards.", "Groot avonture.\nWonderlike belonings."},
    {"guide.heroBody", "XP shows learning progress. Spend earned Revez in the Kestrova shop and discover achievements.",
     "XP wys leervordering. Gebruik verdiende Revez in die Kestrova-winkel en ontdek prestasies."},
    {"guide.xpTitle", "XP: your progress", "XP: jou vordering"},
    {"guide.xpBody", "XP grows as you learn and never goes down when you spend Revez.",
     "XP groei soos jy leer en daal nooit wanneer jy Revez gebruik nie."},
    {"guide.revezTitle", "Revez: coins to spend", "Revez: munte om te gebruik"},
    {"guide.revezBody", "Revez are coins you earn through learning and spend in the Kestrova shop.",
     "Revez is munte wat jy deur leerwerk verdien en in die Kestrova-winkel gebruik."},
    {"guide.zoriTitle", "Reduz: family rewards", "Reduz: gesinsbelonings"},
    {"guide.zoriBody", "Reduz are your family’s own currency for missions and family rewards.",
     "Reduz is jou gesin se eie geldeenheid vir missies en gesinsbelonings."},
    {"guide.bothTitle", "XP and Revez together", "XP en Revez saam"},
    {"guide.bothBody", "Most activities give both: XP for your progress and Revez to spend.",
     "Die meeste aktiwiteite gee albei: XP vir jou vordering en Revez om te gebruik."},
    {"guide.earnTitle", "How you earn", "Hoe jy verdien"},
    {"guide.earnBody", "Finish lessons, play arcade games and keep your streak going.",
     "Voltooi lesse, speel arcade-speletjies en hou jou reeks aan die gang."},
    {"guide.journeyTitle", "Galaxy journey", "Sterrestelselreis"},
    {"guide.journeyBody", "Your XP carries you through the galaxy and opens new stops on the way.",
     "Jou XP dra jou deur die sterrestelsel en maak nuwe stopplekke langs die pad oop."},
    {"guide.lessonXpTitle", "Lesson XP", "Les-XP"},
    {"guide.lessonXpBody", "Every finished lesson adds XP once.", "Elke voltooide les gee een keer XP."},
    {"guide.lessonRevezTitle", "Lesson Revez", "Les-Revez"},
    {"guide.lessonRevezBody", "Finished lessons can also earn Revez.", "Voltooide lesse kan ook Revez verdien."},
    {"guide.arcadeTitle", "Arcade practice", "Arcade-oefening"},
    {"guide.arcadeBody", "Arcade games give practice XP up to a daily limit.",
     "Arcade-speletjies gee oefen-XP tot ’n daaglikse limiet."},
    {"guide.streakTitle", "Streaks", "Reekse"},
    {"guide.streakBody", "Learn on days in a row to grow your streak.", "Leer op opeenvolgende dae om jou reeks te laat groei."},
    {"guide.challengeTitle", "Challenges", "Uitdagings"},
    {"guide.challengeBody", "Daily quests and challenges bring extra rewards.",
     "Daaglikse take en uitdagings bring ekstra belonings."},
    {"guide.centreTitle", "For centres", "Vir sentrums"},
    {"guide.parentTitle", "For parents", "Vir ouers"},
    {"guide.centreIntro", "Assign lessons, follow progress and celebrate your learners’ achievements.",
     "Ken lesse toe, volg vordering en vier jou leerders se prestasies."},
    {"guide.parentIntro",
     "Follow assigned learning, explore optional practice and celebrate progress. Vuvivovo Dereds keep their own lessons and services.",
     "Volg toegewysde leerwerk, verken opsionele oefening en vier vordering. Leerwêrelde behou hul eie lesse en dienste."},
    {"guide.centreProgressTitle", "Progress at the centre", "Vordering by die sentrum"},
    {"guide.parentProgressTitle", "Progress at home", "Vordering by die huis"},
    {"guide.centreProgress", "XP and results of centre lessons show on each learner’s dashboard.",
     "XP en resultate van sentrumlesse verskyn op elke leerder se paneelbord."},
    {"guide.parentProgress", "See the XP, streaks and achievements of each of your children.",
     "Sien die XP, reekse en prestasies van elkeen van jou kinders."},
    {"guide.storeTitle", "The Kestrova shop", "Die Kestrova-winkel"},
    {"guide.storeBody",
     "Check the item’s Revez price and your available balance. Cosmetic items do not buy XP, reading levels or academic results.",
     "Gaan die item se Revez-prys en jou beskikbare saldo na. Kosmetiese items koop nie XP, leesvlakke of akademiese resultate nie."},
    {"guide.achievementTitle", "Achievements", "Prestasies"},
    {"guide.achievementBody", "Achievements unlock as you reach learning milestones.",
     "Prestasies word oopgesluit soos jy leermylpale bereik."},
    {"guide.futureTitle", "What comes next", "Wat volgende kom"},
    {"guide.futureBody",
     "Keep exploring, earn Revez through eligible activities and follow your XP progress. Your purchases and achievements stay in My stuff.",
     "Hou aan verken, verdien Revez deur geskikte aktiwiteite en volg jou XP-vordering. Jou aankope en prestasies bly in My goed."},
    {"guide.exampleTitle", "An example", "’n Voorbeeld"},
    {"guide.exampleBody", "See how XP and Revez change as you earn and spend.",
     "Sien hoe XP en Revez verander wanneer jy verdien en gebruik."},
    {"guide.exampleXp", "XP", "XP"},
    {"guide.exampleRevez", "Available Revez", "Beskikbare Revez"},
    {"guide.exampleStart", "Start with 100 XP and 80 available Revez.", "Begin met 100 XP en 80 beskikbare Revez."},
    {"guide.exampleEarned", "Lesson finished! You earned 20 XP and 10 Revez: now 120 XP and 90 available Revez.",
     "Les voltooi! Jy het 20 XP en 10 Revez verdien: nou 120 XP en 90 beskikbare Revez."},
    {"guide.exampleSpent", "Cosmetic chosen! Your available Revez is now 70. Your 120 XP stays with you.",
     "Kosmetiese item gekies! Jou beskikbare Revez is nou 70. Jou 120 XP bly by jou."},
    {"guide.exampleEarn", "Finish a lesson", "Voltooi ’n les"},
    {"guide.exampleSpend", "Choose a cosmetic", "Kies ’n kosmetiese item"},
    {"guide.exampleReset", "Start again", "Begin weer"},
};

// Single way in to the built tables for the lookups and for both whole-table getters below, so
// they cannot disagree about the wording.
const detail::OrderedCopyTable &rewardTables()
{
    // A static local is built at the first call, and the language guarantees that this happens
    // once even if two threads arrive together. It also keeps the work out of program start, and
    // the reference returned stays valid while the program runs.
    static const detail::OrderedCopyTable s_tables = detail::buildCopyTable(kRewardRows);
    return s_tables;
}
} // namespace

// Takes the language that applies to this widget at the moment of the call. The choice is not
// looked up again later, so an object kept across a language change goes on answering in the old
// language; call of() again when the language changes.
RewardsCopy RewardsCopy::of(const QWidget *widget)
{
    return RewardsCopy(KestrovaCopy::of(widget).isAfrikaans());
}

// Picks one of the two wordings by the stored language choice. For "team.retry" that is "Probeer
// weer" when m_afrikaans is set and "Try again" when it is not. Gaps in braces are left as they
// stand here, so a row that has them belongs with the overload that takes values.
QString RewardsCopy::text(const QString &key) const
{
    return rewardTables().lookup.text(key, m_afrikaans ? TextLanguage::afrikaans : TextLanguage::english);
}

// Looks up the wording first and fills the gaps second, so the caller passes the same values
// whichever language is in use. For "team.morePlayers" the values need an entry for count, and for
// "team.missionsFor" one for name. The values themselves are not translated: a time or a number
// has to be formatted for the reader before it is passed in.
QString RewardsCopy::text(const QString &key, const KestrovaCopy::Values &values) const
{
    return KestrovaCopy::format(text(key), values);
}

// Hands out the complete English side by reference to the shared tables, without regard to any
// widget's language.
const KestrovaCopy::Table &RewardsCopy::englishTable()
{
    return rewardTables().english;
}

// The Afrikaans counterpart, built from the same rows in the same pass, so a key added to the list
// reaches both sides together.
const KestrovaCopy::Table &RewardsCopy::afrikaansTable()
{
    return rewardTables().afrikaans;
}
