#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CObjectWorld;

// One instance of an object that handles the given asynchronous subtypes, for one test: every
// event it runs is kept with a copy of its async_load map (entries as the runtime prints them),
// of the map that "response_headers" names and of the maps in the list "results_list" names, if
// any. Everything is freed at the end, HTTP requests still running included.
class CAsyncEventCatcher
{
public:
    struct TEvent
    {
        int32_t subtype = 0;
        std::map<std::string, std::string> map;
        std::map<std::string, std::string> headers;
        // The maps of the list that "results_list" names, if any, in the list's order.
        std::vector<std::map<std::string, std::string>> results;
        // The entry, or "<none>".
        std::string Get(const std::string& key) const;
    };

    explicit CAsyncEventCatcher(std::initializer_list<int32_t> subtypes);
    ~CAsyncEventCatcher();
    CAsyncEventCatcher(const CAsyncEventCatcher&) = delete;
    CAsyncEventCatcher& operator=(const CAsyncEventCatcher&) = delete;

    const std::vector<TEvent>& Events() const { return m_events; }
    // The events of that subtype whose "status" is not 1 (no progress events), in order.
    std::vector<TEvent> Results(int32_t subtype) const;
    // Runs the asynchronous phase until done() holds (checked after each phase), blocking
    // between phases until an HTTP worker moves; gives up when the deadline passes (a guard
    // against a hang: a transfer on the loopback takes far less). Whether it held.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // Runs the phase until n results of that subtype have come.
    bool PumpResults(int32_t subtype, size_t n, int timeoutMs = 10000);

    static void Record(CInstance* self);

private:
    std::unique_ptr<CObjectWorld> m_world;
    std::vector<std::unique_ptr<CInstance>> m_instances;
    std::vector<TEvent> m_events;
};

// Pins the runtime's clock (Timing_NowMicroseconds) for its life: it stands still until the test
// moves it, so bounds measured on it (the HTTP watch) never depend on how busy the machine is.
class CTestPinnedClock
{
public:
    CTestPinnedClock();
    ~CTestPinnedClock();  // the real clock again
    CTestPinnedClock(const CTestPinnedClock&) = delete;
    CTestPinnedClock& operator=(const CTestPinnedClock&) = delete;
    void Advance(int64_t microseconds);
};
