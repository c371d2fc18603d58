#include "Files/Function/Function_Sound.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Sound/Audio_Buffer.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Code/Code_Error.h"
#include "Main/Quillborn_Settings.h"

namespace {
// Under "-noaudio" a built-in returns at once and leaves its result undefined.
bool SoundFn_Off()
{
    return g_runnerSettings.noAudio;
}

void SoundFn_Real(RValue& result, double value)
{
    RValue_SetReal(&result, value);
}

void SoundFn_Bool(RValue& result, bool value)
{
    RValue_SetReal(&result, value ? 1.0 : 0.0);
}

// An emitter for the getters: null (the defaults) for a bad index or an inactive engine.
const CAudioEmitter* SoundFn_Emitter(RValue* args)
{
    return Audio_Active() ? Audio_EmitterAt(Arg_GetInt32(args, 0)) : nullptr;
}

void SoundFn_EmitterGet(RValue& result, RValue* args, float CAudioEmitter::*field, double fallback)
{
    if (SoundFn_Off()) return;
    const CAudioEmitter* e = SoundFn_Emitter(args);
    SoundFn_Real(result, e ? double(e->*field) : fallback);
}

// The emitter a setter writes: a record of the table while the engine is usable.
CAudioEmitter* SoundFn_EmitterSet(RValue* args)
{
    return Audio_Usable() ? Audio_EmitterAt(Arg_GetInt32(args, 0)) : nullptr;
}

void SoundFn_Listener3(RValue* args, int first, float (CAudioListener::*field)[3])
{
    CAudioListener* l = Audio_Usable() ? Audio_Listener() : nullptr;
    if (!l) return;
    for (int i = 0; i < 3; ++i) (l->*field)[i] = float(Arg_GetReal(args, first + i));
}

void SoundFn_Orientation(RValue* args, int first)
{
    CAudioListener* l = Audio_Usable() ? Audio_Listener() : nullptr;
    if (!l) return;
    for (int i = 0; i < 3; ++i) l->at[i] = float(Arg_GetReal(args, first + i));
    for (int i = 0; i < 3; ++i) l->up[i] = float(Arg_GetReal(args, first + 3 + i));
}

void SoundFn_Deprecated(const char* name)
{
    g_debugConsole->Output("%s :: deprecated function\n", name);
}
}  // namespace

// ---- legacy sound, CD audio and MCI ----
namespace {
// The legacy built-ins act only while the older sound system runs.
bool SoundFn_LegacyOff()
{
    return g_runnerSettings.noAudio || Audio_Active();
}
// The legacy sound at the first argument; a missing one is reported.
CSound* SoundFn_Legacy(RValue* args)
{
    CSound* sound = Sound_Data(Arg_GetInt32(args, 0));
    if (!sound) Error_ReportFatal("Sound does not exist.", false);
    return sound;
}
void SoundFn_LegacyPlay(RValue* args, bool loop)
{
    if (SoundFn_LegacyOff()) return;
    CSound* sound = SoundFn_Legacy(args);
    if (!sound) return;
    const int32_t slot = sound->GetSoundId();
    Sound_Play(sound->m_fileName.c_str(), slot, loop);
    Sound_SetVolume(slot, sound->m_volume, 1);
}
// Built-ins whose effect is only to make sure the sound has its slot.
void SoundFn_LegacyPrepare(RValue* args, bool eitherEngine)
{
    if (g_runnerSettings.noAudio || (!eitherEngine && Audio_Active())) return;
    if (CSound* sound = SoundFn_Legacy(args)) sound->GetSoundId();
}
}  // namespace

void F_sound_play(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPlay(args, false);
}
void F_sound_loop(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPlay(args, true);
}
void F_sound_stop(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_LegacyOff()) return;
    if (CSound* sound = SoundFn_Legacy(args)) Sound_Stop(sound->m_fileName.c_str(), sound->m_slot);
}
void F_sound_stop_all(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_LegacyOff()) Sound_StopAll();
}
void F_sound_isplaying(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_Real(result, 0);
    if (SoundFn_LegacyOff()) return;
    if (CSound* sound = Sound_Data(Arg_GetInt32(args, 0)))
        SoundFn_Real(result, Sound_IsPlaying(sound->m_fileName.c_str(), sound->m_slot) ? 1 : 0);
}
void F_sound_volume(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_LegacyOff()) return;
    CSound* sound = SoundFn_Legacy(args);
    if (!sound) return;
    sound->m_volume = float(Arg_GetReal(args, 1));
    Sound_SetVolume(sound->GetSoundId(), sound->m_volume, 1);
}
void F_sound_fade(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_LegacyOff()) return;
    if (CSound* sound = SoundFn_Legacy(args))
        Sound_SetVolume(sound->GetSoundId(), float(Arg_GetReal(args, 1)), Arg_GetInt32(args, 2));
}
void F_sound_pan(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_background_tempo(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_sound_global_volume(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_LegacyOff()) Sound_SetGlobalVolume(float(Arg_GetReal(args, 0)));
}
void F_sound_set_search_directory(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_sound_effect_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_chorus(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_compressor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_echo(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_flanger(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_gargle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_equalizer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_effect_reverb(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_3d_set_sound_position(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, false);
}
void F_sound_3d_set_sound_velocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, true);
}
void F_sound_3d_set_sound_distance(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, true);
}
void F_sound_3d_set_sound_cone(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_LegacyPrepare(args, true);
}
// There is no CD drive: every query answers as with no disc and the commands do nothing.
void F_cd_init(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_present(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_number(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_playing(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_paused(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_track(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_length(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_track_length(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_position(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_track_position(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 0);
}
void F_cd_play(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_stop(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_pause(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_resume(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_set_position(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_set_track_position(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_open_door(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_cd_close_door(RValue&, CInstance*, CInstance*, int, RValue*) {}
// There is no MCI: a command does nothing and answers the empty text.
void F_MCI_command(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_CreateString(&result, "");
}

// ---- playback and voices ----
void F_audio_play_sound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result, Audio_PlaySound(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetInt32(args, 2)));
}
void F_audio_play_sound_at(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result,
                 Audio_PlaySoundAt(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                                   Arg_GetReal(args, 3), Arg_GetReal(args, 4), Arg_GetReal(args, 5),
                                   Arg_GetReal(args, 6), Arg_GetInt32(args, 7), Arg_GetReal(args, 8)));
}
void F_audio_play_sound_on(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result, Audio_PlaySoundOn(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                           Arg_GetInt32(args, 2), Arg_GetReal(args, 3)));
}
void F_audio_stop_sound(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_StopSound(Arg_GetInt32(args, 0));
}
void F_audio_stop_all(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) Audio_StopAll(false);
}
void F_audio_pause_sound(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_PauseSound(Arg_GetInt32(args, 0));
}
void F_audio_resume_sound(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_ResumeSound(Arg_GetInt32(args, 0));
}
void F_audio_pause_all(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) Audio_PauseAll();
}
void F_audio_resume_all(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) Audio_ResumeAll();
}
void F_audio_is_playing(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, Audio_IsPlaying(Arg_GetInt32(args, 0)));
}
void F_audio_is_paused(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, Audio_IsPaused(Arg_GetInt32(args, 0)));
}
void F_audio_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, Audio_Exists(Arg_GetInt32(args, 0)));
}
void F_audio_sound_is_playable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_Bool(result, Audio_Exists(Arg_GetInt32(args, 0)));
}
void F_audio_get_type(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetSoundType(Arg_GetInt32(args, 0)));
}
void F_audio_get_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) RValue_CreateString(&result, Audio_GetSoundName(Arg_GetInt32(args, 0)));
}
void F_audio_sound_length(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetSoundLength(Arg_GetInt32(args, 0)));
}
void F_audio_sound_gain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off())
        Audio_SetSoundGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2));
}
void F_audio_sound_get_gain(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetGain(Arg_GetInt32(args, 0)));
}
void F_audio_sound_pitch(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_SetPitch(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}
void F_audio_sound_get_pitch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetPitch(Arg_GetInt32(args, 0)));
}
void F_audio_sound_set_track_position(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_SetTrackPosition(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}
void F_audio_sound_get_track_position(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetTrackPosition(Arg_GetInt32(args, 0)));
}
void F_audio_sound_set_listener_mask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_SetVoiceListenerMask(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
void F_audio_sound_get_listener_mask(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetVoiceListenerMask(Arg_GetInt32(args, 0)));
}
void F_audio_channel_num(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_SetChannelCount(Arg_GetInt32(args, 0));
}
void F_audio_system(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, Audio_Active());
}
void F_audio_system_is_available(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SoundFn_Real(result, 1.0);
}

// ---- emitters, listener and falloff ----
void F_audio_emitter_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_CreateEmitter());
}
void F_audio_emitter_free(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_FreeEmitter(Arg_GetInt32(args, 0));
}
void F_audio_emitter_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, Audio_EmitterExists(Arg_GetInt32(args, 0)));
}
void F_audio_emitter_position(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    if (CAudioEmitter* e = SoundFn_EmitterSet(args)) {
        e->x = float(Arg_GetReal(args, 1));
        e->y = float(Arg_GetReal(args, 2));
        e->z = float(Arg_GetReal(args, 3));
    }
}
void F_audio_emitter_velocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    if (CAudioEmitter* e = SoundFn_EmitterSet(args)) {
        e->vx = float(Arg_GetReal(args, 1));
        e->vy = float(Arg_GetReal(args, 2));
        e->vz = float(Arg_GetReal(args, 3));
    }
}
void F_audio_emitter_gain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_EmitterSetGain(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
void F_audio_emitter_pitch(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_EmitterSetPitch(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
void F_audio_emitter_falloff(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    Audio_EmitterSetFalloff(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                            Arg_GetReal(args, 3));
}
void F_audio_emitter_get_gain(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::gain, 0);
}
void F_audio_emitter_get_pitch(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::pitch, 1);
}
void F_audio_emitter_get_x(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::x, 0);
}
void F_audio_emitter_get_y(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::y, 0);
}
void F_audio_emitter_get_z(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::z, 0);
}
void F_audio_emitter_get_vx(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::vx, 0);
}
void F_audio_emitter_get_vy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::vy, 0);
}
void F_audio_emitter_get_vz(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_EmitterGet(result, args, &CAudioEmitter::vz, 0);
}
void F_audio_emitter_set_listener_mask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    if (CAudioEmitter* e = SoundFn_EmitterSet(args)) e->listenerMask = Arg_GetInt32(args, 1);
}
void F_audio_emitter_get_listener_mask(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    const CAudioEmitter* e = SoundFn_Emitter(args);
    SoundFn_Real(result, e ? e->listenerMask : 1);
}
void F_audio_listener_position(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Listener3(args, 0, &CAudioListener::pos);
}
void F_audio_listener_velocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Listener3(args, 0, &CAudioListener::vel);
}
void F_audio_listener_orientation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Orientation(args, 0);
}
void F_audio_listener_set_position(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off() && Arg_GetInt32(args, 0) == 0) SoundFn_Listener3(args, 1, &CAudioListener::pos);
}
void F_audio_listener_set_velocity(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off() && Arg_GetInt32(args, 0) == 0) SoundFn_Listener3(args, 1, &CAudioListener::vel);
}
void F_audio_listener_set_orientation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off() && Arg_GetInt32(args, 0) == 0) SoundFn_Orientation(args, 1);
}
void F_audio_listener_get_data(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_ListenerGetData(Arg_GetInt32(args, 0)));
}
void F_audio_get_listener_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Real(result, 1);
}
void F_audio_get_listener_info(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_ListenerGetInfo(Arg_GetInt32(args, 0)));
}
void F_audio_set_listener_mask(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_DefaultListenerMask() = Arg_GetInt32(args, 0);
}
void F_audio_get_listener_mask(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_DefaultListenerMask());
}
void F_audio_master_gain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_SetMasterGain(Arg_GetReal(args, 0));
}
void F_audio_set_master_gain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off() && Arg_GetInt32(args, 0) == 0) Audio_SetMasterGain(Arg_GetReal(args, 1));
}
void F_audio_get_master_gain(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    const CAudioListener* l = Audio_Listener();
    SoundFn_Real(result, Arg_GetInt32(args, 0) == 0 && l ? double(l->gain) : 0.0);
}
void F_audio_falloff_set_model(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) Audio_FalloffSetModel(Arg_GetInt32(args, 0));
}

// ---- audio groups ----
void F_audio_group_load(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, AudioGroup_LoadFile(Arg_GetInt32(args, 0)));
}
void F_audio_group_unload(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, AudioGroup_Unload(Arg_GetInt32(args, 0)));
}
void F_audio_group_is_loaded(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Bool(result, AudioGroup_IsLoaded(Arg_GetInt32(args, 0)));
}
void F_audio_group_load_progress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, AudioGroup_LoadProgress(Arg_GetInt32(args, 0)));
}
void F_audio_group_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) RValue_CreateString(&result, AudioGroup_GetName(Arg_GetInt32(args, 0)));
}
void F_audio_group_stop_all(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) AudioGroup_StopAll(Arg_GetInt32(args, 0));
}
void F_audio_group_set_gain(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off())
        AudioGroup_SetGain(Arg_GetInt32(args, 0), float(Arg_GetReal(args, 1)), Arg_GetInt32(args, 2));
}

// ---- buffer sounds, queues, streams, recording ----
void F_audio_create_buffer_sound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(
        result, Audio_CreateBufferSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                        Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}
void F_audio_free_buffer_sound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_FreeBufferSound(Arg_GetInt32(args, 0)));
}
void F_audio_create_play_queue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result,
                 Audio_CreatePlayQueue(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}
void F_audio_free_play_queue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_FreePlayQueue(Arg_GetInt32(args, 0)));
}
void F_audio_queue_sound(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result, Audio_QueueSound(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                          Arg_GetInt32(args, 3)));
}
void F_audio_create_stream(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result, Audio_CreateStream(Arg_GetString(args, 0)));
}
void F_audio_destroy_stream(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_DestroyStream(Arg_GetInt32(args, 0)));
}
void F_audio_start_recording(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_StartRecording(Arg_GetInt32(args, 0)));
}
void F_audio_stop_recording(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SoundFn_Real(result, SoundFn_Off() ? -1 : Audio_StopRecording(Arg_GetInt32(args, 0)));
}
void F_audio_get_recorder_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetRecorderCount());
}
void F_audio_get_recorder_info(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, Audio_GetRecorderInfo(Arg_GetInt32(args, 0)));
}

// ---- sync groups ----
void F_audio_create_sync_group(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    const int group = COggAudio::CreateSyncGroup(Arg_GetReal(args, 0) > 0);
    Audio_CheckALError("Audio_CreateSyncGroup");
    SoundFn_Real(result, group);
}
void F_audio_destroy_sync_group(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) COggAudio::DestroySyncGroup(Arg_GetInt32(args, 0));
}
void F_audio_play_in_sync_group(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Real(result, Audio_PlayInSyncGroup(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)));
}
void F_audio_start_sync_group(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) COggAudio::PlaySyncGroup(Arg_GetInt32(args, 0));
}
void F_audio_stop_sync_group(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) COggAudio::StopSyncGroup(Arg_GetInt32(args, 0));
}
void F_audio_pause_sync_group(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) COggAudio::PauseSyncGroup(Arg_GetInt32(args, 0));
}
void F_audio_resume_sync_group(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) COggAudio::ResumeSyncGroup(Arg_GetInt32(args, 0));
}
void F_audio_sync_group_get_track_pos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SoundFn_Off()) SoundFn_Real(result, COggAudio::SyncGroupPosition(Arg_GetInt32(args, 0)));
}
void F_audio_sync_group_is_playing(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SoundFn_Off()) return;
    SoundFn_Bool(result, Audio_Active() && COggAudio::SyncGroupIsPlaying(Arg_GetInt32(args, 0)));
}
void F_audio_sync_group_debug(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Kept as it always was: the whole overlay word is assigned, so other overlays go off.
    if (SoundFn_Off()) return;
    const int group = Arg_GetInt32(args, 0);
    Overlay_Flags() = group == -1 ? 0u : uint32_t(kOverlayAudioGroups);
    COggAudio::SetDebugGroup(group);
}

// ---- debug and deprecated ----
void F_audio_debug(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Kept as it always was: the whole overlay word is assigned, so other overlays go off.
    if (!SoundFn_Off()) Overlay_Flags() = Arg_GetInt32(args, 0) > 0 ? uint32_t(kOverlayAudio) : 0u;
}
void F_audio_play_music(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Deprecated("audio_play_music");
}
void F_audio_stop_music(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Deprecated("audio_stop_music");
}
void F_audio_pause_music(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Deprecated("audio_pause_music");
}
void F_audio_resume_music(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Deprecated("audio_resume_music");
}
void F_audio_music_gain(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SoundFn_Off()) SoundFn_Deprecated("audio_music_gain");
}
void F_audio_music_is_playing(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SoundFn_Off()) return;
    SoundFn_Deprecated("audio_music_is_playing");
    SoundFn_Real(result, 0);
}

namespace {
// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kSoundBuiltins[] = {
    {"sound_play", F_sound_play, 1},
    {"sound_loop", F_sound_loop, 1},
    {"sound_stop", F_sound_stop, 1},
    {"sound_stop_all", F_sound_stop_all, 0},
    {"sound_isplaying", F_sound_isplaying, 1},
    {"sound_volume", F_sound_volume, 2},
    {"sound_fade", F_sound_fade, 3},
    {"sound_pan", F_sound_pan, 2},
    {"sound_background_tempo", F_sound_background_tempo, 1},
    {"sound_global_volume", F_sound_global_volume, 1},
    {"sound_set_search_directory", F_sound_set_search_directory, 1},
    {"sound_effect_set", F_sound_effect_set, 2},
    {"sound_effect_chorus", F_sound_effect_chorus, 8},
    {"sound_effect_compressor", F_sound_effect_compressor, 7},
    {"sound_effect_echo", F_sound_effect_echo, 6},
    {"sound_effect_flanger", F_sound_effect_flanger, 8},
    {"sound_effect_gargle", F_sound_effect_gargle, 3},
    {"sound_effect_equalizer", F_sound_effect_equalizer, 4},
    {"sound_effect_reverb", F_sound_effect_reverb, 5},
    {"sound_3d_set_sound_position", F_sound_3d_set_sound_position, 4},
    {"sound_3d_set_sound_velocity", F_sound_3d_set_sound_velocity, 4},
    {"sound_3d_set_sound_distance", F_sound_3d_set_sound_distance, 3},
    {"sound_3d_set_sound_cone", F_sound_3d_set_sound_cone, 7},
    {"cd_init", F_cd_init, 0},
    {"cd_present", F_cd_present, 0},
    {"cd_number", F_cd_number, 0},
    {"cd_playing", F_cd_playing, 0},
    {"cd_paused", F_cd_paused, 0},
    {"cd_track", F_cd_track, 0},
    {"cd_length", F_cd_length, 0},
    {"cd_track_length", F_cd_track_length, 1},
    {"cd_position", F_cd_position, 0},
    {"cd_track_position", F_cd_track_position, 0},
    {"cd_play", F_cd_play, 2},
    {"cd_stop", F_cd_stop, 0},
    {"cd_pause", F_cd_pause, 0},
    {"cd_resume", F_cd_resume, 0},
    {"cd_set_position", F_cd_set_position, 1},
    {"cd_set_track_position", F_cd_set_track_position, 1},
    {"cd_open_door", F_cd_open_door, 0},
    {"cd_close_door", F_cd_close_door, 0},
    {"MCI_command", F_MCI_command, 1},
    {"audio_play_sound", F_audio_play_sound, 3},
    {"audio_play_sound_at", F_audio_play_sound_at, 9},
    {"audio_play_sound_on", F_audio_play_sound_on, 4},
    {"audio_stop_sound", F_audio_stop_sound, 1},
    {"audio_stop_all", F_audio_stop_all, 0},
    {"audio_pause_sound", F_audio_pause_sound, 1},
    {"audio_resume_sound", F_audio_resume_sound, 1},
    {"audio_pause_all", F_audio_pause_all, 0},
    {"audio_resume_all", F_audio_resume_all, 0},
    {"audio_is_playing", F_audio_is_playing, 1},
    {"audio_is_paused", F_audio_is_paused, 1},
    {"audio_exists", F_audio_exists, 1},
    {"audio_sound_is_playable", F_audio_sound_is_playable, 1},
    {"audio_get_type", F_audio_get_type, 1},
    {"audio_get_name", F_audio_get_name, 1},
    {"audio_sound_length", F_audio_sound_length, 1},
    {"audio_sound_gain", F_audio_sound_gain, 3},
    {"audio_sound_get_gain", F_audio_sound_get_gain, 1},
    {"audio_sound_pitch", F_audio_sound_pitch, 2},
    {"audio_sound_get_pitch", F_audio_sound_get_pitch, 1},
    {"audio_sound_set_track_position", F_audio_sound_set_track_position, 2},
    {"audio_sound_get_track_position", F_audio_sound_get_track_position, 1},
    {"audio_sound_set_listener_mask", F_audio_sound_set_listener_mask, 2},
    {"audio_sound_get_listener_mask", F_audio_sound_get_listener_mask, 1},
    {"audio_channel_num", F_audio_channel_num, 1},
    {"audio_system", F_audio_system, 0},
    {"audio_system_is_available", F_audio_system_is_available, 0},
    {"audio_emitter_create", F_audio_emitter_create, 0},
    {"audio_emitter_free", F_audio_emitter_free, 1},
    {"audio_emitter_exists", F_audio_emitter_exists, 1},
    {"audio_emitter_position", F_audio_emitter_position, 4},
    {"audio_emitter_velocity", F_audio_emitter_velocity, 4},
    {"audio_emitter_gain", F_audio_emitter_gain, 2},
    {"audio_emitter_pitch", F_audio_emitter_pitch, 2},
    {"audio_emitter_falloff", F_audio_emitter_falloff, 4},
    {"audio_emitter_get_gain", F_audio_emitter_get_gain, 1},
    {"audio_emitter_get_pitch", F_audio_emitter_get_pitch, 1},
    {"audio_emitter_get_x", F_audio_emitter_get_x, 1},
    {"audio_emitter_get_y", F_audio_emitter_get_y, 1},
    {"audio_emitter_get_z", F_audio_emitter_get_z, 1},
    {"audio_emitter_get_vx", F_audio_emitter_get_vx, 1},
    {"audio_emitter_get_vy", F_audio_emitter_get_vy, 1},
    {"audio_emitter_get_vz", F_audio_emitter_get_vz, 1},
    {"audio_emitter_set_listener_mask", F_audio_emitter_set_listener_mask, 2},
    {"audio_emitter_get_listener_mask", F_audio_emitter_get_listener_mask, 1},
    {"audio_listener_position", F_audio_listener_position, 3},
    {"audio_listener_velocity", F_audio_listener_velocity, 3},
    {"audio_listener_orientation", F_audio_listener_orientation, 6},
    {"audio_listener_set_position", F_audio_listener_set_position, 4},
    {"audio_listener_set_velocity", F_audio_listener_set_velocity, 4},
    {"audio_listener_set_orientation", F_audio_listener_set_orientation, 7},
    {"audio_listener_get_data", F_audio_listener_get_data, 1},
    {"audio_get_listener_count", F_audio_get_listener_count, 0},
    {"audio_get_listener_info", F_audio_get_listener_info, 1},
    {"audio_set_listener_mask", F_audio_set_listener_mask, 1},
    {"audio_get_listener_mask", F_audio_get_listener_mask, 0},
    {"audio_master_gain", F_audio_master_gain, 1},
    {"audio_set_master_gain", F_audio_set_master_gain, 2},
    {"audio_get_master_gain", F_audio_get_master_gain, 1},
    {"audio_falloff_set_model", F_audio_falloff_set_model, 1},
    {"audio_group_load", F_audio_group_load, 1},
    {"audio_group_unload", F_audio_group_unload, 1},
    {"audio_group_is_loaded", F_audio_group_is_loaded, 1},
    {"audio_group_load_progress", F_audio_group_load_progress, 1},
    {"audio_group_name", F_audio_group_name, 1},
    {"audio_group_stop_all", F_audio_group_stop_all, 1},
    {"audio_group_set_gain", F_audio_group_set_gain, 3},
    {"audio_create_buffer_sound", F_audio_create_buffer_sound, 6},
    {"audio_free_buffer_sound", F_audio_free_buffer_sound, 1},
    {"audio_create_play_queue", F_audio_create_play_queue, 3},
    {"audio_free_play_queue", F_audio_free_play_queue, 1},
    {"audio_queue_sound", F_audio_queue_sound, 4},
    {"audio_create_stream", F_audio_create_stream, 1},
    {"audio_destroy_stream", F_audio_destroy_stream, 1},
    {"audio_start_recording", F_audio_start_recording, 1},
    {"audio_stop_recording", F_audio_stop_recording, 1},
    {"audio_get_recorder_count", F_audio_get_recorder_count, 0},
    {"audio_get_recorder_info", F_audio_get_recorder_info, 1},
    {"audio_create_sync_group", F_audio_create_sync_group, 1},
    {"audio_destroy_sync_group", F_audio_destroy_sync_group, 1},
    {"audio_play_in_sync_group", F_audio_play_in_sync_group, 4},
    {"audio_start_sync_group", F_audio_start_sync_group, 1},
    {"audio_stop_sync_group", F_audio_stop_sync_group, 1},
    {"audio_pause_sync_group", F_audio_pause_sync_group, 1},
    {"audio_resume_sync_group", F_audio_resume_sync_group, 1},
    {"audio_sync_group_get_track_pos", F_audio_sync_group_get_track_pos, 1},
    {"audio_sync_group_is_playing", F_audio_sync_group_is_playing, 1},
    {"audio_sync_group_debug", F_audio_sync_group_debug, 1},
    {"audio_debug", F_audio_debug, 1},
    {"audio_play_music", F_audio_play_music, 2},
    {"audio_stop_music", F_audio_stop_music, 0},
    {"audio_pause_music", F_audio_pause_music, 0},
    {"audio_resume_music", F_audio_resume_music, 0},
    {"audio_music_gain", F_audio_music_gain, 2},
    {"audio_music_is_playing", F_audio_music_is_playing, 0},
};
}  // namespace

void Sound_RegisterFunctions()
{
    Code_Function_RegisterTable(kSoundBuiltins, sizeof kSoundBuiltins / sizeof kSoundBuiltins[0]);
}
