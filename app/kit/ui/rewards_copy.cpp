/*
 * Supplies the wording of the rewards screens in English and Afrikaans. All texts stand in one
 * constant array of rows, from which rewardTables() builds the lookup tables at first use. of()
 * settles the language for a widget, and text() then finds a key's wording in that language,
 * filling in named values when it is given some. The two table functions hand out each language's
 * full set from the same tables, so single lookups and whole tables come from the same rows.
 */
#include "kit/ui/rewards_copy.h"

#include "kit/ui/copy_rows.h"

namespace {
// Each row is a key, the English text and the Afrikaans text, in that order; swapping the last two
// would show the wrong language. Each key stands here once and is what callers pass to text(), so
// a renamed key must be renamed there too. Names in braces, such as {time}, {name} and {count},
// are places for values: they are not translated and must be the same in both texts. The "\n" in
// "guide.heroTitle" breaks the line in both languages. A key need not match its words:
// "guide.zoriTitle" is about Reduz.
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
    {"guide.rewardsTab", "Your rewards", "Jou belonings"},
    {"guide.earnTab", "Earn & grow", "Verdien en groei"},
    {"guide.centreTab", "Centre guide", "Sentrumgids"},
    {"guide.parentTab", "Parent guide", "Ouergids"},
    {"guide.title", "KESTROVA REWARDS GUIDE", "KESTROVA-BELONINGSGIDS"},
    {"guide.close", "Close rewards guide", "Maak beloningsgids toe"},
    {"guide.heroTitle", "Big adventures.\nBrilliant rewards.", "Groot avonture.\nWonderlike belonings."},
    {"guide.heroBody",
     "XP shows learning progress. Spend earned Revez in the Kestrova shop and discover achievements.",
     "XP wys leervordering. Gebruik verdiende Revez in die Kestrova-winkel en ontdek prestasies."},
    {"guide.xpTitle", "XP = your progress", "XP = jou vordering"},
    {"guide.xpBody",
     "XP records learning and practice. Confirmed account XP and local practice XP are shown separately. XP is never spent or bought. XP unlockables become available at the requirement shown on each item; reaching it does not spend your XP.",
     "XP teken leer en oefening aan. Bevestigde rekening-XP en plaaslike oefen-XP word apart gewys. XP word nooit bestee of gekoop nie. XP-items ontsluit wanneer jy die vereiste bereik wat by elke item gewys word; dit gebruik nie jou XP op nie."},
    {"guide.revezTitle", "Revez = your choices", "Revez = jou keuses"},
    {"guide.revezBody",
     "Eligible learning can earn confirmed Revez. Spend your available balance on Kestrova Shop items. Spending Revez does not remove XP. Check whether an item shows an XP unlock or a Revez price before choosing it.",
     "Kwalifiserende leer kan bevestigde Revez verdien. Bestee jou beskikbare saldo op Kestrova-winkelitems. Revez-besteding verwyder nie XP nie. Kyk of die item met XP ontsluit of teen ’n Revez-prys gekoop word voordat jy kies."},
    {"guide.zoriTitle", "Reduz: family rewards", "Reduz: gesinsbelonings"},
    {"guide.zoriBody", "Reduz are your family’s own currency for missions and family rewards.",
     "Reduz is jou gesin se eie geldeenheid vir missies en gesinsbelonings."},
    {"guide.bothTitle", "XP and Revez together", "XP en Revez saam"},
    {"guide.bothBody", "Most activities give both: XP for your progress and Revez to spend.",
     "Die meeste aktiwiteite gee albei: XP vir jou vordering en Revez om te gebruik."},
    {"guide.earnTitle", "Practice, grow and celebrate", "Oefen, groei en vier"},
    {"guide.earnBody",
     "Celebrate effort, suitable challenges and progress. A score describes practice; it is not a measure of a player’s worth.",
     "Vier moeite, gepaste uitdagings en vordering. ’n Telling beskryf oefening; dit bepaal nie ’n speler se waarde nie."},
    {"guide.journeyTitle", "One learning journey", "Een leerreis"},
    {"guide.journeyBody",
     "Complete the activities assigned by your Vuvivovo Dered. A journey can include reading, comprehension, spelling and perception. Its activities are not separate full-lesson rewards.",
     "Voltooi die aktiwiteite wat jou Leerwêreld toewys. ’n Reis kan lees, begrip, spelling en persepsie insluit. Die aktiwiteite is nie aparte volle lesbelonings nie."},
    {"guide.lessonXpTitle", "Lesson XP: confirmed progress", "Les-XP: bevestigde vordering"},
    {"guide.lessonXpBody",
     "Complete every assigned activity. Eligible results are checked under the existing reward rules. Opening an activity or leaving it does not complete a lesson.",
     "Voltooi elke toegewysde aktiwiteit. Kwalifiserende resultate word volgens die bestaande beloningsreëls nagegaan. Om ’n aktiwiteit oop te maak of te verlaat, voltooi nie ’n les nie."},
    {"guide.lessonRevezTitle", "Lesson Revez: a separate reward", "Les-Revez: ’n aparte beloning"},
    {"guide.lessonRevezBody",
     "Qualifying lessons can earn Revez after their results sync and are confirmed. Eligibility and limits depend on the current reward rules. A shorter custom journey may not qualify. Practice totals are not a confirmed wallet balance.",
     "Kwalifiserende lesse kan Revez verdien nadat resultate gesinkroniseer en bevestig is. Toelating en perke volg die huidige reëls. ’n Korter pasgemaakte reis kwalifiseer dalk nie. Oefentotale is nie ’n bevestigde beursiesaldo nie."},
    {"guide.arcadeTitle", "Kestrova Arcade practice", "Kestrova Arcade-oefening"},
    {"guide.arcadeBody",
     "Games practise different skills. Eligible completed play may earn confirmed XP and Revez; local practice XP is separate. Rewards depend on the activity and current limits. There is no automatic XP-to-Revez conversion.",
     "Speletjies oefen verskillende vaardighede. Kwalifiserende voltooide spel kan bevestigde XP en Revez verdien; plaaslike oefen-XP bly apart. Belonings volg die aktiwiteit en huidige perke. XP verander nie outomaties in Revez nie."},
    {"guide.streakTitle", "Streaks celebrate consistency", "Reekse vier volgehoue oefening"},
    {"guide.streakBody",
     "Lesson day streaks and Arcade win streaks describe different achievements. A streak does not automatically multiply Revez. Follow each activity’s confirmed reward result.",
     "Lesdagreekse en Arcade-wenreekse beskryf verskillende prestasies. ’n Reeks vermenigvuldig nie outomaties Revez nie. Kyk na elke aktiwiteit se bevestigde beloning."},
    {"guide.challengeTitle", "Challenges", "Uitdagings"},
    {"guide.challengeBody", "Daily quests and challenges bring extra rewards.",
     "Daaglikse take en uitdagings bring ekstra belonings."},
    {"guide.centreTitle", "Your centre. Your crew.", "Jou sentrum. Jou span."},
    {"guide.parentTitle", "A little guide for grown-ups", "’n Kort gids vir grootmense"},
    {"guide.centreIntro",
     "Celebrate learning, personal improvement and every player’s place in your Vuvivovo Dered.",
     "Vier leer, persoonlike verbetering en elke speler se plek in jou Leerwêreld."},
    {"guide.parentIntro",
     "Follow assigned learning, explore optional practice and celebrate progress. Vuvivovo Dereds keep their own lessons and services.",
     "Volg toegewysde leerwerk, verken opsionele oefening en vier vordering. Leerwêrelde behou hul eie lesse en dienste."},
    {"guide.centreProgressTitle", "Celebrate progress fairly", "Vier vordering regverdig"},
    {"guide.parentProgressTitle", "Follow the learning, too", "Volg ook die leerwerk"},
    {"guide.centreProgress",
     "Use lesson results, reading levels and personal improvement together. XP alone is not an academic ranking. Revez spending must never determine learning status. Private team rewards remain separate from Centre records.",
     "Gebruik lesresultate, leesvlakke en persoonlike verbetering saam. XP alleen is nie ’n akademiese ranglys nie. Revez-besteding mag nooit leerstatus bepaal nie. Private spanbelonings bly apart van sentrumrekords."},
    {"guide.parentProgress",
     "Ask about a new word, a tricky puzzle or a finished lesson. Use reports to understand progress. Practice XP is not a test score, and spending Revez does not undo learning.",
     "Vra oor ’n nuwe woord, ’n moeilike raaisel of ’n voltooide les. Gebruik verslae om vordering te verstaan. Oefen-XP is nie ’n toetstelling nie, en Revez-besteding maak nie leer ongedaan nie."},
    {"guide.storeTitle", "Explore the Kestrova Shop", "Verken die Kestrova-winkel"},
    {"guide.storeBody",
     "Check the item’s Revez price and your available balance. Cosmetic items do not buy XP, reading levels or academic results.",
     "Gaan die item se Revez-prys en jou beskikbare saldo na. Kosmetiese items koop nie XP, leesvlakke of akademiese resultate nie."},
    {"guide.achievementTitle", "Achievements are earned", "Prestasies word verdien"},
    {"guide.achievementBody",
     "Learning milestones recognise what a player has done. A purchased title is a style choice, not an earned learning achievement. Learning badges cannot be bought.",
     "Leermylpale erken wat ’n speler gedoen het. ’n Gekoopte titel is ’n stylkeuse, nie ’n verdiende leerprestasie nie. Leerkentekens kan nie gekoop word nie."},
    {"guide.futureTitle", "What is available now?", "Wat is nou beskikbaar?"},
    {"guide.futureBody",
     "Keep exploring, earn Revez through eligible activities and follow your XP progress. Your purchases and achievements stay in My stuff.",
     "Hou aan verken, verdien Revez deur geskikte aktiwiteite en volg jou XP-vordering. Jou aankope en prestasies bly in My goed."},
    {"guide.exampleTitle", "Try an example wallet", "Probeer ’n voorbeeldbeursie"},
    {"guide.exampleBody",
     "These example awards and prices explain the wallet. The buttons change no real account, reward or mission. Actual activities can award different amounts.",
     "Hierdie voorbeeldbelonings en pryse verduidelik die beursie. Die knoppies verander geen regte rekening, beloning of missie nie. Regte aktiwiteite kan ander bedrae toeken."},
    {"guide.exampleXp", "XP · never spent", "XP · word nooit bestee nie"},
    {"guide.exampleRevez", "Revez · available", "Revez · beskikbaar"},
    {"guide.exampleStart", "Start with 100 XP and 80 available Revez.", "Begin met 100 XP en 80 beskikbare Revez."},
    {"guide.exampleEarned",
     "Example: add 20 XP and 20 Revez as separate awards. No XP was exchanged.",
     "Voorbeeld: voeg 20 XP en 20 Revez as aparte belonings by. Geen XP is uitgeruil nie."},
    {"guide.exampleSpent",
     "Cosmetic chosen! Your available Revez is now 70. Your 120 XP stays with you.",
     "Kosmetiese item gekies! Jou beskikbare Revez is nou 70. Jou 120 XP bly by jou."},
    {"guide.exampleEarn", "Earn 20 game XP", "Verdien 20 spel-XP"},
    {"guide.exampleSpend", "Spend 30 Revez", "Bestee 30 Revez"},
    {"guide.exampleReset", "Start again", "Begin weer"},
};

// Gives the tables built from kRewardRows. The object has three parts in use here: `lookup` finds
// one text by key and language, while `english` and `afrikaans` are the tables of one language
// each. The functions below reach the rows only through this one, so a new row needs no change
// anywhere else in this file.
const detail::OrderedCopyTable &rewardTables()
{
    // A static inside a function is built on the first call and only once, even if two threads
    // arrive together. That also lets code that runs during program start ask for a text, since
    // the tables do not depend on the order in which globals are set up. The rows are constexpr
    // and so are ready before any such call. The returned reference stays valid until the statics
    // are destroyed at exit.
    static const detail::OrderedCopyTable s_tables = detail::buildCopyTable(kRewardRows);
    return s_tables;
}
} // namespace

// Asks KestrovaCopy which language applies to `widget` and keeps only whether it is Afrikaans. The
// rewards texts therefore follow the same choice of language as the texts taken from KestrovaCopy
// for that widget. The question is asked here and not in text(), so after a change of language a
// screen should call of() again and set its texts anew.
RewardsCopy RewardsCopy::of(const QWidget *widget)
{
    return RewardsCopy(KestrovaCopy::of(widget).isAfrikaans());
}

// Finds the wording of `key` in the language chosen by of(). There are two outcomes only: whatever
// is not Afrikaans is read as English. With "team.retry" the result is "Probeer weer" or "Try
// again". What comes back for a key without a row is decided by the lookup, not here. This
// overload fills in no values, so rows with names in braces belong to the overload below.
QString RewardsCopy::text(const QString &key) const
{
    return rewardTables().lookup.text(key, m_afrikaans ? TextLanguage::afrikaans : TextLanguage::english);
}

// Takes the wording in the chosen language first and then has KestrovaCopy put the values in. This
// order lets each language place a value where its sentence needs it. The names in `values` are
// those in the row's braces: "team.morePlayers" needs `count`, "team.missionsFor" needs `name` and
// "team.lastConfirmed" needs `time`. The values themselves are not translated here, so a time or
// other wording must already be in the right language when it is passed in.
QString RewardsCopy::text(const QString &key, const KestrovaCopy::Values &values) const
{
    return KestrovaCopy::format(text(key), values);
}

// The whole English table, whatever language a widget uses. It is a reference to the shared
// tables, built now if no text has been asked for yet, so calling this repeatedly costs no copy.
const KestrovaCopy::Table &RewardsCopy::englishTable()
{
    return rewardTables().english;
}

// The Afrikaans counterpart, built from the same rows in the same step. A row added to kRewardRows
// feeds both, which makes the two suitable for comparing key by key.
const KestrovaCopy::Table &RewardsCopy::afrikaansTable()
{
    return rewardTables().afrikaans;
}
