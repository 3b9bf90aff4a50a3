/*
 * Supplies the English reading checks as constant data, laid out with the same row types as the
 * Afrikaans set so that both languages can go through the same helpers. One table relies on the
 * right choice being listed first; the other repeats the answer after the choices. Two functions
 * pair these tables with the code "en" and return the finished lists, so a change to a row reaches
 * callers without any change to the functions. The passages are not translations of the Afrikaans
 * ones, apart from the two older stories, so each row's answers have to be checked against its own
 * passage.
 */
#include "features/arcade/hub/platform/data/arcade_check_text.h"

// The English passages. Saved checks replay against these texts: never edit a shipped entry.
namespace {

// Questions lean on exact wording in the passage. "What is in the second sandwich?" is "Jam" only
// because the text says "One has cheese and one has jam" in that order. In the poster row "Four"
// is right for the first clean-up, and "Thirty" is a wrong choice drawn from the second. Similar
// rows differ between languages: there the Afrikaans poster passage has two people and then more
// than forty. Long passages are split into adjacent literals that the compiler joins with nothing
// between them, so each piece but the last needs its trailing space, or two words run together.
const arcade_check_tables::CheckTextRow kEnglishCheckTexts[] = {
    {"check-v2-en-1-bus", 1, "The bus",
     "Sam has a red bag. He gets on a bus. Mum waves to Sam.",
     {{"What colour is the bag?", "Red", "Blue", "Green", "Black"},
      {"Who waves to Sam?", "Mum", "A dog", "A cat", "Dad"},
      {"Which word means a thing for carrying your books?", "Bag", "Bus", "Bed", "Bat"}},
     {{"bag", "big", "bug", "bad"}, {"bus", "but", "bun", "bud"}}},
    {"check-v2-en-1-hen", 1, "In the yard",
     "A hen sits in a nest. The nest is in the shed. Nia finds two warm eggs.",
     {{"Where is the nest?", "In the shed", "In a tree", "On the roof", "In the bus"},
      {"Who laid the eggs?", "The hen", "Nia", "The cat", "A duck"},
      {"Which word means a home that a bird makes?", "Nest", "Shed", "Yard", "Egg"}},
     {{"hen", "pen", "hem", "ten"}, {"nest", "next", "best", "rest"}}},
    {"check-v2-en-1-rain", 1, "Rain",
     "Rain taps on the roof. Mia puts on her red boots and jumps in a big puddle.",
     {{"What does Mia put on?", "Her boots", "Her hat", "Her coat", "Her socks"},
      {"Why does Mia put on boots?", "It is raining", "It is hot", "She is sleepy", "She is at school"},
      {"Which word means a small pool of water on the ground?", "Puddle", "Roof", "Boots", "Rain"}},
     {{"rain", "ran", "rail", "main"}, {"jumps", "jump", "bumps", "dumps"}}},
    {"check-v2-en-2-kite", 2, "A windy day",
     "Lebo and Dad take a kite to the hill. The wind is strong, so the kite flies high "
     "above the trees. Then the string slips, and Lebo runs fast to catch it before it "
     "lands in the river.",
     {{"Where do Lebo and Dad take the kite?", "To the hill", "To the beach", "To the school", "To the shop"},
      {"Why does Lebo run fast?", "To catch the kite", "To win a race", "To get home for lunch", "To find Dad"},
      {"Which word means a long, thin cord?", "String", "Kite", "Hill", "Wind"}},
     {{"kite", "kits", "bite", "kit"}, {"fast", "last", "fist", "faster"}}},
    {"check-v2-en-2-sandwich", 2, "Lunch for two",
     "Ava makes two sandwiches. One has cheese and one has jam. Her brother Kai does not "
     "like cheese, so she gives him the jam one. They share an apple and sit on the warm "
     "step to eat.",
     {{"What is in the second sandwich?", "Jam", "Cheese", "Egg", "Honey"},
      {"Why does Ava give Kai the jam sandwich?",
       "He does not like cheese", "He is very tall", "The jam one is bigger", "He asked for an apple"},
      {"Which word means to give part of something to someone else?", "Share", "Sit", "Make", "Eat"}},
     {{"jam", "ham", "jar", "jams"}, {"step", "stop", "stem", "steps"}}},
    {"check-v2-en-2-plant", 2, "The thirsty plant",
     "The class plant leans to one side. Its leaves are soft and brown at the edges. Nomsa "
     "feels the soil and finds it dry. She gives the plant a cup of water and moves it "
     "closer to the window.",
     {{"What colour are the edges of the leaves?", "Brown", "Green", "Yellow", "Red"},
      {"Why does Nomsa give the plant water?",
       "The soil is dry", "The plant is too big", "The window is open", "The class is hungry"},
      {"Which word means the earth that a plant grows in?", "Soil", "Leaves", "Window", "Cup"}},
     {{"plant", "plan", "plants", "slant"}, {"soil", "soul", "boil", "soils"}}},
    {"check-v2-en-3-library", 3, "The book box",
     "The school placed a box of books near the front gate so that families could borrow a "
     "story on the way home. At first the box stayed full. Then Ms Dube added a notebook "
     "where readers could write one line about each book. Soon children began choosing "
     "books that their friends had praised, and by Friday the box was almost empty.",
     {{"Where did the school place the box of books?",
       "Near the front gate", "In the library", "Next to the hall", "In each classroom"},
      {"Why was the box almost empty by Friday?",
       "Children chose books their friends had praised", "The books were too old", "Ms Dube took the books away",
       "It rained on Friday"},
      {"Which word means to take something and give it back later?", "Borrow", "Praise", "Choose", "Place"}},
     {{"borrow", "barrow", "burrow", "borrows"}, {"gate", "gave", "game", "gates"}}},
    {"check-v2-en-3-bridge", 3, "A small crossing",
     "After heavy rain, water covered the path between Zane’s house and the bus stop. Zane "
     "did not want wet shoes, so he looked for another way. He found three flat stones and "
     "placed them in a line across the shallow water. Stepping carefully from stone to "
     "stone, he reached the other side with dry feet and caught the bus.",
     {{"How many stones did Zane find?", "Three", "Two", "Four", "Five"},
      {"Why did Zane look for another way?",
       "He did not want wet shoes", "The bus was late", "He had lost his bag", "The path was too long"},
      {"Which word means not deep?", "Shallow", "Heavy", "Flat", "Dry"}},
     {{"stone", "stove", "store", "stones"}, {"path", "bath", "pat", "paths"}}},
    {"check-v2-en-3-bicycle", 3, "The squeak",
     "Every time Theo turned his bicycle pedals, he heard a loud squeak. He checked the "
     "bell and the seat, but the noise came from the chain. His neighbour, Mrs Pillay, "
     "showed him how to put a few drops of oil on it. Theo wiped away the extra oil with a "
     "cloth, and after that his ride to school was quiet.",
     {{"Where did the noise come from?", "The chain", "The bell", "The seat", "The wheel"},
      {"Why did the ride become quiet?",
       "The chain had oil on it", "Theo rode more slowly", "Mrs Pillay fixed the bell", "Theo got a new bicycle"},
      {"Which word means a short, high sound?", "Squeak", "Chain", "Cloth", "Ride"}},
     {{"chain", "chin", "chair", "chains"}, {"oil", "oils", "soil", "boil"}}},
    {"check-v2-en-4-shade", 4, "Where to sit",
     "The school council wanted more comfortable seating in the courtyard, where learners "
     "ate lunch on the hot paving. Some members suggested buying new benches, but Thandi "
     "pointed out that the benches already there stood empty in the afternoon sun. She "
     "counted where learners chose to sit for one week and found that most crowded into the "
     "narrow strip of shade beside the hall. The council therefore asked for two shade "
     "sails instead of benches, and soon the old benches were full again.",
     {{"Where did most learners sit during the week Thandi counted?",
       "In the shade beside the hall", "On the old benches", "Inside the classrooms", "Near the front gate"},
      {"Why did the council ask for shade sails instead of benches?",
       "Learners avoided the seats in the hot sun", "New benches were too cheap", "The hall needed repairs",
       "Thandi wanted to sit alone"},
      {"Which word means a long, narrow piece of space?", "Strip", "Sail", "Paving", "Council"}},
     {{"shade", "shame", "shake", "shaded"}, {"benches", "bunches", "beaches", "benched"}}},
    {"check-v2-en-4-water", 4, "A puzzling meter",
     "The community garden used much more water in March than in February, although the "
     "weather had been cooler. The volunteers first blamed the new vegetable beds. Then "
     "Sipho noticed that the meter kept turning at night, when every tap was closed. He "
     "walked along the pipe with a torch and heard a soft hiss near the compost heap. A "
     "joint had cracked underground. Once the joint was replaced, the meter stood still "
     "overnight and the bill dropped.",
     {{"When did the meter keep turning?", "At night", "At lunchtime", "Only on Mondays", "Only in February"},
      {"What was the cracked joint doing?",
       "Letting water leak when no tap was open", "Making the vegetables grow faster",
       "Keeping the compost wet on purpose", "Cooling the weather"},
      {"Which word means a place where two pipes are fitted together?", "Joint", "Meter", "Heap", "Torch"}},
     {{"pipe", "pipes", "pile", "wipe"}, {"hiss", "kiss", "his", "hissed"}}},
    {"check-v2-en-4-poster", 4, "Changing the message",
     "A club advertised a litter clean-up with a poster that said only: “Clean-up on "
     "Saturday.” Just four people arrived. The members realised that the poster did not say "
     "where to meet, what time to start or why the work mattered. For the next clean-up "
     "they added the place, the time and a photo of plastic washed up at the river mouth. "
     "They also promised gloves for every helper. That Saturday, more than thirty people "
     "came.",
     {{"How many people came to the first clean-up?", "Four", "Thirty", "Ten", "Two"},
      {"Why did more people come to the second clean-up?",
       "The new poster said where, when and why", "The weather was better", "The club paid the helpers",
       "The river was closer"},
      {"Which word means rubbish left lying around?", "Litter", "Poster", "Gloves", "Photo"}},
     {{"poster", "posted", "roster", "posters"}, {"river", "rivet", "rover", "rivers"}}},
    {"check-v2-en-5-survey", 5, "Whose opinion counts?",
     "A learner newspaper reported that most teenagers preferred to start school an hour "
     "later. The article was based on a survey, so the principal asked to see how it had "
     "been done. The reporter, Ayanda, explained that she had placed the questionnaire "
     "online for one evening and received ninety answers. When the editors checked, they "
     "found that almost all the replies came from one Grade 11 group chat, where a few "
     "learners had urged their friends to vote. Younger learners and those without data at "
     "home had hardly taken part. The paper printed a correction and repeated the survey on "
     "paper in every register class, which gave a far more balanced picture of what "
     "learners wanted.",
     {{"Where did Ayanda first place the questionnaire?",
       "Online", "In every register class", "On the notice board", "In the principal’s office"},
      {"Why could the first survey result not be trusted?",
       "Most replies came from one group", "Ninety answers were too many", "The principal wrote the questions",
       "The paper was printed late"},
      {"Which word means fair, with no side counting more than another?",
       "Balanced", "Urged", "Repeated", "Correction"}},
     {{"survey", "surveys", "surrey", "purvey"}, {"group", "groups", "grout", "croup"}}},
    {"check-v2-en-5-trial", 5, "The quieter corridor",
     "A school tested a quieter corridor policy for two weeks. During the trial, learners "
     "walked on the left, teachers stood at the classroom doors between lessons, and a soft "
     "chime replaced the loud electric bell. The deputy principal measured two things "
     "before and during the trial: how many minutes each lesson lost while classes settled, "
     "and how many learners were sent to the office. Lessons began about four minutes "
     "sooner on average, and fewer learners were sent out. Some learners complained that "
     "the chime was hard to hear in the far workshop, so the school added a flashing light "
     "there. The staff agreed to keep the policy but to review it after the winter "
     "holidays.",
     {{"What replaced the loud electric bell?",
       "A soft chime", "A whistle", "A flashing light in every room", "A teacher’s voice"},
      {"Why did the school add a flashing light in the workshop?",
       "Learners there could hardly hear the chime", "The workshop had no doors", "Teachers wanted brighter rooms",
       "The old bell had broken"},
      {"Which word means a test of something for a short time?", "Trial", "Policy", "Corridor", "Review"}},
     {{"chime", "chimes", "crime", "chine"}, {"light", "lights", "sight", "night"}}},
    {"check-v2-en-5-repair", 5, "Repair or replace?",
     "A youth centre had to choose between repairing its old minibus and buying a newer "
     "one. The treasurer, Mr Naidoo, first compared only the prices: a repair would cost a "
     "third of a replacement. Then the members listed other costs. The old minibus used "
     "more fuel, had broken down twice during the year and could not carry a wheelchair, so "
     "one member sometimes stayed behind on outings. A newer minibus with a ramp would cost "
     "more today but less each month, and every member could travel. After a long "
     "discussion, the committee chose to sell the old minibus, apply for a grant and buy a "
     "newer vehicle with a ramp before the holiday camp.",
     {{"How much would a repair cost compared with a replacement?", "A third", "Half", "Twice as much", "The same"},
      {"Why did the committee choose a newer minibus?",
       "It would cost less each month and every member could travel", "The old one was the wrong colour",
       "Mr Naidoo wanted to drive it", "The grant only paid for repairs"},
      {"Which word means a sloping surface that a wheelchair can roll up?", "Ramp", "Grant", "Fuel", "Outing"}},
     {{"ramp", "lamp", "camp", "ramps"}, {"fuel", "fuels", "duel", "full"}}},
};

// Keys and their order match the Afrikaans rows, but the answers' places do not: "book" is fourth
// here, while "boek" is third there, so a position cannot be carried from one language to the
// other. Answers need whole-string comparison, because "garden" is also the start of the wrong
// choice "gardener". The apples question depends on the passage's numbers: she takes two and eats
// one, which leaves "One". Only the numbers 1 and 3 occur in this table, so a lookup by 2, 4 or 5
// finds no row in it.
const arcade_check_tables::EarlierTextRow kEnglishEarlierTexts[] = {
    {"yarla-moon-en-v1", 1, "Yarla on the moon",
     "Yarla flies to the moon in a red rocket. She takes a book and two apples. On the moon she sees a little "
     "star on a rock. Yarla draws the star in her book. Then she eats one apple and flies home.",
     {{"destination", "comprehension", "Where does Yarla fly?", {"The sun", "The moon", "The sea", "The forest"},
       "The moon"},
      {"apples", "comprehension", "How many apples remain after Yarla eats one?", {"None", "One", "Two", "Three"},
       "One"},
      {"drawing", "comprehension", "What does Yarla draw in her book?", {"A star", "An apple", "A tree", "A rocket"},
       "A star"},
      {"recognise-rocket", "word_recognition", "Choose the word: rocket", {"rocket", "pocket", "racket", "bucket"},
       "rocket"},
      {"recognise-book", "word_recognition", "Choose the word: book", {"look", "boot", "cook", "book"}, "book"},
      {"recognise-star", "word_recognition", "Choose the word: star", {"stay", "stir", "star", "scar"}, "star"}}},
    {"yarla-garden-en-v1", 3, "Yarla’s space garden",
     "Yarla planted a small garden inside the space station. Each morning she watered the plants and switched "
     "on the lights. One day she noticed that a plant’s leaves were drooping. The soil was dry, so she added "
     "extra water. By evening the leaves stood tall again. Yarla wrote her discovery in a green book so the "
     "next crew could care for the garden too.",
     {{"place", "comprehension", "Where did Yarla plant the garden?",
       {"On the moon", "Inside the space station", "In her book", "Outside the rocket"}, "Inside the space station"},
      {"cause", "comprehension", "Why did Yarla add extra water?",
       {"The lights were off", "The book was green", "The soil was dry", "It was evening"}, "The soil was dry"},
      {"purpose", "comprehension", "Why did Yarla write her discovery?",
       {"To help the next crew", "To close the garden", "To sell water", "To replace the lights"},
       "To help the next crew"},
      {"recognise-discovery", "word_recognition", "Choose the word: discovery",
       {"discovering", "discovery", "discovered", "recovery"}, "discovery"},
      {"recognise-garden", "word_recognition", "Choose the word: garden", {"guard", "garden", "gardener", "guardian"},
       "garden"},
      {"recognise-evening", "word_recognition", "Choose the word: evening", {"every", "event", "even", "evening"},
       "evening"}}},
};

} // namespace

// Gives callers the fifteen English passages, three for each number from 1 to 5, the same spread
// as in Afrikaans. The ids end in different words, though: check-v2-en-2-kite has no Afrikaans row
// with a matching ending, so replacing "en" with "af" in an id is not a dependable way to find a
// counterpart. The two ids ending in 4-water do line up, yet their stories and answers differ: a
// cracked joint in one, a time switch in the other.
QList<ArcadeCheckText> arcade_check_tables::english()
{
    // The first choice of each question and the first word of each group must still be
    // recognisable as the right one when the rows are handed over, since the passage alone cannot
    // settle it. In the bridge row the group starts with "stone", but the wrong choice "stones" is
    // in the passage as well, so checking which word occurs in the text would accept both.
    return checkTexts(QStringLiteral("en"), kEnglishCheckTexts);
}

// Gives callers the two older English stories, whose ids put the language before a closing version
// mark, as in yarla-moon-en-v1, where the newer ids start with check-v2. Code that takes an id
// apart therefore cannot use one pattern for both lists. The ids also leave out the row's number,
// so for these stories it can be read only from the field after the id: 1 for the moon story and 3
// for the garden story.
QList<ArcadeEarlierCheckText> arcade_check_tables::englishEarlier()
{
    // The table type and the helper belong together: these rows carry a key, a kind and a written
    // answer for each question, which CheckTextRow questions lack. As in the other functions, the
    // code must name the language of the table passed beside it, because the question keys are the
    // same in both languages and cannot reveal a mix-up.
    return earlierTexts(QStringLiteral("en"), kEnglishEarlierTexts);
}
