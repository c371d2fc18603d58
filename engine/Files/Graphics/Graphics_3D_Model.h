#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class GraphicsRecorder;

// Legacy 3D models: lists of drawing commands (primitive begin and end, the eight vertex
// forms, the six shapes) that scripts build, save and load as text, and draw at a position
// with a texture. The first draw with a texture replays the commands through the 3D builder
// into a recording, which later draws use directly. Main thread only.

enum : int {
    kModelPrimitiveBegin = 0,
    kModelPrimitiveEnd = 1,
    kModelVertex = 2,  // 2..9: the vertex forms, in the order of the d3d_vertex built-ins
    kModelVertexColour = 3,
    kModelVertexTexture = 4,
    kModelVertexTextureColour = 5,
    kModelVertexNormal = 6,
    kModelVertexNormalColour = 7,
    kModelVertexNormalTexture = 8,
    kModelVertexNormalTextureColour = 9,
    kModelBlock = 10,
    kModelCylinder = 11,
    kModelCone = 12,
    kModelEllipsoid = 13,
    kModelWall = 14,
    kModelFloor = 15,
};

// One command: the kind and ten values, each a float unless the kind keeps a whole number
// there (Model_IsInteger). Unused values are 0.
struct ModelCommand
{
    int32_t kind = 0;
    union {
        float f;
        int32_t i;
    } p[10] = {};
};
static_assert(sizeof(ModelCommand) == 44);

// Whether value p[index] (0-based) of the kind is a whole number: the colours of the coloured
// vertex forms, closed and steps of cylinders and cones, steps of ellipsoids.
bool Model_IsInteger(int kind, int index);

class C3DModel
{
public:
    C3DModel() = default;
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;
    ~C3DModel();

    // Deletes every command and recording.
    void Clear();
    void AddCommand(int kind, const float values[10]);
    void AddCommand(const ModelCommand& command);
    // Replays the commands into the recording for this texture handle (made or redone when
    // the handle's texture changed) and draws it at (x, y, z).
    void Draw(float x, float y, float z, intptr_t texture);

    // The text form: "100", the count, one line per command. Files have " %10.4f" fields and
    // CR LF line ends; buffers NUL-terminated lines with "%.4f" fields.
    std::string ToFileText() const;
    // Each line as the buffer holds it, written with its NUL.
    void SaveToBuffer(int bufferId) const;
    // Reads the text whatever its line ends (NUL, CR and LF all end a line). A first line
    // other than "100" leaves the model empty; text ending before the count is reached keeps
    // the commands read so far.
    void LoadFromText(const char* data, size_t size);
    void LoadFromBuffer(int bufferId);

    int CommandCount() const { return m_count; }
    int CommandCapacity() const { return m_capacity; }
    const ModelCommand& Command(int i) const { return m_commands[i]; }
    int RecordingCount() const { return m_recordingCount; }
    void ReleaseGPUBuffers();
    const GraphicsRecorder* FirstRecording() const { return m_head; }
    // How many times the commands were replayed into a recording (tests).
    int ReplayCount() const { return m_replays; }

private:
    void Reserve(int capacity);
    void Unlink(GraphicsRecorder* r);
    GraphicsRecorder* Record(intptr_t texture);

    ModelCommand* m_commands = nullptr;  // engine block, owned
    int m_count = 0, m_capacity = 0;
    GraphicsRecorder* m_head = nullptr;  // owned, linked through m_next
    GraphicsRecorder* m_tail = nullptr;
    int m_recordingCount = 0;
    int m_replays = 0;
};

// The registry: a model's id is its slot; freed slots are reused first.
int Model_Create();
// Null for an id outside the slots or of a freed one.
C3DModel* Model_Get(int id);
void Model_Destroy(int id);
void Model_FreeAll();
// The device is going: the recordings' GPU buffers go with it and are uploaded again when
// next drawn.
void Model_ReleaseGPUBuffers();
// d3d_model_load: the file from the save area, else the program folder; false (with the
// console line) when neither has it. True whatever the file holds.
bool Model_LoadFile(C3DModel* model, const char* name);
// d3d_model_save: the text written whole into the save area; nothing when refused.
void Model_SaveFile(const C3DModel* model, const char* name);
