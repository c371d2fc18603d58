/*
 * Puts dialogs to the player in two ways. The blocking calls hand a request to Dialog_Run, which
 * keeps the window served through InputQuery_Pump, and return the answer directly. The
 * asynchronous ones queue a request and return its id; only the front entry is put on screen.
 * InputQuery_Service polls for its answer and stores it under the async request lock, and the
 * request's result handler then builds the answer map, takes the entry off the queue and opens the
 * next dialog. The queue holds plain pointers to requests that are also in the async list.
 */
#include "Files/Debug/InputQuery.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS_Map.h"
#include "Main/Quillborn.h"
#include "Platform/Mutex.h"
#include "os/Dialog.h"

#include <algorithm>
#include <vector>

namespace {

// One asynchronous dialog request: what to show, and the answer once the player gave it.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT
{
    ~DIALOG_REQ_CONTEXT() override;
    TDialogKind m_kind = TDialogKind::Input;
    std::string m_text1;  // caption, or the default user name of a login
    std::string m_text2;  // prompt, or the default password of a login
    std::string m_text3;  // default text of an input
    int32_t m_status = 0;
    std::string m_result;    // typed text, or the user name of a login
    std::string m_password;  // login
};

// Oldest first: the dialog on screen belongs to the front entry.
std::vector<DIALOG_REQ_CONTEXT*> InputQuery_queue;
// The id of the request whose dialog was opened, or -1. It stays set after the answer is stored,
// until DialogRequest_Finish clears it, so the next dialog waits for this one's handler.
int32_t InputQuery_openId = -1;

// Takes the request out of the queue so that no dangling pointer stays there. After
// DialogRequest_Finish or InputQuery_Reset it is no longer queued and nothing is left to do.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    auto at = std::find(InputQuery_queue.begin(), InputQuery_queue.end(), this);
    if (at == InputQuery_queue.end()) return;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool shown = at == InputQuery_queue.begin();
    InputQuery_queue.erase(at);
    if (shown && InputQuery_openId == m_id) {
        // Freed while on screen (shutdown): the dialog goes with it.
        Dialog_CloseAll();
        InputQuery_openId = -1;
    }
}

// Text that does not convert counts as 0, so a script can read "value" whatever was typed: "12"
// gives 12, "abc" gives 0.
double InputQuery_Number(const std::string& text)
{
    double value = 0;
    if (!String_ToDouble(text.c_str(), &value)) value = 0;
    return value;
}

// The answer maps of the four kinds; each answers the Dialog subtype.
int32_t DialogRequest_Finish(HTTP_REQ_CONTEXT* base, int32_t* asyncMap);

// Gives the typed text as "result" and the same text as a number in "value".
int32_t DialogRequest_InputResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    *asyncMap = DS_CreateMapWithEntries(4, "id", double(r->m_id), nullptr, "result", 0.0, r->m_result.c_str(),
                                        "value", InputQuery_Number(r->m_result), nullptr, "status",
                                        double(r->m_status), nullptr);
    return DialogRequest_Finish(base, asyncMap);
}
// Built from the status alone: yes gives "1", 1 and 1, no gives an empty text, 0 and 0.
int32_t DialogRequest_QuestionResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    const bool yes = r->m_status != 0;
    *asyncMap =
        DS_CreateMapWithEntries(4, "id", double(r->m_id), nullptr, "result", 0.0, yes ? "1" : "", "value",
                                yes ? 1.0 : 0.0, nullptr, "status", yes ? 1.0 : 0.0, nullptr);
    return DialogRequest_Finish(base, asyncMap);
}
int32_t DialogRequest_MessageResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap)
{
    *asyncMap = DS_CreateMapWithEntries(2, "id", double(base->m_id), nullptr, "status", 1.0, nullptr);
    return DialogRequest_Finish(base, asyncMap);
}
int32_t DialogRequest_LoginResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    *asyncMap = DS_CreateMapWithEntries(4, "id", double(r->m_id), nullptr, "username", 0.0,
                                        r->m_result.c_str(), "password", 0.0, r->m_password.c_str(), "status",
                                        double(r->m_status), nullptr);
    return DialogRequest_Finish(base, asyncMap);
}

void DialogRequest_ShowNext();

// The last step of all four handlers. The entry must leave the queue and the open id must be
// cleared before DialogRequest_ShowNext, which otherwise would return at once or find the same
// request in front. With 7 open and 8 behind it, finishing 7 leaves 8 in front and opens it.
int32_t DialogRequest_Finish(HTTP_REQ_CONTEXT* base, int32_t*)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    auto at = std::find(InputQuery_queue.begin(), InputQuery_queue.end(), r);
    if (at != InputQuery_queue.end()) InputQuery_queue.erase(at);
    if (InputQuery_openId == r->m_id) InputQuery_openId = -1;
    DialogRequest_ShowNext();
    return kAsyncDialog;
}

// What a script gave, on a copy: the caller's string is never changed.
TDialogRequest InputQuery_Request(TDialogKind kind, const std::string& caption, const std::string& prompt,
                                  const std::string& text, const std::string& password = std::string())
{
    TDialogRequest request;
    request.kind = kind;
    request.caption = caption;
    request.prompt = prompt;
    request.text = text;
    request.password = password;
    // Only the editable texts are cut to the limit; caption and prompt go through at full length.
    InputQuery_CutText(request.text, kInputQueryMaxText);
    InputQuery_CutText(request.password, kInputQueryMaxText);
    return request;
}

// Opens the front request if nothing is in the way. A dialog that did not come from this queue,
// such as a blocking one, also holds it back.
void DialogRequest_ShowNext()
{
    if (InputQuery_queue.empty() || InputQuery_openId >= 0 || Dialog_IsOpen()) return;
    DIALOG_REQ_CONTEXT* r = InputQuery_queue.front();
    InputQuery_openId = r->m_id;
    // A login keeps its user name and password in the first two texts, so its caption is fixed and
    // its prompt empty.
    if (r->m_kind == TDialogKind::Login)
        Dialog_Open(InputQuery_Request(TDialogKind::Login, "Login", std::string(), r->m_text1, r->m_text2));
    else
        Dialog_Open(InputQuery_Request(r->m_kind, r->m_text1, r->m_text2, r->m_text3));
}

int32_t DialogRequest_New(TDialogKind kind, const std::string& text1, const std::string& text2,
                          const std::string& text3, AsyncEventHandler result)
{
    auto* r = new DIALOG_REQ_CONTEXT();
    r->m_kind = kind;
    r->m_text1 = text1;
    r->m_text2 = text2;
    r->m_text3 = text3;
    r->m_handler = result;
    r->m_ready = true;
    // The id is copied before the request is handed to the async list, so the return does not
    // depend on the request still existing.
    const int32_t id = r->m_id;
    InputQuery_queue.push_back(r);
    Async_AddRequest(r);
    DialogRequest_ShowNext();
    return id;
}

// Walks the whole async list, where the cast passes over requests that are not dialogs. Null when
// the id is gone. The caller must hold Async_RequestLock.
DIALOG_REQ_CONTEXT* DialogRequest_Find(int32_t id)
{
    for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) {
        auto* d = dynamic_cast<DIALOG_REQ_CONTEXT*>(r);
        if (d && d->m_id == id) return d;
    }
    return nullptr;
}

// While a modal dialog is up the window keeps being served.
void InputQuery_Pump()
{
    Runner_ProcessMessages();
}

void InputQuery_PrintFinished(bool yes)
{
    g_debugConsole->Output("%s", yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
}

}  // namespace

void InputQuery_CutText(std::string& text, size_t max)
{
    if (text.size() <= max) return;
    // text[end] is the first byte to be dropped; if it is a continuation byte, the cut would split
    // a character. With max 4, "abcé" (5 bytes) has its last byte at index 4, so end steps back to
    // 3 and "abc" remains.
    size_t end = max;
    // Step back over continuation bytes to the start of the sequence that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

// False when the dialog was not accepted, and answer then keeps its old content. The reply is cut
// again because the limit on the request covers only the default text.
bool InputQuery_Run(const std::string& caption, const std::string& prompt, const std::string& defaultText,
                    std::string& answer)
{
    TDialogAnswer reply;
    if (!Dialog_Run(InputQuery_Request(TDialogKind::Input, caption, prompt, defaultText), reply,
                    InputQuery_Pump))
        return false;
    answer = reply.text;
    InputQuery_CutText(answer, kInputQueryMaxText);
    return true;
}

bool Question_RunModal(const std::string& caption, const std::string& text)
{
    TDialogAnswer reply;
    const bool yes =
        Dialog_Run(InputQuery_Request(TDialogKind::Question, caption, text, ""), reply, InputQuery_Pump);
    InputQuery_PrintFinished(yes);
    return yes;
}

namespace {
// Shared by the open and save dialogs. The title travels as the prompt, and path is written only
// when the dialog was accepted with a non-empty name.
bool InputQuery_ChooseFile(TDialogKind kind, const std::string& filter, const std::string& name,
                           const std::string& folder, const std::string& title, std::string& path)
{
    TDialogRequest request = InputQuery_Request(kind, "", title, name);
    // A suggested file name has a tighter limit than other texts, 259 bytes.
    InputQuery_CutText(request.text, 259);
    request.filter = filter;
    request.folder = folder;
    TDialogAnswer reply;
    if (!Dialog_Run(request, reply, InputQuery_Pump) || reply.text.empty()) return false;
    path = reply.text;
    return true;
}
}  // namespace

bool InputQuery_GetOpenFileName(const std::string& filter, const std::string& name, const std::string& folder,
                                const std::string& title, std::string& path)
{
    return InputQuery_ChooseFile(TDialogKind::OpenFile, filter, name, folder, title, path);
}

bool InputQuery_GetSaveFileName(const std::string& filter, const std::string& name, const std::string& folder,
                                const std::string& title, std::string& path)
{
    return InputQuery_ChooseFile(TDialogKind::SaveFile, filter, name, folder, title, path);
}

int32_t DialogRequest_NewInput(const std::string& caption, const std::string& prompt,
                               const std::string& defaultText)
{
    return DialogRequest_New(TDialogKind::Input, caption, prompt, defaultText, DialogRequest_InputResult);
}
int32_t DialogRequest_NewQuestion(const std::string& caption, const std::string& prompt)
{
    return DialogRequest_New(TDialogKind::Question, caption, prompt, "", DialogRequest_QuestionResult);
}
int32_t DialogRequest_NewMessage(const std::string& caption, const std::string& text)
{
    return DialogRequest_New(TDialogKind::Message, caption, text, "", DialogRequest_MessageResult);
}
int32_t DialogRequest_NewLogin(const std::string& userName, const std::string& password)
{
    return DialogRequest_New(TDialogKind::Login, userName, password, "", DialogRequest_LoginResult);
}

// Stores an answer and marks the request finished, all under the lock, so the state and the answer
// change together. An id that is no longer in the list is ignored.
void DialogRequest_Complete(int32_t id, int32_t status, const std::string& text)
{
    MutexLock lock(Async_RequestLock());
    DIALOG_REQ_CONTEXT* r = DialogRequest_Find(id);
    if (!r) return;
    r->m_status = status;
    r->m_result = text;
    InputQuery_CutText(r->m_result, kInputQueryMaxText);
    r->m_state = kAsyncStateFinished;
}

void DialogRequest_CompleteLogin(int32_t id, const std::string& userName, const std::string& password)
{
    MutexLock lock(Async_RequestLock());
    DIALOG_REQ_CONTEXT* r = DialogRequest_Find(id);
    if (!r) return;
    r->m_result = userName;
    r->m_password = password;
    InputQuery_CutText(r->m_result, kInputQueryMaxText);
    InputQuery_CutText(r->m_password, kInputQueryMaxText);
    // An empty name gives 0, which is also how a cancelled login arrives; otherwise the status is
    // the byte length of the cut name plus one, so "anna" gives 5.
    r->m_status = userName.empty() ? 0 : int32_t(r->m_result.size()) + 1;
    r->m_state = kAsyncStateFinished;
}

// Does nothing until the open dialog has an answer, so it can be called repeatedly.
void InputQuery_Service()
{
    TDialogAnswer reply;
    if (InputQuery_openId < 0 || !Dialog_Poll(reply)) return;
    const int32_t id = InputQuery_openId;
    TDialogKind kind = TDialogKind::Input;
    {
        // The lock is held only for this lookup and released before the completing calls below
        // take it themselves. If the request is gone, the kind stays Input and
        // DialogRequest_Complete finds nothing to fill.
        MutexLock lock(Async_RequestLock());
        if (DIALOG_REQ_CONTEXT* r = DialogRequest_Find(id)) kind = r->m_kind;
    }
    switch (kind) {
        case TDialogKind::Question:
            InputQuery_PrintFinished(reply.ok);
            DialogRequest_Complete(id, reply.ok ? 1 : 0, reply.ok ? "1" : "");
            break;
        case TDialogKind::Message:
            DialogRequest_Complete(id, 1, "OK");
            break;
        case TDialogKind::Login:
            if (reply.ok)
                DialogRequest_CompleteLogin(id, reply.text, reply.password);
            else
                DialogRequest_CompleteLogin(id, "", "");
            break;
        // Input: a cancelled dialog gives status 0 and an empty text, whatever had been typed.
        default:
            DialogRequest_Complete(id, reply.ok ? 1 : 0, reply.ok ? reply.text : std::string());
            break;
    }
}

void InputQuery_Reset()
{
    Dialog_CloseAll();
    // Forgets the pointers without deleting the requests; their destructors later find themselves
    // absent from the queue and leave any dialog alone.
    InputQuery_queue.clear();
    InputQuery_openId = -1;
}
