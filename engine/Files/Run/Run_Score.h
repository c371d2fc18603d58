#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ten best scores with their players' names, best first, kept in "hiscore.dat" in the
// save area: read at start-up, written at shutdown when it changed. Main thread only.

constexpr int kHighScoreEntries = 10;
// Names are cut to this many bytes when added, so that the file always reads back.
constexpr size_t kHighScoreMaxName = 256;

// Every entry gets the empty-entry name and score 0. The table counts as changed, so a
// cleared table is written at shutdown like any other change (loading clears the flag).
void HighScore_Clear();
// Inserts below every entry with an equal or higher score; the tenth drops out. A score
// below all ten changes nothing. A null name gives an entry without a name.
void HighScore_Add(const char* name, int32_t score);
// The name (empty for none or a place outside 1 to 10) and score (0 outside) of a place.
const char* HighScore_GetName(int place);
int32_t HighScore_GetValue(int place);
bool HighScore_Changed();

// The start of a run: the table is cleared and unchanged, and no file has been read, so
// nothing is written until HighScore_Load has read this game's file.
void HighScore_Reset();
// Reads "hiscore.dat" from the save area; a missing, foreign or damaged file leaves the table
// as it is. The table counts as unchanged afterwards. A file that is there but cannot be read
// (or a name the save area refuses) is never written over in this run.
void HighScore_Load();
// Writes "hiscore.dat" when the table changed since HighScore_Load read this game's file
// (whole, or not at all: the old file stays when the write fails); unchanged afterwards
// either way. Without such a read nothing is written.
void HighScore_SaveIfChanged();

// The file's bytes for the current table, and the table from such bytes (false, table
// untouched from the failing entry on, when they are not a table file).
std::vector<uint8_t> HighScore_Encode();
bool HighScore_Decode(const uint8_t* data, size_t size);

// The display settings that the high-score built-ins store (no window shows them here).
struct THighScoreDisplay
{
    int32_t background = -1;
    bool border = true;
    int32_t backColour = 0xF0FBFF;
    int32_t newColour = 0x0000FF;
    int32_t otherColour = 0;
    std::string fontName = "Times New Roman";
    int32_t fontSize = 12;
    std::string caption = "Top Ten Players";
    std::string emptyName = "<nobody>";  // the name HighScore_Clear gives every entry
    std::string closeHint = "press <Escape> to close";
};
THighScoreDisplay& HighScore_Display();
// The start of the family: the display settings and the empty-entry name return to their
// start values. Registers no built-in (the interaction family carries them).
void HighScore_RegisterFunctions();
