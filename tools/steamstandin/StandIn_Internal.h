#pragma once

#include "Files/Steam/Steam_Interfaces.h"
#include "steamstandin/StandIn_Scenario.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// What the parts of the stand-in client share: the scenario, the journal, the call rules and
// the queue of callbacks and call results that SteamAPI_RunCallbacks delivers.

// One callback or call result waiting for its frame. Items are delivered in the order they
// were made; whatever a handler starts is due in a later frame at the earliest.
struct TStandInPending
{
    int32_t dueFrame = 0;
    int32_t number = 0;
    SteamAPICall_t call = 0;  // 0: a callback to every registered object of that number
    bool ioFailure = false;
    std::vector<unsigned char> param;
    const TStandInCue* cue = nullptr;  // a scenario cue, acted on when it is delivered
};

// What one call of a method gets, from its rule and how often it was called.
struct TStandInTicket
{
    bool fail = false, ioFailure = false, refuse = false, never = false;
    int32_t delay = 0;
    int32_t result = kSteamResultFail;  // the result code of a refused call
};

// The scenario of this run (its items and boards change as the game works on them).
TStandInScenario& StandIn_Scenario();
// The app id the client answers with.
uint32_t StandIn_AppId();
// The frame SteamAPI_RunCallbacks last delivered (0 before the first).
int32_t StandIn_Frame();
// A new call handle (never 0).
SteamAPICall_t StandIn_NewCall();
void StandIn_Queue(TStandInPending&& pending);
// One line of the journal.
void StandIn_Log(const std::string& line);
// The next call of the method under its rule.
TStandInTicket StandIn_Ticket(const char* method);

template <typename Param>
void StandIn_QueueCallback(const Param& param, int32_t delay = 0)
{
    TStandInPending p;
    p.dueFrame = StandIn_Frame() + 1 + delay;
    p.number = Param::kCallback;
    p.param.resize(sizeof(Param));
    std::memcpy(p.param.data(), &param, sizeof(Param));
    StandIn_Queue(std::move(p));
}

// The handle of a call whose result is param, or 0 when the ticket fails it at once.
template <typename Param>
SteamAPICall_t StandIn_Schedule(const TStandInTicket& t, const Param& param)
{
    if (t.fail) return 0;
    const SteamAPICall_t call = StandIn_NewCall();
    if (t.never) return call;
    TStandInPending p;
    p.dueFrame = StandIn_Frame() + 1 + t.delay;
    p.number = Param::kCallback;
    p.call = call;
    p.ioFailure = t.ioFailure;
    p.param.resize(sizeof(Param));
    std::memcpy(p.param.data(), &param, sizeof(Param));
    StandIn_Queue(std::move(p));
    return call;
}

// The cloud files and the workshop (StandIn_Workshop.cpp).
ISteamRemoteStorage* StandIn_RemoteStorage();
ISteamUGC* StandIn_UGC();
// Forgets the queries, updates and caches of the last run.
void StandIn_ResetWorkshop();
// Fills p for the workshop cues ("item_subscribed", "item_unsubscribed", "item_installed").
bool StandIn_RaiseWorkshopCue(const TStandInCue& cue, TStandInPending& p);
