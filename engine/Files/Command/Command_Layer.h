#pragma once

#include <cstdint>
#include <string>

class CDS_List;
class CInstance;

// The engine operations under the instance, motion, collision, room and game built-ins. A
// target is -3 (every instance), an object index below 100000 (its instances and its
// descendants'), or an instance id; the callers resolve -1 (self) and -2 (other). Room and
// game commands only set the pending room code, which the main loop acts on after the frame.

// The message followed by the number in decimal.
std::string Command_NumberMessage(const char* message, int64_t number);

// ---- instances ----
CInstance* Command_CreateInstance(int32_t object, float x, float y);
CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth);
// On the layer with that id; a missing layer is reported on the console and gives null.
CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId);
// On the layer with that name (any case); a missing layer is a (non-fatal) runtime error.
CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layerName);
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_ChangeAtPosition(float x, float y, int32_t object, bool performEvents);
void Command_DestroyInstance(CInstance* instance);
void Command_PositionDestroy(float x, float y);

// ---- queries: the first instance found, or null; with a list every one found is appended
// (as a pointer value that does not own it) and the answer is null ----
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, CDS_List* list);
// The caller moved to (x, y) against the target; the caller is never a candidate.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CDS_List* list);
CInstance* Command_InstancePosition(float x, float y, int32_t target, CDS_List* list);
bool Command_PlaceMeeting(CInstance* self, float x, float y, int32_t target);
bool Command_PositionMeeting(float x, float y, int32_t target);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// Free of solid instances.
bool Command_PlaceFree(CInstance* self, float x, float y);
int Command_InstanceNumber(int32_t target);
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);

// ---- motion ----
void Command_MoveContact(CInstance* self, float direction, float maximum, bool againstAll);
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool againstAll);
void Command_Bounce(CInstance* self, bool advanced, bool againstAll);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, float h, float v);
void Command_Wrap(CInstance* self, bool horizontal, bool vertical);
void Command_SetSprite(CInstance* self, int32_t sprite);

// ---- rooms and the game ----
void Command_RoomGoto(int32_t room);
void Command_RoomRestart();
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_GameEnd();
void Command_GameRestart();
// Writes what the back buffer shows, at the window's size, as a PNG file of that name in the
// save area; an empty name is a (non-fatal) error, a failed write a console line.
void Command_SaveScreen(const char* fileName);
// Tests: with ZV_TEST_SCREENSHOTS=N[,N...] set, the window at the end of the drawing of step N
// goes to step_N.png in ZV_TEST_SCREENSHOT_DIR (default the current folder), and "screenshot
// step N" to the debug console.
void Command_TestScreenshot(int64_t step);
// Set while the game-end scripts run.
bool Command_GameEnding();
// A new run of the game may run its game-end scripts again.
void Command_ResetGameEnd();
// The transition kind the room commands reset (the transition_kind variable).
extern int32_t g_commandTransitionKind;
