#include "os/Audio.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class NullAudioOut : public IAudioOut
{
public:
    ~NullAudioOut() override { Close(); }

    bool Open(const TAudioFormat& want, AudioPull pull, void* user, std::string& why) override
    {
        Close();
        if (want.rate <= 0 || want.channels <= 0 || want.frames <= 0 || !pull) {
            why = "null audio: bad format";
            return false;
        }
        m_format = want;
        m_pull = pull;
        m_user = user;
        m_block.assign(size_t(want.frames) * want.channels * AudioFormat_BytesPerSample(want.sample), 0);
        m_frames = 0;
        m_open = true;
        return true;
    }

    TAudioFormat Format() const override { return m_format; }

    void SetPaused(bool paused) override
    {
        std::lock_guard<std::mutex> lock(m_control);
        if (!m_open) return;
        if (!paused && !m_thread.joinable()) {
            m_stop = false;
            m_thread = std::thread([this] { Run(); });
        } else if (paused && m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
    }

    void Close() override
    {
        SetPaused(true);
        m_open = false;
    }

    int64_t FramesPulled() const override { return m_frames.load(); }
    std::string DriverName() const override { return "null"; }

private:
    static int64_t NowMicroseconds()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Blocks fall due by the clock; start moves on by whole blocks so no time is lost to
    // rounding across blocks.
    void Run()
    {
        const int64_t block = m_format.frames;
        const int64_t rate = m_format.rate;
        uint64_t start = uint64_t(NowMicroseconds());
        while (!m_stop.load()) {
            int64_t due = int64_t(uint64_t(NowMicroseconds()) - start) * rate / 1000000;
            if (due < block) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            while (due >= block && !m_stop.load()) {
                m_pull(m_user, m_block.data(), int(block));
                m_frames += block;
                due -= block;
                start += uint64_t(block) * 1000000u / uint64_t(rate);
            }
        }
    }

    TAudioFormat m_format;
    AudioPull m_pull = nullptr;
    void* m_user = nullptr;
    std::vector<uint8_t> m_block;
    std::atomic<int64_t> m_frames{0};
    std::atomic<bool> m_stop{false};
    bool m_open = false;
    std::mutex m_control;
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<IAudioOut> AudioOut_CreateNull()
{
    return std::make_unique<NullAudioOut>();
}
