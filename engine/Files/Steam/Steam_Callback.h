#pragma once

#include "Files/Steam/Steam_Interfaces.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The entry points of the loaded Steam library, and the callback and call-result objects the
// Steam glue binds through them. Main thread only: the library runs every handler inside
// SteamAPI_RunCallbacks, which the frame step calls.

struct TSteamEntryPoints
{
    decltype(&SteamAPI_Init) init = nullptr;
    decltype(&SteamAPI_InitSafe) initSafe = nullptr;
    decltype(&SteamClient) client = nullptr;
    decltype(&SteamAPI_RunCallbacks) runCallbacks = nullptr;
    decltype(&SteamAPI_Shutdown) shutdown = nullptr;
    decltype(&SteamAPI_GetHSteamUser) getHSteamUser = nullptr;
    decltype(&SteamAPI_GetHSteamPipe) getHSteamPipe = nullptr;
    decltype(&SteamAPI_RegisterCallback) registerCallback = nullptr;
    decltype(&SteamAPI_UnregisterCallback) unregisterCallback = nullptr;
    decltype(&SteamAPI_RegisterCallResult) registerCallResult = nullptr;
    decltype(&SteamAPI_UnregisterCallResult) unregisterCallResult = nullptr;
};
// The entry points of the loaded library; all null while none is loaded. Only the start-up and
// shutdown write them.
extern TSteamEntryPoints g_steamApi;
inline const TSteamEntryPoints& Steam_Api()
{
    return g_steamApi;
}

// A callback of one parameter block, handled by a member function of its owner. It registers
// itself when made and unregisters when destroyed while the library still holds it.
template <class Owner, class Param>
class CCallback final : public CCallbackBase
{
public:
    using Handler = void (Owner::*)(Param* param);
    CCallback(Owner* owner, Handler handler) : m_owner(owner), m_handler(handler)
    {
        m_callbackNumber = Param::kCallback;
        if (Steam_Api().registerCallback) Steam_Api().registerCallback(this, Param::kCallback);
    }
    ~CCallback()
    {
        if ((m_flags & kCallbackFlagRegistered) && Steam_Api().unregisterCallback)
            Steam_Api().unregisterCallback(this);
    }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;

    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    void Run(void* param) override { (m_owner->*m_handler)(static_cast<Param*>(param)); }
    int GetCallbackSizeBytes() override { return int(sizeof(Param)); }

private:
    Owner* m_owner;
    Handler m_handler;
};

// The result of one asynchronous call at a time. Set binds a new call, letting go of the one
// still pending; a zero handle (a call that failed at once) binds nothing. The handler may
// destroy the owner, and with it this object, or bind the next call.
template <class Owner, class Param>
class CCallResult final : public CCallbackBase
{
public:
    using Handler = void (Owner::*)(Param* param, bool ioFailure);
    CCallResult() { m_callbackNumber = Param::kCallback; }
    ~CCallResult()
    {
        if (m_call != 0 && Steam_Api().unregisterCallResult) Steam_Api().unregisterCallResult(this, m_call);
    }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    void Set(SteamAPICall_t call, Owner* owner, Handler handler)
    {
        if (m_call != 0 && Steam_Api().unregisterCallResult) Steam_Api().unregisterCallResult(this, m_call);
        m_call = call;
        m_owner = owner;
        m_handler = handler;
        if (m_call != 0 && Steam_Api().registerCallResult) Steam_Api().registerCallResult(this, m_call);
    }
    bool IsActive() const { return m_call != 0; }

    // Only the pending call's result is taken; nothing of this object is touched after the
    // handler, which may have destroyed it.
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override
    {
        if (call != m_call || call == 0 || !m_handler) return;
        m_call = 0;
        (m_owner->*m_handler)(static_cast<Param*>(param), ioFailure);
    }
    void Run(void* param) override
    {
        if (!m_handler) return;
        m_call = 0;
        (m_owner->*m_handler)(static_cast<Param*>(param), false);
    }
    int GetCallbackSizeBytes() override { return int(sizeof(Param)); }

private:
    SteamAPICall_t m_call = 0;
    Owner* m_owner = nullptr;
    Handler m_handler = nullptr;
};

// The owner of one or more pending call results. Owners live in a CSteamCallOwners registry
// until their result has been handled; releasing the registry (at a sub-system's shutdown)
// lets go of every call still pending while the library is still there.
class CSteamCallOwner
{
public:
    virtual ~CSteamCallOwner() = default;
};

class CSteamCallOwners
{
public:
    template <class Owner, class... Args>
    Owner* Make(Args&&... args)
    {
        auto owner = std::make_unique<Owner>(std::forward<Args>(args)...);
        Owner* raw = owner.get();
        m_owners.push_back(std::move(owner));
        return raw;
    }
    // Destroys the owner; the caller must not touch it afterwards.
    void Release(CSteamCallOwner* owner)
    {
        for (size_t i = 0; i < m_owners.size(); ++i) {
            if (m_owners[i].get() != owner) continue;
            std::unique_ptr<CSteamCallOwner> gone = std::move(m_owners[i]);
            m_owners.erase(m_owners.begin() + std::ptrdiff_t(i));
            return;
        }
    }
    void Clear() { m_owners.clear(); }
    size_t Count() const { return m_owners.size(); }

private:
    std::vector<std::unique_ptr<CSteamCallOwner>> m_owners;
};

// One call whose result goes to a function, then the owner is released. A call that failed
// at once (a zero handle) gets no result: Bind then releases the owner and answers false.
template <class Param>
class CSteamResultOwner final : public CSteamCallOwner
{
public:
    using Handler = std::function<void(const Param& param, bool ioFailure)>;
    CSteamResultOwner(CSteamCallOwners& owners, Handler handler)
        : m_owners(owners), m_handler(std::move(handler))
    {
    }
    bool Bind(SteamAPICall_t call)
    {
        if (call == 0) {
            m_owners.Release(this);
            return false;
        }
        m_result.Set(call, this, &CSteamResultOwner::OnResult);
        return true;
    }

private:
    void OnResult(Param* param, bool ioFailure)
    {
        m_handler(*param, ioFailure);
        m_owners.Release(this);
    }

    CSteamCallOwners& m_owners;
    Handler m_handler;
    CCallResult<CSteamResultOwner, Param> m_result;
};

// Starts a call result owned by the registry: the handler gets the result once it comes.
template <class Param>
bool Steam_BindResult(CSteamCallOwners& owners, SteamAPICall_t call,
                      typename CSteamResultOwner<Param>::Handler handler)
{
    return owners.Make<CSteamResultOwner<Param>>(owners, std::move(handler))->Bind(call);
}
