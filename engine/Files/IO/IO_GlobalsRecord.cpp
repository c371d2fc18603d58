/*
 * Saves the global variables and the table of per-variable flags, and restores them on load.
 * Saving captures the live state into a TSavedGlobals and writes that; loading reads a whole
 * record before applying it, so a damaged stream leaves the running game's globals as they were.
 * The stream holds a value count, the values, a flag count and the flags, in that order, so reader
 * and writer must change together.
 */
#include "Files/IO/IO_SaveRecord.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"

#include <algorithm>

namespace {
// Each saved value starts with a 4-byte kind word; each flag byte is saved as 4 bytes.
constexpr size_t kGlobalsRecord_ItemBytes = 4;

// Guards the resize that follows a count read from the save. The sign is tested first because a
// negative count cast to size_t would turn huge; with 40 bytes left, a count of 10 passes and 11
// is refused.
bool GlobalsRecord_CountFits(IBuffer* buffer, int32_t count)
{
    return count >= 0 && size_t(count) <= buffer->Remaining() / kGlobalsRecord_ItemBytes;
}
}  // namespace

void SaveRecord_WriteGlobals(IBuffer* buffer, const TSavedGlobals& record)
{
    Buffer_WriteS32(buffer, int32_t(record.values.size()));
    for (const CValueHolder& v : record.values) RValue::WriteToBuffer(v.Get(), buffer);
    Buffer_WriteS32(buffer, int32_t(record.flags.size()));
    for (uint8_t flag : record.flags) Buffer_WriteS32(buffer, flag);
}

// out is assigned after the last flag has been read, so a false return leaves it untouched, with
// the reason in why.
bool SaveRecord_ReadGlobals(IBuffer* buffer, TSavedGlobals& out, std::string& why)
{
    TSavedGlobals r;
    int32_t count = 0;
    if (!Buffer_ReadS32(buffer, &count) || !GlobalsRecord_CountFits(buffer, count)) {
        why = "globals count does not fit the save";
        return false;
    }
    r.values.resize(size_t(count));
    for (CValueHolder& v : r.values) {
        RValue_Free(v.Get());
        if (!RValue::ReadFromBuffer(v.Get(), buffer)) {
            why = "damaged global value";
            return false;
        }
    }
    int32_t length = 0;
    if (!Buffer_ReadS32(buffer, &length) || !GlobalsRecord_CountFits(buffer, length)) {
        why = "variable flag table does not fit the save";
        return false;
    }
    r.flags.resize(size_t(length));
    for (uint8_t& flag : r.flags) {
        int32_t n = 0;
        if (!Buffer_ReadS32(buffer, &n)) {
            why = "variable flag table cut short";
            return false;
        }
        flag = n != 0 ? 1 : 0;
    }
    out = std::move(r);
    return true;
}

TSavedGlobals SaveRecord_CaptureGlobals()
{
    TSavedGlobals r;
    if (ZVObjectBase* g = g_globalObject) {
        const int32_t count = std::max(0, g->m_slotCount);
        r.values.resize(size_t(count));
        // A slot with no storage behind it keeps its default holder, so an index into values stays
        // equal to the slot number.
        for (int32_t slot = 0; slot < count; ++slot) {
            const RValue* v = nullptr;
            if (g->m_slots)
                v = uint32_t(slot) < g->m_slotCapacity ? &g->m_slots[slot] : nullptr;
            else if (g->m_variables)
                v = g->FindMapNode(slot);
            if (v) r.values[size_t(slot)] = CValueHolder(*v);
        }
    }
    const int32_t length = Variable_FlagTableLength();
    r.flags.resize(size_t(std::max(0, length)));
    for (int32_t i = 0; i < length; ++i) r.flags[size_t(i)] = Variable_GetSlotFlag(kVariableUserBase + i);
    return r;
}

void SaveRecord_ApplyGlobals(TSavedGlobals& record)
{
    ZVObjectBase* g = g_globalObject;
    const int32_t have = g ? std::max(0, g->m_slotCount) : 0;
    if (int32_t(record.values.size()) != have) Runtime_Error("Save game format has changed");
    // Mended: the values that fit are kept; the stream was read with the saved count, so
    // nothing after the globals is read from the wrong place.
    const size_t keep = std::min(record.values.size(), size_t(have));
    // With 12 values saved and 10 live slots the last two are dropped; with 8 saved, slots 8 and 9
    // keep their present values.
    if (g && keep > 0) {
        CContextScope scope(g);
        for (size_t slot = 0; slot < keep; ++slot)
            RValue::Assign(g->GetSlot(int32_t(slot)), record.values[slot].Get());
    }
    // The reset sizes the table for the saved flags, so it has to come before they are set.
    Variable_ResetFlagTable(int(record.flags.size()));
    for (size_t i = 0; i < record.flags.size(); ++i)
        Variable_SetSlotFlag(kVariableUserBase + int32_t(i), record.flags[i]);
}

void Variable_SaveGlobals(IBuffer* buffer)
{
    SaveRecord_WriteGlobals(buffer, SaveRecord_CaptureGlobals());
}

bool Variable_LoadGlobals(IBuffer* buffer)
{
    TSavedGlobals record;
    std::string why;
    if (!SaveRecord_ReadGlobals(buffer, record, why)) {
        g_debugConsole->Output("game_load: %s\n", why.c_str());
        return false;
    }
    SaveRecord_ApplyGlobals(record);
    return true;
}
