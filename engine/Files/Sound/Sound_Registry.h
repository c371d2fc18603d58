#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A sound of the older sound built-ins: read from a SOND record (its wave data then found in
// AUDO) or loaded from a file. Preparing it claims its hardware slot (Sound_Hardware.h).
class CSound
{
public:
    CSound() = default;
    ~CSound() = default;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Reads a SOND record at file offset at of the image [image, image + size): {name, kind,
    // extension, file name, effects, volume, pan, preload, wave index}. False when the record
    // or one of its texts lies outside the image.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at);
    // Keeps the extension and file name and reads the whole file (save area first, then the
    // program folder); false when it cannot be read.
    bool LoadFromFile(const char* fileName, int kind, bool preload);
    // Claims the sound's hardware slot: none for MP3 music, a slot without sound for kind 3,
    // else one loaded from the wave data or the file's bytes; the volume is then applied.
    void Prepare();
    // The slot, preparing first when there is none.
    int32_t GetSoundId();

    int32_t m_kind = 0;
    std::string m_extension, m_fileName;
    int32_t m_effects = 0;
    float m_volume = 1.0f, m_pan = 0;
    bool m_preload = true;
    int32_t m_waveIndex = -1;             // its entry in the AUDO list
    const uint8_t* m_waveData = nullptr;  // in the data-file image, after AUDO is read
    uint32_t m_waveSize = 0;
    std::vector<uint8_t> m_fileData;  // a sound loaded from a file
    bool m_prepared = false;
    int32_t m_slot = -1;
};

// The legacy sound registry. It is filled only while the options chunk leaves the new audio
// system off; otherwise the audio system reads SOND and AUDO and this registry stays empty.
// An index is valid below the count; a deleted sound leaves its slot empty. Main thread only.
CSound* Sound_Data(int index);
bool Sound_Exists(int index);
// The name; "<undefined>" outside the registry or for an empty slot.
const char* Sound_Name(int index);
// The lowest index of a non-empty slot with exactly that name, or -1.
int Sound_Find(const char* name);
int Sound_Count();

// Reads SOND (logged "Sound_Init()\n"); false, with the registry left empty, when the list or
// a record lies outside the data file.
bool Sound_Init(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Reads AUDO (logged "Wave_Init()\n"): each sound's wave index selects its data. False when the
// list or a selected blob lies outside the data file.
bool Wave_Init(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// A new sound named by the file-name text, loaded from that file: its index, or -1 when the
// load fails (the entry, its name and the count stay).
int Sound_Add(const char* fileName, int kind, bool preload);
// A new sound in the slot, loaded from the file; the name stays. The load's result, false
// outside the registry.
bool Sound_Replace(int index, const char* fileName, int kind, bool preload);
bool Sound_Delete(int index);
// Starts the legacy sound hardware and prepares every sound; always true.
bool Sound_Prepare();
// Empties the registry: before a data file is read, and at shutdown.
void Sound_Free();
void Sound_DeleteAll();
