/*
 * Keeps 3D models as flat command lists and turns them into recordings, one per texture handle.
 * Commands come in through AddCommand, singly or from LoadFromText, and go out as text through
 * ToFileText and SaveToBuffer. Draw looks for the recording of its handle; without a usable one,
 * Record replays the list through the GR_3D calls with a new recorder installed, and Submit then
 * draws the result. A recording is a snapshot of the list, so a model has to be filled before its
 * first draw with a texture. The slot table owns the models, and each model owns its command block
 * and recordings.
 */
#include "Files/Graphics/Graphics_3D_Model.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Graphics_3D.h"
#include "Files/IO/LoadSave.h"
#include "Files/Math/Math_Convert.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Owned; null for a freed slot. The table is never destroyed: models are freed with the device
// (Model_FreeAll), and a process that ends without that still holds them, not a freed table.
std::vector<C3DModel*>& Graphics3DModel_slots = *new std::vector<C3DModel*>;

// The GPU texture a handle stands for now: none for -1 and for numbers that name nothing.
GPUTexture* Graphics3DModel_TextureOf(intptr_t handle)
{
    const TTextureHandle h = GR_Texture_ResolveHandle(handle);
    // Other kinds give null, which Draw compares like any other pointer: a recording made without
    // a texture stays usable for as long as the handle still names none.
    if (h.kind != ETextureHandle::Slot && h.kind != ETextureHandle::PageEntry) return nullptr;
    return GR_Texture_GetGPUTexture(h.slot);
}

// Whether the kind draws with the draw colour when replayed.
bool Graphics3DModel_UsesDrawColour(int kind)
{
    // Written as an exclusion, so shapes, uncoloured vertices and unknown kinds count as using the
    // draw colour. A new kind that carries its own colour must be added here, or Draw would
    // recolour its recordings.
    return !(kind == kModelPrimitiveBegin || kind == kModelPrimitiveEnd || kind == kModelVertexColour ||
             kind == kModelVertexTextureColour || kind == kModelVertexNormalColour ||
             kind == kModelVertexNormalTextureColour);
}

// Unpacks one command into its GR_3D call. The texture comes from the draw and not from the
// command, which lets one list serve several textures. The positions read with n() must be those
// Model_IsInteger names, because the values were stored in the union by its answer.
void Graphics3DModel_Replay(const ModelCommand& c, intptr_t texture)
{
    auto f = [&c](int i) { return c.p[i].f; };
    auto n = [&c](int i) { return c.p[i].i; };
    switch (c.kind) {
        case kModelPrimitiveBegin:
            // The primitive type is stored as a float, since Model_IsInteger names no whole number
            // for this kind, and is rounded back here.
            GR_3D_PrimitiveBegin(Math_RoundToInt32(double(f(0))), texture);
            break;
        case kModelPrimitiveEnd:
            GR_3D_PrimitiveEnd();
            break;
        case kModelVertex:
            GR_3D_Vertex(f(0), f(1), f(2));
            break;
        case kModelVertexColour:
            GR_3D_VertexColour(f(0), f(1), f(2), uint32_t(n(3)), f(4));
            break;
        case kModelVertexTexture:
            GR_3D_VertexTexture(f(0), f(1), f(2), f(3), f(4));
            break;
        case kModelVertexTextureColour:
            GR_3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), uint32_t(n(5)), f(6));
            break;
        case kModelVertexNormal:
            GR_3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5));
            break;
        case kModelVertexNormalColour:
            GR_3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), uint32_t(n(6)), f(7));
            break;
        case kModelVertexNormalTexture:
            GR_3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case kModelVertexNormalTextureColour:
            GR_3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), uint32_t(n(8)),
                                            f(9));
            break;
        case kModelBlock:
            GR_3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        case kModelCylinder:
            GR_3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
            break;
        case kModelCone:
            GR_3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
            break;
        case kModelEllipsoid:
            GR_3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8));
            break;
        case kModelWall:
            GR_3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        case kModelFloor:
            GR_3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        default:
            break;  // unknown kinds draw nothing
    }
}

double Graphics3DModel_Value(const ModelCommand& c, int i)
{
    // A double holds every int32 and every float exactly, so both text writers can format one type
    // without losing anything before the rounding to four decimals.
    return Model_IsInteger(c.kind, i) ? double(c.p[i].i) : double(c.p[i].f);
}

// The next line at *at: NUL, CR and LF before it are skipped, its own terminator consumed.
// False when only terminators are left.
bool Graphics3DModel_ReadLine(const char* data, size_t size, size_t& at, std::string& line)
{
    // Counting all three as terminators makes CR LF a single break. The LF and NUL that end a line
    // from SaveToBuffer likewise produce no empty line between commands.
    auto ends = [](char ch) { return ch == '\0' || ch == '\r' || ch == '\n'; };
    while (at < size && ends(data[at])) ++at;
    if (at >= size) return false;
    const size_t start = at;
    while (at < size && !ends(data[at])) ++at;
    line.assign(data + start, at - start);
    if (at < size) ++at;
    return true;
}
// A command line: a whole number, then up to ten numbers, read as far as they go (the values
// not found are left as they were). Each number is kept both ways, so that whole-number values
// keep every digit a float would lose. False when the line does not start with a whole number.
bool Graphics3DModel_ParseLine(const char* text, int& kind, float f[10], double d[10])
{
    char* end = nullptr;
    const long k = std::strtol(text, &end, 10);
    if (end == text) return false;
    // Where long has 64 bits a plain cast would wrap: 4294967306 would turn into 10, a block.
    // Clamped, it stays an unknown kind.
    kind = k > INT32_MAX ? INT32_MAX : k < INT32_MIN ? INT32_MIN : int(k);
    for (int i = 0; i < 10; ++i) {
        const char* at = end;
        const double value = std::strtod(at, &end);
        // strtod leaves end at its start when it converts nothing, so the first text that is not a
        // number ends the values.
        if (end == at) break;
        d[i] = value;
        // Parsed from the text again instead of narrowed from the double, so the float is rounded
        // only once.
        f[i] = std::strtof(at, nullptr);
    }
    return true;
}
}  // namespace

// Decides which union member is live for a value. AddCommand and LoadFromText store by it and
// Graphics3DModel_Value reads by it, so a change here must be matched in Graphics3DModel_Replay.
// In the vertex forms the colour follows the position, normal and texture coordinates: index 3
// after x, y, z, and index 8 after three, three and two values.
bool Model_IsInteger(int kind, int index)
{
    switch (kind) {
        case kModelVertexColour:
            return index == 3;
        case kModelVertexTextureColour:
            return index == 5;
        case kModelVertexNormalColour:
            return index == 6;
        case kModelVertexNormalTextureColour:
            return index == 8;
        case kModelCylinder:
        case kModelCone:
            return index == 8 || index == 9;
        case kModelEllipsoid:
            return index == 8;
        default:
            return false;
    }
}

C3DModel::~C3DModel()
{
    Clear();
}

// Also runs at the start of each load and in the destructor. m_replays is not reset, so it counts
// over the whole life of the model.
void C3DModel::Clear()
{
    while (m_head) {
        GraphicsRecorder* r = m_head;
        // Unlinking moves m_head to the next recording, which is what advances the loop, and must
        // come before the delete because it reads r's links.
        Unlink(r);
        delete r;
    }
    MemoryManager::Free(m_commands);
    m_commands = nullptr;
    m_count = m_capacity = 0;
}

void C3DModel::Reserve(int capacity)
{
    if (capacity <= m_capacity) return;
    void* block =
        MemoryManager::ReAlloc(m_commands, size_t(capacity) * sizeof(ModelCommand), __FILE__, __LINE__);
    // On failure the pointer and capacity stay as they were. Callers notice by comparing m_count
    // with m_capacity again.
    if (!block) return;
    m_commands = static_cast<ModelCommand*>(block);
    m_capacity = capacity;
}

void C3DModel::AddCommand(const ModelCommand& command)
{
    // Grows 32, 64, 128 and so on. After a load the capacity equals the count, so adding to a
    // model of 10 loaded commands asks for 20.
    if (m_count >= m_capacity) Reserve(m_count == 0 ? 32 : m_count * 2);
    // The growth failed: the command is dropped instead of being written past the block.
    if (m_count >= m_capacity) return;
    m_commands[m_count++] = command;
}

void C3DModel::AddCommand(int kind, const float values[10])
{
    ModelCommand c;
    c.kind = kind;
    for (int i = 0; i < 10; ++i) {
        // A float is exact for whole numbers up to 16777216, so a 24-bit colour passes through
        // here unchanged. A fraction is cut off: 1.9 steps become 1.
        if (Model_IsInteger(kind, i))
            c.p[i].i = Math_TruncToInt32(double(values[i]));
        else
            c.p[i].f = values[i];
    }
    AddCommand(c);
}

// Takes r out of the list without deleting it. Each conditional picks the link to patch, either
// the neighbour's or the list's own head or tail, which covers the first, last and sole recording.
// r must be in this model's list, as the count drops regardless.
void C3DModel::Unlink(GraphicsRecorder* r)
{
    (r->m_previous ? r->m_previous->m_next : m_head) = r->m_next;
    (r->m_next ? r->m_next->m_previous : m_tail) = r->m_previous;
    r->m_next = r->m_previous = nullptr;
    --m_recordingCount;
}

GraphicsRecorder* C3DModel::Record(intptr_t texture)
{
    auto* r = new GraphicsRecorder;
    // The lowest bit is dropped here and in Draw's comparison, so two colours differing only in
    // that bit count as the same.
    r->m_colour = GR_Draw_GetColour() & ~1u;
    r->m_textureHandle = texture;
    r->m_gpuTexture = Graphics3DModel_TextureOf(texture);
    r->m_previous = m_tail;
    (m_tail ? m_tail->m_next : m_head) = r;
    m_tail = r;
    ++m_recordingCount;
    ++m_replays;
    // The recorder is a shared setting of the 3D builder. The one found here is put back after the
    // replay, so that later GR_3D calls do not land in this recording.
    GraphicsRecorder* const outer = GR_3D_GetRecorder();
    GR_3D_SetRecorder(r);
    bool drawColour = false;
    for (int i = 0; i < m_count; ++i) {
        drawColour = drawColour || Graphics3DModel_UsesDrawColour(m_commands[i].kind);
        Graphics3DModel_Replay(m_commands[i], texture);
    }
    GR_3D_SetRecorder(outer);
    // No command used the draw colour, so the recording is right under any colour, and this marker
    // keeps Draw from recolouring it.
    if (!drawColour) r->m_colour = GraphicsRecorder::kNoDrawColour;
    return r;
}

void C3DModel::Draw(float x, float y, float z, intptr_t texture)
{
    GraphicsRecorder* found = nullptr;
    // A handle has at most one recording, because Record runs only when this search finds none.
    // The first match therefore ends the loop, and the break also keeps r->m_next from being read
    // after the delete.
    for (GraphicsRecorder* r = m_head; r; r = r->m_next) {
        if (r->m_textureHandle != texture) continue;
        // The texture behind the handle may have gone or changed since: such a recording is
        // made again, and its old texture pointer is never used.
        if (Graphics3DModel_TextureOf(texture) == r->m_gpuTexture)
            found = r;
        else {
            Unlink(r);
            delete r;
        }
        break;
    }
    const uint32_t colour = GR_Draw_GetColour();
    // A new recording has already taken the current colour. An existing one is recoloured only
    // when it depends on the draw colour and that has changed; 0xFF against a stored 0xFE is no
    // change.
    if (!found)
        found = Record(texture);
    else if (found->m_colour != GraphicsRecorder::kNoDrawColour && found->m_colour != (colour & ~1u))
        found->Recolour(colour);
    // The position enters only here, so a model that moves needs no new recording.
    found->Submit(x, y, z);
}

std::string C3DModel::ToFileText() const
{
    std::string text = "100\r\n" + std::to_string(m_count) + "\r\n";
    // The largest float has 39 digits before the point; with space, sign, point and four decimals
    // that makes 46 characters, which fits.
    char field[64];
    for (int i = 0; i < m_count; ++i) {
        const ModelCommand& c = m_commands[i];
        text += std::to_string(c.kind);
        for (int k = 0; k < 10; ++k) {
            // Whole numbers get decimals too: a colour of 255 is written as 255.0000 and truncated
            // back to 255 on loading.
            std::snprintf(field, sizeof field, " %10.4f", Graphics3DModel_Value(c, k));
            text += field;
        }
        text += "\r\n";
    }
    return text;
}

void C3DModel::SaveToBuffer(int bufferId) const
{
    IBuffer* b = Buffer_Get(bufferId);
    if (!b) return;
    char line[2048];
    std::snprintf(line, sizeof line, "%d\n", 100);
    b->WriteString(line);
    std::snprintf(line, sizeof line, "%d\n", m_count);
    b->WriteString(line);
    for (int i = 0; i < m_count; ++i) {
        const ModelCommand& c = m_commands[i];
        double v[10];
        for (int k = 0; k < 10; ++k) v[k] = Graphics3DModel_Value(c, k);
        std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", c.kind,
                      v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        b->WriteString(line);
    }
    b->Seek(0, 0);
}

void C3DModel::LoadFromText(const char* data, size_t size)
{
    // Comes before the checks, so refused text leaves an empty model and no recording of the old
    // commands survives.
    Clear();
    size_t at = 0;
    std::string line;
    if (!Graphics3DModel_ReadLine(data, size, at, line) || line != "100") return;
    if (!Graphics3DModel_ReadLine(data, size, at, line)) return;
    const long count = std::strtol(line.c_str(), nullptr, 10);
    if (count <= 0) return;
    // Every command needs a line of its own: a count beyond what the rest could hold is not
    // reserved for, however large the file says it is.
    const size_t room = (size - at) / 2 + 1;
    // The shortest command line is one character and a terminator, which the last line may lack.
    // With 7 bytes left, room is 7 / 2 + 1 = 4, enough for four one-digit lines.
    Reserve(int(size_t(count) < room ? size_t(count) : room));
    int kind = 0;
    // Lives outside the loop so that values carry over: after "2 1 2 3", the line "2 5" gives a
    // vertex at 5, 2, 3. The first line falls back on zeros.
    float f[10] = {};
    double d[10] = {};
    for (long i = 0; i < count; ++i) {
        if (!Graphics3DModel_ReadLine(data, size, at, line)) break;
        // Values a line lacks keep the previous line's; a line that does not start with a
        // whole number is an unknown command, which draws nothing.
        if (!Graphics3DModel_ParseLine(line.c_str(), kind, f, d)) kind = -1;
        ModelCommand c;
        c.kind = kind;
        for (int k = 0; k < 10; ++k) {
            // Whole numbers are taken from the doubles: 16777217 would come out of the float as
            // 16777216.
            if (Model_IsInteger(kind, k))
                c.p[k].i = Math_TruncToInt32(d[k]);
            else
                c.p[k].f = f[k];
        }
        AddCommand(c);
    }
    // Lowers only the recorded capacity; the block keeps its size. The next AddCommand finds the
    // model full and calls Reserve.
    m_capacity = m_count;
}

void C3DModel::LoadFromBuffer(int bufferId)
{
    IBuffer* b = Buffer_Get(bufferId);
    if (!b) return;
    // Null data is read as zero bytes, which empties the model, whereas an unknown buffer id above
    // leaves it untouched.
    LoadFromText(reinterpret_cast<const char*>(b->Data()), b->Data() ? size_t(b->Size()) : 0);
}

int Model_Create()
{
    std::vector<C3DModel*>& slots = Graphics3DModel_slots;
    // The lowest free slot wins: with ids 0 to 2 in use and 1 destroyed, the next model is 1. An
    // id kept after Model_Destroy can therefore come to name a different model.
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) {
            slots[i] = new C3DModel;
            return int(i);
        }
    if (slots.size() == slots.capacity()) slots.reserve(slots.size() + 16);
    slots.push_back(new C3DModel);
    return int(slots.size() - 1);
}

C3DModel* Model_Get(int id)
{
    return id >= 0 && size_t(id) < Graphics3DModel_slots.size() ? Graphics3DModel_slots[size_t(id)] : nullptr;
}

void Model_Destroy(int id)
{
    C3DModel* m = Model_Get(id);
    if (!m) return;
    delete m;
    // The slot is emptied and not erased, since erasing would shift the ids of all later models.
    Graphics3DModel_slots[size_t(id)] = nullptr;
}

void C3DModel::ReleaseGPUBuffers()
{
    for (GraphicsRecorder* r = m_head; r; r = r->m_next) r->ReleaseBuffers();
}

void Model_ReleaseGPUBuffers()
{
    for (C3DModel* m : Graphics3DModel_slots)
        if (m) m->ReleaseGPUBuffers();
}

void Model_FreeAll()
{
    for (C3DModel*& m : Graphics3DModel_slots) {
        delete m;
        m = nullptr;
    }
    // With the table empty, ids start again from 0.
    Graphics3DModel_slots.clear();
}

bool Model_LoadFile(C3DModel* model, const char* name)
{
    char* data = nullptr;
    size_t size = 0;
    if (LoadSave_SaveFileExists(name))
        data = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        data = LoadSave_ReadBundleFile(name, &size);
    else {
        g_debugConsole->Output("d3d_model_load - unable to find file %s\n", name);
        return false;
    }
    // A file that could not be read counts as empty text and clears the model. With a null model
    // the file is still read and freed, and the result is still true.
    if (model) model->LoadFromText(data ? data : "", data ? size : 0);
    MemoryManager::Free(data);
    return true;
}

void Model_SaveFile(const C3DModel* model, const char* name)
{
    // Unlike Model_LoadFile, this needs a model that is not null.
    const std::string text = model->ToFileText();
    std::string why;
    LoadSave_WriteSaveFile(name, text.data(), text.size(), why);
}
