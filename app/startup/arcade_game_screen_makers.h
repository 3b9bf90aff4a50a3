#pragma once

// Fills the hub's table of the own-reward games' screens (word mystery, spelling bee, memory game).
void installArcadeGameScreens();
