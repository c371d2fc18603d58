// gameassets OUTDIR: draws the game's pictures, synthesises its sounds and lays out the deck
// room, deterministically, into OUTDIR: img/*.png, snd/*.wav, sprites.manifest (the sprite
// table in index order) and deck_room.manifest (room 1), for game/data.manifest to include.
#include "gameassets/GameAssets_Art.h"
#include "gameassets/GameAssets_Deck.h"
#include "gameassets/GameAssets_Sound.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gameassets OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string why;
    if (!GameAssets_WriteSprites(out, why) || !GameAssets_WriteSounds(out, why) ||
        !GameAssets_WriteDeckRoom(out, why)) {
        std::fprintf(stderr, "gameassets: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
