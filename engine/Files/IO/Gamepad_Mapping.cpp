/*
 * Keeps a linked list of controller mappings, built from text rows that tie standard control names
 * to a device's axes, buttons and hats. Database text is cut into lines, a line becomes a mapping,
 * and the mapping goes in at the head of the list that the other functions share through
 * GamepadMapping_head. Lookup walks from the head, so rows added later win over earlier ones with
 * the same GUID and platform. GamepadMapping_InitDatabase relies on this: it loads its sources
 * from the weakest to the strongest. The list owns its mappings until GamepadMapping_FreeDatabase
 * deletes them.
 */
#include "Files/IO/Gamepad_Mapping.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSave.h"
#include "Main/Quillborn_Settings.h"
#include "os/Process.h"

#include <cstdlib>
#include <cstring>

// The position of a name here is the index of its entry in GamepadMapping::controls, for parsing
// and for writing. Code that applies a mapping uses the same numbers: 0 to 15 feed buttons, 16 to
// 19 feed the four stick axes, and 20 ("back") is one more button. Moving a name therefore changes
// what existing mappings do.
const char* const kGamepadControlNames[kGamepadControlCount] = {"a",
                                                                "b",
                                                                "x",
                                                                "y",
                                                                "leftshoulder",
                                                                "rightshoulder",
                                                                "lefttrigger",
                                                                "righttrigger",
                                                                "guide",
                                                                "start",
                                                                "leftstick",
                                                                "rightstick",
                                                                "dpup",
                                                                "dpdown",
                                                                "dpleft",
                                                                "dpright",
                                                                "leftx",
                                                                "lefty",
                                                                "rightx",
                                                                "righty",
                                                                "back"};

namespace {
// Newest mapping first, null when the database is empty. Nothing here takes a lock, so the list
// must stay on one thread.
GamepadMapping* GamepadMapping_head = nullptr;

// Compares without regard to case, so "platform:Linux" matches "linux" and a GUID written in
// capitals matches the lowercase text built from the device bytes.
bool GamepadMapping_SameText(const std::string& a, const char* b)
{
    // Folds just A to Z and leaves other bytes as they are, so the result does not depend on the
    // locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    // Both texts must end together. "left" against "leftx" stops at i = 4 with an 'x' still left
    // in b, so a mere prefix does not match.
    return i == a.size() && !b[i];
}

// Turns the value of a "platform" field into the number that GamepadMapping_Find compares. A name
// outside this list falls back to 0, the same code as "windows".
int32_t GamepadMapping_PlatformCode(const std::string& value)
{
    if (GamepadMapping_SameText(value, "windows")) return 0;
    if (GamepadMapping_SameText(value, "mac os x")) return 1;
    if (GamepadMapping_SameText(value, "linux")) return 6;
    if (GamepadMapping_SameText(value, "android")) return 4;
    return 0;
}

// The reverse of GamepadMapping_PlatformCode for writing a mapping out. The spelling may differ in
// case from the one that was read, which does no harm because names are compared without case.
const char* GamepadMapping_PlatformName(int32_t code)
{
    switch (code) {
        case 1:
            return "Mac OS X";
        case 4:
            return "android";
        case 6:
            return "linux";
        default:
            return "Windows";
    }
}

// Leading decimal digits as a number (0 when there are none); *end past them. Saturates
// rather than overflowing on a long run of digits.
int32_t GamepadMapping_Digits(const char* p, const char** end)
{
    // Held in 64 bits: the largest value that still gets another digit is 0x7FFFFFFE, and ten
    // times that plus 9 fits here but not in 32 bits.
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        // Once the limit is reached the digits stop counting but are still stepped over, so *end
        // lands behind the whole run and the caller can check what follows.
        if (n < 0x7FFFFFFF) n = n * 10 + (*p - '0');
        ++p;
    }
    if (end) *end = p;
    // For example "2147483649" leaves n at 2147483649, just above the limit, and comes back as
    // 2147483647.
    return int32_t(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
}

// Shared by both refusal paths of GamepadMapping_ParseValue. It receives the value with its sign,
// as it stood in the mapping text.
void GamepadMapping_Reject(const char* value)
{
    g_debugConsole->Output("Unable to parse gamepad mapping value - %s", value);
}
}  // namespace

// GamepadMapping_ParseString uses this as the default for rows without a platform field and
// GamepadMapping_Find uses it as the filter, so both must get the same number. It equals the code
// for "linux", which is what makes the built-in "platform:Linux" rows eligible.
int32_t GamepadMapping_SystemPlatform()
{
    return 6;  // os_type on this system
}

// Reads an optional sign, a kind letter and a number, plus a mask for hats. "b10" becomes button
// 10, "-a2" becomes axis 2 with modifiers 2, "+a3~" becomes axis 3 with modifiers 1 + 4 = 5, and
// "h0.4" becomes hat 0 with mask 4. The fields are written after the checks of their branch have
// passed, so a refused value changes nothing.
void GamepadMapping_ParseValue(GamepadControl& control, const char* value)
{
    // The sign is skipped on p while value keeps pointing at the full text for the error message.
    const char* p = value;
    int32_t modifiers = 0;
    if (*p == '+') {
        modifiers = 1;
        ++p;
    } else if (*p == '-') {
        modifiers = 2;
        ++p;
    }
    // A value that is empty or just a sign gives the terminator here. It matches none of the three
    // letters, so the test below stops before it looks at p[1].
    const char kind = *p;
    // Every read below stays inside the text: a value ends at its terminator.
    if ((kind != 'a' && kind != 'b' && kind != 'h') || !(p[1] >= '0' && p[1] <= '9')) {
        GamepadMapping_Reject(value);
        return;
    }
    const char* end = nullptr;
    // The test above has made sure of at least one digit, so a 0 here was really written as 0. For
    // hats, end must then point at the dot.
    const int32_t number = GamepadMapping_Digits(p + 1, &end);
    if (kind == 'a') {
        control.kind = kGamepadControlAxis;
        control.number = number;
        // Axes and buttons have no mask. Resetting it matters when a control is parsed a second
        // time after having been a hat.
        control.hatMask = -1;
        // The inversion mark counts right behind a one-digit axis number only.
        if (p[2] == '~') modifiers |= 4;
        control.modifiers = modifiers;
    } else if (kind == 'b') {
        control.kind = kGamepadControlButton;
        control.number = number;
        control.hatMask = -1;
        control.modifiers = modifiers;
    } else {
        // "h" hat digit "." mask
        if (*end != '.' || !(end[1] >= '0' && end[1] <= '9')) {
            // Reached for a hat without its mask, such as "h0" or "h0.". The control has not been
            // touched yet, so an earlier good value for it survives.
            GamepadMapping_Reject(value);
            return;
        }
        control.kind = kGamepadControlHat;
        control.number = number;
        // The mask is read as a decimal number and selects direction bits of the hat: in "h0.8"
        // the control is on while bit 8 of hat 0 is set.
        control.hatMask = GamepadMapping_Digits(end + 1, nullptr);
        control.modifiers = modifiers;
    }
}

// Splits one row at its commas: GUID, name, then "key:value" items in whatever order they come.
// Unknown keys and values that cannot be read cost just that item, while a missing second comma
// refuses the row. The result is not in the database yet; the caller must add it or delete it.
GamepadMapping* GamepadMapping_ParseString(const char* text)
{
    if (!text) return nullptr;
    // Both commas are looked for before anything is allocated, so the early returns have nothing
    // to free.
    const char* c1 = std::strchr(text, ',');
    if (!c1) return nullptr;
    const char* c2 = std::strchr(c1 + 1, ',');
    if (!c2) return nullptr;
    auto* m = new GamepadMapping;
    // Stands unless a platform field replaces it below, so a row that names no platform counts as
    // one for this system.
    m->platform = GamepadMapping_SystemPlatform();
    // The GUID is copied as written, with no check of its length or digits. A malformed one simply
    // matches no device in GamepadMapping_Find.
    m->guid.assign(text, size_t(c1 - text));
    m->name.assign(c1 + 1, size_t(c2 - c1 - 1));
    const char* p = c2 + 1;
    // Runs to the terminator. A trailing comma, as in the built-in rows, leaves p on the
    // terminator and adds no extra item.
    while (*p) {
        const char* comma = std::strchr(p, ',');
        // Copies the item, which gives GamepadMapping_ParseValue a terminated string that ends at
        // the comma. Without the copy, digits and marks could not be told from the rest of the row
        // so simply.
        const std::string item = comma ? std::string(p, size_t(comma - p)) : std::string(p);
        // Moves on before the item is examined, so the continue statements below cannot loop on
        // the same item.
        p = comma ? comma + 1 : p + std::strlen(p);
        if (item.empty()) continue;
        const size_t colon = item.find(':');
        // Controls read up to this point are kept and the mapping is still returned.
        if (colon == std::string::npos) break;  // the mapping ends here
        // Cut at the first colon, so "dpup:h0.1" gives the key "dpup" and the value "h0.1".
        const std::string key = item.substr(0, colon), value = item.substr(colon + 1);
        if (GamepadMapping_SameText(key, "platform")) {
            // If the field is repeated, the last one counts.
            m->platform = GamepadMapping_PlatformCode(value);
            continue;
        }
        // Some rows leave a control out by writing "guide:" with nothing behind it. Skipping it
        // here keeps the control at kGamepadControlNone and avoids an error message for a legal
        // row.
        if (value.empty()) continue;
        // A key that matches no name falls out of the loop without a message, so rows with extra
        // fields still load.
        for (int i = 0; i < kGamepadControlCount; ++i)
            if (GamepadMapping_SameText(key, kGamepadControlNames[i])) {
                // A control named twice takes the last readable value. The built-in "Mayflash Wii
                // Classic Controller" row gives dpup as h0.1 and later as b11, and ends up with
                // button 11.
                GamepadMapping_ParseValue(m->controls[i], value.c_str());
                break;
            }
    }
    return m;
}

// Accepts null, so the result of GamepadMapping_ParseString can be passed straight in. A mapping
// must be added once only: adding the current head again would make it point at itself, and a walk
// of the list would not end.
void GamepadMapping_AddToDatabase(GamepadMapping* mapping)
{
    if (!mapping) return;
    // Marks the mapping as belonging to the list, which tells other holders of the pointer not to
    // delete it.
    mapping->database = true;
    // Linking at the front is what gives later rows priority in GamepadMapping_Find.
    mapping->next = GamepadMapping_head;
    GamepadMapping_head = mapping;
}

// The start for walking the list through next. The pointer is borrowed and dies with
// GamepadMapping_FreeDatabase.
GamepadMapping* GamepadMapping_DatabaseHead()
{
    return GamepadMapping_head;
}

// Works on a byte range: each read of text is guarded by length, so a file buffer needs no
// terminator. The count covers rows that were added, including those for other platforms, but not
// comments or refused lines.
int GamepadMapping_ParseDatabase(const char* text, size_t length)
{
    if (!text) return 0;
    int added = 0;
    size_t i = 0;
    // Line ends are skipped in runs, so an empty line can come up only at the very start of the
    // text. That one is still handed to the parser, which refuses and reports it.
    bool first = true;
    while (i < length) {
        // i and end bound the current line. Each pass moves forward: either the line has
        // characters, or text[i] is itself a line end and the run below steps over it.
        size_t end = i;
        while (end < length && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
        // A zero byte ends a line too, so the copied line holds none and c_str() below shows the
        // parser all of it. "\r\n" likewise counts as one end, not as two lines.
        const std::string line(text + i, end - i);
        // A run of line-end characters is one line end.
        size_t next = end;
        while (next < length && (text[next] == '\r' || text[next] == '\n' || text[next] == '\0')) ++next;
        if (line.empty() && !first) {
            i = next;
            continue;
        }
        first = false;
        if (!line.empty() && line[0] == '#') {
            i = next;
            continue;
        }
        if (GamepadMapping* m = GamepadMapping_ParseString(line.c_str())) {
            // Rows are pushed one by one, so the last row of a text ends up in front of the
            // earlier ones.
            GamepadMapping_AddToDatabase(m);
            ++added;
        } else {
            // One bad line is reported and skipped; the rows around it still load.
            g_debugConsole->Output("Unable to parse mapping string - %s\n", line.c_str());
        }
        i = next;
    }
    return added;
}

// The save area comes first, so a player's own file replaces the bundled one instead of being
// merged with it. If the saved file exists but yields no bytes, the bundled one is not tried and
// the answer is 0.
int GamepadMapping_LoadFile(const char* fileName)
{
    if (!fileName || !*fileName) return 0;
    size_t size = 0;
    char* bytes = nullptr;
    if (LoadSave_SaveFileExists(fileName))
        bytes = LoadSave_ReadSaveFile(fileName, &size);
    else if (LoadSave_BundleFileExists(fileName))
        bytes = LoadSave_ReadBundleFile(fileName, &size);
    if (!bytes) return 0;
    // A count of 0 can mean that there was no file, or that the file held no usable row.
    const int added = GamepadMapping_ParseDatabase(bytes, size);
    // The buffer can go now because the mappings hold their own std::string copies of the GUID and
    // name.
    VM_Free(bytes);
    return added;
}

// Writes the bytes in order as 32 lowercase hex digits, the form used for GUIDs in the database
// rows.
std::string GamepadMapping_GuidText(const uint8_t guid[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // High half first: the byte 0x8f gives '8' and then 'f'.
        out += kHex[guid[i] >> 4];
        out += kHex[guid[i] & 15];
    }
    return out;
}

// Walks the list from the newest row and returns the first match for both platform and GUID. Two
// built-in rows share the GUID beginning 79000600; "NGS Phantom" comes later in the text than
// "G-Shark GS-GP702", so it is the one found. The mapping still belongs to the database.
GamepadMapping* GamepadMapping_Find(const uint8_t guid[16])
{
    const std::string text = GamepadMapping_GuidText(guid);
    const int32_t platform = GamepadMapping_SystemPlatform();
    // Rows for other platforms stay in the list and are passed over here, so the same device may
    // have a row for each system.
    for (GamepadMapping* m = GamepadMapping_head; m; m = m->next)
        if (m->platform == platform && GamepadMapping_SameText(m->guid, text.c_str())) return m;
    return nullptr;
}

// Writes the platform first and then the controls in table order, whatever order the source row
// had. Every field ends in a comma, for example "a:b0,b:b1,".
std::string GamepadMapping_ToString(const GamepadMapping& m)
{
    std::string out = m.guid + "," + m.name + ",platform:" + GamepadMapping_PlatformName(m.platform) + ",";
    for (int i = 0; i < kGamepadControlCount; ++i) {
        const GamepadControl& c = m.controls[i];
        // Controls that were absent or left empty are omitted, so reading the text back leaves
        // them unset too.
        if (c.kind == kGamepadControlNone) continue;
        out += kGamepadControlNames[i];
        out += ':';
        if (c.kind == kGamepadControlAxis)
            out += "a" + std::to_string(c.number);
        else if (c.kind == kGamepadControlButton)
            out += "b" + std::to_string(c.number);
        else
            out += "h" + std::to_string(c.number) + "." + std::to_string(c.hatMask);
        out += ',';
    }
    return out;
}

// The order of the three sources sets their priority: a row from the environment is found before
// one from the file, and that before a built-in one. A second call without
// GamepadMapping_FreeDatabase would add the rows again.
void GamepadMapping_InitDatabase()
{
    // Must come first, so that whatever follows can override a built-in row that has the same
    // GUID.
    GamepadMapping_ParseDatabase(kGamepadBuiltinDatabase, std::strlen(kGamepadBuiltinDatabase));
    // The file lives beside a game: without one there is nowhere to look.
    if (g_loader.image) GamepadMapping_LoadFile("gamecontrollerdb.txt");
    const std::string env = Process_GetEnv("SDL_GAMECONTROLLERCONFIG");
    // The variable is taken as a single mapping and not split into lines. Text that cannot be
    // parsed gives null, which the add function ignores.
    if (!env.empty()) GamepadMapping_AddToDatabase(GamepadMapping_ParseString(env.c_str()));
}

// Deletes the mappings and leaves an empty list, ready for another GamepadMapping_InitDatabase.
// Pointers obtained from the list are invalid afterwards, so whoever uses one must drop it first.
void GamepadMapping_FreeDatabase()
{
    while (GamepadMapping* m = GamepadMapping_head) {
        // The head moves on before the delete, because next lies inside the object being freed.
        GamepadMapping_head = m->next;
        delete m;
    }
}

// The built-in rows: product ids (vendor and product, little-endian, then six zero bytes and
// "PIDVID") of common controllers, laid out as standard pads.
const char* const kGamepadBuiltinDatabase =
    "# Linux - product ids\n"
    "8f0e1200000000000000504944564944,Acme,platform:Linux,x:b2,a:b0,b:b1,y:b3,back:b8,start:b9,dpleft:h0.8,"
    "dpdown:h0.4,dpright:h0.2,dpup:h0.1,leftshoulder:b4,lefttrigger:b5,rightshoulder:b6,righttrigger:b7,"
    "leftstick:b10,rightstick:b11,leftx:a0,lefty:a1,rightx:a3,righty:a2,\n"
    "341a3608000000000000504944564944,Afterglow PS3 "
    "Controller,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "ffff0000000000000000504944564944,GameStop "
    "Gamepad,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "6d0416c2000000000000504944564944,Generic DirectInput "
    "Controller,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "0d0f6e00000000000000504944564944,HORIPAD "
    "4,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "6d0419c2000000000000504944564944,Logitech F710 "
    "Gamepad,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "88880803000000000000504944564944,PS3 "
    "Controller,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "4c056802000000000000504944564944,PS3 "
    "Controller,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "25090500000000000000504944564944,PS3 "
    "DualShock,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "4c05c405000000000000504944564944,Sony DualShock "
    "4,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "4c05cc09000000000000504944564944,Sony DualShock "
    "4,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "4c05a00b000000000000504944564944,Sony DualShock 4 Wireless "
    "Adaptor,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "6d0418c2000000000000504944564944,Logitech RumblePad 2 "
    "USB,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "36280100000000000000504944564944,OUYA "
    "Controller,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "4f0400b3000000000000504944564944,Thrustmaster Firestorm Dual "
    "Power,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "00f00300000000000000504944564944,RetroUSB.com "
    "RetroPad,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "00f0f100000000000000504944564944,RetroUSB.com Super "
    "RetroPort,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "28040140000000000000504944564944,GamePad Pro "
    "USB,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "ff113133000000000000504944564944,SVEN "
    "X-PAD,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "8f0e0300000000000000504944564944,Piranha "
    "xtreme,a:b2,b:b1,x:b3,y:b0,back:b8,guide:,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "8f0e0d31000000000000504944564944,Multilaser JS071 "
    "USB,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "10080300000000000000504944564944,PS2 "
    "USB,a:b2,b:b1,x:b3,y:b0,back:b8,guide:,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "79000600000000000000504944564944,G-Shark "
    "GS-GP702,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "4b12014d000000000000504944564944,NYKO "
    "AIRFLO,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "d6206dca000000000000504944564944,PowerA Pro "
    "Ex,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "a3060cff000000000000504944564944,Saitek "
    "P2500,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "4f0415b3000000000000504944564944,Thrustmaster Dual Analog "
    "3.2,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "6f0e1e01000000000000504944564944,Rock Candy Gamepad for "
    "PS3,a:b1,b:b2,x:b0,y:b3,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a5,platform:Linux,\n"
    "83056020000000000000504944564944,iBuffalo USB 2-axis 8-button "
    "Gamepad,a:b1,b:b0,y:b2,x:b3,start:b7,back:b6,leftshoulder:b4,rightshoulder:b5,leftx:a0,lefty:a1,"
    "platform:Linux,\n"
    "10080100000000000000504944564944,PS1 "
    "USB,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "49190204000000000000504944564944,Ipega "
    "PG-9023,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "4f0423b3000000000000504944564944,Dual Trigger "
    "3-in-1,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "0d0f4900000000000000504944564944,Hatsune Miku Sho "
    "Controller,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "79004318000000000000504944564944,Mayflash GameCube Controller "
    "Adapter,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "79000018000000000000504944564944,Mayflash WiiU Pro Game Controller Adapter "
    "(DInput),a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "2509e803000000000000504944564944,Mayflash Wii Classic "
    "Controller,a:b1,b:b0,x:b3,y:b2,back:b8,guide:b10,start:b9,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,"
    "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:b11,dpdown:b13,dpleft:b12,dpright:b14,leftx:a0,lefty:a1,"
    "rightx:a2,righty:a3,lefttrigger:b6,righttrigger:b7,platform:Linux,\n"
    "300f1001000000000000504944564944,Saitek P480 Rumble "
    "Pad,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "10280900000000000000504944564944,8Bitdo SFC30 "
    "GamePad,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "63252305000000000000504944564944,USB Vibration Joystick "
    "(BM),a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "20380900000000000000504944564944,8Bitdo NES30 PRO "
    "Wireless,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "02200090000000000000504944564944,8Bitdo NES30 PRO "
    "USB,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "ff113133000000000000504944564944,Gembird "
    "JPD-DualForce,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:"
    "h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "341a0108000000000000504944564944,EXEQ RF USB Gamepad "
    "8206,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "c0111352000000000000504944564944,Battalife "
    "Joystick,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "100801e5000000000000504944564944,NEXT Classic USB Game "
    "Controller,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "79000600000000000000504944564944,NGS "
    "Phantom,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n"
    "7e050920000000000000504944564944,Nintendo Switch Pro "
    "Controller,a:b2,b:b1,x:b3,y:b0,back:b8,guide:b12,start:b9,leftshoulder:b4,rightshoulder:b5,lefttrigger:"
    "b6,righttrigger:b7,leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3,platform:Linux,\n";
