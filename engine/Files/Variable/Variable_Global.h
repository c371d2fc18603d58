#pragma once

#include <cstdint>
#include <string>

struct RefString;
class CPhysicsWorld;

// Game-wide values that the built-in variables keep themselves (score, lives, health, the
// show flags, the cursor sprite and the transition kind live in g_common). Main thread only.
struct TVariableGlobals
{
    bool scoreDisplayChosen = false;  // show_score was written; the caption display reads it
    // Held caption texts (one reference each), null until game code sets them.
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
    std::string workingDirectory;  // set once, when the data file is opened
    bool workingDirectorySet = false;
    int32_t fontTexturePageSize = 1024;
};
extern TVariableGlobals g_variableGlobals;

// The map id that event_data reads: set by the sender of the current event; -1 otherwise.
extern int32_t g_eventDataMap;

// Called while the data file is opened: unless already set, the working directory becomes the
// data file's path up to its last '/' (else its last '\\'), and is printed on the debug console.
void Variable_BuiltIn_SetWorkingDirectory(const char* dataFilePath);
// Releases the held captions and forgets the working directory (shutdown and tests).
void Variable_Globals_Free();

// A folder value: the text with a '/' appended unless it already ends in '/' or '\\'.
std::string Variable_FolderValue(const std::string& text);

// The registration steps of the two groups that live in their own files.
void Variable_Physics_Register();
void Variable_Room_Register();

// Values of other subsystems that the variables show.
CPhysicsWorld* Variable_CurrentPhysicsWorld();
uint32_t Variable_DisplayAAMask();
int64_t Variable_DeltaTime();
