/*
 * Keeps a log of input, one fixed-size binary record per frame, and feeds it back later.
 * IO_OpenRecordFile picks recording or playback from the runner settings and opens the file; after
 * that IO_RecordWriteFrame encodes the shared state from IO_State() and appends it, or
 * IO_PlaybackReadFrame decodes the next record into that same state. Records carry no field tags,
 * so encoder and decoder must handle the same fields in the same order.
 */
#include "Files/IO/IO_State.h"

#include "Files/IO/LoadSave.h"
#include "Main/Quillborn_Settings.h"

#include <cstdio>
#include <cstring>

namespace {
std::FILE* IORecord_file = nullptr;
bool IORecord_recording = false, IORecord_playing = false;

// Stores the lowest byte first whatever the host's byte order, so 0x11223344 becomes 44 33 22 11.
// The pointer is taken by reference and ends just past the value, ready for the next field.
void IORecord_Put32(uint8_t*& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) *out++ = uint8_t(v >> (8 * i));
}
uint32_t IORecord_Get32(const uint8_t*& in)
{
    uint32_t v = 0;
    // The byte is widened before the shift: as a plain int, 0x80 or more moved up by 24 would run
    // into the sign bit.
    for (int i = 0; i < 4; ++i) v |= uint32_t(*in++) << (8 * i);
    return v;
}
void IORecord_PutBytes(uint8_t*& out, const uint8_t* from, size_t n)
{
    std::memcpy(out, from, n);
    out += n;
}
void IORecord_GetBytes(const uint8_t*& in, uint8_t* to, size_t n)
{
    std::memcpy(to, in, n);
    in += n;
}
}  // namespace

bool IO_IsPlayingBack()
{
    return IORecord_playing;
}
bool IO_IsRecording()
{
    return IORecord_recording;
}

// Signed fields pass through uint32_t, so -1 is stored as FF FF FF FF and comes back as -1. The
// sizes written here must add up to kInputRecordSize: a new field needs a larger constant and a
// matching read in IO_DecodeRecord.
void IO_EncodeRecord(const TInputState& s, uint8_t out[kInputRecordSize])
{
    const TInputCopy& f = s.frame;
    uint8_t* p = out;
    IORecord_Put32(p, uint32_t(f.lastChar));
    for (uint32_t c : f.text) IORecord_Put32(p, c);
    IORecord_Put32(p, uint32_t(f.lastKey));
    IORecord_Put32(p, uint32_t(f.currentKey));
    IORecord_PutBytes(p, f.keyDown, sizeof f.keyDown);
    IORecord_PutBytes(p, f.keyReleased, sizeof f.keyReleased);
    IORecord_PutBytes(p, f.keyPressed, sizeof f.keyPressed);
    for (int32_t b : f.lastButton) IORecord_Put32(p, uint32_t(b));
    for (int32_t b : f.button) IORecord_Put32(p, uint32_t(b));
    IORecord_PutBytes(p, f.mouseDown, sizeof f.mouseDown);
    IORecord_PutBytes(p, f.mouseReleased, sizeof f.mouseReleased);
    IORecord_PutBytes(p, f.mousePressed, sizeof f.mousePressed);
    IORecord_PutBytes(p, f.wheelUp, sizeof f.wheelUp);
    IORecord_PutBytes(p, f.wheelDown, sizeof f.wheelDown);
    IORecord_Put32(p, uint32_t(s.cursorScreenX));
    IORecord_Put32(p, uint32_t(s.cursorScreenY));
    IORecord_Put32(p, uint32_t(s.recordedMouseX));
    IORecord_Put32(p, uint32_t(s.recordedMouseY));
}

void IO_DecodeRecord(const uint8_t in[kInputRecordSize], TInputState& s)
{
    TInputCopy& f = s.frame;
    const uint8_t* p = in;
    f.lastChar = int32_t(IORecord_Get32(p));
    for (uint32_t& c : f.text) c = IORecord_Get32(p);
    // A damaged record must still leave a terminated text.
    f.text[kInputTextMax] = 0;
    f.lastKey = int32_t(IORecord_Get32(p));
    f.currentKey = int32_t(IORecord_Get32(p));
    IORecord_GetBytes(p, f.keyDown, sizeof f.keyDown);
    IORecord_GetBytes(p, f.keyReleased, sizeof f.keyReleased);
    IORecord_GetBytes(p, f.keyPressed, sizeof f.keyPressed);
    for (int32_t& b : f.lastButton) b = int32_t(IORecord_Get32(p));
    for (int32_t& b : f.button) b = int32_t(IORecord_Get32(p));
    IORecord_GetBytes(p, f.mouseDown, sizeof f.mouseDown);
    IORecord_GetBytes(p, f.mouseReleased, sizeof f.mouseReleased);
    IORecord_GetBytes(p, f.mousePressed, sizeof f.mousePressed);
    IORecord_GetBytes(p, f.wheelUp, sizeof f.wheelUp);
    IORecord_GetBytes(p, f.wheelDown, sizeof f.wheelDown);
    s.cursorScreenX = int32_t(IORecord_Get32(p));
    s.cursorScreenY = int32_t(IORecord_Get32(p));
    s.recordedMouseX = int32_t(IORecord_Get32(p));
    s.recordedMouseY = int32_t(IORecord_Get32(p));
}

void IO_OpenRecordFile()
{
    IO_CloseRecordFile();
    TRunnerSettings& settings = g_runnerSettings;
    IORecord_recording = settings.recordFlag;
    IORecord_playing = settings.playbackFlag;
    if (!IORecord_recording && !IORecord_playing) return;
    // Playback wins when both flags are set, because the one file is opened either to be replayed
    // or to be written afresh.
    if (IORecord_playing) IORecord_recording = false;
    if (!settings.recordFile.empty())
        IORecord_file = LoadSave_OpenFile(settings.recordFile, IORecord_playing ? "rb" : "w+b");
    // An empty name and a failed open both end here, with neither mode reported as running.
    if (!IORecord_file) {
        IORecord_recording = IORecord_playing = false;
        return;
    }
    // setvbuf has to come before any other operation on the stream.
    std::setvbuf(IORecord_file, nullptr, _IONBF, 0);
}

void IO_CloseRecordFile()
{
    if (IORecord_file) std::fclose(IORecord_file);
    IORecord_file = nullptr;
    IORecord_recording = IORecord_playing = false;
}

void IO_PlaybackReadFrame()
{
    if (!IORecord_file) return;
    // Reading into a local array keeps a partial record out of the input state.
    uint8_t record[kInputRecordSize];
    // A short last record counts as the end of the file: the frame copy keeps its values.
    if (std::fread(record, 1, sizeof record, IORecord_file) != sizeof record) return;
    IO_DecodeRecord(record, IO_State());
}

void IO_RecordWriteFrame()
{
    if (!IORecord_file) return;
    uint8_t record[kInputRecordSize];
    IO_EncodeRecord(IO_State(), record);
    std::fwrite(record, 1, sizeof record, IORecord_file);
    std::fflush(IORecord_file);
}
