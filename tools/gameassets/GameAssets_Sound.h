#pragma once

#include <string>

// The game's 13 sounds, synthesised as 16-bit mono WAV files OUTDIR/snd/snd_N.wav (the
// build encodes them as Ogg Vorbis). The same build always writes the same samples.
bool GameAssets_WriteSounds(const std::string& outDir, std::string& why);
