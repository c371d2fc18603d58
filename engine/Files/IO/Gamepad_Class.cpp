/*
 * Models a gamepad as current and previous arrays of button, axis and hat values, and keeps the
 * table of pads. Update moves the current values to the previous ones before it takes new ones,
 * and presses and releases are found by comparing the two sets. Control references are decoded at
 * each read, so a button may be fed by half an axis and an axis by a button. Connection changes
 * are queued as async system events that carry the pad's table slot. The table holds plain
 * pointers and deletes no pad.
 */
#include "Files/IO/Gamepad_Class.h"

#include "Files/Base/Console.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS_Map.h"

#include <cmath>
#include <cstdint>

namespace {
std::vector<Gamepad*> Gamepad_table;

float Gamepad_At(const std::vector<float>& v, int i)
{
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : 0.0f;
}

// The data pointer is the map id itself cast to a pointer, not an address, and must not be
// dereferenced.
int32_t Gamepad_MakeEventMap(HTTP_REQ_CONTEXT*, void* data, int32_t* map)
{
    *map = int32_t(reinterpret_cast<intptr_t>(data));
    return kAsyncSystemEvent;
}
}  // namespace

// The vectors are sized from the clamped counts, which works because the counts are declared
// before them in the class. Hats start at none and come only through ResizeWithHats.
Gamepad::Gamepad(int buttons, int axes)
    : m_buttonCount(buttons > 0 ? buttons : 0),
      m_axisCount(axes > 0 ? axes : 0),
      m_prevButtons(size_t(m_buttonCount), 0.0f),
      m_buttons(size_t(m_buttonCount), 0.0f),
      m_axes(size_t(m_axisCount), 0.0f),
      m_prevAxes(size_t(m_axisCount), 0.0f)
{
}

Gamepad::~Gamepad()
{
    FreeMapping();
}

void Gamepad::FreeMapping()
{
    // Mappings flagged as database entries are shared and only let go; the others belong to the
    // pad and are deleted.
    if (m_mapping && !m_mapping->database) delete m_mapping;
    m_mapping = nullptr;
}

float Gamepad::HalfAxis(const std::vector<float>& axes, int ref) const
{
    ref &= ~0x1000;
    ref &= ~0x4000;
    const float d = m_axisDeadZone;
    // Reference 0x3001 arrives here as 0x2001, the negative half of axis 1: with a dead zone of
    // 0.2 a value of -0.7 reads as 0.7. The magnitude is not rescaled as in AxisValue.
    if (ref & 0x2000) {
        const float a = Gamepad_At(axes, ref & ~0x2000);
        return a < -d ? std::fabs(a) : 0.0f;
    }
    // The positive half passes values above minus the dead zone.
    const float a = Gamepad_At(axes, ref);
    return a > -d ? a : 0.0f;
}

// The arrays are passed in so that the same decoding serves both the current and the previous
// state.
float Gamepad::ButtonRead(const std::vector<float>& buttons, const std::vector<float>& axes, int ref) const
{
    if (ref & 0x1000) return HalfAxis(axes, ref);
    return Gamepad_At(buttons, ref);
}

bool Gamepad::ButtonDown(int ref) const
{
    if (ref < 0) return false;
    // Without this check a missing button, which reads 0, would count as down when the threshold
    // is 0.
    if (!(ref & 0x1000) && ref >= m_buttonCount) return false;
    return ButtonRead(m_buttons, m_axes, ref) >= m_buttonThreshold;
}

bool Gamepad::ButtonPressed(int ref) const
{
    if (ref < 0) return false;
    if (!(ref & 0x1000) && ref >= m_buttonCount) return false;
    // True only for the update in which the value crosses the threshold: with 0.5, going from 0.3
    // to 0.6 is a press, and staying at 0.6 is not. Reaching the threshold exactly counts as down.
    return ButtonRead(m_buttons, m_axes, ref) >= m_buttonThreshold &&
           ButtonRead(m_prevButtons, m_prevAxes, ref) < m_buttonThreshold;
}

bool Gamepad::ButtonReleased(int ref) const
{
    if (ref < 0) return false;
    if (!(ref & 0x1000) && ref >= m_buttonCount) return false;
    return ButtonRead(m_buttons, m_axes, ref) < m_buttonThreshold &&
           ButtonRead(m_prevButtons, m_prevAxes, ref) >= m_buttonThreshold;
}

// Gives the analogue value without applying the threshold.
float Gamepad::ButtonValue(int ref) const
{
    if (ref < 0) return 0;
    if (!(ref & 0x1000) && ref >= m_buttonCount) return 0;
    return ButtonRead(m_buttons, m_axes, ref);
}

float Gamepad::AxisValue(int ref) const
{
    if (ref < 0) return 0;
    // A button read as an axis returns at once, so neither the dead zone nor the inversion applies
    // to it.
    if (ref & 0x1000) return Gamepad_At(m_buttons, ref & ~0x1000);
    float s = 1;
    if (ref & 0x8000) {
        s = -1;
        ref &= ~0x8000;
    }
    if (ref >= m_axisCount) return 0;
    float v = m_axes[size_t(ref)];
    const float d = m_axisDeadZone;
    // What lies outside the dead zone is stretched back to the full range: with d = 0.2, 0.6
    // becomes (0.6 - 0.2) / 0.8 = 0.5 and 1 stays 1. A dead zone of 1 or more would make the
    // divisor zero or negative, so it gives full deflection instead.
    if (d > 0) {
        if (std::fabs(v) < d)
            v = 0;
        else if (d >= 1)
            v = v >= 0 ? 1.0f : -1.0f;
        else
            v = (v < 0 ? -1.0f : 1.0f) * (std::fabs(v) - d) / (1 - d);
    }
    return v * s;
}

int32_t Gamepad::HatValue(int hat) const
{
    return hat >= 0 && hat < m_hatCount ? m_hats[size_t(hat)] : 0;
}

void Gamepad::Update(const float* buttons, const float* axes)
{
    // The copy is made even when the new arrays are null; the two states are then equal and no
    // press or release is seen.
    m_prevButtons = m_buttons;
    m_prevAxes = m_axes;
    // The array must hold at least m_buttonCount values, so Resize has to come before an update
    // with a new count.
    if (buttons) m_buttons.assign(buttons, buttons + m_buttonCount);
    if (axes) m_axes.assign(axes, axes + m_axisCount);
}

void Gamepad::UpdateWithHats(const float* buttons, const float* axes, const int32_t* hats)
{
    Update(buttons, axes);
    m_prevHats = m_hats;
    if (hats) m_hats.assign(hats, hats + m_hatCount);
}

void Gamepad::Resize(int buttons, int axes)
{
    buttons = buttons > 0 ? buttons : 0;
    axes = axes > 0 ? axes : 0;
    // Controls that remain keep their values, and added ones start at 0 in both states, so growing
    // the pad causes no press.
    if (buttons != m_buttonCount) {
        m_buttonCount = buttons;
        m_buttons.resize(size_t(buttons), 0.0f);
        m_prevButtons.resize(size_t(buttons), 0.0f);
    }
    if (axes != m_axisCount) {
        m_axisCount = axes;
        m_axes.resize(size_t(axes), 0.0f);
        m_prevAxes.resize(size_t(axes), 0.0f);
    }
}

void Gamepad::ResizeWithHats(int buttons, int axes, int hats)
{
    Resize(buttons, axes);
    hats = hats > 0 ? hats : 0;
    if (hats != m_hatCount) {
        m_hatCount = hats;
        m_hats.resize(size_t(hats), 0);
        m_prevHats.resize(size_t(hats), 0);
    }
}

// Both states are cleared together, so a button held at that moment does not report a release
// under a positive threshold.
void Gamepad::Reset()
{
    for (auto* v : {&m_prevButtons, &m_buttons, &m_axes, &m_prevAxes})
        for (float& f : *v) f = 0;
    for (auto* v : {&m_hats, &m_prevHats})
        for (int32_t& h : *v) h = 0;
}

void Gamepad::SetConnected(bool connected)
{
    const bool was = m_connected;
    m_connected = connected;
    // The slot is looked up now, so the pad has to be in the table already or the event carries
    // -1. Setting the same state again queues nothing.
    if (was != connected) Gamepad_QueueEvent(connected, Gamepad_SlotOf(this));
    if (!m_connected) Reset();
}

void Gamepad::SetDescription(const char* text)
{
    if (!text) return;
    std::string t(text);
    // The cut is made at 511 bytes, not characters.
    if (t.size() > 511) t.resize(511);
    if (t != m_description) m_description = t;
}

void Gamepad::SetGUID(const uint8_t bytes[16])
{
    m_guid = GamepadMapping_GuidText(bytes);
    // This also drops a mapping set from text; the database's answer replaces it.
    FreeMapping();
    m_mapping = GamepadMapping_Find(bytes);
}

void Gamepad::SetMappingString(const char* text)
{
    // The old mapping goes before the parse, so text that does not parse leaves the pad with none.
    FreeMapping();
    m_mapping = GamepadMapping_ParseString(text);
    // Marks the mapping as the pad's own, which makes FreeMapping delete it.
    if (m_mapping) m_mapping->database = false;
}

std::string Gamepad::GetMappingString() const
{
    return m_mapping ? GamepadMapping_ToString(*m_mapping) : std::string();
}

void Gamepad::RemoveMapping()
{
    FreeMapping();
}

RValue* Gamepad::FindOption(const char*)
{
    return nullptr;
}

// Always false, since FindOption knows no names.
bool Gamepad::SetOption(const char* name, const RValue&)
{
    return FindOption(name) != nullptr;
}

// The strengths are only clamped to 0..1 and stored, for a reader to fetch through VibrationLeft
// and VibrationRight.
void Gamepad::SetVibration(float left, float right)
{
    auto clamp01 = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    m_vibrationLeft = clamp01(left);
    m_vibrationRight = clamp01(right);
}

int Gamepad_Count()
{
    return int(Gamepad_table.size());
}

Gamepad* Gamepad_Get(int slot)
{
    return slot >= 0 && slot < Gamepad_Count() ? Gamepad_table[size_t(slot)] : nullptr;
}

void Gamepad_SetCount(int n)
{
    g_debugConsole->Output("Attempting to set gamepadcount to %d\n", n);
    if (n < 0) n = 0;
    if (n == Gamepad_Count()) return;
    Gamepad_table.resize(size_t(n), nullptr);
}

// The pointer that was in the slot is overwritten without being deleted; slots outside the table
// are ignored.
void Gamepad_SetSlot(int slot, Gamepad* pad)
{
    if (slot >= 0 && slot < Gamepad_Count()) Gamepad_table[size_t(slot)] = pad;
}

// A null pad matches the first empty slot, if there is one.
int Gamepad_SlotOf(const Gamepad* pad)
{
    for (size_t i = 0; i < Gamepad_table.size(); ++i)
        if (Gamepad_table[i] == pad) return int(i);
    return -1;
}

void Gamepad_QueueEvent(bool discovered, int slot)
{
    const int32_t map =
        DS_CreateMapWithEntries(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost",
                                "pad_index", double(slot), nullptr);
    // Nothing has to be waited for, so the record is marked ready and finished before it is
    // queued; its handler only hands over the map made above.
    auto* record = new HTTP_REQ_CONTEXT;
    record->m_ready = true;
    record->m_state = kAsyncStateFinished;
    record->m_handler = Gamepad_MakeEventMap;
    record->m_data = reinterpret_cast<void*>(intptr_t(map));
    Async_AddRequest(record);
}

void Gamepad_AnnounceAll()
{
    // Empty slots and pads that are not connected are passed over.
    for (int i = 0; i < Gamepad_Count(); ++i)
        if (Gamepad* pad = Gamepad_Get(i); pad && pad->Connected()) Gamepad_QueueEvent(true, i);
}
