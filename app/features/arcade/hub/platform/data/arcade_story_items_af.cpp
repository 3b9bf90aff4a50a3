/*
 * Supplies the Afrikaans half of the story questions as one constant table and a function that
 * converts it into items. The table holds plain UTF-8 literals; afrikaansItems passes it with the
 * language code to the shared items function, which builds the ids, decodes the text and takes the
 * first option as the answer. ArcadeStoryContent::forDifficulty calls it once, cuts the result
 * into groups of eight and keeps them. The order of the rows therefore decides at which difficulty
 * a story appears, and the order inside a row decides which answer counts as right.
 */
#include "features/arcade/hub/platform/data/arcade_story_content.h"

// The Afrikaans story questions, tier by tier, with the keys and skills of the English ones.
// Saved missions name these ids: keep them stable.
namespace {

// Each row is key, skill, passage, question, four options, explanation. A tier is exactly eight
// rows, and only the position counts: a "t2-" row moved up among the first eight would be served
// at difficulties 1 and 2 with its old id. The right answer stands first. Long texts are split
// into adjacent literals that the compiler joins, so the space before a closing quote is needed:
// without it "het die " and "waentjie" would run together. A missing comma between two options
// joins them as well and leaves the fourth one null, which decodes to an empty answer.
const arcade_story_tables::StoryRow kAfrikaansStories[] = {
    // Tier 1: two sentences.
    {"t1-hat", "comprehension", "Yarla dra ’n blou hoed. Haar sak is rooi.", "Watter kleur is Yarla se hoed?",
     {"Blou", "Rooi", "Groen", "Geel"}, "Die eerste sin sê Yarla dra ’n blou hoed. Rooi beskryf haar sak."},
    {"t1-plant", "comprehension", "Neo het ’n klein groen plant. Hy gee elke oggend vir die plant water.",
     "Waaraan gee Neo water?", {"’n Plant", "’n Hond", "’n Vuurpyl", "’n Beker"},
     "Die tweede sin sê Neo gee elke oggend vir die plant water."},
    {"t1-book", "comprehension", "Yarla sit op haar bed. Sy lees ’n boek oor die sterre.", "Wat lees Yarla?",
     {"’n Boek", "’n Kaart", "’n Brief", "’n Bord"}, "Die storie sê Yarla lees ’n boek oor die sterre."},
    {"t1-moon", "comprehension", "Sam en Zara bou ’n speelgoedvuurpyl. In hulle speletjie vlieg die vuurpyl na die maan.",
     "Waarheen gaan die vuurpyl?", {"Die maan", "Die see", "Die winkel", "Die skool"},
     "Die tweede sin sê die vuurpyl vlieg na die maan."},
    {"t1-key", "comprehension", "Amina kan nie die sleutel kry nie. Lerato kry dit agter ’n pot.", "Waar is die sleutel?",
     {"Agter ’n pot", "Onder die bed", "In ’n sak", "Op die dak"}, "Lerato kry die sleutel agter ’n pot."},
    {"t1-empty", "vocabulary", "Neo maak die kosblik oop. Die blik is leeg, so hy het niks om te eet nie.",
     "Wat beteken “leeg” hier?", {"Niks binne-in nie", "Baie swaar", "Vol kos", "Helder rooi"},
     "Daar is geen kos in die blik nie, so leeg beteken daar is niks binne-in nie."},
    {"t1-pack", "sequencing", "Eers pak Yarla haar sak. Dan stap sy na die vuurpyl.", "Wat doen Yarla eerste?",
     {"Pak haar sak", "Stap na die vuurpyl", "Eet haar middagete", "Gaan slaap"},
     "Die storie sê Yarla pak eers haar sak. Daarna stap sy na die vuurpyl."},
    {"t1-lamp", "vocabulary", "Zara skakel die helder lamp aan. Nou kan sy elke hoek van die kamer sien.",
     "Wat beskryf “helder” hier?", {"Gee baie lig", "Maak ’n harde geluid", "Voel baie koud", "Is baie klein"},
     "Die lamp help Zara om elke hoek te sien, so helder beteken dit gee baie lig."},

    // Tier 2: four sentences.
    {"t2-cart", "comprehension",
     "Yarla se waentjie wou nie rol nie. ’n Klip het onder een wiel vasgesit. Sy het die klip verwyder. Nou het die "
     "waentjie met die paadjie langs gerol.",
     "Hoekom kon die waentjie weer rol?",
     {"Yarla het die klip verwyder", "Yarla het die wiel geverf", "Die paadjie het korter geword",
      "Die waentjie het groter geword"},
     "Die klip het die wiel gekeer. Die waentjie het gerol nadat Yarla die klip verwyder het."},
    {"t2-fragile", "vocabulary",
     "Amina het ’n glasfles na die ruimtelab gedra. Die etiket op die fles het gesê dit is breekbaar. Sy het dit met "
     "albei hande vasgehou en stadig geloop. Sy wou nie hê dit moet kraak nie.",
     "Wat beteken “breekbaar” in hierdie storie?", {"Kan maklik breek", "Is baie swaar", "Is vol water", "Het helder kleure"},
     "Amina het die fles versigtig gedra sodat dit nie kraak nie, so breekbaar beteken dit kan maklik breek."},
    {"t2-label", "sequencing",
     "Neo het die ou etiket van die beheerpaneel afgehaal. Toe het hy die paneel met ’n lap skoongevee. Daarna het "
     "hy die nuwe etiket opgesit. Laastens het hy gekyk of dit reguit is.",
     "Wat het Neo gedoen net voordat hy die nuwe etiket opgesit het?",
     {"Die paneel skoongevee", "Die ou etiket afgehaal", "Gekyk of dit reguit is", "Die paneel blou geverf"},
     "Neo het die paneel skoongevee, en net daarna het hy die nuwe etiket opgesit."},
    {"t2-message", "comprehension",
     "Yarla het ’n boodskap van Sam gekry. Sam het gesê die radio by die basis werk nie meer nie. Hy het Yarla gevra "
     "om nuwe batterye te bring. Yarla het dit in haar sak gesit voordat sy vertrek het.",
     "Wat het Sam vir Yarla gevra om te bring?", {"Nuwe batterye", "’n Nuwe radio", "Peuselhappies", "’n Flits"},
     "Sam se boodskap het Yarla gevra om nuwe batterye vir die radio te bring."},
    {"t2-mud", "inference",
     "Dit het die hele nag by die tuinkoepel gereën. Die oggend het Yarla na die plante in die nat beddings gaan "
     "kyk. Toe sy weer binnekom, was haar stewels vol modder. Neo het gevra dat sy dit by die deur los.",
     "Hoe het die modder op Yarla se stewels gekom?",
     {"Sy het deur nat grond geloop", "Sy het haar stewels bruin geverf", "Neo het modder na haar gegooi",
      "Sy het in ’n rivier geval"},
     "Yarla het ná die reën tussen die nat beddings geloop, en die nat grond het as modder aan haar stewels vasgesit."},
    {"t2-rescue", "vocabulary",
     "’n Voëltjie was vas in die net naby die landingsblad. Zara het die net versigtig oopgesny en die voëltjie "
     "uitgehaal. Toe het sy dit na ’n veilige boom gedra. Almal het gesê Zara het die voëltjie gered.",
     "Wat beteken “gered” hier?",
     {"Gehelp om veilig te wees", "Gevang as ’n troeteldier", "Geleer om te sing", "Weggejaag"},
     "Zara het die voëltjie losgemaak en na ’n veilige boom geneem, so gered beteken sy het dit gehelp om veilig te "
     "wees."},
    {"t2-picnic", "sequencing",
     "Amina en Lerato het naby die vuurpyl gepiekniek. Eers het hulle die mat op die gras oopgesprei. Toe het hulle "
     "die bekers op die mat neergesit. Daarna het hulle die peuselhappies gebring.",
     "Wat het gebeur nadat hulle die mat oopgesprei het, maar voordat hulle die peuselhappies gebring het?",
     {"Hulle het die bekers neergesit", "Hulle het die mat oopgesprei", "Hulle het die peuselhappies gebring",
      "Hulle het huis toe gegaan"},
     "Die bekers is neergesit nadat die mat oopgesprei is en voordat die peuselhappies gekom het."},
    {"t2-window", "comprehension",
     "Neo het ’n klein kraak in die stasie se venster gekry. Lug het stadig daardeur uitgelek. Hy het die kraak met "
     "’n sterk pleister toegeplak om die lug binne te hou. Toe het hy vir Yarla daarvan vertel.",
     "Hoekom het Neo die kraak toegeplak?",
     {"Om die lug binne te hou", "Om die kamer donkerder te maak", "Om dit vir Yarla weg te steek",
      "Om die sterre beter te sien"},
     "Lug het uitgelek, en die storie sê Neo het die kraak toegeplak om die lug binne te hou."},

    // Tier 3: three to six sentences.
    {"t3-solar", "inference",
     "Die bemanning se sonpaneel laai ’n battery wanneer sonlig daarop val. Ná ’n stofstorm het Sam ’n bedekking "
     "oor die paneel gesit om dit skoon te hou. Twee dae lank het die battery amper leeg gebly. Toe Sam die "
     "bedekking afhaal, het die battery weer begin laai.",
     "Hoekom het die paneel nie die battery onder die bedekking gelaai nie?",
     {"Die bedekking het die sonlig gekeer", "Die battery was te nuut", "Die stofstorm het dit gelaai",
      "Die paneel was groen geverf"},
     "’n Sonpaneel het sonlig nodig. Die battery het eers weer gelaai toe die bedekking af was."},
    {"t3-seeds", "sequencing",
     "Neo wou bone op die ruimtestasie kweek. Hy het ’n ou pot gewas en afgedroog. Toe het hy die pot met grond "
     "gevul. Hy het die saad geplant en dit saggies natgegooi. Laastens het hy die pot onder die groeilamp gesit.",
     "Watter stap het direk gekom voordat Neo die saad geplant het?",
     {"Die pot met grond vul", "Die pot was", "Die saad natgooi", "Die pot onder die lamp sit"},
     "Neo het die pot met grond gevul, en die volgende stap was om die saad te plant."},
    {"t3-supplies", "vocabulary",
     "Voor die lang vlug het Zara en Amina hulle voorrade nagegaan. Hulle het die waterbottels, kospakkies en ekstra "
     "batterye getel. Amina het ’n noodhulpkissie bygesit ingeval iemand seerkry. Sonder hierdie voorrade sou die "
     "reis nie veilig wees nie.",
     "Wat is “voorrade” in hierdie storie?",
     {"Dinge wat hulle vir die reis nodig het", "Stories oor die sterre", "Dele van die vuurpylenjin",
      "Vriende wat saamgaan"},
     "Water, kos, batterye en ’n noodhulpkissie is die dinge wat hulle vir die reis nodig het."},
    {"t3-note", "inference",
     "Yarla het ná ’n lang verblyf die maanbasis verlaat. Die stoorkamerdeur gaan net oop as jy die groen knoppie "
     "twee keer druk. Nuwe bemanningslede sou die volgende dag aankom. Yarla het ’n briefie langs die deur "
     "vasgeplak: “Druk groen twee keer.”",
     "Hoekom het Yarla waarskynlik die briefie gelos?",
     {"Om die nuwe bemanning te help om die deur oop te maak", "Om die deur vir altyd te sluit",
      "Om haar handskrif te oefen", "Om die bemanning te sê sy is honger"},
     "Die deur gaan op ’n moeilike manier oop wat die nuwe bemanning nie ken nie, so die briefie wys hulle hoe."},
    {"t3-log", "comprehension",
     "Lerato het die seinlig dopgehou en in die logboek geskryf. Eers het die lig drie blou flitse gegee. Daarna het "
     "een lang groen flits gekom. Toe het die lig tot die oggend donker gebly.",
     "Wat het ná die drie blou flitse gekom?",
     {"Een lang groen flits", "Drie rooi flitse", "Twee kort blou flitse", "’n Harde piep"},
     "Die logboek sê een lang groen flits het ná die drie blou flitse gekom."},
    {"t3-return", "sequencing",
     "Yarla het teruggekom van haar staptog buite die stasie. Sy het in die lugsluis ingestap en die buitenste deur "
     "toegemaak. Sy het vir die groen lig gewag om te wys dat die lug reg is. Toe het sy die binneste deur "
     "oopgemaak en haar helm afgehaal.",
     "Wat het gebeur tussen die toemaak van die buitenste deur en die oopmaak van die binneste deur?",
     {"Yarla het vir die groen lig gewag", "Yarla het haar helm afgehaal", "Yarla het buite gestap",
      "Yarla het die buitenste deur weer oopgemaak"},
     "Nadat Yarla die buitenste deur toegemaak het, het sy vir die groen lig gewag, en eers toe die binneste deur "
     "oopgemaak."},
    {"t3-predict", "vocabulary",
     "Sam het donker wolke oor die koepel sien saampak en gevoel hoe die wind sterker word. Hy het voorspel dat ’n "
     "storm binnekort sou kom. Hy het die gereedskap weggepak. ’n Uur later het dit begin reën.",
     "Wat beteken “voorspel” hier?",
     {"Met ’n leidraad verwag dat iets gaan gebeur", "Keer dat iets gebeur", "Van iets vergeet",
      "Iets met towerkrag laat gebeur"},
     "Sam het die wolke en die wind as leidrade gebruik om te sê dat ’n storm kom voordat dit gekom het."},
    {"t3-water", "inference",
     "Yarla het ’n watertenk vir die tuin volgemaak. Terwyl sy gewerk het, het sy gesien dat ’n los kraan op die "
     "vloer drup. Die tenk se watervlak het stadig gedaal, al het niemand die plante natgegooi nie. Yarla het die "
     "kraan vasgedraai, en die gedrup het opgehou. Toe het die watervlak gelyk gebly.",
     "Wat sou waarskynlik gebeur het as Yarla die kraan los gelos het?",
     {"Die tenk sou aanhou water verloor", "Die tenk sou meer water maak", "Die plante sou in die tenk intrek",
      "Die vloer sou dadelik vanself droog word"},
     "Die tenk se watervlak het gedaal terwyl die kraan gedrup het. Toe die kraan vas was, het die verlies opgehou."},
};

} // namespace

// Builds a new list of 24 items on each call, with ids from "af-t1-hat" to "af-t3-water". Forming
// the id from code and key keeps the two languages apart although they share their keys: the same
// story is "en-t1-hat" in English. Nothing is cached here; forDifficulty keeps the grouped result
// in a static, so the conversion runs once on that path. The text is decoded as UTF-8, so this
// source has to stay in that encoding for letters such as the ê in "sê" and the curly quotes to
// come out right.
QList<ArcadeStoryItem> arcade_story_tables::afrikaansItems()
{
    // The code "af" must match the one forDifficulty compares against, since it becomes the prefix
    // of each id. std::size takes the row count from the array itself, so an added row is
    // converted without a number to update here. The grouping by eight does not adapt in the same
    // way: with 25 rows a fourth group of one item would appear, and no difficulty selects it.
    return items(QStringLiteral("af"), kAfrikaansStories, std::size(kAfrikaansStories));
}
