/*
 * Turns a message key into the sentence a screen shows, in English or Afrikaans. A constant array
 * of rows is built once into lookup tables that all KestrovaCopy objects share; the object itself
 * adds just a language code settled in its constructor. A caller takes an object from of(), which
 * finds the language for a widget, then asks text() for a key. Placeholders are filled on the way
 * out: first the enrolment number inside text(key), then the caller's own values through format().
 * The two table accessors hand out the built data for one language each.
 */
#include "kit/ui/kestrova_copy.h"

#include "core/app_config.h"
#include "kit/ui/copy_rows.h"
#include "kit/ui/kestrova_language_scope.h"

#include <QLocale>
#include <QWidget>

namespace {
// The enrolment rows name the franchise's WhatsApp number, which each deployment sets.
const QString kEnrolmentNumber = QStringLiteral("{enrolmentNumber}");

// A row holds a key, the English text and the Afrikaans text, in that order. Placeholder names
// must be spelled alike in both languages, since format() matches them letter for letter. Nothing
// here picks a plural: invoices.newOne and invoices.newMany are separate keys and the caller
// chooses. Long texts are split into adjacent literals that C++ joins, so a piece needs its own
// space at the break, and a comma lost between columns would merge both languages into one string.
// A word that stands under two keys, such as centre.roster and welcome.roster, has to be changed
// in both.
constexpr detail::CopyRow kRows[] = {
    {"team", "My Team", "My Span"},
    {"players", "Players", "Spelers"},
    {"play", "Play", "Speel"},
    {"missions", "My Missions", "My Missies"},
    {"worlds", "Vuvivovo Dereds", "Leerwêrelde"},
    {"rewards", "Rewards", "Belonings"},
    {"worlds.description", "Your connected learning providers. Each has its own lessons and services.",
     "Jou gekoppelde leerinstansies. Elkeen het eie lesse en dienste."},
    {"worlds.open", "Open", "Maak oop"},
    {"worlds.close", "Close", "Maak toe"},
    {"worlds.empty", "No Vuvivovo Dered connected yet", "Nog geen Leerwêreld gekoppel nie"},
    {"worlds.connect", "Connect a Vuvivovo Dered", "Koppel ’n Leerwêreld"},
    {"worlds.connectTo", "Connect to {provider}", "Koppel aan {provider}"},
    {"worlds.directory", "Connect your first Vuvivovo Dered or explore more providers. Already enrolled? Sign in with your provider account.",
     "Koppel jou eerste Leerwêreld of verken meer instansies. Reeds ingeskryf? Meld met jou rekening by die instansie aan."},
    {"worlds.enrol", "Enrol with Yarla Halvery", "Skryf by Yarla Halvery in"},
    {"worlds.enrolDetail",
     "Not enrolled yet? Send “Help” on WhatsApp to {enrolmentNumber} and the centre will help you get started.",
     "Nog nie ingeskryf nie? Stuur “Help” op WhatsApp na {enrolmentNumber} en die sentrum sal jou help om te begin."},
    {"worlds.enrolFailed",
     "WhatsApp could not be opened. Send “Help” to {enrolmentNumber} to enrol with the centre.",
     "WhatsApp kon nie oopmaak nie. Stuur “Help” na {enrolmentNumber} om by die sentrum in te skryf."},
    {"worlds.provider", "CONNECTED LEARNING PROVIDER", "GEKOPPELDE LEERINSTANSIE"},
    {"worlds.enter", "Enter", "Gaan in"},
    {"worlds.return", "Back to Kestrova", "Terug na Kestrova"},
    {"worlds.unavailable", "No shared activities are available in this world yet.",
     "Daar is nog geen gedeelde aktiwiteite in hierdie wêreld nie."},
    {"worlds.changed", "Your account changed. Reopen your Vuvivovo Dered.",
     "Jou rekening het verander. Maak jou Leerwêreld weer oop."},
    {"worlds.scope", "Lessons, schedules and reports stay with this learning provider.",
     "Lesse, roosters en verslae bly by hierdie leerinstansie."},
    {"worlds.connectError", "We could not load Vuvivovo Dereds. Please try again.",
     "Ons kon nie Leerwêrelde laai nie. Probeer asseblief weer."},
    {"worlds.account", "Use the parent or guardian account you already have with this learning provider.",
     "Gebruik die ouer- of voogrekening wat jy reeds by hierdie leerinstansie het."},
    {"worlds.email", "Provider account email", "Leerinstansie se rekening-e-pos"},
    {"password", "Password", "Wagwoord"},
    {"cancel", "Cancel", "Kanselleer"},
    {"retry", "Try again", "Probeer weer"},
    {"refresh", "Refresh", "Verfris"},
    {"worlds.signIn", "Sign in & connect", "Meld aan en koppel"},
    {"worlds.connecting", "Connecting…", "Besig om te koppel…"},
    {"worlds.enterCredentials", "Enter your email and password.", "Voer jou e-posadres en wagwoord in."},
    {"worlds.connectFailed", "Could not connect. Please try again.", "Kon nie koppel nie. Probeer asseblief weer."},
    {"worlds.availableEmpty", "No Vuvivovo Dereds are available yet.", "Daar is nog geen Leerwêrelde beskikbaar nie."},
    {"worlds.notAvailable", "Online connection is not available yet", "Aanlyn koppeling is nog nie beskikbaar nie"},
    {"worlds.connected", "Connected · use your existing provider account", "Gekoppel · gebruik jou bestaande rekening"},
    {"worlds.existing", "Use your existing provider account", "Gebruik jou bestaande rekening"},
    {"kid.missions", "Missions", "Missies"},
    {"kid.games", "Games & skills", "Speel en oefen"},
    {"kid.worlds", "Lessons from your provider", "Lesse vir jou"},
    {"kid.rewards", "Rewards", "Belonings"},
    {"kid.me", "Me", "Ek"},
    {"kid.space", "MY SPACE", "MY PLEK"},
    {"kid.explore", "Let’s explore your Zoralune!", "Kom verken jou Zoralune!"},
    {"kid.chooseAdventure", "Choose your adventure", "Kies jou avontuur"},
    {"kid.upcoming", "See what is coming up", "Kyk wat volgende gebeur"},
    {"kid.discoveries", "Your next discoveries", "Jou volgende ontdekkings"},
    {"language", "Language", "Taal"},
    {"lesson", "Lesson", "Les"},
    {"reports", "Reports", "Verslae"},
    {"schedule", "Schedule", "Rooster"},
    {"invoices", "Invoices", "Fakture"},
    {"self.play", "Practice at home", "Oefen by die huis"},
    {"provider.assigned", "Assigned for {player}", "Toegewys aan {player}"},
    {"provider.progress", "Shared progress for {player}", "Gedeelde vordering vir {player}"},
    {"provider.times", "Lesson times for {player}", "Lestye vir {player}"},
    {"provider.from", "From {provider}", "Van {provider}"},
    {"provider.connected", "Connected learning", "Gekoppelde leerwerk"},
    {"provider.lessonReady", "A lesson is ready", "’n Les is gereed"},
    {"provider.update", "New learning update", "Nuwe leerwerk"},
    {"provider.savedPlayers", "Showing your last confirmed players. Connect to refresh linked learners.",
     "Jou laaste bevestigde spelers word gewys. Koppel om leerders te verfris."},
    {"provider.badgeHelp", "The small logo shows their learning provider. A glow means something new is ready.",
     "Die klein logo wys hul leerverskaffer. ’n Gloed beteken iets nuuts is gereed."},
    {"provider.lesson", "Home lesson", "Tuisles"},
    {"provider.lessonDetail", "Sent by {provider} · {player}’s home lesson", "Van {provider} · {player} se tuisles"},
    {"player.default", "Player", "Speler"},
    {"player.identity", "Your Kestrova player", "Jou Kestrova-speler"},
    {"player.kestrova", "{name}’s Kestrova", "{name} se Kestrova"},
    {"player.practiceDetail", "Choose practice, explore skills and see progress",
     "Kies oefeninge, verken vaardighede en sien vordering"},
    {"player.edit", "Edit player", "Wysig speler"},
    {"player.editDetail", "Name, avatar and learning language", "Naam, avatar en leertaal"},
    {"player.connect", "Connect a Vuvivovo Dered", "Koppel ’n Leerwêreld"},
    {"player.connectDetail", "Find a centre to support their learning", "Vind ’n sentrum om hul leer te ondersteun"},
    {"arcade.title", "Kestrova Arcade", "Kestrova Arcade"},
    {"arcade.choose", "Choose a game", "Kies ’n speletjie"},
    {"arcade.progress", "Progress", "Vordering"},
    {"arcade.progressDetail", "See levels, stars and XP", "Sien vlakke, sterre en XP"},
    {"shop.title", "Kestrova Shop", "Kestrova-winkel"},
    {"shop.detail", "Use confirmed Revez in Kestrova", "Gebruik bevestigde Revez in Kestrova"},
    {"zori.title", "Family missions", "Gesinsmissies"},
    {"zori.detail", "Set missions and earn Reduz together", "Stel missies en verdien saam Reduz"},
    {"player.options", "Player options", "Spelerkeuses"},
    {"player.optionsDetail", "Devices, profile and practice settings", "Toestelle, profiel en oefeninstellings"},
    {"assessment.chooseProvider", "Open this player’s connected Vuvivovo Dered to choose the correct centre.",
     "Maak hierdie speler se gekoppelde Leerwêreld oop om die regte sentrum te kies."},
    {"assessment.draft", "Prepare a request", "Berei ’n versoek voor"},
    {"assessment.localOnly",
     "Saved on this device only. Contact your learning provider to arrange an assessment; this draft is not sent automatically.",
     "Slegs op hierdie toestel gestoor. Kontak jou leerinstansie om ’n evaluering te reël; hierdie konsep word nie outomaties gestuur nie."},
    {"assessment.save", "Save request on this device", "Stoor versoek op hierdie toestel"},
    {"assessment.saved", "Request saved on this device. It has not been sent to your centre.",
     "Versoek op hierdie toestel gestoor. Dit is nie na jou sentrum gestuur nie."},
    {"assessment.date", "Preferred date & time", "Voorkeurdatum en -tyd"},
    {"assessment.pickDate", "Pick date", "Kies datum"},
    {"assessment.pickTime", "Pick time", "Kies tyd"},
    {"assessment.notes", "Notes (optional)", "Notas (opsioneel)"},
    {"parent.practiceUnavailable", "Practice is not available for this player right now.",
     "Oefening is nou nie vir hierdie speler beskikbaar nie."},
    {"self.description", "Kestrova practice for your family, outside any Vuvivovo Dered.",
     "Kestrova-oefening vir jou gesin, buite enige Leerwêreld."},
    {"roster.notRefreshed", "Roster could not refresh. Saved schedules are retained.",
     "Die rooster kon nie verfris word nie. Gestoorde skedules bly behou."},
    {"student.edit", "Edit student", "Wysig leerder"},
    {"student.editDetail", "School grade and language · name managed in Zentaro",
     "Skoolgraad en taal · naam word in Zentaro bestuur"},
    {"worlds.connectMore", "Connect more Vuvivovo Dereds", "Koppel meer Leerwêrelde"},
    {"worlds.connectMoreDetail", "Explore providers and connect another Vuvivovo Dered",
     "Verken verskaffers en koppel nog ’n Leerwêreld"},
    {"welcome.title", "Welcome to Kestrova 👋", "Welkom by Kestrova 👋"},
    {"welcome.linked", "This is our new reading app, linked to your Zentaro account. The same login works for "
                       "Parents, Therapists, and Franchisees.",
     "Dit is ons nuwe leesprogram, gekoppel aan jou Zentaro-rekening. Dieselfde aanmelding werk vir ouers, "
     "terapeute en franchisenemers."},
    {"welcome.evolving", "Kestrova is ever-evolving — a mobile version is also in progress.",
     "Kestrova groei steeds — ’n selfoonweergawe is ook op pad."},
    {"welcome.games", "This version is a marketing-driven, gamified Kestrova app where users play word and reading "
                      "games. Through the app, a Parent can identify if their child might have a reading problem and "
                      "contact their nearest Yarla Halvery Reading Centre for a professional reading evaluation.",
     "Hierdie weergawe is ’n bemarkingsgedrewe Kestrova-program vol speletjies waarin gebruikers woord- en "
     "leesspeletjies speel. Deur die program kan ’n ouer vasstel of hul kind dalk ’n leesprobleem het en die naaste "
     "Yarla Halvery-leessentrum vir ’n professionele leesevaluasie kontak."},
    {"welcome.enrols", "If a student enrols, the Parent’s dashboard becomes affiliated with that centre, and online "
                       "lessons can be sent in the same app.",
     "As ’n leerder inskryf, word die ouer se paneelbord aan daardie sentrum gekoppel, en aanlyn lesse kan in "
     "dieselfde program gestuur word."},
    {"welcome.tour", "Now let’s take a quick tour of the new Kestrova Centre app.",
     "Kom ons neem nou ’n vinnige toer deur die nuwe Kestrova-sentrumprogram."},
    {"welcome.skip", "Skip", "Slaan oor"},
    {"welcome.start", "Start Tour", "Begin toer"},
    {"welcome.introHeading", "Hi! I’m Zode 👋", "Hallo! Ek is Zode 👋"},
    {"welcome.introText",
     "I’m Zode, the friendly robot who travels with Yarla through the Zoralune. I’m here to help you find lessons, games and reports.\n\n"
     "Let me show you your Centre Dashboard. Choose which menu button you want to explore first:",
     "Ek is Zode, die vriendelike robot wat saam met Yarla deur die Zoralune reis. Ek is hier om jou te help om lesse, speletjies en verslae te vind.\n\n"
     "Kom ek wys jou jou sentrumpaneelbord. Kies watter kieslysknoppie jy eerste wil verken:"},
    {"welcome.roster", "Roster", "Rooster"},
    {"welcome.students", "Students", "Leerders"},
    {"welcome.studentDashboard", "Student dashboard", "Leerderpaneelbord"},
    {"welcome.catchUp", "Catch up", "Inhaalwerk"},
    {"welcome.evaluate", "Evaluate", "Evalueer"},
    {"welcome.uploadStories", "Upload stories", "Laai stories op"},
    {"centre.roster", "Roster", "Rooster"},
    {"centre.students", "Students", "Leerders"},
    {"centre.catchUp", "Catch up", "Inhaalwerk"},
    {"centre.reportCard", "Report Card", "Rapportkaart"},
    {"centre.uploadStories", "Upload Stories", "Laai stories op"},
    {"centre.rewardsGuide", "XP & Revez guide", "XP- en Revez-gids"},
    {"centre.leaderboard", "Centre leaderboard", "Sentrumranglys"},
    {"centre.welcome", "Welcome, {centre} Centre", "Welkom, {centre}-sentrum"},
    {"evaluation.section", "Section {page} of {count}", "Afdeling {page} van {count}"},
    {"evaluation.pathScientific", "Scientific evaluation path activated", "Wetenskaplike evaluasieroete geaktiveer"},
    {"evaluation.pathBasic", "Basic Skills pathway activated", "Basiese Vaardighede-roete geaktiveer"},
    {"evaluation.saveFailed", "Progress could not be saved. Keep this evaluation open and retry.",
     "Vordering kon nie gestoor word nie. Hou hierdie evaluasie oop en probeer weer."},
    {"evaluation.retrySave", "Retry save", "Probeer weer stoor"},
    {"evaluation.restoring", "Restoring evaluation", "Evaluasie word herstel"},
    {"evaluation.retry", "Retry", "Probeer weer"},
    {"evaluation.readingResult", "Reading {speed} WPM, Comprehension {comprehension}%", "Lees {speed} WPM, Begrip {comprehension}%"},
    {"evaluation.helpTitle", "Evaluation Journey", "Evaluasie Reis"},
    {"evaluation.helpSummary", "This screen guides therapists through the full student evaluation step by step.",
     "Hierdie skerm lei terapeute stap vir stap deur die volledige evaluasie van die leerder."},
    {"evaluation.helpIntro", "Helpful guidance for completing the evaluation clearly and in the right order.",
     "Nuttige leiding om die evaluasie duidelik en in die regte volgorde te voltooi."},
    {"evaluation.tipJourney", "Evaluation Journey", "Evaluasie Reis"},
    {"evaluation.tipJourneyDetail", "Learn how this screen moves section by section through the assessment.",
     "Leer hoe hierdie skerm afdeling vir afdeling deur die assessering beweeg."},
    {"evaluation.tipJourneyText",
     "This screen guides the therapist through each evaluation section in order. Work through the sections carefully so the final results and reports stay accurate.",
     "Hierdie skerm lei die terapeut in volgorde deur elke evaluasie-afdeling. Werk die afdelings noukeurig deur sodat die finale resultate en verslae akkuraat bly."},
    {"evaluation.tipSections", "Section Navigation", "Navigasie deur afdelings"},
    {"evaluation.tipSectionsDetail", "Understand how to move through the sections and use the progress bar.",
     "Verstaan hoe om deur die afdelings te beweeg en die vorderingsbalk te gebruik."},
    {"evaluation.tipSectionsText",
     "Use Back and Next to move through the evaluation. The progress bar at the top shows where you are in the full assessment journey.",
     "Gebruik Terug en Volgende om deur die evaluasie te beweeg. Die vorderingsbalk bo wys waar jy in die volledige assesseringsreis is."},
    {"evaluation.tipHeader", "Student Header", "Leerderopskrif"},
    {"evaluation.tipHeaderDetail", "See why the student profile at the top matters before scoring.",
     "Sien waarom die leerderprofiel bo saak maak voordat jy punte toeken."},
    {"evaluation.tipHeaderText",
     "The student header keeps the therapist anchored to the correct student, grade, and evaluation path while entering the assessment data.",
     "Die leerderopskrif hou die terapeut by die regte leerder, graad en evaluasieroete terwyl die assesseringsdata ingevoer word."},
    {"evaluation.tipNext", "What Happens Next", "Wat gebeur volgende"},
    {"evaluation.tipNextDetail", "Understand how this journey leads into results and reporting.",
     "Verstaan hoe hierdie reis na resultate en verslagdoening lei."},
    {"evaluation.tipNextText",
     "After the sections are completed, the results screen is used to review the outcome, sync the evaluation, and continue into report-card and reading-report workflows.",
     "Nadat die afdelings voltooi is, word die resultateskerm gebruik om die uitslag na te gaan, die evaluasie te sinkroniseer en voort te gaan met die rapportkaart- en leesverslagwerk."},
    {"evaluation.tipClose", "Close", "Maak toe"},
    {"centreSchedule.refresh", "Refresh schedule", "Verfris rooster"},
    {"centreSchedule.saved", "Showing the saved schedule. Connect to refresh.",
     "Die gestoorde rooster word gewys. Koppel aan om te verfris."},
    {"centreSchedule.failed", "Your centre’s schedule could not refresh.", "Jou sentrum se rooster kon nie verfris nie."},
    {"centreSchedule.accountChanged", "The active account changed.", "Die aktiewe rekening het verander."},
    {"centreSchedule.intro", "Your centre’s class times. Times are local to your centre.",
     "Jou sentrum se klastye. Tye is in jou sentrum se plaaslike tyd."},
    {"centreSchedule.savedCopy", "Saved schedule · last available on this device",
     "Gestoorde rooster · laaste beskikbaar op hierdie toestel"},
    {"centreSchedule.empty", "No classes scheduled.", "Geen klasse geskeduleer nie."},
    {"centreSchedule.session", "Scheduled session", "Geskeduleerde sessie"},
    {"centreSchedule.title", "Weekly schedule", "Weeklikse rooster"},
    {"centreSchedule.close", "Close schedule", "Maak rooster toe"},
    {"invoices.learnerTitle", "{name}’s invoices", "{name} se fakture"},
    {"invoices.familyTitle", "Your family’s invoices", "Jou gesin se fakture"},
    {"invoices.newOne", "{count} new invoice to view", "{count} nuwe faktuur om te bekyk"},
    {"invoices.newMany", "{count} new invoices to view", "{count} nuwe fakture om te bekyk"},
    {"invoices.intro", "Invoices and payment updates from your centre.", "Fakture en betalingsnuus van jou sentrum."},
    {"invoices.noLearners", "Invoices will appear here when your centre shares them for a linked student.",
     "Fakture sal hier verskyn wanneer jou sentrum dit vir ’n gekoppelde leerder deel."},
    {"invoices.updating", "Updating invoice details…", "Faktuurbesonderhede word bygewerk…"},
    {"invoices.failed", "Invoices couldn’t be refreshed", "Fakture kon nie verfris word nie"},
    {"documents.checkConnection", "Check your connection and try again.", "Gaan jou verbinding na en probeer weer."},
    {"documents.back", "Back", "Terug"},
    {"documents.loading", "Loading", "Laai tans"},
    {"invoices.refreshTip", "Refresh invoices", "Verfris fakture"},
    {"reports.refreshTip", "Refresh reports", "Verfris verslae"},
    {"invoices.none", "No invoices shared yet", "Nog geen fakture gedeel nie"},
    {"invoices.noneDetail", "When a new invoice is available, the Invoices bubble will show NEW until you view it.",
     "Wanneer ’n nuwe faktuur beskikbaar is, wys die Fakture-borrel NEW totdat jy dit bekyk."},
    {"invoices.help", "View the invoice for payment details. Your centre can help with any questions about charges or payments.",
     "Bekyk die faktuur vir betalingsbesonderhede. Jou sentrum kan help met enige vrae oor koste of betalings."},
    {"invoices.fromCentre", "Invoice from your centre", "Faktuur van jou sentrum"},
    {"invoices.numbered", "Invoice {number}", "Faktuur {number}"},
    {"invoices.date", "Invoice date · {date}", "Faktuurdatum · {date}"},
    {"invoices.outstanding", "Amount outstanding", "Uitstaande bedrag"},
    {"invoices.notSupplied", "Not supplied", "Nie verskaf nie"},
    {"invoices.total", "Invoice total · {total}", "Faktuurtotaal · {total}"},
    {"invoices.covers", "What this invoice covers", "Wat hierdie faktuur dek"},
    {"invoices.subtotal", "Subtotal", "Subtotaal"},
    {"invoices.tax", "Tax", "Belasting"},
    {"invoices.view", "View invoice", "Bekyk faktuur"},
    {"invoices.issued", "Issued", "Uitgereik"},
    {"invoices.partlyPaid", "Partly paid", "Gedeeltelik betaal"},
    {"invoices.paid", "Paid", "Betaal"},
    {"invoices.statusUnknown", "Status unavailable", "Status nie beskikbaar nie"},
    {"reports.learnerTitle", "{name}’s reports", "{name} se verslae"},
    {"reports.newOne", "{count} new report to read", "{count} nuwe verslag om te lees"},
    {"reports.newMany", "{count} new reports to read", "{count} nuwe verslae om te lees"},
    {"reports.intro", "Updates from your centre, all in one place.", "Nuus van jou sentrum, alles op een plek."},
    {"reports.checking", "Checking for report updates…", "Soek na nuwe verslae…"},
    {"reports.failed", "Reports couldn’t be refreshed", "Verslae kon nie verfris word nie"},
    {"reports.none", "Your next update will appear here", "Jou volgende verslag sal hier verskyn"},
    {"reports.noneDetail", "When your centre shares a report, the Reports bubble will show NEW until you open it.",
     "Wanneer jou sentrum ’n verslag deel, wys die Verslae-borrel NEW totdat jy dit oopmaak."},
    {"reports.help", "Questions about a report? Your centre can explain the feedback and suggest what to practise at home.",
     "Vrae oor ’n verslag? Jou sentrum kan die terugvoer verduidelik en voorstel wat om tuis te oefen."},
    {"reports.fromCentre", "FROM YOUR CENTRE", "VAN JOU SENTRUM"},
    {"reports.untitled", "Your child’s progress report", "Jou kind se vorderingsverslag"},
    {"reports.view", "View report", "Bekyk verslag"},
    {"reportCards.title", "Report Cards & Assessments", "Rapportkaarte en assesserings"},
    {"reportCards.intro",
     "Choose one synced evaluation per student. Reading Report and Reading Skills Test use that evaluation. Submit reviewed reports to print or share.",
     "Kies een gesinkroniseerde evaluering per leerder. Die Leesverslag en die Leesvaardigheidstoets gebruik daardie evaluering. Dien hersiene verslae in om te druk of te deel."},
    {"reportCards.library", "Saved report library & uploaded PDFs", "Gestoorde verslagbiblioteek en opgelaaide PDF’e"},
    {"reportCards.history", "Saved assessment history", "Gestoorde assesseringsgeskiedenis"},
    {"reportCards.type", "Report type", "Verslagsoort"},
    {"reportCards.term", "Term", "Kwartaal"},
    {"reportCards.allTerms", "All terms", "Alle kwartale"},
    {"reportCards.year", "Year", "Jaar"},
    {"reportCards.allYears", "All years", "Alle jare"},
    {"reportCards.find", "Find student", "Soek leerder"},
    {"reportCards.refresh", "Refresh report statuses", "Verfris verslagstatusse"},
    {"reportCards.staffOnly", "Centre staff access is required. No report changes are enabled.",
     "Toegang as sentrumpersoneel is nodig. Geen verslagveranderinge is moontlik nie."},
    {"reportCards.noMatch", "No students match this search.", "Geen leerders pas by hierdie soektog nie."},
    {"reportCards.takeMeThere", "Take me there", "Neem my soontoe"},
    {"reportCards.stopping", "Stopping…", "Hou tans op…"},
    {"reportCards.stop", "Stop generating", "Hou op skep"},
    {"reportCards.selectAll", "Select All", "Kies almal"},
    {"reportCards.selectReady", "Select Ready", "Kies dié wat gereed is"},
    {"reportCards.selected", "{count} selected", "{count} gekies"},
    {"reportCards.viewEdit", "View & Edit", "Bekyk en wysig"},
    {"reportCards.generate", "Generate", "Skep"},
    {"reportCards.print", "Print", "Druk"},
    {"reportCards.share", "Share to Parents", "Deel met ouers"},
    {"reportCards.clear", "Clear", "Maak skoon"},
    {"reportCards.selectionNote",
     "Generate saves the selected evaluation’s PDFs by year and term on this computer. Share sends reviewed PDFs to linked parents in Kestrova.",
     "Skep stoor die gekose evaluering se PDF’e volgens jaar en kwartaal op hierdie rekenaar. Deel stuur hersiene PDF’e aan gekoppelde ouers in Kestrova."},
    {"reportCards.chooseEvaluation", "Choose a synced evaluation first", "Kies eers ’n gesinkroniseerde evaluering"},
    {"reportCards.evaluationReady", "Evaluation Ready", "Evaluering gereed"},
    {"reportCards.evaluationStale", "Evaluation needs refresh", "Evaluering moet verfris word"},
    {"reportCards.assessments", "Assessments", "Assesserings"},
    {"reportCards.schoolReports", "School reports", "Skoolverslae"},
    {"reportCards.previous", "Previous", "Vorige"},
    {"reportCards.next", "Next", "Volgende"},
    {"reportCards.page", "Page {page} of {count}", "Bladsy {page} van {count}"},
    {"reportCards.back", "Back", "Terug"},
    {"reportCards.studentTitle", "Student reports & assessments", "Leerderverslae en assesserings"},
    {"reportCards.evaluationReport", "Evaluation Report", "Evalueringsverslag"},
    {"reportCards.readingReport", "Reading Report", "Leesverslag"},
    {"reportCards.skillsTest", "Reading Skills Test", "Leesvaardigheidstoets"},
    {"reportCards.preparing", "Preparing…", "Berei tans voor…"},
    {"reportCards.ready", "Ready", "Gereed"},
    {"reportCards.viewEditOne", "View & edit", "Bekyk en wysig"},
    {"reportCards.lessonHistory", "Lesson history & results", "Lesgeskiedenis en uitslae"},
    {"reportCards.results", "Results for each report", "Uitslae vir elke verslag"},
};

// The one way to the built tables for text(), englishTable() and afrikaansTable(). It returns a
// reference to an object that lives until the program ends, so callers can pass on references into
// it without copying, and no KestrovaCopy has to own or free a table.
const detail::OrderedCopyTable &tables()
{
    // The build runs on the first call and once only; C++ makes other threads that arrive at the
    // same moment wait for it. As a local static it does not depend on the order in which global
    // objects of different files are set up, and kRows is a compile-time constant, so the rows are
    // ready however early that call comes. The whole array goes into the build, so a new row needs
    // no second registration here.
    static const detail::OrderedCopyTable s_tables = detail::buildCopyTable(kRows);
    // The object is const, so the lookup and the two language tables stay as built. A change of
    // language selects other texts from them and never builds them again.
    return s_tables;
}
} // namespace

// The language is normalised here, once per object, so text() can pass m_language straight to the
// lookup. Callers can therefore give a locale name, as of() does, and need not work out a code
// first. No method in this file changes m_language afterwards.
KestrovaCopy::KestrovaCopy(const QString &language) : m_language(languageCode(language)) {}

// Reads no member, which is why the constructor can call it while m_language is still being set.
// Code that has to compare two languages should compare these results and not the raw strings: two
// spellings that give one code also give the same text for a key.
QString KestrovaCopy::languageCode(const QString &value)
{
    // The value is first read as a text language, and that is then turned into its code. The
    // leading :: is needed: inside the class the plain name finds this member and hides the free
    // function, so without it the call would come back to this method instead of reaching the free
    // one.
    return ::languageCode(textLanguageOf(value));
}

// A language scope found for the widget wins; the locale is read just when there is none. Both
// routes go through the constructor, so they end in the same kind of code. The result is a value
// that keeps the language of this moment: after a change of language a screen has to call of()
// again and set its texts anew, since an object already handed out does not follow the change.
KestrovaCopy KestrovaCopy::of(const QWidget *widget)
{
    // Asked before the locale, so that a scope's language beats the widget's own locale. With a
    // scope on Afrikaans and a widget locale of en_GB, the scope's language is returned and the
    // locale is not read at all. The pointer is used only within this if, so the returned object
    // does not depend on how long the scope lives.
    if (const KestrovaLanguageScope *scope = KestrovaLanguageScope::of(widget))
        return KestrovaCopy(scope->language());
    // A widget with no locale of its own reports the one inherited from its parents, so a locale
    // set on a window reaches the controls inside it. Without a widget the program's default
    // locale is taken. name() gives language and territory together, such as af_ZA, and not a bare
    // code, so the value still has to pass through languageCode() in the constructor. The brackets
    // make name() apply to whichever locale was chosen.
    return KestrovaCopy((widget ? widget->locale() : QLocale()).name());
}

// Looks the key up in the stored language and fills in the enrolment number where the row has one.
// Other placeholders stay as written: reportCards.page in English gives "Page {page} of {count}",
// so a key with such names is to be read through the overload that takes values. Nothing is cached
// here, so the number is the one AppConfig gives at the time of the call.
QString KestrovaCopy::text(const QString &key) const
{
    // Held in a local string because the replacement below edits it in place, while the rows
    // shared by all objects have to keep their placeholder for the next call. What comes back for
    // a key the table does not have is decided by the lookup, not here.
    QString result = tables().lookup.text(key, m_language);
    // Both tests must hold. The first spares the second key lookup for texts without the number;
    // just worlds.enrolDetail and worlds.enrolFailed carry it. The second limits the edit to real
    // keys, so an answer for an unknown key goes back exactly as the lookup gave it, even if it
    // happens to contain the placeholder. AppConfig is asked only when both are true.
    if (result.contains(kEnrolmentNumber) && tables().lookup.contains(key))
        result.replace(kEnrolmentNumber, AppConfig::enrolmentContactNumberLocal());
    // A {name} still in the text here is left for the caller to fill. The string can be kept as a
    // pattern and handed to format() later, for example by a label whose count changes while its
    // language stays the same.
    return result;
}

// The overload for texts that carry caller values such as {player} or {count}. It goes through the
// one-argument text(), so the choice of language and the enrolment number work alike in both. In
// Afrikaans, reportCards.page with page 2 and count 5 is found as "Bladsy {page} van {count}" and
// comes out as "Bladsy 2 van 5".
QString KestrovaCopy::text(const QString &key, const Values &values) const
{
    // The order matters: the enrolment number goes in before the values. A caller's value that
    // happens to contain {enrolmentNumber} is therefore shown as typed, and for a known key a
    // value named enrolmentNumber finds no placeholder left to fill.
    return format(text(key), values);
}

// Takes the pattern by value because it is edited in place; the caller's string stays as it was.
// It uses no member, so it also works on a pattern that did not come from a key. Values go in as
// they are, so numbers must already be text in the wanted form, without signs the row supplies.
// With speed 120 and comprehension 80, evaluation.readingResult becomes "Reading 120 WPM,
// Comprehension 80%", the percent sign coming from the row.
QString KestrovaCopy::format(QString text, const Values &values)
{
    // Names are given without braces, which are added here; they keep a short name from matching
    // inside ordinary words. replace() changes each occurrence and tells upper from lower case, so
    // "player" fills {player} but not {Player}. A name the text lacks does nothing. Each pair
    // works on the result of the pairs before it, so an inserted value that contains a later
    // pair's placeholder is filled as well.
    for (const auto &[name, value] : values)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    // A placeholder that no pair named is still in the text, braces included, and would be seen on
    // the screen. With no pairs at all the pattern comes back unchanged.
    return text;
}

// Gives the whole English side at once, for code that goes over all the texts and not one key. The
// entries have not been through text(), so the step that puts in the enrolment number has not run
// on them; a text meant for the screen should be asked for through text().
const KestrovaCopy::Table &KestrovaCopy::englishTable()
{
    // A reference into the shared static object: cheap to ask for again and valid until the
    // program ends. It is const, so a caller that wants to alter entries has to copy the table
    // first.
    return tables().english;
}

// Both sides come from one build over the same rows, so code that compares them, say to find a
// placeholder spelled differently in the two languages, works on matching data. The choice does
// not depend on m_language: an object set to English still gives the Afrikaans table here.
const KestrovaCopy::Table &KestrovaCopy::afrikaansTable()
{
    // May be the very first use of the copy: tables() builds on demand, so no text() call has to
    // come before it.
    return tables().afrikaans;
}
