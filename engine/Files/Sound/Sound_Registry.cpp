/*
 * Keeps the legacy sounds in an indexed table and turns them into hardware slots. Sound_Init fills
 * the table from the SOND list, and Wave_Init, which must run after it, points each sound at its
 * bytes in the AUDO list. Sound_Add and Sound_Replace load from a file instead. Either way a
 * CSound holds only data until Prepare claims its slot, at Sound_Prepare, at a preloading file
 * load or at the first GetSoundId. Wave data is not copied, so the data-file image must outlive
 * the sounds that use it.
 */
#include "Files/Sound/Sound_Registry.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/Sound_Hardware.h"

#include <cstring>
#include <memory>

namespace {
// The two lists run in parallel: index i is the same sound in both, so code that grows or clears
// one must do the same to the other. A null pointer marks a deleted or absent sound.
struct TSoundRegistry
{
    std::vector<std::unique_ptr<CSound>> sounds;
    std::vector<std::string> names;
};
TSoundRegistry& SoundRegistry_Get()
{
    static TSoundRegistry registry;
    return registry;
}

bool SoundRegistry_InRange(int index)
{
    // The sign is tested first, since a negative index cast to size_t would turn into a huge
    // number.
    return index >= 0 && size_t(index) < SoundRegistry_Get().sounds.size();
}

// A text of the image at a file offset (0: none); false when it runs past the end.
bool SoundRegistry_Text(const uint8_t* image, size_t size, uint32_t at, std::string& out)
{
    out.clear();
    if (at == 0) return true;
    const char* text = CByteReader(image, size).StringAt(at);
    if (!text) return false;
    out = text;
    return true;
}

}  // namespace

bool CSound::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at)
{
    m_slot = -1;
    CByteReader r(image, size);
    uint32_t kind = 0, extension = 0, file = 0, effects = 0, preload = 0, wave = 0;
    // The skipped four bytes are the name field; Sound_Init takes the names from the list instead.
    // The short-circuit chain stops at the first read that fails, so a record cut off by the end
    // of the image is refused.
    if (!r.Seek(at) || !r.Skip(4) || !r.ReadU32(kind) || !r.ReadU32(extension) || !r.ReadU32(file) ||
        !r.ReadU32(effects) || !r.ReadF32(m_volume) || !r.ReadF32(m_pan) || !r.ReadU32(preload) ||
        !r.ReadU32(wave))
        return false;
    if (!SoundRegistry_Text(image, size, extension, m_extension) ||
        !SoundRegistry_Text(image, size, file, m_fileName))
        return false;
    m_kind = int32_t(kind);
    m_effects = int32_t(effects);
    m_preload = preload != 0;
    m_waveIndex = int32_t(wave);
    return true;
}

bool CSound::LoadFromFile(const char* fileName, int kind, bool preload)
{
    m_slot = -1;
    m_fileName = fileName ? fileName : "";
    // The extension runs from the last dot and includes it: "boss.final.mp3" gives ".mp3", which
    // is the form Prepare tests for.
    const size_t dot = m_fileName.find_last_of('.');
    m_extension = dot == std::string::npos ? std::string() : m_fileName.substr(dot);
    m_kind = kind;
    m_preload = preload;
    size_t size = 0;
    char* bytes = fileName ? LoadSave_ReadSaveFile(fileName, &size) : nullptr;
    if (!bytes) return false;
    m_fileData.assign(bytes, bytes + size);
    VM_Free(bytes);
    // Preloading needs the file's bytes, the kind and the extension in place, so it comes last.
    if (m_preload) Prepare();
    return true;
}

void CSound::Prepare()
{
    Sound_SetBufferName(m_fileName.c_str());
    // rfind with position 0 tests only the start of the extension, and case matters: ".mp3"
    // matches, ".MP3" does not. An MP3 of kind 0 goes on to the branches below and is loaded as
    // ordinary data.
    if (m_kind != 0 && m_extension.rfind(".mp3", 0) == 0) {
        m_slot = Sound_NewSlot(m_kind);
    } else if (m_kind == 3) {
        m_slot = Sound_NewSlot(m_kind);
    } else if (m_kind >= 0) {
        // Data from the image wins over file bytes. With neither, or with a negative kind, no slot
        // is claimed and the sound stays unprepared.
        if (m_waveData)
            m_slot = Sound_NewSlotFromData(m_waveData, m_waveSize, m_kind, true);
        else if (!m_fileData.empty())
            m_slot = Sound_NewSlotFromData(m_fileData.data(), m_fileData.size(), m_kind, false);
    }
    if (m_slot < 0) return;
    m_prepared = true;
    // A time of 0 ms asks for the volume at once, without a fade.
    Sound_SetVolume(m_slot, m_volume, 0);
}

int32_t CSound::GetSoundId()
{
    // When Prepare gets no slot, -1 is returned and the next call tries again.
    if (m_slot == -1) Prepare();
    return m_slot;
}

CSound* Sound_Data(int index)
{
    return SoundRegistry_InRange(index) ? SoundRegistry_Get().sounds[size_t(index)].get() : nullptr;
}

bool Sound_Exists(int index)
{
    return Sound_Data(index) != nullptr;
}

const char* Sound_Name(int index)
{
    // The pointer belongs to the stored string, so it must not be kept across calls that add,
    // delete or free sounds.
    return Sound_Exists(index) ? SoundRegistry_Get().names[size_t(index)].c_str() : "<undefined>";
}

int Sound_Find(const char* name)
{
    // A null name never enters the loop and gives -1. Deleted entries have an empty name too, so
    // the existence test keeps a search for "" from finding them.
    for (int i = 0; name && i < Sound_Count(); ++i)
        if (Sound_Exists(i) && SoundRegistry_Get().names[size_t(i)] == name) return i;
    return -1;
}

int Sound_Count()
{
    return int(SoundRegistry_Get().sounds.size());
}

bool Sound_Init(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    g_startupConsole->Output("Sound_Init()\n");
    Sound_Free();
    const size_t size = Loader_ImageSize(image);
    CAssetRegistry<CSound> list;
    std::string why;
    // Records are read into a local list and moved over only when all of it has loaded, so a
    // failure leaves the registry as Sound_Free left it: empty.
    const bool ok = list.LoadList(
        chunk, length, image, size,
        [&](CSound& sound, uint32_t at) { return sound.LoadFromChunk(image, size, at); }, why);
    if (!ok) {
        g_debugConsole->Output("SOND: %s\n", why.c_str());
        return false;
    }
    TSoundRegistry& r = SoundRegistry_Get();
    r.sounds.resize(size_t(list.Count()));
    r.names.resize(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        // A gap in the list stays a null entry with an empty name, so later sounds keep the index
        // they have in the data file.
        if (!list.Exists(i)) continue;
        r.names[size_t(i)] = list.Name(i);
        r.sounds[size_t(i)] = list.Take(i);
    }
    return true;
}

bool Wave_Init(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    g_startupConsole->Output("Wave_Init()\n");
    const size_t size = Loader_ImageSize(image);
    std::vector<uint32_t> offsets;
    // The length is compared with what is left after the chunk's start, rather than by adding the
    // two, so a huge length cannot wrap round and pass.
    const bool inFile = chunk && image && chunk >= image && size_t(chunk - image) <= size &&
                        length <= size - size_t(chunk - image);
    // The reader begins at the image's start, so positions are file offsets, but it ends with the
    // chunk, so the list cannot run on into what follows.
    CByteReader list(image, inFile ? size_t(chunk - image) + length : 0);
    uint32_t count = 0;
    if (!inFile || !list.Seek(size_t(chunk - image)) || !list.ReadU32(count) ||
        count > list.Remaining() / 4) {
        g_debugConsole->Output("AUDO: the entry count runs past the chunk\n");
        return false;
    }
    offsets.resize(count);
    for (uint32_t& offset : offsets) list.ReadU32(offset);
    for (int i = 0; i < Sound_Count(); ++i) {
        CSound* sound = Sound_Data(i);
        if (!sound) continue;
        // Cleared first, so a sound whose index is out of range or whose offset is 0 ends up with
        // no data rather than an old pointer.
        sound->m_waveData = nullptr;
        sound->m_waveSize = 0;
        if (sound->m_waveIndex < 0 || uint32_t(sound->m_waveIndex) >= count) continue;
        const uint32_t at = offsets[size_t(sound->m_waveIndex)];
        if (at == 0) continue;
        CByteReader blob(image, size);
        uint32_t bytes = 0;
        if (!blob.Seek(at) || !blob.ReadU32(bytes) || bytes > blob.Remaining()) {
            g_debugConsole->Output("AUDO: the wave data of sound %d lies outside the file\n", i);
            return false;
        }
        // A blob is a 4-byte length followed by its bytes, hence the 4. An offset of 1000 with
        // length 50 gives data at 1004 to 1053.
        sound->m_waveData = image + at + 4;
        sound->m_waveSize = bytes;
    }
    return true;
}

int Sound_Add(const char* fileName, int kind, bool preload)
{
    TSoundRegistry& r = SoundRegistry_Get();
    const int index = Sound_Count();
    r.names.push_back(fileName ? fileName : "");
    r.sounds.push_back(std::make_unique<CSound>());
    // Kept on purpose: a failed load keeps its entry, its name and the count.
    return r.sounds.back()->LoadFromFile(fileName, kind, preload) ? index : -1;
}

bool Sound_Replace(int index, const char* fileName, int kind, bool preload)
{
    if (!SoundRegistry_InRange(index)) return false;
    std::unique_ptr<CSound>& slot = SoundRegistry_Get().sounds[size_t(index)];
    // The old sound is destroyed before the load, so pointers from Sound_Data go stale, and after
    // a failed load the entry holds the new, unprepared sound. This also refills an entry that
    // Sound_Delete emptied.
    slot = std::make_unique<CSound>();
    return slot->LoadFromFile(fileName, kind, preload);
}

bool Sound_Delete(int index)
{
    if (!Sound_Exists(index)) return false;
    TSoundRegistry& r = SoundRegistry_Get();
    // The entry is emptied, not erased: the count stays and the other indices do not shift.
    r.sounds[size_t(index)].reset();
    r.names[size_t(index)].clear();
    return true;
}

bool Sound_Prepare()
{
    // This must come first, because it empties the slot table and would drop slots already
    // claimed. Sounds without the preload flag are passed over here and get their slot at the
    // first GetSoundId.
    Sound_InitHardware();
    for (int i = 0; i < Sound_Count(); ++i)
        if (CSound* sound = Sound_Data(i); sound && sound->m_preload) sound->Prepare();
    return true;
}

void Sound_Free()
{
    TSoundRegistry& r = SoundRegistry_Get();
    r.sounds.clear();
    r.names.clear();
}

void Sound_DeleteAll()
{
    Sound_Free();
}
