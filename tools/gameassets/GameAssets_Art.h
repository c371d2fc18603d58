#pragma once

#include <string>

// The sprite table: the fixed indices the game code names and our own object art. Each
// sprite is drawn into OUTDIR/img/<name>.png (frames side by side) and listed in
// OUTDIR/sprites.manifest in index order; free indices below the table's end stay empty.
bool GameAssets_WriteSprites(const std::string& outDir, std::string& why);

// The index of a sprite of the table by name, or -1.
int GameAssets_SpriteIndex(const std::string& name);

// Writes a file, creating nothing but the file; false with the reason.
bool GameAssets_WriteText(const std::string& path, const std::string& text, std::string& why);
