#pragma once

#include <string>

// The deck room (room 1): five decks stacked in one 7370 x 7380 room, each with its walls,
// walking, landing, drop-through and hut-entrance masks on the named layers, huts, warp
// gates over the gate rectangles, boosters, crushers, fittings, scenery and the ship's
// start, written as OUTDIR/deck_room.manifest.
bool GameAssets_WriteDeckRoom(const std::string& outDir, std::string& why);
