/*
 * Loads and unloads groups of sounds whose wave data lives in a file of their own. Loading reads
 * the file, lets Audio_WAVs point the group's sounds into it and starts a thread that prepares
 * them; AudioGroup_Tick sees the thread end, marks the group loaded and queues an event. Unloading
 * soft-stops the voices, and a later tick frees the buffers and the file image once no voice
 * plays. The loader never changes the group's state: it reports through progress counts kept under
 * a lock.
 */
#include "Files/Sound/Audio_Group.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Run/Run_Async.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {
// The states run in a ring: AudioGroup_LoadFile starts loading, AudioGroup_Tick turns that into
// loaded, AudioGroup_Unload starts unloading, and the tick ends it at unloaded again.
enum EGroupState : int32_t { kGroupUnloaded = 0, kGroupLoading = 1, kGroupLoaded = 2, kGroupUnloading = 3 };

// Cannot be copied, since it owns a thread and the file's memory block and would free them twice.
struct TAudioGroupRecord
{
    TAudioGroupRecord() = default;
    TAudioGroupRecord(const TAudioGroupRecord&) = delete;
    TAudioGroupRecord& operator=(const TAudioGroupRecord&) = delete;
    ~TAudioGroupRecord()
    {
        // The join comes first because the loader reads wave data inside the image and takes the
        // progress lock.
        if (loader) loader->Join();
        if (image) MemoryManager::Free(image);
    }

    int32_t state = kGroupUnloaded;
    int32_t index = 0;
    // Both progress fields are written by the loader while another thread may ask for them, so
    // they are touched under progressLock.
    int32_t progressCount = 0;
    int32_t progressPercent = 0;
    char* image = nullptr;  // the whole group file while loading or loaded (engine block)
    size_t imageSize = 0;
    std::optional<std::string> name;
    // Asset sound indices, filed by Audio_PrepareSounds; an empty list makes AudioGroup_LoadFile
    // refuse the group.
    std::vector<int> sounds;
    std::unique_ptr<Thread> loader;
    Mutex progressLock{"AudioGroupProgress"};
};

std::vector<std::unique_ptr<TAudioGroupRecord>>& AudioGroup_Table()
{
    // The records sit behind pointers, so the address a loader thread holds stays the same when
    // the table grows.
    static std::vector<std::unique_ptr<TAudioGroupRecord>> table;
    return table;
}

TAudioGroupRecord* AudioGroup_Record(int group)
{
    auto& t = AudioGroup_Table();
    if (group < 0 || size_t(group) >= t.size()) return nullptr;
    return t[size_t(group)].get();
}

const char* AudioGroup_StateName(int32_t state)
{
    switch (state) {
        case kGroupLoading:
            return "Loading...";
        case kGroupLoaded:
            return "Loaded";
        case kGroupUnloading:
            return "Unloading...";
        default:
            return "Unloaded";
    }
}

void AudioGroup_SetState(TAudioGroupRecord& g, int32_t state)
{
    g.state = state;
    g_debugConsole->Output("Audio group %d -> %s\n", g.index, AudioGroup_StateName(state));
}

// The loader thread: prepares the group's sounds in asset order, counting progress.
uint32_t AudioGroup_LoaderProc(Thread* thread)
{
    auto* g = static_cast<TAudioGroupRecord*>(thread->m_userData);
    const int32_t total = int32_t(g->sounds.size());
    for (const int sound : g->sounds) {
        if (CAudioSound* s = Audio_GetSound(sound)) s->Prepare(g->index);
        // Taken after Prepare has returned, so a slow decode does not hold up
        // AudioGroup_LoadProgress.
        MutexLock hold(g->progressLock);
        ++g->progressCount;
        // Whole percent, rounded down: three sounds give 33, 66 and 100.
        g->progressPercent = total > 0 ? g->progressCount * 100 / total : 100;
    }
    return 0;
}

bool AudioGroup_OwnsVoice(const CAudioVoice& v, int group)
{
    // Buffer sounds, play queues and streams have higher ids and belong to no group.
    if (!v.active || v.soundId < 0 || v.soundId >= kAudioBufferSoundBase) return false;
    const CAudioSound* s = Audio_GetSound(v.soundId);
    return s && s->audioGroup == group;
}

// True once no voice plays a sound of the group; voices of the group that have ended by
// themselves let go of their buffers here, so the buffers can be deleted.
bool AudioGroup_NoVoicePlaying(int group)
{
    bool none = true;
    for (auto& v : Audio_State().voices) {
        if (!AudioGroup_OwnsVoice(*v, group)) continue;
        // A voice that is fading out still needs its buffer, so it counts as playing until its
        // stop is complete.
        if (v->stopping != 0 || Audio_VoiceIsPlaying(v.get()))
            none = false;
        else
            Audio_ReleaseVoice(v.get());
    }
    return none;
}

void AudioGroup_FreeBuffers(TAudioGroupRecord& g)
{
    for (const int sound : g.sounds) {
        CAudioSound* s = Audio_GetSound(sound);
        if (!s) continue;
        // Both 0 and -1 mean that the sound has no buffer, so neither gets as far as the delete.
        if (s->alBuffer > 0 && alIsBuffer(ALuint(s->alBuffer))) {
            const ALuint b = ALuint(s->alBuffer);
            alDeleteBuffers(1, &b);
        }
        s->alBuffer = -1;
        // These pointers lead into the group's image, so they are cleared before it is freed
        // below.
        s->waveData = nullptr;
        s->waveLimit = 0;
        s->compressedData = nullptr;
        s->compressedSize = 0;
    }
    if (g.image) MemoryManager::Free(g.image);
    g.image = nullptr;
    g.imageSize = 0;
}
}  // namespace

void AudioGroup_Create(int n)
{
    AudioGroup_FreeAll();
    auto& t = AudioGroup_Table();
    for (int i = 0; i < n; ++i) {
        t.push_back(std::make_unique<TAudioGroupRecord>());
        t.back()->index = i;
    }
}

void AudioGroup_SetName(int group, const char* name)
{
    TAudioGroupRecord* g = AudioGroup_Record(group);
    if (!g) return;
    if (name)
        g->name = name;
    else
        g->name.reset();
}

int AudioGroup_Count()
{
    return int(AudioGroup_Table().size());
}

const char* AudioGroup_Name(int group)
{
    const TAudioGroupRecord* g = AudioGroup_Record(group);
    return g && g->name ? g->name->c_str() : nullptr;
}

const char* AudioGroup_GetName(int group)
{
    const TAudioGroupRecord* g = AudioGroup_Record(group);
    if (!g) return "<undefined>";
    return g->name ? g->name->c_str() : "";
}

bool AudioGroup_IsLoaded(int group)
{
    if (group == 0) return true;
    const TAudioGroupRecord* g = AudioGroup_Record(group);
    return g && g->state == kGroupLoaded;
}

void AudioGroup_AddSound(int group, int sound)
{
    // Without group records nothing is filed, which is why AudioGroup_SetGain walks the whole
    // sound table in that case.
    if (TAudioGroupRecord* g = AudioGroup_Record(group)) g->sounds.push_back(sound);
}

bool AudioGroup_LoadFile(int group)
{
    TAudioGroupRecord* g = AudioGroup_Record(group);
    if (group == 0 || !g || g->sounds.empty()) return false;
    if (g->state != kGroupUnloaded) return false;
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", group);
    size_t size = 0;
    char* image = LoadSave_ReadBundleFile(name, &size);
    if (!image) {
        g_debugConsole->Output("Failed to load %s\n", name);
        return false;
    }
    uint32_t length = 0;
    // The chunk's tag sits at byte 8, its length at byte 12 and its data from byte 16, so a
    // 1000-byte file allows a length of 984 at most. A file under 16 bytes is refused before its
    // tag is compared.
    if (size >= 16) std::memcpy(&length, image + 12, 4);
    // The chunk must lie inside the file: its blobs are read from there by the loader.
    if (size < 16 || std::memcmp(image + 8, "AUDO", 4) != 0 || length == 0 || length > size - 16) {
        g_debugConsole->Output("Format error loading %s\n", name);
        MemoryManager::Free(image);
        return false;
    }
    g->image = image;
    g->imageSize = size;
    AudioGroup_SetState(*g, kGroupLoading);
    {
        MutexLock hold(g->progressLock);
        g->progressCount = g->progressPercent = 0;
    }
    const auto* base = reinterpret_cast<const uint8_t*>(image);
    // Must come before the thread starts, since it sets the wave pointers that Prepare reads. Blob
    // offsets count from the start of the file, hence the image is passed as base with its full
    // size.
    Audio_WAVs(base + 16, length, base, group, size);
    if (!g->loader) g->loader = std::make_unique<Thread>();
    g->loader->Join();  // an earlier load's routine has ended; its handle is let go here
    if (!g->loader->Start(AudioGroup_LoaderProc, g, "Audio group load thread", 1)) {
        // Without a thread the sounds are prepared here and the group loads in the next frame.
        g->loader->m_userData = g;
        AudioGroup_LoaderProc(g->loader.get());
    }
    return true;
}

bool AudioGroup_Unload(int group)
{
    TAudioGroupRecord* g = AudioGroup_Record(group);
    if (group == 0 || !g || g->state != kGroupLoaded) return false;
    // The voices only begin to fade here and may still read their buffers, so freeing waits for
    // AudioGroup_Tick.
    AudioGroup_SetState(*g, kGroupUnloading);
    AudioGroup_StopAll(group);
    return true;
}

int AudioGroup_LoadProgress(int group)
{
    if (group == 0) return 100;
    TAudioGroupRecord* g = AudioGroup_Record(group);
    if (!g) return 0;
    if (g->state == kGroupLoaded) return 100;
    if (g->state != kGroupLoading || !g->loader) return 0;
    MutexLock hold(g->progressLock);
    return g->progressPercent;
}

void AudioGroup_StopAll(int group)
{
    if (!Audio_Usable()) return;
    for (auto& v : Audio_State().voices)
        if (AudioGroup_OwnsVoice(*v, group)) Audio_StopVoice(v.get(), false);
}

void AudioGroup_SetGain(int group, float gain, int32_t ms)
{
    if (group == 0 && AudioGroup_Count() == 0) {
        // Without groups every sound belongs to the default group.
        for (int i = 0; i < Audio_SoundCount(); ++i) Audio_SetSoundGain(i, gain, ms);
        return;
    }
    const TAudioGroupRecord* g = AudioGroup_Record(group);
    if (!g) return;
    for (const int sound : g->sounds) Audio_SetSoundGain(sound, gain, ms);
}

void AudioGroup_Tick()
{
    auto& t = AudioGroup_Table();
    // Group 0 is always loaded, so the walk starts at 1.
    for (size_t i = 1; i < t.size(); ++i) {
        TAudioGroupRecord& g = *t[i];
        if (g.state == kGroupUnloading) {
            if (!AudioGroup_NoVoicePlaying(int(i))) continue;
            AudioGroup_FreeBuffers(g);
            AudioGroup_SetState(g, kGroupUnloaded);
        } else if (g.state == kGroupLoading && g.loader && !g.loader->m_running.load()) {
            // The routine has ended, so the group's sounds have been gone through. Leaving the
            // loading state here means the event goes out once per load.
            AudioGroup_SetState(g, kGroupLoaded);
            g.loader->Join();
            const int32_t map =
                DS_CreateMapWithEntries(2, "type", 0.0, "audiogroup_load", "group_id", double(i), nullptr);
            Audio_QueueMapEvent(kAsyncSaveLoad, map);
        }
    }
}

void AudioGroup_JoinLoader(int group)
{
    if (TAudioGroupRecord* g = AudioGroup_Record(group); g && g->loader) g->loader->Join();
}

void AudioGroup_FreeAll()
{
    AudioGroup_Table().clear();
}
