#include "features/arcade/hub/platform/presentation/arcade_copy.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/models/arcade_category.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/arcade_interface_language.h"
#include "kit/ui/copy_rows.h"
#include "kit/ui/kestrova_copy.h"
#include "core/utils/json_read.h"

#include <utility>

namespace {
// Texts are plain Unicode: curly apostrophes, "·", "…" and "→" stand as they are.
constexpr detail::CopyRow kArcadeCopyRows[] = {
    // The child's game library; its launch calls to action stand before its last two rows.
    {"kid.adventure", "Choose your adventure", "Kies jou avontuur"},
    {"kid.retry", "Try again", "Probeer weer"},
    {"kid.preparing", "Checking your saved progress…", "Ons kyk na jou gestoorde vordering…"},
    {"kid.gettingReady", "Getting ready", "Maak gereed"},
    {"kid.unavailable", "Not ready yet", "Nog nie gereed nie"},
    {"kid.comingSoon", "More adventures · coming soon", "Meer avonture · binnekort"},
    {"kid.inDevelopment", "These games are still being built.", "Ons bou nog hierdie speletjies."},
    {"kid.game.word_rocket", "Match & launch", "Pas en lanseer"},
    {"kid.game.hangman", "Crack the secret word", "Ontsyfer die geheime woord"},
    {"kid.game.spelling_bee", "Listen & spell", "Luister en spel"},
    {"kid.game.memory_match", "Find the matching pairs", "Vind die bypassende pare"},
    {"kid.game.cargo_recall", "Remember the cargo", "Onthou die vrag"},
    {"kid.game.space_radar", "Spot the friendly signal", "Kry die vriendelike sein"},
    {"kid.game.meteor_maths", "Solve & soar", "Los op en vlieg"},
    {"kid.game.alien_riddles", "Find what comes next", "Vind wat volgende kom"},
    {"kid.game.colour_clash", "Switch your colour rule", "Verander jou kleurreël"},
    {"kid.game.mission_supplies", "Plan your space mission", "Beplan jou ruimtemissie"},
    {"kid.game.space_scan", "Find the matching shape", "Vind die bypassende vorm"},
    {"kid.game.story_detective", "Read & discover the clue", "Lees en ontdek die leidraad"},
    {"kid.choose",
     "Pick a game. Your next adventure starts here.",
     "Kies ’n speletjie. Jou volgende avontuur begin hier."},
    {"kid.all", "All games", "Alle speletjies"},

    // Categories.
    {"category.reading", "Reading", "Lees"},
    {"category.words", "Words", "Woorde"},
    {"category.memory", "Memory", "Geheue"},
    {"category.focus", "Focus", "Fokus"},
    {"category.maths", "Maths", "Wiskunde"},
    {"category.wordProblems", "Word Problems", "Woordprobleme"},
    {"category.logic", "Logic", "Logika"},
    {"category.brain", "Brain Skills", "Denkvaardighede"},
    {"category.visual", "Visual Skills", "Visuele vaardighede"},
    {"category.auditory", "Listening", "Luister"},

    // Hub and pages.
    {"arcade", "Kestrova Arcade", "Kestrova Arcade"},
    {"home", "Home", "Tuis"},
    {"play", "Play", "Speel"},
    {"listenSpell", "Listen & Spell", "Luister en spel"},
    {"sets", "Skill Sets", "Oefen"},
    {"checks", "Skill Checks", "Toetse"},
    {"progress", "My Progress", "My vordering"},
    {"parentView", "Parent view · Progress and practice", "Oueraansig · Vordering en oefening"},
    {"localPracticeLabel", "Practice mode · saved on this device", "Oefenmodus · op hierdie toestel gestoor"},
    {"gamePracticeRewards",
     "Practice progress saves on this device. This mode does not earn account XP or spendable Revez.",
     "Oefenvordering word op hierdie toestel gestoor. Hierdie modus verdien nie rekening-XP of besteebare Revez nie."},
    {"gameVerifiedRewards",
     "Eligible rounds can earn XP and Revez. Eligibility is checked when you start; rewards appear after confirmation and share your Kestrova earning limits.",
     "Kwalifiserende rondes kan XP en Revez verdien. Geskiktheid word by aanvang nagegaan; belonings verskyn ná bevestiging en deel jou Kestrova-verdienlimiete."},
    {"localPracticeStore",
     "Practice mode does not earn Revez. Ask your parent about the shop.",
     "Oefenmodus verdien nie Revez nie. Vra jou ouer oor die winkel."},
    {"setsIntro",
     "Short activities that practise a skill. Open a set and play at your own pace; a Mission is optional.",
     "Kort aktiwiteite om ’n vaardigheid te oefen. Maak ’n stel oop en speel teen jou eie pas; ’n Missie is opsioneel."},
    {"openSet", "Open Skill Set", "Begin oefen"},
    {"setSessions", "{count} sessions completed", "{count} sessies voltooi"},
    {"available", "Available", "Beskikbaar"},
    {"comingSoon", "Coming soon", "Binnekort beskikbaar"},
    {"plannedDetail",
     "Coming soon. Yarla is preparing this mission.",
     "Binnekort beskikbaar. Yarla berei hierdie missie voor."},
    {"wrongLanguage", "Not available in this language", "Nie in hierdie taal beskikbaar nie"},
    {"wrongScope",
     "This activity is not part of your current account.",
     "Hierdie aktiwiteit is nie deel van jou huidige rekening nie."},
    {"checksIntro",
     "Short, friendly activities to understand how play is going.",
     "Kort, vriendelike aktiwiteite om te sien hoe dit met speel gaan."},
    {"checksDisclaimer",
     "Skill Checks describe these activities. They are not professional evaluations, diagnoses or age-based scores.",
     "Vaardigheidstoetse beskryf hierdie aktiwiteite. Dit is nie professionele evaluerings, diagnoses of ouderdomsgebaseerde tellings nie."},
    {"practiceSet", "Practise with a Skill Set", "Oefen met ’n vaardigheidstel"},
    {"checkHistory", "Saved Skill Checks", "Gestoorde vaardigheidstoetse"},

    // Skill insights.
    {"insightsTitle", "Skills through play", "Vaardighede deur speel"},
    {"insightsIntro", "Real rounds. Useful next steps.", "Regte rondtes. Nuttige volgende stappe."},
    {"insightsDisclaimer",
     "Based on saved Arcade play on this device. Results describe each game; they are not diagnoses or scores for a child’s ability.",
     "Gebaseer op gestoorde Arcade-spel op hierdie toestel. Resultate beskryf elke speletjie; dit is nie diagnoses of tellings vir ’n kind se vermoë nie."},
    {"insufficientEvidence", "More evidence needed", "Meer bewyse nodig"},
    {"evidenceHelp", "How to read this", "Hoe om dit te lees"},
    {"evidenceLimits",
     "Compare the same game, language, content and difficulty. Scores can improve when content becomes familiar or someone helps. The journal does not record who helped or how many different items were practised, so we do not assign developmental strength ratings. Adaptive rounds show only the latest accuracy, without a trend.",
     "Vergelyk dieselfde speletjie, taal, inhoud en moeilikheidsgraad. Tellings kan verbeter wanneer inhoud bekend raak of iemand help. Die joernaal teken nie aan wie gehelp het of hoeveel verskillende items geoefen is nie, daarom ken ons nie ontwikkelingsgraderings toe nie. Aanpasbare rondtes wys slegs die jongste akkuraatheid, sonder ’n tendens."},
    {"buildingEvidence", "Building evidence", "Versamel bewyse"},
    {"needsAttention", "Needs attention", "Benodig aandag"},
    {"insufficientDetail",
     "Play a few more matching rounds before drawing conclusions. No skill rating yet.",
     "Speel nog ’n paar vergelykbare rondtes voordat jy gevolgtrekkings maak. Nog geen vaardigheidsgradering nie."},
    {"buildingDetail",
     "We have matching rounds to review. A game score does not prove a skill is mastered.",
     "Ons het vergelykbare rondtes om te hersien. ’n Speletjietelling bewys nie dat ’n vaardigheid bemeester is nie."},
    {"attentionDetail",
     "Reading checks have remained difficult after regular recorded practice. Review the saved checks together; a professional can help decide what support is appropriate.",
     "Leestoetse bly moeilik ná gereelde aangetekende oefening. Hersien die gestoorde toetse saam; ’n professionele persoon kan help besluit watter ondersteuning gepas is."},
    {"noRounds", "No measured rounds in this area yet.", "Nog geen gemete rondtes in hierdie area nie."},
    {"rounds",
     "{count} matching rounds · step {step} · {language}",
     "{count} vergelykbare rondtes · stap {step} · {language}"},
    {"adaptiveRound",
     "{count} adaptive rounds · latest round shown · {language}",
     "{count} aanpasbare rondtes · jongste rondte gewys · {language}"},
    {"accuracy", "{accuracy}% game accuracy", "{accuracy}% speletjie-akkuraatheid"},
    {"trend", "{change} points across matching rounds", "{change} punte oor vergelykbare rondtes"},
    {"lastPlayed", "Last played {date}", "Laas gespeel {date}"},
    {"savedChecks", "{count} saved Skill Checks", "{count} gestoorde vaardigheidstoetse"},
    {"continuePractice", "Continue practice", "Oefen verder"},
    {"tryCheck", "Try a Skill Check", "Doen ’n kort toets"},
    {"addMission", "Create a Mission", "Skep ’n Missie"},

    // Professional support.
    {"professionalSupport", "Discuss professional support", "Bespreek professionele ondersteuning"},
    {"providerBridge", "Connected Vuvivovo Dereds", "Gekoppelde Leerwêrelde"},
    {"providerSupport",
     "Your connected Vuvivovo Dered or a qualified professional can discuss appropriate educational support. A Skill Check remains separate from a professional evaluation.",
     "Jou gekoppelde Leerwêreld of ’n gekwalifiseerde professionele persoon kan gepaste leerondersteuning bespreek. ’n Vaardigheidstoets bly afsonderlik van ’n professionele evaluering."},
    {"getProfessionalSupport", "Get professional support", "Kry professionele ondersteuning"},
    {"professionalAssessment", "Professional assessment", "Professionele evaluering"},
    {"professionalPreview", "Look over the summary before you share it.", "Kyk na die opsomming voordat jy dit deel."},
    {"professionalGuide",
     "Open your parent account to choose a connected provider or request an evaluation. You decide whether to share your performance summary. Arcade Skill Checks are not professional evaluations.",
     "Maak jou ouerrekening oop om ’n gekoppelde verskaffer te kies of ’n evaluering aan te vra. Jy besluit of jy jou prestasie-opsomming deel. Arcade-vaardigheidstoetse is nie professionele evaluerings nie."},
    {"openParentEnrolment", "Open parent enrolment", "Maak ouerinskrywing oop"},
    {"close", "Close", "Sluit"},
    {"providerBridgeDetail",
     "Arcade observations can inform a conversation with your provider. Nothing here changes a lesson or shares family information. Provider sharing and additions to an existing Vaduzizovu require a separately authorised connection.",
     "Arcade-waarnemings kan ’n gesprek met jou verskaffer help. Niks hier verander ’n les of deel gesinsinligting nie. Deling met ’n verskaffer en toevoegings tot ’n bestaande Zudizuviri vereis ’n afsonderlik gemagtigde verbinding."},
    {"insightsAction", "View play insights", "Bekyk spelinsigte"},

    // Skill packs.
    {"mySetProgress", "My Skill Set progress", "My oefenvordering"},
    {"setProgress", "YOUR PROGRESS", "JOU VORDERING"},
    {"setSummary",
     "{sessions} sessions completed · {minutes} minutes",
     "{sessions} sessies voltooi · {minutes} minute"},
    {"practiceDays", "{count} practice days", "{count} oefendae"},
    {"session", "Session {count}", "Sessie {count}"},
    {"setSchedule",
     "Suggested practice: {sessions} sessions a week for {weeks} weeks. Take breaks when you need.",
     "Voorgestelde oefening: {sessions} sessies per week vir {weeks} weke. Neem pouses wanneer jy dit nodig het."},
    {"skillsTrained", "SKILLS PRACTISED", "WAT JY OEFEN"},
    {"activities", "ACTIVITIES", "AKTIWITEITE"},
    {"saved", "Saved", "Gestoor"},
    {"roundThenReturn", "Complete one round, then return here", "Voltooi een rondte en kom dan hierheen terug"},
    {"minutes", "About {minutes} minutes. Your pace may vary.", "Ongeveer {minutes} minute. Jou pas kan verskil."},
    {"saving", "Saving progress…", "Stoor vordering…"},
    {"startSession", "Start session", "Begin sessie"},
    {"continueSession", "Continue session", "Gaan voort met sessie"},
    {"setCheck", "Skill Check · Before or after practice", "Kort toets · Voor of ná oefen"},
    {"checkCompare",
     "A check describes these activities, not a diagnosis. Compare the same language, content and difficulty.",
     "’n Toets beskryf hierdie aktiwiteite, nie ’n diagnose nie. Vergelyk dieselfde taal, inhoud en moeilikheidsgraad."},
    {"setLoadError",
     "Could not load Skill Set progress. Reopen Arcade and try again.",
     "Kon nie die vaardigheidstel se vordering laai nie. Maak Arcade weer oop en probeer weer."},
    {"setTrend.unknown", "Keep practising to build a trend", "Hou aan oefen om ’n tendens te vorm"},
    {"setTrend.improving", "Improving across matching rounds", "Verbeter oor vergelykbare rondtes"},
    {"setTrend.practice", "More practice in this activity may help", "Meer oefening in hierdie aktiwiteit kan help"},
    {"setTrend.steady", "Steady across matching rounds", "Bestendig oor vergelykbare rondtes"},
    {"setAccuracy",
     "Matching activity accuracy: {before}% → {after}%",
     "Vergelykbare aktiwiteit-akkuraatheid: {before}% → {after}%"},

    // Developmental sections.
    {"section.language", "Reading & Language", "Lees en taal"},
    {"section.maths", "Numbers & Maths", "Getalle en somme"},
    {"section.visual", "Visual Skills", "Kyk en herken"},
    {"section.auditory", "Listening & Auditory", "Luister"},
    {"section.memory", "Memory & Sequencing", "Geheue en volgorde"},
    {"section.attention", "Attention & Self-Regulation", "Fokus en beheer"},
    {"section.reasoning", "Patterns & Reasoning", "Patrone en dink"},

    // Games and checks, each with its summary.
    {"game.word_rocket", "Word Rocket", "Woordvuurpyl"},
    {"game.word_rocket.summary",
     "Match words to their meanings and launch your rocket.",
     "Pas woorde by hul betekenisse en lanseer jou vuurpyl."},
    {"game.hangman", "Dod-uduvo Redav", "Zaz-steriewoorde"},
    {"game.hangman.summary",
     "Help Revazav decode a secret signal, one letter at a time.",
     "Help Revazav om ’n geheime sein letter vir letter te ontsyfer."},
    {"game.spelling_bee", "Spelling Bee", "Spelby"},
    {"game.spelling_bee.summary",
     "Listen, spell and send words into orbit.",
     "Luister, spel en stuur woorde in ’n wentelbaan."},
    {"game.memory_match", "Memory Grid", "Geheueruit"},
    {"game.memory_match.summary",
     "Find matching cargo and practise remembering.",
     "Vind bypassende vrag en oefen om te onthou."},
    {"game.cargo_recall", "Cargo Recall", "Onthou die vrag"},
    {"game.cargo_recall.summary",
     "Remember which shape was in a particular position.",
     "Onthou watter vorm op ’n spesifieke plek was."},
    {"game.space_radar", "Space Radar", "Ruimteradar"},
    {"game.space_radar.summary",
     "Spot friendly signals and pause for distractions.",
     "Kry vriendelike seine en wag by afleidings."},
    {"game.colour_clash", "Colour Clash", "Kleurstryd"},
    {"game.colour_clash.summary",
     "Follow the colour rule and practise switching.",
     "Volg die kleurreël en oefen om te wissel."},
    {"game.meteor_maths", "Meteor Maths", "Meteoorwiskunde"},
    {"game.meteor_maths.summary",
     "Solve number questions for your space journey.",
     "Los getalvrae op vir jou ruimtereis."},
    {"game.mission_supplies", "Mission Supplies", "Missievoorrade"},
    {"game.mission_supplies.summary",
     "Use everyday maths to plan mission supplies.",
     "Gebruik alledaagse wiskunde om missievoorrade te beplan."},
    {"game.alien_riddles", "Alien Patterns", "Ruimtepatrone"},
    {"game.alien_riddles.summary",
     "Continue a shape pattern or number sequence.",
     "Voltooi ’n vormpatroon of getalreeks."},
    {"game.space_scan", "Space Scan", "Ruimtesoek"},
    {"game.space_scan.summary", "Match a shown shape to the same shape.", "Pas die gegewe vorm by dieselfde vorm."},
    {"game.story_detective", "Radur Avezereda", "Storiedetektief"},
    {"game.story_detective.summary",
     "Follow clues to understand a short story.",
     "Volg leidrade om ’n kort storie te verstaan."},
    {"game.quick_reading_check", "Quick Reading Check", "Kort leestoets"},
    {"game.quick_reading_check.summary",
     "Read a short story, answer questions and match words.",
     "Lees ’n kort storie, beantwoord vrae en pas woorde."},
    {"game.memory_check", "Memory Check", "Geheuetoets"},
    {"game.memory_check.summary",
     "A short activity remembering cargo positions.",
     "’n Kort aktiwiteit om vrag se posisies te onthou."},
    {"game.attention_profile", "Focus & Switching Check", "Fokus-en-wisseltoets"},
    {"game.attention_profile.summary",
     "Two activities about noticing signals and switching rules.",
     "Twee aktiwiteite oor seine raaksien en reëls wissel."},
    {"game.maths_profile", "Numbers & Maths Check", "Getalle-en-wiskundetoets"},
    {"game.maths_profile.summary",
     "Explore arithmetic and everyday number questions.",
     "Verken rekenkunde en alledaagse getalvrae."},

    // The rocket mission's gauges.
    {"rocket.fuel", "Fuel", "Brandstof"},
    {"rocket.oxygen", "Oxygen", "Suurstof"},
    {"rocket.accuracy", "Accuracy", "Akkuraatheid"},
    {"rocket.readingBoost", "Reading Boost", "Leeshupstoot"},
    {"rocket.engineCalibration", "Engine Calibration", "Enjinkalibrasie"},
    {"rocket.engineCalibrationHint", "Spell quickly to keep the engines synced.", "Spel vinnig om die enjins gelyk te hou."},
    {"rocket.perceptMeteor", "Percept Meteor Strike", "Persepsie-meteoorinslag"},
    {"rocket.perceptMeteorHint", "Tap the correct flash before the meteor hits.", "Tik op die regte flits voordat die meteoor tref."},
    {"rocket.oxygenLeak", "Oxygen Leak", "Suurstoflek"},
    {"rocket.oxygenLeakHint", "Remember the phrase, then seal the leak by recalling it.", "Onthou die frase en seël dan die lek deur dit weer op te roep."},
    {"rocket.typeSeen", "Type what you saw", "Tik wat jy gesien het"},
    {"rocket.submit", "Submit", "Dien in"},
    {"rocket.typeWord", "Type the word", "Tik die woord"},
    {"rocket.wordOf", "Word {number}/{count}", "Woord {number}/{count}"},
    {"rocket.counts", "Correct: {correct}   Wrong: {wrong}", "Reg: {correct}   Verkeerd: {wrong}"},
    {"rocket.typeLast", "Type the last word", "Tik die laaste woord"},
    {"rocket.seal", "Seal leak", "Seël die lek"},
    {"rocket.lastWord", "What was the last word?", "Wat was die laaste woord?"},
    {"rocket.roundCounts", "Round {round}/{rounds}   Correct: {correct}   Wrong: {wrong}", "Rondte {round}/{rounds}   Reg: {correct}   Verkeerd: {wrong}"},
    {"rocket.meteorCounts", "Meteor {meteor}/{meteors}   Correct: {correct}   Wrong: {wrong}", "Meteoor {meteor}/{meteors}   Reg: {correct}   Verkeerd: {wrong}"},
    {"rocket.chooseSector", "Choose Sector", "Kies ’n sektor"},
    {"rocket.missions", "{count} missions", "{count} missies"},
    {"rocket.targetWpm", "Target WPM {wpm}", "Teiken-WPM {wpm}"},
    {"rocket.minAccuracy", "Min accuracy {percent}%", "Min. akkuraatheid {percent}%"},
    {"rocket.sector", "Sector", "Sektor"},
    {"rocket.missionLine", "Level {level} | {language} | {story}", "Vlak {level} | {language} | {story}"},
    {"rocket.tryLevel", "Consider trying Level {level}", "Probeer dalk vlak {level}"},
    {"rocket.repeatLevel", "Repeat Level {level} to reinforce.", "Herhaal vlak {level} om dit vas te lê."},
    {"rocket.results", "Mission Results", "Missie-uitslae"},
    {"rocket.stalled", "Stalled", "Vasgeval"},
    {"rocket.burn", "Successful Burn", "Geslaagde brand"},
    {"rocket.correctWrong", "Correct / Wrong", "Reg / Verkeerd"},
    {"rocket.duration", "Duration", "Duur"},
    {"rocket.readingLevel", "Reading level", "Leesvlak"},
    {"rocket.backToSectors", "Back to sectors", "Terug na die sektore"},
    {"rocket.repeat", "Repeat mission", "Herhaal missie"},
    {"rocket.title", "Yarla's Rocket Mission", "Yarla se vuurpylmissie"},
    {"rocket.pilot", "Pilot", "Vlieënier"},
    {"rocket.welcome", "Welcome, {name}", "Welkom, {name}"},
    {"rocket.intro", "Fly from Earth to Planet Zedevudav. Reading, spelling, perceptual, and comprehension missions reuse the real stories and SPL/BGP/TXT assets already in your lessons.", "Vlieg van die Aarde na die planeet Zedevudav. Lees-, spel-, persepsie- en begripsmissies gebruik die regte stories en SPL/BGP/TXT-lêers wat reeds in jou lesse is."},
    {"rocket.gravity", "Gravity pulls you down over time.", "Swaartekrag trek jou mettertyd af."},
    {"rocket.thrust", "Correct answers give thrust. Faster = bigger boost.", "Regte antwoorde gee stukrag. Vinniger = groter hupstoot."},
    {"rocket.speed", "Reading speed estimates WPM and suggests level moves.", "Leesspoed skat jou WPM en stel voor wanneer jy van vlak moet verander."},
    {"rocket.loadSectors", "Load sectors", "Laai sektore"},
    {"rocket.chooseSectorOf", "Choose sector ({count})", "Kies ’n sektor ({count})"},
    {"rocket.mission", "Mission", "Missie"},
    {"rocket.launch", "Launch mini-mission", "Begin mini-missie"},
    {"rocket.resultsButton", "Results", "Uitslae"},
    {"rocket.engineStalled", "Engine stalled. Review results to relaunch.", "Die enjin het gaan staan. Kyk na die uitslae om weer te begin."},
    {"rocket.selectMission", "Select a mission to begin.", "Kies ’n missie om te begin."},
    {"rocket.readingBoostHint", "Read the real TXT story chunk. Faster WPM = higher thrust.", "Lees die regte TXT-storiestuk. Hoër WPM = meer stukrag."},
    {"rocket.spellingBurnHint", "Flash SPL words and type them to calibrate engines.", "Flits SPL-woorde en tik hulle om die enjins te kalibreer."},
    {"rocket.perceptMeteorRunHint", "Tap the correct flash to dodge perceptual meteors.", "Tik op die regte flits om perseptuele meteore te ontwyk."},
    {"rocket.oxygenLeakRunHint", "Remember the sentence and answer quickly to seal leaks.", "Onthou die sin en antwoord vinnig om lekke te seël."},
    {"rocket.storyFailed", "Story could not be loaded", "Die storie kon nie laai nie"},
    {"rocket.done", "Done", "Klaar"},
    {"rocket.check", "Comprehension check", "Begripstoets"},
    {"rocket.firstWord", "What was the first word shown?\n\nHint: {word}", "Wat was die eerste woord wat gewys is?\n\nWenk: {word}"},
    {"rocket.confirm", "Confirm", "Bevestig"},
    {"rocket.skip", "Skip", "Slaan oor"},
    {"rocket.earthOrbit", "Earth Orbit", "Aardwentelbaan"},
    {"rocket.earthOrbitDetail", "Stabilize in orbit using your current level + story data.", "Stabiliseer in die wentelbaan met jou huidige vlak en storiedata."},
    {"rocket.meteorField", "Meteor Field", "Meteoorveld"},
    {"rocket.meteorFieldDetail", "Dodge perceptual meteors and seal oxygen leaks.", "Ontwyk perseptuele meteore en seël suurstoflekke."},
    {"rocket.approach", "Zedevudav Approach", "Nadering na Zedevudav"},
    {"rocket.approachDetail", "Mixed run: reading + spelling + perceptual.", "Gemengde vlug: lees + spel + persepsie."},

    // The leaderboard: its scopes, titles, hero panel, rows and footer.
    {"board.myCentre", "My centre", "My sentrum"},
    {"board.allBranches", "All branches", "Alle takke"},
    {"board.overall", "Overall", "Algeheel"},
    {"board.refresh", "Refresh leaderboard", "Verfris die ranglys"},
    {"board.sessionChanged", "Your centre session changed. Reopen the leaderboard.", "Jou sentrumsessie het verander. Maak die ranglys weer oop."},
    {"board.loadFailed", "Could not load this leaderboard. Please try again.", "Kon nie hierdie ranglys laai nie. Probeer asseblief weer."},
    {"board.title", "Leaderboards", "Ranglyste"},
    {"board.centreTitle", "Centre leaderboard", "Sentrumranglys"},
    {"board.overallTitle", "Overall leaderboard", "Algehele ranglys"},
    {"board.allBranchesTitle", "All branches leaderboard", "Ranglys van alle takke"},
    {"board.namedTitle", "{name} leaderboard", "Ranglys: {name}"},
    {"board.crew", "Your Zoralune crew", "Jou Zoralune-span"},
    {"board.eyebrowLesson", "ZORALUNE • LEARNING", "ZORALUNE • LEER"},
    {"board.eyebrowArcade", "ZORALUNE • ARCADE", "ZORALUNE • ARKADE"},
    {"board.tagline", "Big adventures. Growing confidence. One brilliant crew.", "Groot avonture. Groeiende selfvertroue. Een uitblinkerspan."},
    {"board.explainLesson",
     "Ranked by confirmed lesson XP. Total XP includes lessons and games. Revez earned is your lifetime total; spending it keeps your score intact. Offline rewards join after syncing.",
     "Gerangskik volgens bevestigde les-XP. Totale XP sluit lesse en speletjies in. Verdiende Revez is jou totaal nog altyd; as jy dit spandeer, bly jou telling dieselfde. Vanlyn belonings tel ná sinkronisering by."},
    {"board.explainArcade",
     "Lifetime game XP celebrates arcade play. It does not include lesson XP and is not an academic ranking. Spending Revez keeps your score intact.",
     "Speletjie-XP van altyd af vier wat jy in die arkade speel. Dit sluit nie les-XP in nie en is nie ’n akademiese rangorde nie. As jy Revez spandeer, bly jou telling dieselfde."},
    {"board.rewardsGuide", "How XP & Revez work", "Hoe XP en Revez werk"},
    {"board.meet", "Meet the explorers", "Ontmoet die ontdekkers"},
    {"board.startsHere", "The adventure starts here", "Die avontuur begin hier"},
    {"board.emptyLesson",
     "The board is ready for its first explorers. Complete a lesson section and sync your rewards to join.",
     "Die ranglys wag vir sy eerste ontdekkers. Voltooi ’n lesafdeling en sinkroniseer jou belonings om deel te word."},
    {"board.emptyArcade",
     "The board is ready for its first explorers. Play a game and sync your progress to join.",
     "Die ranglys wag vir sy eerste ontdekkers. Speel ’n speletjie en sinkroniseer jou vordering om deel te word."},
    {"board.aliases", "Explorer aliases keep student names private.", "Ontdekkersname hou leerders se regte name privaat."},
    {"board.branchesVerified", "Branches appear when current membership is verified.", "Takke verskyn sodra huidige lidmaatskap bevestig is."},
    {"board.namesVerified",
     "Centre students are shown by name when their current membership is verified; otherwise an Explorer alias appears.",
     "Die sentrum se leerders word by die naam gewys sodra hul huidige lidmaatskap bevestig is; anders verskyn ’n ontdekkersnaam."},
    {"board.footerLesson",
     "Top 50 explorers with confirmed lesson rewards. Equal XP shares the same rank. {privacy} Refreshes every 30 seconds while open.",
     "Die top 50 ontdekkers met bevestigde lesbelonings. Gelyke XP deel dieselfde plek. {privacy} Verfris elke 30 sekondes terwyl dit oop is."},
    {"board.footerArcade",
     "Top 50 explorers with synced arcade progress. Equal XP shares the same rank. {privacy} Refreshes every 30 seconds while open.",
     "Die top 50 ontdekkers met gesinkroniseerde arkadevordering. Gelyke XP deel dieselfde plek. {privacy} Verfris elke 30 sekondes terwyl dit oop is."},
    {"board.explorer", "Explorer", "Ontdekker"},
    {"board.noBranch", "Branch unavailable", "Tak nie beskikbaar nie"},
    {"board.branch", "Branch: {branch}", "Tak: {branch}"},
    {"board.totals", "{xp} total XP · {revez} Revez earned", "{xp} XP altesaam · {revez} Revez verdien"},
    {"board.lessonXp", "{xp} lesson XP", "{xp} les-XP"},
    {"board.yourExplorer", "Your explorer", "Jou ontdekker"},
    {"board.games", "{count} games played", "{count} speletjies gespeel"},

    // The word mystery's board, its result card and its header.
    {"mystery.decode", "DECODE THE SIGNAL", "ONTSYFER DIE SEIN"},
    {"mystery.letters", "{count} letters", "{count} letters"},
    {"mystery.found", "{found} of {count} letters found", "{found} van {count} letters gevind"},
    {"mystery.hidden", "Hidden letter {number}", "Versteekte letter {number}"},
    {"mystery.choose", "Choose a letter", "Kies ’n letter"},
    {"mystery.typeHint", "You can also type on your keyboard.", "Jy kan ook op jou sleutelbord tik."},
    {"mystery.colourHint", "Green: found it!  ·  Peach: already tried", "Groen: gevind!  ·  Perske: reeds probeer"},
    {"mystery.retrySave", "Retry saving", "Probeer weer stoor"},
    {"mystery.practiceOnly", "Practice only · no Revez rewards", "Net oefening · geen Revez-belonings nie"},
    {"mystery.chancesOf", "{left} of 6 chances left", "{left} van 6 kanse oor"},
    {"mystery.chances", "{left} chances left", "{left} kanse oor"},
    {"mystery.lab", "REVAZAV’S SECRET SIGNAL LAB", "REVAZAV SE GEHEIME SEINLAB"},
    {"mystery.crack", "Crack the word!", "Ontsyfer die woord!"},
    {"mystery.cheer", "One letter at a time.\nYou’ve got this!", "Een letter op ’n slag.\nJy kan dit doen!"},
    {"mystery.oneLetter", "One letter at a time.", "Een letter op ’n slag."},
    {"mystery.xpEarned", "XP earned", "XP verdien"},
    {"mystery.guesses", "Guesses", "Raaiskote"},
    {"mystery.resumed", "Saved game resumed", "Gestoorde speletjie hervat"},
    {"mystery.xpFact", "{xp} XP earned", "{xp} XP verdien"},
    {"mystery.guessesFact", "{count} guesses", "{count} raaiskote"},
    {"mystery.wordSaved", "Word {number} of 10 saved. Continue to finish the stage.", "Woord {number} van 10 gestoor. Gaan voort om die vlak klaar te maak."},
    {"mystery.practiceComplete", "Practice complete", "Oefening voltooi"},
    {"mystery.won", "Zaz-velous!", "Zaz-wonderlik!"},
    {"mystery.lost", "Keep exploring!", "Hou aan verken!"},
    {"mystery.wonLine", "You cracked the mystery.", "Jy het die raaisel ontsyfer."},
    {"mystery.lostLine", "Every guess helps you learn.", "Elke raaiskoot help jou leer."},
    {"mystery.wordWas", "THE WORD WAS", "DIE WOORD WAS"},
    {"mystery.wordsSolved", "Words solved", "Woorde opgelos"},
    {"mystery.chancesUsed", "Chances used", "Kanse gebruik"},
    {"mystery.seconds", "Seconds", "Sekondes"},
    {"mystery.xpResult", "XP earned: {xp}", "XP verdien: {xp}"},
    {"mystery.retryStage", "Retry saving stage", "Probeer weer om die vlak te stoor"},
    {"mystery.returnToStages", "Return to stages", "Terug na die vlakke"},
    {"mystery.nextWord", "Next word", "Volgende woord"},
    {"mystery.finish", "Finish playing", "Klaar met speel"},
    {"mystery.back", "Save and go back", "Stoor en gaan terug"},
    {"mystery.subtitle", "Word detective", "Woordspeurder"},
    {"mystery.start", "Pick a letter to start the mystery.", "Kies ’n letter om die raaisel te begin."},
    {"mystery.welcomeBack", "Welcome back! Your clues are right here.", "Welkom terug! Jou leidrade is net hier."},
    {"mystery.hit", "Nice clue! Keep going.", "Mooi leidraad! Hou so aan."},
    {"mystery.miss", "Not this time. Try another letter!", "Nie hierdie keer nie. Probeer ’n ander letter!"},
    {"mystery.loadFailed", "Could not load your word. Let’s try again.", "Jou woord kon nie laai nie. Kom ons probeer weer."},
    {"mystery.startFailed", "Your word could not be saved. Try again.", "Jou woord kon nie gestoor word nie. Probeer weer."},
    {"mystery.noWords", "No words loaded. Try again.", "Geen woorde is gelaai nie. Probeer weer."},
    {"mystery.guessFailed", "Your guess could not be saved. Please retry.", "Jou raaiskoot kon nie gestoor word nie. Probeer asseblief weer."},
    {"mystery.saveFailed", "Could not save your clues. Tap retry.", "Jou leidrade kon nie gestoor word nie. Tik om weer te probeer."},
    {"mystery.roundFailed", "Could not save this round. Tap retry.", "Hierdie rondte kon nie gestoor word nie. Tik om weer te probeer."},
    {"mystery.stageWordFailed", "Could not save this word. Tap retry.", "Hierdie woord kon nie gestoor word nie. Tik om weer te probeer."},
    {"mystery.reportFailed", "Your words are saved. Retry saving the stage result.", "Jou woorde is gestoor. Probeer weer om die vlak se uitslag te stoor."},
    {"mystery.findWord", "Let’s find your word.", "Kom ons soek jou woord."},
    {"mystery.tryAgain", "Try again", "Probeer weer"},

    // Skill packs by id, each with its summary.
    {"set.reading_booster", "Reading Booster", "Leesversterker"},
    {"set.reading_booster.summary",
     "Practise words, spelling and story understanding.",
     "Oefen woorde, spelling en storiebegrip."},
    {"set.memory_booster", "Memory Booster", "Geheueversterker"},
    {"set.memory_booster.summary", "Remember positions and match pairs.", "Onthou posisies en pas pare."},
    {"set.focus_booster", "Focus Booster", "Fokusversterker"},
    {"set.focus_booster.summary",
     "Notice signals, pause and switch between rules.",
     "Sien seine raak, wag en wissel tussen reëls."},
    {"set.spelling_booster", "Spelling Booster", "Spellingversterker"},
    {"set.spelling_booster.summary",
     "Build words and connect spelling with meaning.",
     "Bou woorde en verbind spelling met betekenis."},
    {"set.maths_booster", "Maths Booster", "Wiskundeversterker"},
    {"home.picked", "Picked for you", "Vir jou gekies"},
    {"home.pickReason", "Explore this skill at your own step", "Verken hierdie vaardigheid teen jou eie tempo"},
    {"profile.title", "Your Arcade profile", "Jou Arcade-profiel"},
    {"profile.intro",
     "Choose your language and presentation preferences. Choose each activity’s practice step when you play.",
     "Kies jou taal en hoe dinge gewys word. Kies elke aktiwiteit se oefenstap wanneer jy speel."},
    {"profile.ageBand", "Age band (optional)", "Ouderdomsgroep (opsioneel)"},
    {"profile.language", "Language", "Taal"},
    {"profile.cancel", "Cancel", "Kanselleer"},
    {"profile.save", "Save", "Stoor"},
    {"set.maths_booster.summary",
     "Practise numbers and everyday maths problems.",
     "Oefen getalle en alledaagse wiskundeprobleme."},
};

// Afrikaans names of the skill packs' skill labels.
constexpr std::pair<const char *, const char *> kAfrikaansSkills[] = {
    {"Word recognition", "Woordherkenning"},
    {"Vocabulary", "Woordeskat"},
    {"Spelling", "Spelling"},
    {"Comprehension", "Begrip"},
    {"Visual memory", "Visuele geheue"},
    {"Working memory", "Werkgeheue"},
    {"Sequential recall", "Onthou volgorde"},
    {"Selective attention", "Selektiewe aandag"},
    {"Response inhibition", "Wag voor jy reageer"},
    {"Visual scanning", "Visuele soek"},
    {"Spelling recall", "Onthou spelling"},
    {"Word construction", "Woordbou"},
    {"Arithmetic", "Rekenkunde"},
    {"Number patterns", "Getalpatrone"},
    {"Word problems", "Woordprobleme"},
};

const detail::OrderedCopyTable &arcadeCopyTables()
{
    static const detail::OrderedCopyTable tables = detail::buildCopyTable(kArcadeCopyRows);
    return tables;
}
} // namespace

ArcadeCopy ArcadeCopy::forLanguage(const QString &code)
{
    return ArcadeCopy(code == QLatin1String("af"));
}

ArcadeCopy ArcadeCopy::of(const QWidget *widget)
{
    if (const ArcadeInterfaceLanguage *scope = ArcadeInterfaceLanguage::nearest(widget)) {
        if (!scope->code().isEmpty())
            return forLanguage(scope->code());
    }
    return forLanguage(KestrovaCopy::of(widget).language());
}

QString ArcadeCopy::text(const QString &key, const Values &values) const
{
    const CopyTable &lookup = arcadeCopyTables().lookup;
    QString result = lookup.contains(key)
                         ? lookup.text(key, m_afrikaans ? TextLanguage::afrikaans : TextLanguage::english)
                         : key;
    KestrovaCopy::Values texts;
    texts.reserve(values.size());
    for (const auto &[name, value] : values)
        texts.append({name, textOf(value)});
    return KestrovaCopy::format(std::move(result), texts);
}

QString ArcadeCopy::game(const QString &gameId, const QString &catalogueTitle) const
{
    const QString key = QStringLiteral("game.") + gameId;
    return contains(key) ? text(key) : catalogueTitle;
}

QString ArcadeCopy::pack(const SkillPackDefinition &pack) const
{
    const QString key = QStringLiteral("set.") + pack.id;
    return contains(key) ? text(key) : pack.title;
}

QString ArcadeCopy::packSummary(const SkillPackDefinition &pack) const
{
    const QString key = QStringLiteral("set.") + pack.id + QStringLiteral(".summary");
    return contains(key) ? text(key) : pack.description;
}

QString ArcadeCopy::gameSummary(const ArcadeGameDefinition &game) const
{
    const QString key = QStringLiteral("game.") + game.id + QStringLiteral(".summary");
    if (contains(key))
        return text(key);
    for (const DevelopmentalActivity &activity : DevelopmentalCatalogue::activities()) {
        if (activity.game.id == game.id && activity.summaryOverride)
            return *activity.summaryOverride;
    }
    return game.description;
}

QString ArcadeCopy::gameInSection(const ArcadeGameDefinition &game, DevelopmentalSection section) const
{
    if (game.id == QLatin1String("spelling_bee") && section == DevelopmentalSection::auditory)
        return text(QStringLiteral("listenSpell"));
    return this->game(game);
}

QString ArcadeCopy::section(DevelopmentalSection section) const
{
    return text(QStringLiteral("section.") + developmentalSectionName(section));
}

QString ArcadeCopy::category(ArcadeCategory category) const
{
    return text(QStringLiteral("category.") + arcadeCategoryName(category));
}

QString ArcadeCopy::skill(const QString &label) const
{
    if (!m_afrikaans)
        return label;
    for (const auto &[english, afrikaans] : kAfrikaansSkills) {
        if (label == QLatin1String(english))
            return QString::fromUtf8(afrikaans);
    }
    return label;
}

bool ArcadeCopy::contains(const QString &key)
{
    return arcadeCopyTables().lookup.contains(key);
}

const QList<ArcadeCopy::Row> &ArcadeCopy::table()
{
    static const QList<Row> rows = [] {
        const detail::OrderedCopyTable &tables = arcadeCopyTables();
        QList<Row> built;
        built.reserve(tables.english.size());
        for (qsizetype i = 0; i < tables.english.size(); ++i)
            built.append({tables.english.at(i).first, tables.english.at(i).second, tables.afrikaans.at(i).second});
        return built;
    }();
    return rows;
}
