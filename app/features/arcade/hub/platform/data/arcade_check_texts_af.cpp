/*
 * Supplies the Afrikaans reading checks as constant data, with two functions that hand them to the
 * rest of the program. There are two tables because the passages come in two shapes: in one the
 * right choice is known by its place in the list, in the other the answer is written out as its
 * own string. Each function passes its table with the language code "af" to a shared helper, which
 * returns the list the caller receives. The tables sit in an unnamed namespace, so other source
 * files can reach the texts only through those functions. Nothing here changes at run time, and
 * neither function depends on the other having run.
 */
#include "features/arcade/hub/platform/data/arcade_check_text.h"

// The Afrikaans passages. Saved checks replay against these texts: never edit a shipped entry.
namespace {

// A row holds an id, a number, a title, the passage, three questions and two word groups. The
// number runs from 1 to 5, three rows for each, and matches the one inside the id:
// check-v2-af-4-water carries 4. In each question the first choice after the prompt is the right
// one, and no other field marks it, so sorting or swapping choices changes the answer. For
// "Hoeveel snye brood is oor?" that is "Een", while "Twee" tempts because the slice is cut in two.
// Each word group likewise starts with a word from the passage, followed by three lookalikes.
const arcade_check_tables::CheckTextRow kAfrikaansCheckTexts[] = {
    {"check-v2-af-1-tas", 1, "Die tas",
     "Jan het ’n blou tas. Hy sit sy boek in die tas. Ouma wag by die hek.",
     {{"Watter kleur is die tas?", "Blou", "Rooi", "Geel", "Groen"},
      {"Waar wag Ouma?", "By die hek", "Op die bed", "In die bus", "By die dam"},
      {"Waarin kan jy jou boeke dra?", "’n Tas", "’n Pot", "’n Kam", "’n Bal"}},
     {{"tas", "das", "tros", "tasie"}, {"boek", "broek", "koek", "hoek"}}},
    {"check-v2-af-1-eend", 1, "By die dam",
     "Die eend swem in die dam. Ben gooi vir die eend ’n stukkie brood.",
     {{"Waar swem die eend?", "In die dam", "In die see", "In die bad", "In die rivier"},
      {"Wat wil Ben hê moet die eend doen?",
       "Die brood eet", "Uit die dam klim", "Vinnig wegvlieg", "Op die gras slaap"},
      {"Watter woord beteken ’n klein stuk?", "Stukkie", "Brood", "Dam", "Eend"}},
     {{"eend", "een", "end", "eende"}, {"dam", "dak", "kam", "damme"}}},
    {"check-v2-af-1-sap", 1, "Die beker",
     "Lina skink sap in ’n beker. Die beker val om en die sap loop oor die tafel.",
     {{"Wat skink Lina in die beker?", "Sap", "Melk", "Water", "Tee"},
      {"Hoekom loop die sap oor die tafel?",
       "Die beker het omgeval", "Lina het gedans", "Die kat het gedrink", "Dit het gereën"},
      {"Watter woord beteken iets waaruit jy drink?", "Beker", "Tafel", "Sap", "Bord"}},
     {{"sap", "sak", "skap", "sappe"}, {"tafel", "tafels", "tabel", "lafel"}}},
    {"check-v2-af-2-brood", 2, "Die laaste sny",
     "Zola maak vir haar en haar suster toebroodjies. Daar is net een sny brood oor. Sy sny "
     "dit in twee en gee die groter helfte vir Nandi, want Nandi het die hele oggend in die "
     "tuin gehelp.",
     {{"Hoeveel snye brood is oor?", "Een", "Twee", "Drie", "Geen"},
      {"Hoekom kry Nandi die groter helfte?",
       "Sy het in die tuin gehelp", "Sy is die oudste", "Sy het die brood gekoop", "Sy het vroeg opgestaan"},
      {"Watter woord beteken een van twee dele?", "Helfte", "Sny", "Suster", "Oggend"}},
     {{"brood", "broos", "broek", "brode"}, {"tuin", "tuine", "tuit", "twin"}}},
    {"check-v2-af-2-pet", 2, "Die verlore pet",
     "By die speelpark waai die wind Musa se pet af. Die pet rol onder die glyplank in. "
     "Musa soek oral, maar sy vriendin Elna kry die pet en bring dit vir hom. Nou druk hy "
     "die pet styf op sy kop.",
     {{"Waarheen rol die pet?", "Onder die glyplank in", "In die dam in", "Op die dak", "Agter die hek"},
      {"Hoekom druk Musa die pet styf op sy kop?",
       "Sodat die wind dit nie weer afwaai nie", "Omdat die pet te groot is", "Omdat dit reën",
       "Sodat Elna dit kan sien"},
      {"Watter woord beteken ’n meisie wat jou maat is?", "Vriendin", "Speelpark", "Glyplank", "Wind"}},
     {{"pet", "pot", "pen", "pette"}, {"wind", "wink", "winde", "wend"}}},
    {"check-v2-af-2-saad", 2, "In die pot",
     "Oupa gee vir Lien drie boontjies. Sy plant hulle in ’n pot met grond en sit die pot "
     "in die son. Elke dag gee sy ’n bietjie water. Ná ’n week sien sy ’n klein groen "
     "spruitjie.",
     {{"Hoeveel boontjies kry Lien?", "Drie", "Twee", "Vier", "Een"},
      {"Hoekom sit Lien die pot in die son?",
       "Plante het lig nodig om te groei", "Die pot is te koud", "Oupa wil dit sien", "Die grond is te nat"},
      {"Watter woord beteken ’n jong plantjie wat uitkom?", "Spruitjie", "Boontjie", "Grond", "Week"}},
     {{"pot", "put", "pos", "potte"}, {"groen", "groet", "groei", "groene"}}},
    {"check-v2-af-3-biblioteek", 3, "Boeke by die hek",
     "Die skool sit elke Maandag ’n rak vol boeke by die hek. Leerders mag een boek leen as "
     "hulle hul naam op ’n lys skryf. Een week merk Pieter dat drie boeke nie teruggebring "
     "is nie. Hy plak ’n kaartjie teen die rak: “Lees lekker en bring die boek Vrydag "
     "terug.” Die volgende Maandag staan al die boeke weer op die rak.",
     {{"Wanneer sit die skool die rak by die hek?",
       "Elke Maandag", "Elke Vrydag", "Net in die vakansie", "Elke middag"},
      {"Hoekom plak Pieter die kaartjie teen die rak?",
       "Sodat leerders die boeke terugbring", "Sodat die rak mooier lyk", "Omdat hy boeke wil verkoop",
       "Omdat die hek gebreek is"},
      {"Watter woord beteken om iets te gebruik en dit later terug te gee?", "Leen", "Skryf", "Plak", "Staan"}},
     {{"rak", "rat", "ram", "rakke"}, {"boek", "boeke", "boer", "hoek"}}},
    {"check-v2-af-3-tuin", 3, "Die tuinpaadjie",
     "Ná ’n bui lê daar water op die paadjie deur Ouma Sarie se tuin. Die hoenders wil nie "
     "daaroor loop nie en bly by die hok staan. Jaco grawe ’n smal voortjie langs die "
     "paadjie sodat die water na die wortelbedding kan vloei. Teen die middag is die "
     "paadjie droog, die hoenders pik weer daarop en die wortels het ekstra water gekry.",
     {{"Waar lê die water ná die bui?", "Op die paadjie", "In die hok", "Op die dak", "In die kombuis"},
      {"Hoekom grawe Jaco die voortjie?",
       "Om die water na die wortels te lei", "Om wurms vir die hoenders te soek", "Om ’n nuwe paadjie te maak",
       "Om die hok skoon te maak"},
      {"Watter woord beteken ’n kort reënstorm?", "Bui", "Voortjie", "Hok", "Paadjie"}},
     {{"hok", "hoek", "hop", "hokke"}, {"droog", "droom", "drop", "droë"}}},
    {"check-v2-af-3-fiets", 3, "Die sagte band",
     "Op pad park toe merk Anja dat haar fiets se agterband sag voel. Sy klim af en sien ’n "
     "klein doring in die rubber. Haar broer Ruan trek die doring uit, plak ’n lappie oor "
     "die gaatjie en pomp die band weer op. Anja ry versigtig verder, maar van nou af hou "
     "sy die paadjie langs die doringbome dop.",
     {{"Wat sien Anja in die rubber?", "’n Klein doring", "’n Spyker", "’n Klippie", "’n Stuk glas"},
      {"Hoekom hou Anja voortaan die paadjie dop?",
       "Sodat sy nie weer ’n doring kry nie", "Sodat sy vinniger kan ry", "Omdat sy Ruan soek",
       "Omdat die park toe is"},
      {"Watter woord beteken baie versigtig en stadig?", "Versigtig", "Sag", "Klein", "Verder"}},
     {{"band", "bank", "bande", "hand"}, {"pomp", "pompe", "romp", "pop"}}},
    {"check-v2-af-4-skadu", 4, "Sitplek in die skadu",
     "Die leerderraad wil die binnehof se sitplekke verbeter, want baie leerders eet pouse "
     "op die trappe van die saal. Een lid stel voor dat hulle nog tafels koop. Lerato vra "
     "eers die leerders self waarom hulle die tafels vermy. Die meeste sê die trappe is die "
     "enigste koel plek wanneer die son middag bo die binnehof staan. Die raad plant toe "
     "vier bome en span ’n seil tussen twee pale, en binne ’n week word die tafels weer "
     "gebruik.",
     {{"Waar eet baie leerders pouse?",
       "Op die trappe van die saal", "In die klaskamers", "By die voorhek", "Op die sportveld"},
      {"Hoekom sit die leerders op die trappe?",
       "Dit is die enigste koel plek", "Die tafels is gebreek", "Hulle hou van die saal se musiek",
       "Die onderwysers sê so"},
      {"Watter woord beteken ’n groot lap wat skadu gee?", "Seil", "Paal", "Trap", "Raad"}},
     {{"seil", "seile", "sein", "heil"}, {"bome", "boom", "bone", "bomme"}}},
    {"check-v2-af-4-water", 4, "Die meter beweeg",
     "Die gemeenskapstuin se waterverbruik styg skielik, hoewel dit ’n reënerige maand was. "
     "Die tuiniers dink eers dat iemand snags water uit die kraan steel. Dan lees Marike "
     "die meter soggens en saans vir ’n hele week. Sy sien dat die meter die meeste draai "
     "wanneer die sproeiers aan is. ’n Tydskakelaar het ná ’n kragonderbreking verkeerd "
     "begin werk en laat die sproeiers elke uur spuit. Nadat dit reggestel is, daal die "
     "verbruik weer.",
     {{"Wanneer lees Marike die meter?", "Soggens en saans", "Net op Sondae", "Elke uur", "Een keer per maand"},
      {"Hoekom het die sproeiers elke uur gespuit?",
       "Die tydskakelaar het verkeerd gewerk", "Iemand het water gesteel", "Dit het baie gereën",
       "Die tuiniers wou dit so hê"},
      {"Watter woord beteken hoeveel van iets gebruik word?", "Verbruik", "Meter", "Sproeier", "Maand"}},
     {{"week", "weke", "wees", "meek"}, {"daal", "daag", "dal", "daalde"}}},
    {"check-v2-af-4-plakkaat", 4, "’n Beter uitnodiging",
     "’n Klub se eerste skoonmaakplakkaat lui: “Kom help!” Niemand weet egter waarmee, waar "
     "of wanneer nie, en net twee mense daag op. Die lede besluit om ’n nuwe plakkaat te "
     "maak. Dié keer skryf hulle die datum, die tyd en die plek by die strand neer, en "
     "hulle plaas ’n foto van ’n seevoël wat in ’n plastieksak vasgevang is. Die volgende "
     "Saterdag kom meer as veertig helpers met sakke en handskoene.",
     {{"Hoeveel mense het die eerste keer opgedaag?", "Twee", "Veertig", "Vier", "Niemand"},
      {"Hoekom het meer mense die tweede keer gekom?",
       "Die nuwe plakkaat het gesê waar, wanneer en hoekom", "Die klub het hulle betaal", "Dit was ’n vakansiedag",
       "Die strand was nuut"},
      {"Watter woord beteken ’n groot kennisgewing teen ’n muur?", "Plakkaat", "Foto", "Datum", "Klub"}},
     {{"sakke", "sakkie", "sokke", "lakke"}, {"klub", "klubs", "klug", "kloe"}}},
    {"check-v2-af-5-opname", 5, "Wie se mening tel?",
     "Die skoolkoerant berig dat tieners verkies om sonder skooldrag skool toe te kom. Die "
     "hoof wil weet hoe die koerant tot dié gevolgtrekking gekom het. Die verslaggewer, "
     "Wian, verduidelik dat hy vyftig leerders by die snoepiewinkel gevra het tydens een "
     "pouse. Die redakteurs kom egter agter dat byna al die leerders by die snoepie op "
     "daardie dag in graad tien was, omdat die ander grade ’n toets geskryf het. Leerders "
     "uit die laer grade, en dié wat nie geld vir die snoepie het nie, is dus nie gevra "
     "nie. Die koerant erken die fout in die volgende uitgawe en herhaal die opname met ’n "
     "vraelys in elke klas, sodat elke graad se mening gehoor word.",
     {{"Waar het Wian die leerders gevra?",
       "By die snoepiewinkel", "In elke klas", "In die saal", "Op die sportveld"},
      {"Hoekom was die eerste opname nie regverdig nie?",
       "Byna al die leerders was in een graad", "Wian het te veel vrae gevra", "Die hoof het self geantwoord",
       "Die koerant was te duur"},
      {"Watter woord beteken ’n lys vrae wat mense beantwoord?", "Vraelys", "Koerant", "Snoepie", "Pouse"}},
     {{"klas", "klasse", "klap", "glas"}, {"hoof", "hoofde", "hoef", "hoog"}}},
    {"check-v2-af-5-proef", 5, "Die stiller gang",
     "’n Skool beproef twee weke lank ’n nuwe reël vir die gange: leerders loop links, "
     "niemand hardloop nie, en musiek speel sag wanneer die periodes wissel. Meneer Khumalo "
     "tel voor en tydens die proef hoeveel minute verlore gaan voordat elke les begin, en "
     "hoeveel leerders laat by die klas opdaag. Tydens die proef begin lesse gemiddeld drie "
     "minute vroeër en kom minder leerders laat. Tog kla die leerders in die verste "
     "klaskamers dat hulle die musiek skaars hoor. Die skool sit toe ekstra luidsprekers "
     "daar op. Die leerders self stem ook in ’n kort opname vir die nuwe reël. Die "
     "personeel besluit om die reël te behou, maar dit ná die eksamen weer te hersien.",
     {{"Wat speel sag wanneer die periodes wissel?", "Musiek", "’n Klok", "’n Fluitjie", "Die radionuus"},
      {"Hoekom het die skool ekstra luidsprekers opgesit?",
       "Leerders ver weg kon die musiek skaars hoor", "Die musiek was te hard", "Die luidsprekers was goedkoop",
       "Meneer Khumalo wou dans"},
      {"Watter woord beteken ’n toets om te sien of iets werk?", "Proef", "Gang", "Periode", "Personeel"}},
     {{"lesse", "leste", "losse", "lusse"}, {"laat", "late", "laag", "maat"}}},
    {"check-v2-af-5-herstel", 5, "Herstel of vervang?",
     "’n Jeugsentrum moet besluit of sy ou yskas herstel of vervang word. Die tesourier, "
     "mevrou Jacobs, vergelyk eers net die pryse: die herstelwerk kos ’n kwart van ’n nuwe "
     "yskas. Die lede kyk toe ook na ander koste wat elke maand bykom. Die ou yskas gebruik "
     "baie krag, het die afgelope jaar drie keer gebreek en is te klein vir die kos van die "
     "sokkerkamp, sodat ouers ekstra koelbokse moet bring. ’n Nuwe, groter yskas kos vandag "
     "meer, maar elke maand minder aan elektrisiteit. Ná ’n lang bespreking besluit die "
     "komitee om die ou yskas te skenk, geld by die skool se kermis in te samel en ’n nuwe "
     "een voor die kamp te koop.",
     {{"Hoeveel kos die herstelwerk in vergelyking met ’n nuwe yskas?",
       "’n Kwart", "Die helfte", "Dubbel soveel", "Dieselfde"},
      {"Hoekom kies die komitee ’n nuwe yskas?",
       "Dit kos elke maand minder en is groot genoeg", "Die ou een is die verkeerde kleur",
       "Mevrou Jacobs wil dit verkoop", "’n Kermis het een geskenk"},
      {"Watter woord beteken om iets verniet vir iemand te gee?", "Skenk", "Herstel", "Koop", "Bring"}},
     {{"kamp", "kampe", "lamp", "damp"}, {"krag", "kraag", "kras", "drag"}}},
};

// These rows name the answer outright: a question is a key, a kind, a prompt, four choices and
// then the answer again. That last string must equal one choice character for character, including
// the curly apostrophe in "’n Ster"; a straight one would match no choice. The answer's place
// varies, so "boek" is third and "ster" second. Keys are unique within a row but need not describe
// the word asked for: "recognise-garden" asks for "ruimtestasie" and "recognise-evening" for
// "bemanning". Both words are in the passage, so a key that looks mismatched is no reason to
// change the prompt.
const arcade_check_tables::EarlierTextRow kAfrikaansEarlierTexts[] = {
    {"yarla-moon-af-v1", 1, "Yarla op die maan",
     "Yarla vlieg na die maan in ’n rooi vuurpyl. Sy neem ’n boek en twee appels saam. Op die maan sien sy ’n "
     "klein ster op ’n klip. Yarla teken die ster in haar boek. Daarna eet sy een appel en vlieg huis toe.",
     {{"destination", "comprehension", "Waarheen vlieg Yarla?", {"Die son", "Die maan", "Die see", "Die bos"},
       "Die maan"},
      {"apples", "comprehension", "Hoeveel appels bly oor nadat Yarla een eet?", {"Geen", "Een", "Twee", "Drie"},
       "Een"},
      {"drawing", "comprehension", "Wat teken Yarla in haar boek?", {"’n Ster", "’n Appel", "’n Boom", "’n Vuurpyl"},
       "’n Ster"},
      {"recognise-rocket", "word_recognition", "Kies die woord: vuurpyl",
       {"vuurpyl", "vuur", "vuurhout", "vuurtoring"}, "vuurpyl"},
      {"recognise-book", "word_recognition", "Kies die woord: boek", {"broek", "koek", "boek", "hoek"}, "boek"},
      {"recognise-star", "word_recognition", "Kies die woord: ster", {"stert", "ster", "stoor", "stuur"}, "ster"}}},
    {"yarla-garden-af-v1", 3, "Yarla se ruimtetuin",
     "Yarla het ’n klein tuin in die ruimtestasie geplant. Elke oggend het sy die plante water gegee en die "
     "ligte aangeskakel. Een dag het sy gesien dat ’n plant se blare hang. Die grond was droog, daarom het sy "
     "ekstra water gegee. Teen die aand was die blare weer regop. Yarla het haar ontdekking in ’n groen boek "
     "geskryf sodat die volgende bemanning ook die tuin kon versorg.",
     {{"place", "comprehension", "Waar het Yarla die tuin geplant?",
       {"Op die maan", "In die ruimtestasie", "In haar boek", "Buite die vuurpyl"}, "In die ruimtestasie"},
      {"cause", "comprehension", "Waarom het Yarla ekstra water gegee?",
       {"Die ligte was af", "Die boek was groen", "Die grond was droog", "Dit was aand"}, "Die grond was droog"},
      {"purpose", "comprehension", "Waarom het Yarla haar ontdekking geskryf?",
       {"Om die bemanning te help", "Om die tuin toe te maak", "Om water te verkoop", "Om die ligte te vervang"},
       "Om die bemanning te help"},
      {"recognise-discovery", "word_recognition", "Kies die woord: ontdekking",
       {"ontdekking", "ontdek", "onttrekking", "ontwikkeling"}, "ontdekking"},
      {"recognise-garden", "word_recognition", "Kies die woord: ruimtestasie",
       {"ruimtestap", "ruimtestasie", "ruimteskip", "ruimte"}, "ruimtestasie"},
      {"recognise-evening", "word_recognition", "Kies die woord: bemanning",
       {"bemanning", "bemande", "bemiddel", "benaming"}, "bemanning"}}},
};

} // namespace

// Gives callers the fifteen Afrikaans passages whose right choice comes first. The function keeps
// no state and caches nothing here, so each call goes through checkTexts again; a caller that
// needs the list repeatedly can hold on to the result. The QList comes back by value, and Qt
// shares list data between copies until one is changed, so passing it on is cheap. Because the
// name is qualified, this definition compiles only while the included header declares a matching
// function.
QList<ArcadeCheckText> arcade_check_tables::afrikaans()
{
    // The rows have no language field of their own; "af" appears only inside their ids, so the
    // code given here has to agree with the table beside it. A mismatched pair would still
    // compile, since both languages use the same row type. No row count is passed either: the
    // array takes its size from its initialiser, so adding a row leaves no number to update here.
    // The call needs no prefix because lookup inside this function also searches
    // arcade_check_tables.
    return checkTexts(QStringLiteral("af"), kAfrikaansCheckTexts);
}

// Gives callers the two passages in the older shape, kept apart from the list above because their
// questions are built differently: six per passage instead of three, each with its own key and
// kind, and no separate word groups. The return type differs too, so the two lists cannot be
// joined or swapped by accident. The word exercises are not lost in this shape; they appear as
// "word_recognition" questions after the three "comprehension" ones in each row.
QList<ArcadeEarlierCheckText> arcade_check_tables::afrikaansEarlier()
{
    // Uses earlierTexts, not checkTexts, because the rows are EarlierTextRow and spell out the
    // answer instead of relying on choice order. QStringLiteral builds the language code's string
    // data at compile time, so the call converts no text for it at run time.
    return earlierTexts(QStringLiteral("af"), kAfrikaansEarlierTexts);
}
