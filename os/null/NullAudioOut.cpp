#include "os/Audio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> NullAudio_manualClock{false};

class NullAudioOut : public IAudioOut
{
public:
    NullAudioOut() : m_manual(NullAudio_manualClock.load()) {}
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
        std::lock_guard<std::mutex> control(m_control);
        if (!m_open) return;
        if (!paused && !m_thread.joinable()) {
            {
                // Time that passed while paused is not owed: the clock starts afresh.
                std::lock_guard<std::mutex> lock(m_lock);
                m_stop = false;
                m_running = true;
                m_owed = 0;
            }
            m_thread = std::thread([this] { Run(); });
        } else if (paused && m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_stop = true;
            }
            m_changed.notify_all();
            m_thread.join();
            std::lock_guard<std::mutex> lock(m_lock);
            m_running = false;
        }
    }

    void Close() override
    {
        SetPaused(true);
        m_open = false;
    }

    int64_t FramesPulled() const override { return m_frames.load(); }
    std::string DriverName() const override { return "null"; }

    // A manual clock moves on only here; the device's thread pulls what fell due.
    void Advance(int64_t frames, bool wait)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_manual || !m_running || frames < 0) return;
        m_owed += frames;
        m_changed.notify_all();
        if (wait) m_changed.wait(lock, [&] { return m_stop || (m_owed < m_format.frames && !m_pulling); });
    }

private:
    static int64_t NowMicroseconds()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Pulls whole blocks while at least one is owed; the rest of a block carries over to the
    // next look, so no time is lost to rounding. Called with the lock held; the pull itself
    // runs without it.
    void PullOwed(std::unique_lock<std::mutex>& lock)
    {
        const int64_t block = m_format.frames;
        while (m_owed >= block && !m_stop) {
            m_owed -= block;
            m_pulling = true;
            lock.unlock();
            m_pull(m_user, m_block.data(), int(block));
            m_frames += block;
            lock.lock();
            m_pulling = false;
        }
        m_changed.notify_all();
    }

    // With the system clock, blocks fall due as the time since the start covers them, looked
    // at once a millisecond; with a manual clock, as Advance hands out frames.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const int64_t start = NowMicroseconds();
        int64_t counted = 0;  // frames of elapsed time already owed
        while (!m_stop) {
            if (m_manual) {
                m_changed.wait(lock, [&] { return m_stop || m_owed >= m_format.frames; });
            } else {
                const int64_t elapsed = (NowMicroseconds() - start) * m_format.rate / 1000000;
                m_owed += elapsed - counted;
                counted = elapsed;
                if (m_owed < m_format.frames) {
                    lock.unlock();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    lock.lock();
                    continue;
                }
            }
            PullOwed(lock);
        }
    }

    const bool m_manual;
    TAudioFormat m_format;
    AudioPull m_pull = nullptr;
    void* m_user = nullptr;
    std::vector<uint8_t> m_block;
    std::atomic<int64_t> m_frames{0};
    bool m_open = false;
    std::mutex m_control;  // SetPaused and Close
    std::thread m_thread;
    std::mutex m_lock;  // what follows, shared with the thread
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_running = false;
    bool m_pulling = false;
    int64_t m_owed = 0;  // frames of time not yet pulled
};

}  // namespace

std::unique_ptr<IAudioOut> AudioOut_CreateNull()
{
    return std::make_unique<NullAudioOut>();
}

void AudioOut_SetNullClockManual(bool on)
{
    NullAudio_manualClock.store(on);
}

void AudioOut_AdvanceNull(IAudioOut& out, int64_t frames, bool wait)
{
    if (auto* null = dynamic_cast<NullAudioOut*>(&out)) null->Advance(frames, wait);
}
