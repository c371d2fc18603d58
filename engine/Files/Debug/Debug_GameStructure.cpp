/*
 * Serialises the loaded game's structure into one tagged packet for a debugger, and its raw debug
 * image into another. Debug_SendGameStructure writes the header, then runs one writer per section:
 * code, objects, scripts, functions and names, room code, timelines. They all append to the same
 * CDebugWriter, so call order is the wire order. Sections carry no length of their own, which
 * means a reader has to parse each field in turn. Where entries may be skipped, a count slot is
 * reserved first and patched once the real number is known.
 */
#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Info.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Zuvo.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"

#include <algorithm>
#include <vector>

namespace {
// Section tags hold their four letters with the first in the top byte: 'V' is 0x56, so "VER_"
// begins 0x56.
constexpr uint32_t kDebugStruct_Ver = 0x5645525Fu;   // "VER_"
constexpr uint32_t kDebugStruct_Code = 0x434F4445u;  // "CODE"
constexpr uint32_t kDebugStruct_Obj = 0x4F424A5Fu;   // "OBJ_"
constexpr uint32_t kDebugStruct_Scrt = 0x53435254u;  // "SCRT"
constexpr uint32_t kDebugStruct_Func = 0x46554E43u;  // "FUNC"
constexpr uint32_t kDebugStruct_Ccod = 0x43434F44u;  // "CCOD"
constexpr uint32_t kDebugStruct_Tmln = 0x544D4C4Eu;  // "TMLN"
constexpr uint32_t kDebugStruct_Version = 9;
// Events whose kind falls outside 0 to 14 never reach the packet.
constexpr int kDebugStruct_EventKinds = 15;
// Stands for "no code" where a code index is expected; an index of -1 cast to uint32_t gives the
// same value.
constexpr uint32_t kDebugStruct_None = 0xFFFFFFFFu;
constexpr int32_t kDebugStruct_LocalBase = 200000;

// Yields null when either the code or its bytecode is absent, so callers can pass optional code
// straight to Pointer().
const uint8_t* DebugStruct_Words(const CCode* c)
{
    return c && c->m_bytecode ? c->m_bytecode->m_words : nullptr;
}

void DebugStruct_WriteCode(CDebugWriter& w)
{
    w.U32(kDebugStruct_Code);
    // With compiled code there are no bytecode chunks to send, so the section shrinks to its tag
    // and a zero count.
    const int32_t n = g_codeIsCompiled ? 0 : g_codeChunkCount;
    w.U32(uint32_t(n));
    int32_t added = 0;
    size_t bytes = 0;
    for (int32_t i = 0; i < n; ++i) {
        TCodeEntry e{};
        const bool there = Code_GetChunkEntry(i, e);
        w.U32(uint32_t(i));
        w.String(there ? e.name : nullptr);
        // Index and name have already gone out, so a skipped entry still needs this zero length to
        // keep the record count true.
        if (!there || e.parentOffset != 0 || !e.bytecode) {
            w.U32(0);  // nested in another entry's buffer (or nothing to send)
            continue;
        }
        w.U32(e.length);
        w.Raw(e.bytecode, e.length);
        // Pads the data to a multiple of four. The length sent is the unpadded one: for 10 bytes,
        // two zeros follow and the reader must skip them itself.
        for (uint32_t pad = e.length; pad % 4; ++pad) w.U8(0);
        ++added;
        bytes += e.length;
    }
    g_debugConsole->Output("%d code buffers added (%d)\n", added, int(bytes));
}

void DebugStruct_WriteObjects(CDebugWriter& w)
{
    w.U32(kDebugStruct_Obj);
    const size_t countAt = w.Reserve32();
    uint32_t objects = 0;
    for (int32_t index = 0; index < g_objects.Count(); ++index) {
        const CObject* o = Object_Find(index);
        if (!o) continue;
        ++objects;
        w.U32(uint32_t(index));
        // Bit flags: a solid, persistent but invisible object sends 1 + 4 = 5.
        w.U32((o->m_solid ? 1u : 0u) | (o->m_visible ? 2u : 0u) | (o->m_persistent ? 4u : 0u));
        w.U32(uint32_t(o->m_sprite));
        w.U32(uint32_t(o->m_mask));
        w.U32(uint32_t(o->m_depth));
        w.U32(uint32_t(o->m_parent));
        w.String(o->m_name.c_str());
        // The object's own events, by kind and then by event number.
        std::vector<std::pair<int64_t, const CEvent*>> events;
        int32_t cursor = 0;
        int64_t key = 0;
        CEvent* event = nullptr;
        while (const_cast<CObject*>(o)->Events().Next(&cursor, &key, &event))
            if (event && event->m_owner == index) events.emplace_back(key, event);
        // The key holds the kind in its upper 32 bits and the event number in the lower, so one
        // sort orders by both. Key 0x0000000300000002 is kind 3, number 2.
        std::sort(events.begin(), events.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int kind = 0; kind < kDebugStruct_EventKinds; ++kind) {
            // Every kind gets a count, even zero, because the kind itself is not written; the
            // reader infers it from position.
            const size_t nAt = w.Reserve32();
            uint32_t count = 0;
            for (const auto& [k, e] : events) {
                if (int32_t(k >> 32) != kind) continue;
                w.U32(uint32_t(k & 0xFFFFFFFF));
                w.U32(e->m_code ? uint32_t(e->m_code->m_index) : kDebugStruct_None);
                w.Pointer(DebugStruct_Words(e->m_code));
                w.String(e->m_code ? e->m_code->m_name : nullptr);
                ++count;
            }
            w.PatchU32(nAt, count);
        }
    }
    w.PatchU32(countAt, objects);
}

void DebugStruct_WriteScripts(CDebugWriter& w)
{
    w.U32(kDebugStruct_Scrt);
    const size_t countAt = w.Reserve32();
    uint32_t scripts = 0;
    for (int i = 0; i < Script_Count(); ++i) {
        const CScript* s = Script_Data(i);
        if (!s) continue;
        ++scripts;
        const CCode* c = s->GetCode();
        const int32_t index = c ? c->m_index : -1;
        w.U32(uint32_t(index));
        // The two pointers are present only for a non-negative index, so a reader must test the
        // index before reading on.
        if (index >= 0) {
            const uint8_t* words = DebugStruct_Words(c);
            w.Pointer(words);
            // First the buffer's start, then this script's own entry, m_start bytes into it.
            w.Pointer(words ? words + c->m_bytecode->m_start : nullptr);
        }
        w.String(s->Name());
    }
    w.PatchU32(countAt, scripts);
}

// Sends index and name pairs for one scope. The base shifts only the index on the wire; the sent
// mark uses the unshifted one.
void DebugStruct_WriteNames(CDebugWriter& w, int32_t scope, int32_t base, bool markSent)
{
    const auto names = Variable_ListNames(scope);
    w.U32(uint32_t(names.size()));
    for (const auto& [index, name] : names) {
        w.S32(index + base);
        w.String(name);
        if (markSent) Debug_MarkGlobalNameSent(index);
    }
}

void DebugStruct_WriteFunctions(CDebugWriter& w)
{
    w.U32(kDebugStruct_Func);
    // A negative count would turn into a huge unsigned number, so it is clamped to zero, matching
    // the loop that then runs no times.
    w.U32(uint32_t(std::max(g_builtinCount, 0)));
    for (int32_t i = 0; i < g_builtinCount; ++i) w.String(g_builtinTable[i].m_name);
    // No flag in this section tells whether this block, or the string table at the end, follows;
    // the reader must know which layout applies.
    if (!g_loader.version2) {
        w.U32(uint32_t(g_builtinVariableCount));
        for (int32_t i = 0; i < g_builtinVariableCount; ++i) w.String(g_builtinVariables[i].m_name);
    }
    DebugStruct_WriteNames(w, kScopeGlobal, 0, true);
    DebugStruct_WriteNames(w, kScopeInstance, kVariableUserBase, false);
    const int32_t codes = Variable_CodeLocalsCount();
    const size_t countAt = w.Reserve32();
    uint32_t withLocals = 0;
    std::vector<const char*> locals;
    for (int32_t i = 0; i < codes; ++i) {
        const char* name = Variable_CodeLocalsAt(i, locals);
        // Entries without locals are left out, which is why the count is patched afterwards.
        if (locals.empty()) continue;
        ++withLocals;
        w.String(name);
        w.U32(uint32_t(locals.size()));
        for (size_t j = 0; j < locals.size(); ++j) {
            // Locals are numbered by position from the base, so the third one is sent as 200002.
            w.S32(kDebugStruct_LocalBase + int32_t(j));
            w.String(locals[j]);
        }
    }
    w.PatchU32(countAt, withLocals);
    if (!g_loader.version2) {
        w.Pointer(g_loader.strings.data());
        w.U32(uint32_t(g_loader.strings.size()));
        for (const char* s : g_loader.strings) w.String(s);
    }
}

void DebugStruct_WriteRoomCode(CDebugWriter& w)
{
    w.U32(kDebugStruct_Ccod);
    const int32_t rooms = Room_Count();
    w.U32(uint32_t(std::max(rooms, 0)));
    for (int32_t r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Data(r);
        w.String(room ? room->m_name.c_str() : nullptr);
        const CCode* creation = room ? room->m_creationCode.get() : nullptr;
        if (creation) {
            w.U32(uint32_t(creation->m_index));
            w.Pointer(DebugStruct_Words(creation));
        } else {
            // Unlike events and timeline moments, a room without creation code sends no pointer
            // after the marker.
            w.U32(kDebugStruct_None);
        }
        const size_t nAt = w.Reserve32();
        uint32_t n = 0;
        // A null room still writes its empty fields and a zero instance count, keeping the records
        // in step with the room total.
        for (size_t k = 0; room && k < room->m_records.size(); ++k) {
            const TRoomInstance& record = room->m_records[k];
            const CCode* code = record.creationCode.get();
            if (!code) continue;
            w.U32(uint32_t(code->m_index));
            w.Pointer(DebugStruct_Words(code));
            const char* name = DebugInfo_InstanceName(record.id);
            w.String(name ? name : "");
            w.U32(uint32_t(record.id));
            ++n;
        }
        w.PatchU32(nAt, n);
    }
}

void DebugStruct_WriteTimelines(CDebugWriter& w)
{
    w.U32(kDebugStruct_Tmln);
    const int timelines = TimeLine_Count();
    w.U32(uint32_t(std::max(timelines, 0)));
    for (int t = 0; t < timelines; ++t) {
        CTimeLine* line = TimeLine_Data(t);
        w.String(TimeLine_Name(t));
        // A null timeline gets zero moments, which also keeps the loop below from dereferencing
        // it.
        const int moments = line ? line->GetMomentCount() : 0;
        w.U32(uint32_t(moments));
        for (int m = 0; m < moments; ++m) {
            const TTimeLineAction* action = line->GetAction(m);
            const CCode* code = action && action->event ? action->event->m_code : nullptr;
            // Code attached to the action's event wins; the script's code is used only when there
            // is none.
            if (!code && action && action->script >= 0 && Script_Data(action->script))
                code = Script_Data(action->script)->GetCode();
            w.U32(uint32_t(line->GetMomentTime(m)));
            w.U32(code ? uint32_t(code->m_index) : kDebugStruct_None);
            w.Pointer(DebugStruct_Words(code));
        }
    }
}
}  // namespace

void Debug_SendGameStructure(CDebugWriter& w)
{
    w.U32(kDebugTag);
    const size_t length = w.Reserve32();
    w.U32(kDebugCmdGameStructure);
    w.U32(kDebugStruct_Ver);
    w.U32(kDebugStruct_Version);
    w.U32(uint32_t(Zuvo_GetOSType()));
    DebugStruct_WriteCode(w);
    DebugStruct_WriteObjects(w);
    DebugStruct_WriteScripts(w);
    DebugStruct_WriteFunctions(w);
    DebugStruct_WriteRoomCode(w);
    DebugStruct_WriteTimelines(w);
    // The length can be filled in only now. It is the writer's whole position, not just the bytes
    // after the length field.
    w.PatchU32(length, uint32_t(w.Pos()));
    g_debugConsole->Output("Debug_SendGameStructure: packet size %d\n", int(w.Pos()));
}

void Debug_SendZVDebug(CDebugWriter& w)
{
    w.U32(kDebugTag);
    const size_t length = w.Reserve32();
    // Without a debug image, a single zero word takes its place, so the packet still has a body.
    if (g_loader.debugImage && g_loader.debugSize > 0)
        w.Raw(g_loader.debugImage, g_loader.debugSize);
    else
        w.U32(0);
    w.PatchU32(length, uint32_t(w.Pos()));
    g_debugConsole->Output("Debug_SendZVDebug: packet size %d\n", int(w.Pos()));
}
