/*
 * Records from an input device as 16-bit mono samples at 16000 Hz. The backend pushes packets in
 * its own format to OnPacket, which converts them in chunks through ConvertChunk and writes them
 * to a ring, from which CaptureSamples reads. The ring counts bytes, two to a sample, so sample
 * counts are doubled or halved at its edge. It must exist before the backend opens, and the
 * backend must be closed before the device goes, since the push uses both.
 */
#include "Files/Sound/ZVOpenAL/ALCdevice_capture.h"

#include "Files/Base/Console.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

char ALCcapture_list[1024];

void ALCcapture_Push(void* user, const void* data, int frames)
{
    // The backend's format is fixed before its first push.
    auto* device = static_cast<ALCdevice_capture*>(user);
    device->OnPacket(data, frames, device->InputFormat());
}

int16_t ALCcapture_ToShort(float v)
{
    // Clamped before the cast, because converting a float outside the range of int16_t is
    // undefined. 0.5 becomes 16383, and 1.5 becomes 32767.
    const float s = v * 32767.0f;
    return int16_t(s >= 32767.0f ? 32767.0f : s <= -32768.0f ? -32768.0f : s);
}

}  // namespace

const char* ALCcapture_DeviceList()
{
    // Names lie back to back, each with its closing zero, and an empty name ends the list: "Mic"
    // and "Line" take bytes 0 to 3 and 4 to 8, with byte 9 left zero. The buffer is shared, so
    // each call overwrites the list returned before.
    std::memset(ALCcapture_list, 0, sizeof ALCcapture_list);
    std::unique_ptr<IAudioIn> input = AudioIn_CreateBackend();
    const std::vector<std::string> names = input ? input->Devices() : std::vector<std::string>();
    size_t used = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = names[i].substr(0, 1023);
        // The list must keep room for its closing empty name.
        if (used + name.size() + 1 >= sizeof ALCcapture_list) {
            g_debugConsole->Output("out of space for device string %d\n", int(i));
            break;
        }
        std::memcpy(ALCcapture_list + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
    }
    return ALCcapture_list;
}

ALCdevice_capture::ALCdevice_capture(std::unique_ptr<IAudioIn> input, std::string name)
    : m_input(std::move(input)), m_name(std::move(name))
{
}

ALCdevice_capture::~ALCdevice_capture()
{
    // Closes the backend while the ring and scratch still exist, as a push may use them until
    // then.
    CaptureClose();
}

void ALCdevice_capture::CreateRing(int bufferSamples)
{
    m_ring = std::make_unique<RingBuffer>(bufferSamples * 2, 2);
}

void ALCdevice_capture::CaptureOpen(int rate, int bufferSamples)
{
    // A second open while open is ignored, which keeps the running push from losing its ring.
    if (m_open || !m_input) return;
    m_rate = rate;
    // A new recording starts at the first frame of its first packet, not at a phase left by the
    // last one.
    m_carryFrames = m_carryFraction = 0;
    CreateRing(bufferSamples);
    TAudioFormat want;
    want.rate = rate;
    want.channels = 1;
    want.frames = 1024;
    want.sample = TAudioSample::F32;
    std::string why;
    // The push runs at once: the ring must exist before the endpoint opens.
    m_open = m_input->Open(m_name, want, &ALCcapture_Push, this, why);
    if (!m_open) g_debugConsole->Output("%s\n", why.c_str());
}

void ALCdevice_capture::CaptureClose()
{
    if (!m_open) return;
    m_input->Close();
    m_open = false;
}

void ALCdevice_capture::CaptureSamples(void* destination, int samples)
{
    if (m_ring && samples > 0) m_ring->Read(destination, samples * 2);
}

int ALCdevice_capture::AvailableSamples()
{
    return m_ring ? m_ring->Available() / 2 : 0;
}

// Steps through the scratch at rate / 16000 frames per output sample (14-bit fraction),
// averaging stereo; counts every sample written. The step's phase carries on into the next
// chunk, so chunk and packet sizes do not change the rate.
int ALCdevice_capture::ConvertChunk(int frames, int channels, int rate)
{
    // At 48000 Hz the step is 49152, exactly 3 frames. At 44100 Hz it is 45158, about 2.756
    // frames, so the frames taken are 0, 2, 5, 8 and so on.
    const uint32_t step = uint32_t(float(rate) / 16000.0f * 16384.0f);
    int count = 0;
    uint32_t p = m_carryFrames, fraction = m_carryFraction;
    while (count < kConvertedSamples && p < uint32_t(frames)) {
        if (channels == 1) {
            m_converted[count++] = ALCcapture_ToShort(m_scratch[p]);
        } else {
            const float mixed = (m_scratch[2 * p] * 32767.0f + m_scratch[2 * p + 1] * 32767.0f) * 0.5f;
            m_converted[count++] = int16_t(mixed >= 32767.0f    ? 32767.0f
                                           : mixed <= -32768.0f ? -32768.0f
                                                                : mixed);
        }
        fraction += std::max(step, 1u);
        // The whole frames move the position on, and the low 14 bits stay as the phase for the
        // next sample.
        p += fraction >> 14;
        fraction &= 0x3FFF;
    }
    // The overshoot is where the next chunk begins. With 1024 frames at 48000 Hz the last frame
    // taken is 1023, the position ends at 1026, and the next chunk starts at its frame 2. A chunk
    // shorter than the carry gives no samples and only reduces it.
    m_carryFrames = p >= uint32_t(frames) ? p - uint32_t(frames) : 0;
    m_carryFraction = fraction;
    return count;
}

void ALCdevice_capture::OnPacket(const void* data, int frames, const TAudioFormat& format)
{
    const int channels = format.channels;
    if (!m_ring || frames <= 0 || !data) return;
    if (channels < 1 || channels > 2 || format.rate <= 0) {
        AL_ThreadMessage("Unhandled input format : %d channels, %d bits per sample\n", channels,
                         AudioFormat_BytesPerSample(format.sample) * 8);
        return;
    }
    // While not recording, silence takes the place of the input but goes the same way, so the ring
    // is still written and the conversion phase still moves on.
    const bool silent = !m_recording.load();
    const bool shorts = format.sample == TAudioSample::S16;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Samples are taken as either 16-bit integers or 4-byte floats; whatever is not S16 is handled
    // as float.
    const int frameBytes = channels * (shorts ? 2 : 4);
    // 16-bit mono at the target rate is stored as it is.
    if (shorts && channels == 1 && format.rate == m_rate) {
        if (silent) {
            std::vector<int16_t> zeros(size_t(std::min(frames, 1 << 20)), 0);
            m_ring->Write(zeros.data(), int(zeros.size()) * 2);
        } else {
            m_ring->Write(data, frames * 2);
        }
        return;
    }
    // Work in chunks that fit the fixed scratch and whose output fits the converted area.
    int chunk = kScratchFloats / channels;
    // Below 16000 Hz the output outgrows the input: at 8000 Hz each frame gives two samples, so
    // the chunk is at most half the converted area. Otherwise ConvertChunk would stop early and
    // drop frames. The product is 64-bit because it could overflow an int at high rates.
    chunk = std::min<int64_t>(chunk, int64_t(kConvertedSamples - 1) * format.rate / 16000);
    // A very low rate can bring the limit down to 0, and the loop below would then never advance.
    chunk = std::max(chunk, 1);
    for (int done = 0; done < frames; done += chunk) {
        const int n = std::min(chunk, frames - done);
        if (silent) {
            std::fill(m_scratch, m_scratch + n * channels, 0.0f);
        } else if (shorts) {
            for (int i = 0; i < n * channels; ++i) {
                int16_t v;
                // Copied by memcpy, as the packet's bytes need not be aligned for int16_t.
                std::memcpy(&v, bytes + size_t(done) * frameBytes + size_t(i) * 2, 2);
                m_scratch[i] = float(v) / 32768.0f;
            }
        } else {
            std::memcpy(m_scratch, bytes + size_t(done) * frameBytes, size_t(n) * frameBytes);
        }
        const int count = ConvertChunk(n, channels, format.rate);
        m_ring->Write(m_converted, count * 2);
    }
}

// The rate, format and buffer size passed in are ignored: capture is opened at 16000 Hz, the rate
// ConvertChunk produces, with a ring of 32000 samples, or two seconds.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, ALuint, ALenum, ALsizei)
{
    if (!name) name = "";
    const char* list = ALCcapture_DeviceList();
    bool found = false;
    // The walk steps over each name and its zero until the empty name. A null name, turned into
    // "", therefore matches nothing and the open fails.
    for (const char* p = list; *p; p += std::strlen(p) + 1) {
        if (std::strcmp(p, name) == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        g_debugConsole->Output("could not find device %s\n", name);
        return nullptr;
    }
    auto* device = new ALCdevice_capture(AudioIn_CreateBackend(), name);
    device->CaptureOpen(16000, 32000);
    // CaptureOpen returns nothing, so failure shows only here; it has already printed the
    // backend's reason.
    if (!device->IsOpen()) {
        delete device;
        return nullptr;
    }
    return device;
}

bool alcCaptureCloseDevice(ALCdevice_struct* device)
{
    if (!device) return true;
    device->CaptureStop();
    device->CaptureClose();
    return true;
}

void alcCaptureStart(ALCdevice_struct* device)
{
    if (device) device->CaptureStart();
}

void alcCaptureStop(ALCdevice_struct* device)
{
    if (device) device->CaptureStop();
}

// The destination needs two bytes for each sample asked for. A null device, or a count of 0 or
// less, leaves it untouched.
void alcCaptureSamples(ALCdevice_struct* device, void* destination, ALsizei samples)
{
    if (device) device->CaptureSamples(destination, samples);
}
