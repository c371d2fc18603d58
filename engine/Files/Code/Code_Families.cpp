/*
 * Lists the registrars of the script built-ins and runs them in table order, logging progress on
 * the way. Code_Function_Register appends each entry, so a row's place decides the ids its
 * built-ins get: if the first family added 12 entries to an empty table, the next would start at
 * id 12. Name lookup takes the first match, so for a name registered twice the earlier row wins.
 */
#include "Files/Code/Code_Families.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Network.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_Camera.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Layer.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Function/Function_Sound.h"
#include "Files/Function/Function_Steam.h"
#include "Files/Function/Function_Zuvo.h"
#include "Files/Run/Run_Score.h"
#include "Files/javascript/Javascript_Std.h"

// Every family's label is logged, whether or not its built-ins are written yet; a family of
// several registrars lists the later ones with a null label.
const TBuiltinFamily kBuiltinFamilies[] = {
    {"HighScore..", HighScore_RegisterFunctions},
    {"Game..", Game_RegisterFunctions},
    {"Math..", Math_RegisterFunctions},
    {"Graphic..", Graphics_RegisterFunctions},
    {"Action..", Action_RegisterFunctions},
    {"File..", File_RegisterBuiltins},
    {"Resource..", Resource_RegisterFunctions},
    {"Interaction..", Interaction_RegisterFunctions},
    {"3D..", D3D_RegisterFunctions},
    {"Particle..", Particle_RegisterFunctions},
    {"Misc..", Function_Misc_Init},
    {nullptr, Gif_RegisterFunctions},
    {"DS..", DS_RegisterFunctions},
    {"Sound..", Sound_RegisterFunctions},
    {"Physics..", Physics_RegisterBuiltins},
    {"Gamepad..", Gamepad_RegisterFunctions},
    {"Buffers..", Buffer_RegisterBuiltins},
    {"Networking..", Network_Register},
    {"Shaders..", Shader_RegisterFunctions},
    {nullptr, VertexFormat_RegisterFunctions},
    {nullptr, Camera_RegisterFunctions},
    {nullptr, RoomLayers_RegisterFunctions},
    {nullptr, Push_RegisterFunctions},
    {"Zuvo..", Zuvo_RegisterFunctions},
    {nullptr, Steam_RegisterBuiltins},
    {nullptr, Win8_RegisterFunctions},
    {nullptr, JS_RegisterCompilerHelpers},
};
// The header declares the table without a bound, so the count has to be worked out here, where the
// rows are visible.
const size_t kBuiltinFamilyCount = sizeof kBuiltinFamilies / sizeof kBuiltinFamilies[0];

void Code_RegisterBuiltinFamilies(tagIConsole* log)
{
    for (size_t i = 0; i < kBuiltinFamilyCount; ++i) {
        const TBuiltinFamily& family = kBuiltinFamilies[i];
        // A null label skips only the log; the registrar below still runs.
        if (log && family.label) log->Output("%s", family.label);
        // A row may carry a label alone, with a null registrar, and is then only logged.
        if (family.registrar) family.registrar();
    }
    // The labels carry no line break, so this ends the line they build up:
    // "HighScore..Game..Math.." and so on to "Fini".
    if (log) log->Output("Fini\n");
}
