/*
 * Parses a line-based input script into window events and turns them into fixed-size input
 * records. Replay_Build owns the loop: HarnessReplay_Line reads one directive, events go to
 * Window_HandleEvent, and each step latches the pending input with IO_StartFrame and appends the
 * encoded IO_State. The window and IO state are shared by the whole process, so they are reset
 * before the first line, and IO_End runs on success and on a bad line alike.
 */
#include "harness/Harness_Replay.h"

#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_State.h"
#include "os/Window.h"

#include <cstdlib>
#include <sstream>

namespace {
// Whole-word decimal parse: "12x" stops at the x and fails, "-3" passes. out is written only on
// success.
bool HarnessReplay_Int(const std::string& word, int& out)
{
    // strtol on an empty word would also stop at the terminator and pass as 0.
    if (word.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end) return false;
    out = int(v);
    return true;
}

bool HarnessReplay_Key(const std::string& word, int& key)
{
    // A single digit names the character, not the number: "5" gives 53, while "05" falls through
    // to the number parse and gives 5. A lower-case letter fails both.
    if (word.size() == 1 && ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= '0' && word[0] <= '9'))) {
        key = word[0];
        return true;
    }
    return HarnessReplay_Int(word, key) && key >= 0 && key <= 255;
}

bool HarnessReplay_Button(const std::string& word, int& button)
{
    if (word == "left")
        button = 1;
    else if (word == "right")
        button = 2;
    else if (word == "middle")
        button = 3;
    else if (!HarnessReplay_Int(word, button) || button < 1 || button > 3)
        return false;
    return true;
}

// One directive; false when it cannot be read.
bool HarnessReplay_Line(const std::string& line, int& steps, TWindowEvent& event, bool& isEvent)
{
    std::istringstream in(line);
    std::string verb, what;
    in >> verb >> what;
    // Only step clears this, so each other verb counts as an event.
    isEvent = true;
    event = TWindowEvent();
    if (verb == "step") {
        isEvent = false;
        steps = 1;
        // "step 0" is accepted and writes no record; events before it stay pending for the next
        // step.
        return what.empty() || (HarnessReplay_Int(what, steps) && steps >= 0);
    }
    if (verb == "text") {
        event.kind = TWindowEvent::Text;
        // Cuts "text" and the one separator after it, so further blanks inside the text survive
        // the word-wise reading above.
        event.text = line.size() > 5 ? line.substr(5) : "";
        return true;
    }
    if (verb == "key") {
        std::string key, extra;
        in >> key >> extra;
        // The kind is set before the word is checked; a wrong word makes the return false and the
        // caller drops the event.
        event.kind = what == "down" ? TWindowEvent::KeyDown : TWindowEvent::KeyUp;
        event.repeat = extra == "repeat";
        return (what == "down" || what == "up") && HarnessReplay_Key(key, event.key) &&
               (extra.empty() || event.repeat);
    }
    if (verb == "wheel") {
        event.kind = TWindowEvent::MouseWheel;
        event.b = what == "up" ? 1 : -1;
        return what == "up" || what == "down";
    }
    if (verb == "mouse") {
        std::string a, b, c;
        in >> a >> b >> c;
        if (what == "move") {
            event.kind = TWindowEvent::MouseMove;
            return HarnessReplay_Int(a, event.a) && HarnessReplay_Int(b, event.b) && c.empty();
        }
        event.kind = what == "down" ? TWindowEvent::MouseDown : TWindowEvent::MouseUp;
        return (what == "down" || what == "up") && HarnessReplay_Button(a, event.button) &&
               HarnessReplay_Int(b, event.a) && HarnessReplay_Int(c, event.b);
    }
    return false;
}
}  // namespace

bool Replay_Build(const std::string& script, std::vector<uint8_t>& out, std::string& why)
{
    out.clear();
    Window_ResetState();
    IO_Init();
    // The first latch drops what came before it, as at a game's start.
    IO_StartFrame();
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    size_t records = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        line = line.substr(first);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        int steps = 0;
        bool isEvent = false;
        TWindowEvent event;
        if (!HarnessReplay_Line(line, steps, event, isEvent)) {
            why = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            IO_End();
            return false;
        }
        if (isEvent) {
            Window_HandleEvent(event);
            // An event writes nothing itself: it shows up in the record of the next step, and
            // events after the last step reach no record.
            continue;
        }
        for (int i = 0; i < steps; ++i) {
            IO_StartFrame();
            uint8_t record[kInputRecordSize];
            IO_EncodeRecord(IO_State(), record);
            out.insert(out.end(), record, record + kInputRecordSize);
            ++records;
        }
    }
    IO_End();
    // Every record must read back as itself, in the file's fixed layout.
    if (out.size() != records * kInputRecordSize) {
        why = "the output is not a whole number of records";
        return false;
    }
    for (size_t i = 0; i < records; ++i) {
        TInputState state;
        // Compares encoded bytes rather than state fields, so a value that decoding loses or
        // changes shows up as a difference.
        IO_DecodeRecord(&out[i * kInputRecordSize], state);
        uint8_t again[kInputRecordSize];
        IO_EncodeRecord(state, again);
        if (!std::equal(again, again + kInputRecordSize, out.begin() + long(i * kInputRecordSize))) {
            why = "record " + std::to_string(i) + " does not read back as written";
            return false;
        }
    }
    return true;
}
