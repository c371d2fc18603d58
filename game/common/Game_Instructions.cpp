/*
 * Opens a text file through the runner's own built-ins, after two guards that each return
 * silently.
 */
#include "game/common/Game_Instructions.h"

#include "game/common/Game_Code.h"

#include <string>

bool Game_IsHeadless(CInstance* self, CInstance* other)
{
    const double count = Game_Real(Game_Builtin<"parameter_count">(self, other));
    // The whole argument must match, case included: "-Headless" or "-headless=1" does not count.
    for (int i = 0; i < int(count); ++i)
        if (Game_Text(Game_Builtin<"parameter_string">(self, other, {i})) == "-headless") return true;
    return false;
}

void Game_OpenInstructions(CInstance* self, CInstance* other)
{
    if (Game_IsHeadless(self, other)) return;
    const CValueHolder folder = Game_GetVar(self, Game_VarId<"working_directory">());
    // No separator is added here, so the folder text must already end in one.
    const CValueHolder path = Game_Add(folder, "instructions.txt");
    if (!Game_True(Game_Builtin<"file_exists">(self, other, {path}))) return;
    Game_Builtin<"url_open">(self, other, {path});
}
