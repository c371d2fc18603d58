/*
 * Lets game code query and edit sounds by index. Name and existence are answered by whichever
 * audio system is active, while kind and preload are read from the legacy registry alone. The
 * editing handlers test Audio_Active before they read an argument or touch the registry. Calls
 * arrive through the name table at the end, where some handlers serve two names.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Registry.h"

#include <iterator>

// With the new audio system the legacy registry stays empty: the queries ask the audio
// engine, and the legacy editors do nothing at all (the result is left as it was).

void F_sound_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int id = Arg_GetInt32(a, 0);
    RValue_CreateString(&r, Audio_Active() ? Audio_GetSoundName(id) : Sound_Name(id));
}
void F_sound_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int id = Arg_GetInt32(a, 0);
    RValue_SetReal(&r, (Audio_Active() ? Audio_Exists(id) : Sound_Exists(id)) ? 1 : 0);
}
void F_sound_get_kind(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // No test of the audio system is needed here: a sound that is not in the registry gives -1.
    const CSound* sound = Sound_Data(Arg_GetInt32(a, 0));
    RValue_SetReal(&r, sound ? sound->m_kind : -1);
}
void F_sound_get_preload(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CSound* sound = Sound_Data(Arg_GetInt32(a, 0));
    // A missing sound gives 0, the same answer as one that is not preloaded, so callers must use
    // sound_exists to tell them apart.
    RValue_SetReal(&r, sound && sound->m_preload ? 1 : 0);
}
void F_sound_discard(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (Audio_Active()) return;
    CSound* sound = Sound_Data(Arg_GetInt32(a, 0));
    if (!sound) return;
    // The registry entry stays and only its slot and prepared state are reset, so sound_restore
    // can still find the sound and call Prepare on it.
    sound->m_slot = -1;
    sound->m_prepared = false;
}
void F_sound_restore(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (Audio_Active()) return;
    if (CSound* sound = Sound_Data(Arg_GetInt32(a, 0))) sound->Prepare();
}
void F_sound_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    if (Audio_Active()) return;
    // Failure is stored first, so the error path returns with 0 already in place and only a
    // completed delete turns it into 1.
    RValue_SetReal(&r, 0);
    if (!Sound_Delete(Arg_GetInt32(a, 0))) {
        Error_ReportFatal("Trying to delete non-existing sound.", false);
        return;
    }
    RValue_SetReal(&r, 1);
}
void F_sound_add(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    if (Audio_Active()) return;
    RValue_SetReal(&r, Sound_Add(Arg_GetString(a, 0), Arg_GetInt32(a, 1), Arg_GetBool(a, 2)));
}
void F_sound_replace(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    if (Audio_Active()) return;
    const int index = Arg_GetInt32(a, 0);
    const char* file = Arg_GetString(a, 1);
    const int kind = Arg_GetInt32(a, 2);
    const bool preload = Arg_GetBool(a, 3);
    // The existence test comes first, so Sound_Replace is not called for an unknown index; that
    // case and a failed replacement both give 0.
    RValue_SetReal(&r, Sound_Exists(index) && Sound_Replace(index, file, kind, preload) ? 1 : 0);
}

namespace {
const TBuiltinReg kResourceSoundBuiltins[] = {
    {"sound_name", F_sound_name, 1},
    {"sound_exists", F_sound_exists, 1},
    {"sound_get_name", F_sound_name, 1},
    {"sound_get_kind", F_sound_get_kind, 1},
    {"sound_get_preload", F_sound_get_preload, 1},
    {"sound_discard", F_sound_discard, 1},
    {"sound_restore", F_sound_restore, 1},
    {"sound_add", F_sound_add, 3},
    {"sound_replace", F_sound_replace, 4},
    {"sound_delete", F_sound_delete, 1},
    {"audio_delete", F_sound_delete, 1},
};
}  // namespace

TResourceTable ResourceSound_Table(const TResourceFormat&)
{
    // The table has static storage, so the pointer handed out stays valid; the format does not
    // change these rows.
    return {kResourceSoundBuiltins, std::size(kResourceSoundBuiltins)};
}
