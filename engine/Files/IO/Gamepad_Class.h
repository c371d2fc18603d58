#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GamepadMapping;
struct RValue;

// One gamepad slot's device model: the back ends write values into it once per step, the
// built-ins read it. Buttons 0..1, axes -1..1, hats as direction bits (1 up, 2 right, 4 down,
// 8 left). Main thread only.
//
// Control references: negative reads nothing; n is button or axis n; 0x1000 + n reads half of
// axis n as a button (0x2000 the negative half, 0x4000 ignored) or button n as an axis;
// 0x8000 + n reads axis n inverted.
class Gamepad
{
public:
    Gamepad(int buttons, int axes);
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    int ButtonCount() const { return m_connected ? m_buttonCount : 0; }
    int AxisCount() const { return m_connected ? m_axisCount : 0; }
    int HatCount() const { return m_connected ? m_hatCount : 0; }
    bool ButtonDown(int ref) const;
    bool ButtonPressed(int ref) const;
    bool ButtonReleased(int ref) const;
    float ButtonValue(int ref) const;
    float AxisValue(int ref) const;
    int32_t HatValue(int hat) const;

    // Previous values <- current values, then the new ones (each may be null).
    void Update(const float* buttons, const float* axes);
    void UpdateWithHats(const float* buttons, const float* axes, const int32_t* hats);
    void Resize(int buttons, int axes);
    void ResizeWithHats(int buttons, int axes, int hats);
    void Reset();

    // Queues "gamepad discovered" or "gamepad lost" when the flag changes; a pad that is not
    // connected reads all zeros.
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    void SetDescription(const char* text);
    const std::string& Description() const { return m_description; }
    // The device's 16-byte product id: its text and the database's mapping for it.
    void SetGUID(const uint8_t bytes[16]);
    const char* GetGUID() const { return m_guid.empty() ? nullptr : m_guid.c_str(); }
    // A mapping parsed from the text (none when it does not parse), owned by the pad.
    void SetMappingString(const char* text);
    std::string GetMappingString() const;  // empty when the pad has no mapping
    const GamepadMapping* Mapping() const { return m_mapping; }
    void RemoveMapping();

    // Named per-pad options: none exist on this system.
    RValue* FindOption(const char* name);
    bool SetOption(const char* name, const RValue& value);
    void SetColour(uint32_t) {}
    void SetVibration(float left, float right);
    float VibrationLeft() const { return m_vibrationLeft; }
    float VibrationRight() const { return m_vibrationRight; }

    float m_buttonThreshold = 0.5f;
    float m_axisDeadZone = 0;

private:
    float HalfAxis(const std::vector<float>& axes, int ref) const;
    float ButtonRead(const std::vector<float>& buttons, const std::vector<float>& axes, int ref) const;
    void FreeMapping();

    bool m_connected = false;
    int m_buttonCount = 0, m_axisCount = 0, m_hatCount = 0;
    std::vector<float> m_prevButtons, m_buttons, m_axes, m_prevAxes;
    std::vector<int32_t> m_hats, m_prevHats;
    GamepadMapping* m_mapping = nullptr;
    std::string m_guid;
    float m_vibrationLeft = 0, m_vibrationRight = 0;
    std::string m_description;
};

// The pad table: slots 0 to 3 console-class pads, 4 to 11 other controllers.
int Gamepad_Count();
Gamepad* Gamepad_Get(int slot);  // null outside the table or for an empty slot
// Resizes the table (new slots empty); the pads of dropped slots are the caller's.
void Gamepad_SetCount(int n);
void Gamepad_SetSlot(int slot, Gamepad* pad);
int Gamepad_SlotOf(const Gamepad* pad);  // -1 when not in the table
// Queues "gamepad discovered" for every connected pad (after a game restart).
void Gamepad_AnnounceAll();
// The async system event for a pad's arrival or loss.
void Gamepad_QueueEvent(bool discovered, int slot);
