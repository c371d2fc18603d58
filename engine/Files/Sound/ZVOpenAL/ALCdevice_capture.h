#pragma once

#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/RingBuffer.h"

#include "os/Audio.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// A capture device: from CaptureOpen to CaptureClose it turns what the endpoint delivers
// into 16-bit mono at 16000 Hz and stores it in a ring that the main thread reads.
// CaptureStart and CaptureStop only choose between the real samples and silence.
class ALCdevice_capture : public ALCdevice_struct
{
public:
    ALCdevice_capture(std::unique_ptr<IAudioIn> input, std::string name);
    ~ALCdevice_capture() override;

    void CaptureOpen(int rate, int bufferSamples) override;
    void CaptureClose() override;
    void CaptureStart() override { m_recording = true; }
    void CaptureStop() override { m_recording = false; }
    void CaptureSamples(void* destination, int samples) override;
    int AvailableSamples() override;

    bool IsOpen() const { return m_open; }
    TAudioFormat InputFormat() const { return m_input ? m_input->Format() : TAudioFormat{}; }
    // One packet as the endpoint delivered it (float or 16-bit, 1 or 2 channels, any rate).
    // Runs on the capture thread; tests call it directly as a capture source.
    void OnPacket(const void* data, int frames, const TAudioFormat& format);
    // Makes the ring (bufferSamples 16-bit samples) without opening an endpoint.
    void CreateRing(int bufferSamples);

    static constexpr int kScratchFloats = 2048;
    static constexpr int kConvertedSamples = 2048;

private:
    int ConvertChunk(int frames, int channels, int rate);

    std::unique_ptr<IAudioIn> m_input;
    std::string m_name;
    int m_rate = 16000;
    uint32_t m_carryFrames = 0;  // capture thread only
    uint32_t m_carryFraction = 0;
    std::atomic<bool> m_recording{false};
    bool m_open = false;
    std::unique_ptr<RingBuffer> m_ring;
    float m_scratch[kScratchFloats] = {};
    int16_t m_converted[kConvertedSamples] = {};
};

// The capture device list: names each ended by a zero byte, the list by an empty name, in at
// most 1024 bytes. Enumerates afresh; main thread.
const char* ALCcapture_DeviceList();
