#pragma once

#include <cstdint>

// What the event dispatcher, the object, room and timeline registries and the shader table
// tell the error report about the code that is running.
// TODO(issue 5): event dispatch and the registries declare these; the stubs then go.
struct TEventContext
{
    int32_t eventType = 0;  // -2 room creation code, -1 shader compilation, 100000 a timeline
    int32_t eventSubtype = 0;
    int32_t objectIndex = -1;
    int32_t actionIndex = 0;
    int32_t timelineIndex = -1;
    int32_t timelineStep = 0;
    bool vertexShaderFailed = false;  // else the fragment stage failed
    const char* shaderName = nullptr;
};
// The context of the event in progress; the stand-in keeps one that tests may set.
TEventContext& Event_CurrentContext();
// "<undefined>" for an object, room or timeline that does not exist.
const char* Object_Name(int index);
const char* Room_CurrentName();
const char* TimeLine_Name(int index);
