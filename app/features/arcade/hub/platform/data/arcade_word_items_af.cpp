/*
 * Holds the Afrikaans gap sentences and delivers them as lists of five strings. A call to
 * afrikaansItems() passes the table and its length to the shared items() helper, which decodes
 * each row in place order. ArcadeWordContent::forDifficulty() makes that call once, cuts the
 * result into groups of ten and keeps them. The position of a row therefore decides its level, and
 * the position of a text within the row decides its role.
 */
#include "features/arcade/hub/platform/data/arcade_word_content.h"

// The Afrikaans sentences, ten per level: the sentence, the word that fills "___", three wrong words.
namespace {

// The level headings are for readers only, as no row stores its level. An eleventh row under Level
// 1 would push "afkoel" to Level 2 place two and "boot" into Level 3, so swap rows or keep ten in
// each block. A row with four texts still compiles: the fifth pointer is null and ends up as an
// empty choice. Save the file as UTF-8, since letters such as the ê in "lê" take two bytes and are
// decoded as such.
const arcade_word_tables::WordRow kAfrikaansWords[] = {
    // Level 1.
    {"Die kat slaap op die ___.", "mat", "man", "mes", "mop"},
    {"Ek drink melk uit ’n ___.", "beker", "bakker", "beter", "bever"},
    {"Die hoender lê ’n ___.", "eier", "leier", "vier", "eie"},
    {"Sam skop die ___ na Zara.", "bal", "bel", "bak", "val"},
    {"Visse kan in die see ___.", "swem", "swaai", "sweef", "swyg"},
    {"Neo sit ’n hoed op sy ___.", "kop", "kos", "pop", "kom"},
    {"Die hond swaai sy ___.", "stert", "sterk", "ster", "steek"},
    {"Ek hoor met my ___.", "ore", "oë", "bore", "ure"},
    {"In die nag slaap ek in my ___.", "bed", "bad", "bek", "beer"},
    {"’n Voël klap sy ___ om te vlieg.", "vlerke", "vlekke", "velde", "vurke"},

    // Level 2.
    {"Die pap is warm. Ek wag dat dit ___.", "afkoel", "afval", "afrol", "afloop"},
    {"Praat harder sodat almal jou kan ___.", "hoor", "voor", "boor", "hoop"},
    {"Ná die swem droog Amina haar gesig met ’n ___ af.", "handdoek", "handskoen", "handsak", "tafeldoek"},
    {"As jy die saadjies natgooi, sal hulle ___.", "groei", "groet", "groen", "gooi"},
    {"Dit is koud, so kom ons ___ die deur.", "toemaak", "toelaat", "toedien", "toegee"},
    {"Yarla kyk op die ___ om die pad na die park te kry.", "kaart", "kaas", "kraag", "kers"},
    {"Die boks was leeg; daar was ___ in nie.", "niks", "iets", "alles", "baie"},
    {"Lerato se skoenveters is los. Sy moet dit ___.", "vasmaak", "vasbyt", "vaskyk", "vasval"},
    {"Die glas het op die vloer geval en in ___ gebreek.", "stukke", "stokke", "stoele", "stukkie"},
    {"Ons het met ’n klein ___ oor die dam gevaar.", "boot", "brood", "boom", "voet"},

    // Level 3.
    {"Die paadjie is glad ná die reën. Ons stap ___.", "versigtig", "haastig", "luidrugtig", "slaperig"},
    {"Neo is ___ en deel sy kos met almal.", "vrygewig", "gierig", "vreesagtig", "vergeetagtig"},
    {"Toe die son sak, het die lug ___ geword.", "donker", "donkie", "helder", "dokter"},
    {"Ons is nou besig, so ons speel ___.", "later", "letter", "leer", "vroeër"},
    {"Die son skyn op die sneeuman, en hy begin ___.", "smelt", "smeer", "smaak", "smyt"},
    {"Praat stadig sodat jou boodskap ___ is.", "duidelik", "deurmekaar", "duur", "duiselig"},
    {"Zara ___ die twee klippe om te sien watter een swaarder is.", "vergelyk", "vergeet", "vergaan", "verhuis"},
    {"Dit is so stil in die klas dat jy ’n speld kan ___ val.", "hoor", "hoop", "voer", "roer"},
    {"Ná die lang stap het ons gaan sit vir ’n ___.", "ruskans", "rusbank", "ruspe", "rugsak"},
    {"Kyk links en regs voordat jy die straat ___.", "oorsteek", "oorslaan", "oorhaal", "oordoen"},

    // Level 4.
    {"Die kraak in die houer laat water ___.", "uitlek", "uitklim", "uitwaai", "uitskryf"},
    {"Die boogskutter oefen elke dag om haar ___ te verbeter wanneer sy op die teiken mik.", "akkuraatheid",
     "aktualiteit", "agtelosigheid", "aanspreeklikheid"},
    {"Die twee getuies se stories was ___, so niemand het geweet watter een waar is nie.", "teenstrydig",
     "teenwoordig", "teensinnig", "tevrede"},
    {"Water is skaars op die stasie, so die bemanning gebruik dit ___.", "spaarsaam", "spoedig", "spoggerig",
     "verkwistend"},
    {"Die speurder soek ___ om te wys wie die koekies gevat het.", "bewyse", "bewegings", "bewonderaars",
     "bedenkings"},
    {"Potloodmerke vee maklik uit, maar hierdie ink laat ’n ___ merk.", "blywende", "blinkende", "bloeiende",
     "tydelike"},
    {"Skryf netjies sodat jou antwoorde ___ is.", "leesbaar", "eetbaar", "breekbaar", "leefbaar"},
    {"’n Omgevalle boom het die pad versper, so ons moes ’n ___ ry.", "ompad", "omslag", "omgewing", "opdrag"},
    {"Om regverdig te wees, moet die skeidsregter in elke wedstryd ___ reëls toepas.", "dieselfde", "verskillende",
     "dieptes", "diensbare"},
    {"Niemand is gedwing om te help nie; die skoonmaak was ___.", "vrywillig", "vrygewig", "verpligtend",
     "voorspelbaar"},

    // Level 5.
    {"Slegs een klas is ondervra. Die steekproef is moontlik nie ___ van die hele skool nie.", "verteenwoordigend",
     "verantwoordelik", "veranderlik", "vergelykbaar"},
    {"Die skrywer sê dit nie reguit nie, maar haar woorde ___ dat die plan sal misluk.", "impliseer", "improviseer",
     "imponeer", "importeer"},
    {"Die bewyse was nie ___ nie, so die wetenskaplikes het meer data nodig gehad.", "afdoende", "afgunstig",
     "afhanklik", "afleidend"},
    {"Ná drie rondtes van stemming is die besluit nou ___.", "finaal", "fataal", "frontaal", "fiskaal"},
    {"Dat twee dinge saam gebeur, bewys nie ’n ___ verband nie.", "oorsaaklike", "oorspronklike", "oordadige",
     "oorbodige"},
    {"Die span het probeer om die fout te ___ sodat niemand dit sou agterkom nie.", "verdoesel", "verdubbel",
     "verduidelik", "verdeel"},
    {"Die polisie het ’n deeglike ___ na die diefstal ingestel.", "ondersoek", "onderskeid", "onderdak", "onderwys"},
    {"Die veiligheid van die bemanning is die hoofsaak; die kleur van die vuurpyl is net ’n ___ kwessie.",
     "bykomstige", "bygelowige", "bygaande", "byderwetse"},
    {"Sonder enige data was sy antwoord bloot ___.", "spekulatief", "spektakulêr", "spesifiek", "sporadies"},
    {"Die nuwe laaier is ___ met die ou tablet, so dit pas nie.", "onversoenbaar", "onvergeeflik", "onverskillig",
     "onvermydelik"},
};

} // namespace

// These rows are not translations of the English ones at the same index: the eighth row here asks
// what one hears with ("ore"), the English one what one sees with ("eyes"). Nothing in the
// row-to-item step pairs the two tables, so a sentence can be changed in one language alone. An
// answer is not a unique key either, as "hoor" fills the gap in both Level 2 and Level 3.
QList<QStringList> arcade_word_tables::afrikaansItems()
{
    // The length comes from the array itself, 50 rows for five levels of ten. It follows when rows
    // are added or removed, but the grouping by ten does not adapt, so a total other than 50 would
    // no longer match the five levels.
    return items(kAfrikaansWords, std::size(kAfrikaansWords));
}
