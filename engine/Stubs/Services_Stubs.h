#pragma once

#include <cstdint>
#include <string>

struct RValue;

// Files, particles, the debugger and profiler, extensions and platform services as the runner
// core calls them, until those subsystems exist.

void Particle_ResetSystems();  // TODO(particles)
// TODO(the debugger): the remote-debugger link and the profiler.
void Debug_InitRemoteInterface();
void Debug_Service();
bool Debug_WaitForConnection();
// The debugger's side of breakpoints: no client is ever connected, the pause loop returns at
// once, and a breakpoint's condition cannot be evaluated (false; the breakpoint then stops).
bool Debug_IsConnected();
int Debug_WaitWhilePaused();
bool Debug_EvaluateCondition(const uint8_t* condition, uint32_t length, RValue* out);
void Profiler_Start(const std::string& dumpFile, int frames);
void Profiler_EndRun();
// Sections around script bodies (kind 1: a script, by its code id); never on without the profiler.
bool Profiler_IsOn();
void Profiler_EnterSection(int kind, int32_t id);
void Profiler_LeaveSection();
void Extension_RunFinalisers();  // TODO(extensions)
void Platform_Free();            // TODO(networking): the platform services, sockets and servers
