// Ogg Vorbis decoding: the in-memory reader, a channel's decoder, the half-buffer decode the
// stream voices and the sync groups share, whole-sound decoding and the sound's facts.
#include "Files/Sound/Audio_OggState.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/MemoryManager.h"
#include "os/FileStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
size_t OggDecode_MemRead(void* ptr, size_t size, size_t count, void* source)
{
    auto* c = static_cast<SOggChannel*>(source);
    const CAudioSound* s = c->sound;
    if (!s || !s->compressedData || size == 0) return 0;
    const int64_t left = std::max<int64_t>(0, int64_t(s->compressedSize) - c->readPos);
    const size_t n = size_t(std::min<int64_t>(int64_t(size * count), left));
    if (n) std::memcpy(ptr, s->compressedData + c->readPos, n);
    c->readPos += int64_t(n);
    return n / size;
}

int OggDecode_MemSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* c = static_cast<SOggChannel*>(source);
    const int64_t size = c->sound ? c->sound->compressedSize : 0;
    int64_t at;
    switch (whence) {
        case SEEK_SET:
            at = offset;
            break;
        case SEEK_CUR:
            at = c->readPos + offset;
            break;
        case SEEK_END:
            at = size + offset;
            break;
        default:
            return -1;
    }
    if (at < 0 || at > size) {
        c->readPos = size;
        return -1;
    }
    c->readPos = at;
    return 0;
}

int OggDecode_MemClose(void*)
{
    return 0;
}

long OggDecode_MemTell(void* source)
{
    return long(static_cast<SOggChannel*>(source)->readPos);
}
}  // namespace

// Opens the channel's decoder on its sound (memory or file); reasons go to the thread when
// one is given, else to the debug console.
bool Ogg_Open(SOggChannel* c, SOggThread* t)
{
    auto* vf = new OggVorbis_File;
    std::memset(vf, 0, sizeof *vf);
    CAudioSound* s = c->sound;
    int r;
    if (s && !s->streamed) {
        c->readPos = 0;
        const ov_callbacks cb{OggDecode_MemRead, OggDecode_MemSeek, OggDecode_MemClose, OggDecode_MemTell};
        r = ov_open_callbacks(c, vf, nullptr, 0, cb);
        if (r < 0) {
            if (t) t->Error("ov_open_callbacks error %d\n", r);
            delete vf;
            return false;
        }
    } else {
        const char* path = s ? s->streamPath : nullptr;
        std::string why;
        std::FILE* f = path ? FileStream_Open(path, "rb", why) : nullptr;
        if (!f) {
            if (t) t->Error("Could not open Ogg file %s\n", path ? path : "");
            delete vf;
            return false;
        }
        r = ov_open(f, vf, nullptr, 0);
        if (r < 0) {
            if (t) t->Error("ov_open error %d\n", r);
            std::fclose(f);
            delete vf;
            return false;
        }
    }
    c->file = vf;
    const vorbis_info* info = ov_info(vf, -1);
    c->channels = info ? info->channels : 0;
    c->rate = info ? int(info->rate) : 0;
    return true;
}

void Ogg_CloseDecoder(SOggChannel* c)
{
    if (!c->file) return;
    ov_clear(Ogg_File(c));
    delete Ogg_File(c);
    c->file = nullptr;
}

// Decodes up to one half's bytes into into, rewinding once at the end when looping; the bytes
// decoded, or -1 after a read error (reported to the thread).
int Ogg_DecodeHalf(SOggChannel* c, SOggThread* t, char* into, bool loop)
{
    int bytes = 0;
    bool rewound = false;
    while (bytes < kOggHalfBytes) {
        int bitstream = 0;
        const long n = ov_read(Ogg_File(c), into + bytes, kOggHalfBytes - bytes, &bitstream);
        if (n == 0) {
            // A stream that gives nothing straight after a rewind would loop for ever.
            if (!loop || rewound) break;
            if (const int e = ov_raw_seek(Ogg_File(c), 0); e != 0) {
                t->Error("ov_raw_seek error %d\n", e);
                break;
            }
            rewound = true;
            continue;
        }
        if (n < 0) {
            t->Error("ov_read error: %d\n", int(n));
            return -1;
        }
        rewound = false;
        bytes += int(n);
    }
    return bytes;
}

SOggChannel::~SOggChannel()
{
    Ogg_CloseDecoder(this);
    if (buffersMade) alDeleteBuffers(2, buffers);
    std::free(pcm);
}

uint32_t DecompressOgg(CAudioSound* sound)
{
    const char* name = sound->fileName ? sound->fileName : "";
    g_debugConsole->Output("Decoding ogg %s ...\n", name);
    SOggChannel c;
    c.sound = sound;
    c.readPos = 0;
    auto* vf = new OggVorbis_File;
    std::memset(vf, 0, sizeof *vf);
    const ov_callbacks cb{OggDecode_MemRead, OggDecode_MemSeek, OggDecode_MemClose, OggDecode_MemTell};
    if (const int r = ov_open_callbacks(&c, vf, nullptr, 0, cb); r < 0) {
        g_debugConsole->Output("Error %d opening ogg stream for %s\n", r, name);
        delete vf;
        return 0;
    }
    c.file = vf;
    const int64_t total = std::max<int64_t>(0, ov_pcm_total(vf, -1));
    const vorbis_info* info = ov_info(vf, -1);
    const int channels = info && info->channels == 1 ? 1 : 2;
    const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const int64_t size = total * 2 * channels;
    // The header's sample count is not trusted for the allocation: the block starts no
    // larger than the compressed data could plausibly decode to and grows while data comes.
    // Nor is a stream allowed to decode to more than a generous ratio of its own bytes.
    const int64_t bound = int64_t(sound->compressedSize) * 1024 + (int64_t(1) << 20);
    const int64_t limit = std::min(size > 0 ? size : int64_t(INT32_MAX), bound);
    const int64_t plausible = int64_t(sound->compressedSize) * 64 + 65536;
    int64_t capacity = std::max<int64_t>(std::min(limit, plausible), 4);
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), "Files\\Sound\\Audio_Ogg", 667, false));
    if (!block) {
        g_debugConsole->Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(size),
                               name);
        return 0;
    }
    int64_t got = 0;
    while (got < limit) {
        if (got == capacity) {
            const int64_t grown = std::min(limit, capacity * 2);
            void* more = MemoryManager::ReAlloc(block, size_t(grown), "Files\\Sound\\Audio_Ogg", 667);
            if (!more) break;
            block = static_cast<uint8_t*>(more);
            capacity = grown;
        }
        int bitstream = 0;
        const int want = int(std::min<int64_t>(capacity - got, 1 << 20));
        const long n = ov_read(vf, reinterpret_cast<char*>(block) + got, want, &bitstream);
        if (n < 0) g_debugConsole->Output("ov_read error: %d\n", int(n));
        if (n <= 0) break;
        got += n;
    }
    if (got != size)
        g_debugConsole->Output("Ogg unexpected decompressed size: %d (expected: %d)\n", int(got), int(size));
    ALuint buffer = 0;
    // The report below is of these calls alone: an error an earlier call left standing is
    // taken first.
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, block, ALsizei(got), info ? ALsizei(info->rate) : 0);
    Audio_CheckALError("DecompressOgg: alBufferData");
    // A block the buffer holds is not freed here; one it refused (nothing decoded) is.
    if (!AL_BufferHolds(buffer, got)) MemoryManager::Free(block);
    return buffer;
}

void Ogg_GetSoundInfo(CAudioSound* sound)
{
    SOggChannel c;
    c.sound = sound;
    if (sound->streamed) {
        if (!sound->streamPath) {
            const std::string path =
                sound->fileName ? LoadSave_MakeBundlePath(sound->fileName) : std::string();
            if (!sound->fileName || !LoadSave_BundleFileExists(sound->fileName)) {
                g_debugConsole->Output("can't find file for %s at %s\n",
                                       sound->fileName ? sound->fileName : "", path.c_str());
                return;
            }
            sound->streamPath = new char[path.size() + 1];
            std::memcpy(sound->streamPath, path.c_str(), path.size() + 1);
        }
    } else if (!sound->compressedData) {
        return;
    }
    if (!Ogg_Open(&c, nullptr)) return;
    const int64_t total = std::max<int64_t>(0, ov_pcm_total(Ogg_File(&c), -1));
    sound->length = c.rate > 0 && total > 0 ? float(double(total) / double(c.rate)) : 0.0f;
    sound->sampleRate = c.rate;
    sound->channels = c.channels;
    sound->totalSamples = total;
}
