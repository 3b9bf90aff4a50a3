/*
 * Supplies the English story questions from a fixed table and turns them into items on request.
 * Each row carries an id, the kind of question, the story, the question, four choices and an
 * explanation, in that order. The rows have no field for the tier: it shows in the id prefix and
 * in the row's place, with eight rows for each of the three tiers. Control enters through
 * englishItems(), which hands the table, its length and the language code to items(). The table is
 * private to this file, so other code gets the stories through that function.
 */
#include "features/arcade/hub/platform/data/arcade_story_content.h"

// The English story questions, tier by tier. Saved missions name these ids: keep them stable.
namespace {

// The right answer is the first choice in every row, so the order of the choices is data. In
// t2-label the old label comes off, the panel is wiped, then the new label goes on; the step just
// before the new label is "Wiped the panel clean", the first choice. Its second and third choices
// are other steps of that story, so a changed story needs its choices and explanation checked too.
// Long stories are adjacent literals that the compiler joins: keep the space at the end of a
// piece, and put no comma between pieces, or the next piece becomes a separate field.
const arcade_story_tables::StoryRow kEnglishStories[] = {
    // Tier 1: two sentences.
    {"t1-hat", "comprehension", "Yarla wears a blue hat. Her bag is red.", "What colour is Yarla’s hat?",
     {"Blue", "Red", "Green", "Yellow"},
     "The first sentence says Yarla wears a blue hat. Red describes her bag."},
    {"t1-plant", "comprehension", "Neo has a small green plant. He gives the plant water every morning.",
     "What does Neo give water to?", {"A plant", "A dog", "A rocket", "A cup"},
     "The second sentence says Neo gives the plant water every morning."},
    {"t1-book", "comprehension", "Yarla sits on her bed. She reads a book about the stars.", "What does Yarla read?",
     {"A book", "A map", "A letter", "A sign"}, "The story says Yarla reads a book about the stars."},
    {"t1-moon", "comprehension", "Sam and Zara build a toy rocket. In their game, the rocket goes to the moon.",
     "Where does the rocket go?", {"The moon", "The sea", "The shop", "The school"},
     "The second sentence says the rocket goes to the moon."},
    {"t1-key", "comprehension", "Amina cannot find the key. Lerato finds it behind a pot.", "Where is the key?",
     {"Behind a pot", "Under the bed", "In a bag", "On the roof"}, "Lerato finds the key behind a pot."},
    {"t1-empty", "vocabulary", "Neo opens the snack box. The box is empty, so he has nothing to eat.",
     "What does “empty” mean here?", {"Nothing inside", "Very heavy", "Full of food", "Bright red"},
     "There are no snacks in the box, so empty means there is nothing inside."},
    {"t1-pack", "sequencing", "First Yarla packs her bag. Then she walks to the rocket.", "What does Yarla do first?",
     {"Pack her bag", "Walk to the rocket", "Eat her lunch", "Go to sleep"},
     "The story says Yarla packs her bag first. She walks to the rocket after that."},
    {"t1-lamp", "vocabulary", "Zara switches on the bright lamp. Now she can see every corner of the room.",
     "What does “bright” describe here?",
     {"Giving lots of light", "Making a loud sound", "Feeling very cold", "Being very small"},
     "The lamp lets Zara see every corner, so bright means it gives lots of light."},

    // Tier 2: four sentences.
    {"t2-cart", "comprehension",
     "Yarla’s cart would not roll. A stone was stuck under one wheel. She removed the stone. Now the cart rolled "
     "along the path.",
     "Why could the cart roll again?",
     {"Yarla removed the stone", "Yarla painted the wheel", "The path became shorter", "The cart grew bigger"},
     "The stone blocked the wheel. The cart rolled after Yarla removed that stone."},
    {"t2-fragile", "vocabulary",
     "Amina carried a glass jar to the space lab. The label on the jar said it was fragile. She held it with both "
     "hands and walked slowly. She did not want it to crack.",
     "What does “fragile” mean in this story?", {"Easy to break", "Very heavy", "Full of water", "Brightly coloured"},
     "Amina carried the jar carefully so that it would not crack, so fragile means easy to break."},
    {"t2-label", "sequencing",
     "Neo took the old label off the control panel. Then he wiped the panel clean with a cloth. Next he put on the "
     "new label. Last of all, he checked that it was straight.",
     "What did Neo do just before putting on the new label?",
     {"Wiped the panel clean", "Took the old label off", "Checked that it was straight", "Painted the panel blue"},
     "Neo wiped the panel clean, and the next thing he did was put on the new label."},
    {"t2-message", "comprehension",
     "Yarla got a message from Sam. Sam said the radio at the base had stopped working. He asked Yarla to bring new "
     "batteries. Yarla put them in her bag before she left.",
     "What did Sam ask Yarla to bring?", {"New batteries", "A new radio", "Some snacks", "A torch"},
     "Sam’s message asked Yarla to bring new batteries for the radio."},
    {"t2-mud", "inference",
     "It rained all night at the garden dome. In the morning, Yarla checked the plants in the wet beds. When she "
     "came back inside, her boots were covered in mud. Neo asked her to leave them at the door.",
     "How did the mud get on Yarla’s boots?",
     {"She walked through wet soil", "She painted her boots brown", "Neo threw mud at her", "She fell into a river"},
     "Yarla walked among the wet garden beds after the rain, and the wet soil stuck to her boots as mud."},
    {"t2-rescue", "vocabulary",
     "A little bird was stuck in the net near the landing pad. Zara gently cut the net and lifted the bird out. Then "
     "she carried it to a safe tree. Everyone said Zara had rescued the bird.",
     "What does “rescued” mean here?",
     {"Helped it get to safety", "Caught it for a pet", "Taught it to sing", "Chased it away"},
     "Zara freed the bird and took it to a safe tree, so rescued means she helped it get to safety."},
    {"t2-picnic", "sequencing",
     "Amina and Lerato had a picnic near the rocket. First they spread the mat on the grass. Next they placed the "
     "cups on the mat. After that they brought the snacks.",
     "What happened after they spread the mat, but before they brought the snacks?",
     {"They placed the cups", "They spread the mat", "They brought the snacks", "They went home"},
     "The cups were placed after the mat was spread and before the snacks came."},
    {"t2-window", "comprehension",
     "Neo found a small crack in the station window. Air was slowly leaking out through it. He covered the crack "
     "with a strong patch to keep the air inside. Then he told Yarla about it.",
     "Why did Neo cover the crack?",
     {"To keep the air inside", "To make the room darker", "To hide it from Yarla", "To see the stars better"},
     "Air was leaking out, and the story says Neo covered the crack to keep the air inside."},

    // Tier 3: three to six sentences.
    {"t3-solar", "inference",
     "The crew’s solar panel charges a battery when sunlight reaches it. After a dust storm, Sam put a cover over "
     "the panel to keep it clean. For two days the battery stayed nearly empty. When Sam removed the cover, the "
     "battery began to charge again.",
     "Why had the panel not charged the battery under the cover?",
     {"The cover blocked the sunlight", "The battery was too new", "The dust storm charged it",
      "The panel was painted green"},
     "A solar panel needs sunlight. The battery charged again only when the cover was taken off."},
    {"t3-seeds", "sequencing",
     "Neo wanted to grow beans on the space station. He washed an old pot and dried it. Then he filled the pot with "
     "soil. He planted the seed and watered it gently. Finally, he placed the pot under the grow lamp.",
     "Which step came immediately before Neo planted the seed?",
     {"Filling the pot with soil", "Washing the pot", "Watering the seed", "Placing the pot under the lamp"},
     "Neo filled the pot with soil, and the next step was planting the seed."},
    {"t3-supplies", "vocabulary",
     "Before the long flight, Zara and Amina checked their supplies. They counted the water bottles, food packs and "
     "spare batteries. Amina added a first-aid kit in case someone got hurt. Without these supplies, the trip would "
     "not be safe.",
     "What are “supplies” in this story?",
     {"Items needed for the trip", "Stories about the stars", "Parts of the rocket engine", "Friends who come along"},
     "Water, food, batteries and a first-aid kit are the things they need for the trip."},
    {"t3-note", "inference",
     "Yarla was leaving the moon base after a long stay. The storeroom door only opens if you press the green button "
     "twice. New crew members were arriving the next day. Yarla taped a note beside the door: “Press green two "
     "times.”",
     "Why did Yarla probably leave the note?",
     {"To help the new crew open the door", "To lock the door forever", "To practise her handwriting",
      "To tell the crew she was hungry"},
     "The door opens in a tricky way that the new crew did not know, so the note shows them how."},
    {"t3-log", "comprehension",
     "Lerato watched the signal light and wrote in the log. First the light gave three blue flashes. After that came "
     "one long green flash. Then the light stayed dark until morning.",
     "What followed the three blue flashes?",
     {"One long green flash", "Three red flashes", "Two short blue flashes", "A loud beep"},
     "The log says one long green flash came after the three blue flashes."},
    {"t3-return", "sequencing",
     "Yarla came back from her walk outside the station. She stepped into the airlock and closed the outer door. She "
     "waited for the green light to show that the air was ready. Then she opened the inner door and took off her "
     "helmet.",
     "What happened between closing the outer door and opening the inner door?",
     {"Yarla waited for the green light", "Yarla took off her helmet", "Yarla walked outside",
      "Yarla opened the outer door again"},
     "After closing the outer door, Yarla waited for the green light, and only then opened the inner door."},
    {"t3-predict", "vocabulary",
     "Sam saw dark clouds gathering over the dome and felt the wind grow stronger. He predicted that a storm would "
     "come soon. He packed the tools away. An hour later, rain started to fall.",
     "What does “predicted” mean here?",
     {"Expected something to happen using a clue", "Stopped something from happening", "Forgot about something",
      "Made something happen by magic"},
     "Sam used the clouds and the wind as clues to say that a storm would come before it came."},
    {"t3-water", "inference",
     "Yarla filled a water tank for the garden. While she worked, she noticed a loose tap dripping onto the floor. "
     "The tank’s water level slowly fell even though nobody watered the plants. Yarla tightened the tap, and the "
     "dripping stopped. The water level then stayed steady.",
     "What would probably have happened if Yarla had left the tap loose?",
     {"The tank would keep losing water", "The tank would make more water", "The plants would move into the tank",
      "The floor would become dry by itself immediately"},
     "The tank’s level fell while the tap dripped. Fixing the tap stopped that loss."},
};

} // namespace

// Goes through the table again on each call and keeps no result here, so a caller that needs the
// items often does better to hold on to the list. The qualified name places the function body in
// the scope of arcade_story_tables, which is why items() can be called without a prefix. The mix
// of question kinds shifts with the tier: tier 1 has five comprehension rows and no inference,
// while tier 3 has one comprehension row and three inference rows. Keep that in mind when
// replacing a story.
QList<ArcadeStoryItem> arcade_story_tables::englishItems()
{
    // std::size takes the length from the array type, 24 rows at present, so a story added to the
    // table is counted with no number to change here. This works because the whole array is
    // visible at this point; a plain pointer to the first row would not carry the length. The "en"
    // has to agree with the table beside it, since no row names its own language: pairing another
    // table with this code would label its stories as English.
    return items(QStringLiteral("en"), kEnglishStories, std::size(kEnglishStories));
}
