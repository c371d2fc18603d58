/*
 * Writes the running game to a byte stream and brings it back from one. The stream holds the
 * runner's values, globals, cameras, rooms and virtual buttons, and the writer and the parser must
 * keep that same order. Loading has two stages: the whole stream is parsed into a TSavedGame, and
 * only when that succeeds do the apply functions touch the running game. File loads are not
 * applied on the spot but wait in a one-place queue until GameSave_ApplyQueued takes them.
 * Functions that can fail return false and put the reason in why, which the file and queue
 * functions print to the console.
 */
#include "Files/IO/IO_GameSave.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/IO/IO_SaveReader.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {
// The one waiting load. The flag beside it has meaning only while this is set, so the two are
// changed together.
std::unique_ptr<IBuffer> GameSave_queued;
bool GameSave_queuedFromFile = false;
std::string GameSave_loadName;

// The runner's own values, in stream order.
struct TSavedRunner
{
    int32_t gameId = 0, room = -1, pendingRoom = -1, transition = 0;
    int32_t score = 0, showScore = 0, scoreChosen = 0;
    std::string captionScore;
    int32_t lives = 0, showLives = 0;
    std::string captionLives;
    double health = 0;
    int32_t showHealth = 0;
    std::string captionHealth;
    int32_t cursorSprite = -1, cursorFrame = 0, drawEvents = 1;
};

// A whole saved game, parsed and checked, waiting to replace the running one.
struct TSavedGame
{
    TSavedRunner runner;
    TSavedGlobals globals;
    TSavedCameras cameras;
    // Saved id counters; GameSave_ApplyRooms may raise them before they are used.
    int32_t lastInstanceId = 0, lastTileId = 0;
    std::vector<std::unique_ptr<TSavedRoom>> rooms;  // null for an empty slot
    std::vector<TVirtualButton> buttons;
};

// Converting a NaN or an out-of-range double to int32_t is undefined, so those cases are settled
// before the cast: NaN gives 0, 3e9 gives INT32_MAX, and 99.9 is cut to 99.
int32_t GameSave_Clamp(double d)
{
    if (!(d == d)) return 0;
    return d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int32_t(d);
}

void GameSave_WriteF64(IBuffer* buffer, double d)
{
    RValue v{};
    RValue_SetReal(&v, d);
    buffer->Write(BUFFER_F64, &v);
}

// The terminating zero is written too, as it marks where the text ends. Null text becomes a single
// zero byte.
void GameSave_WriteText(IBuffer* buffer, const RefString* text)
{
    const char* bytes = text && text->m_text ? text->m_text : "";
    buffer->WriteRaw(BUFFER_U8, bytes, int32_t(std::strlen(bytes) + 1));
}

// GameSave_ReadRunnerBlock reads these fields back one by one, so a field added or moved here must
// change there as well. The score is stored as a whole 32-bit number, while health keeps its full
// double.
void GameSave_WriteRunnerBlock(IBuffer* buffer)
{
    const TVariableGlobals& g = g_variableGlobals;
    for (int32_t v : {kGameSaveTag, int32_t(g_common.gameId), Room_CurrentIndex(), g_pendingRoomCode,
                      g_common.roomTransition, GameSave_Clamp(g_common.score), int32_t(g_common.showScore),
                      int32_t(g.scoreDisplayChosen)})
        Buffer_WriteS32(buffer, v);
    GameSave_WriteText(buffer, g.captionScore);
    Buffer_WriteS32(buffer, g_common.lives);
    Buffer_WriteS32(buffer, int32_t(g_common.showLives));
    GameSave_WriteText(buffer, g.captionLives);
    GameSave_WriteF64(buffer, g_common.health);
    Buffer_WriteS32(buffer, int32_t(g_common.showHealth));
    GameSave_WriteText(buffer, g.captionHealth);
    Buffer_WriteS32(buffer, g_common.cursorSprite);
    Buffer_WriteS32(buffer, GameSave_Clamp(Window_CursorImage()));
    Buffer_WriteS32(buffer, int32_t(g_common.drawEventsEnabled));
}

bool GameSave_ReadRunnerBlock(IBuffer* buffer, TSavedRunner& r, std::string& why)
{
    CSaveReader in(buffer);
    int32_t tag = 0;
    in.S32(tag);
    if (!in.Ok()) {
        why = "the save is empty";
        return false;
    }
    if (tag != kGameSaveTag) {
        why = "not a saved game (format tag " + std::to_string(tag) + ")";
        return false;
    }
    // The comma operator runs its operands from left to right, so the reads follow the stream
    // order; one Ok check afterwards covers the whole run.
    in.S32(r.gameId), in.S32(r.room), in.S32(r.pendingRoom), in.S32(r.transition), in.S32(r.score);
    in.S32(r.showScore), in.S32(r.scoreChosen), in.Text(r.captionScore), in.S32(r.lives), in.S32(r.showLives);
    in.Text(r.captionLives);
    RValue health;
    // Health is read past the CSaveReader, straight from the buffer, so the reader's state is
    // tested first and nothing more is read after an earlier failure.
    const bool healthOk = in.Ok() && buffer->Read(BUFFER_F64, &health) == 0;
    r.health = healthOk ? health.m_real : 0;
    RValue_Free(&health);
    if (!healthOk) {
        why = "runner block cut short";
        return false;
    }
    in.S32(r.showHealth), in.Text(r.captionHealth), in.S32(r.cursorSprite), in.S32(r.cursorFrame);
    in.S32(r.drawEvents);
    if (!in.Ok()) {
        why = "runner block cut short";
        return false;
    }
    return true;
}

// The old string's reference is given up before the pointer is overwritten, or it would leak.
void GameSave_SetCaption(RefString*& held, const std::string& text)
{
    RefString::Release(held);
    held = RefString::CreateFromBytes(text.data(), int32_t(text.size()));
}

// The saved room index is not applied here; GameSave_ApplyRooms uses it to choose the running
// room.
void GameSave_ApplyRunnerBlock(const TSavedRunner& r)
{
    TVariableGlobals& g = g_variableGlobals;
    g_common.gameId = uint32_t(r.gameId);
    g_pendingRoomCode = r.pendingRoom;
    g_common.roomTransition = r.transition;
    g_common.score = r.score;
    g_common.showScore = r.showScore != 0;
    g.scoreDisplayChosen = r.scoreChosen != 0;
    GameSave_SetCaption(g.captionScore, r.captionScore);
    g_common.lives = r.lives;
    g_common.showLives = r.showLives != 0;
    GameSave_SetCaption(g.captionLives, r.captionLives);
    g_common.health = r.health;
    g_common.showHealth = r.showHealth != 0;
    GameSave_SetCaption(g.captionHealth, r.captionHealth);
    g_common.cursorSprite = r.cursorSprite;
    Window_CursorSprite() = r.cursorSprite;
    Window_CursorImage() = float(r.cursorFrame);
    g_common.drawEventsEnabled = r.drawEvents != 0;
}

bool GameSave_CheckInstances(const TSavedRoom& room, std::string& why)
{
    // One set serves both lists, so an id that is active and inactive in the same room is also a
    // duplicate. Ids are compared within one room only.
    std::unordered_set<int32_t> ids;
    for (const auto* list : {&room.active, &room.inactive}) {
        for (const TSavedInstance& i : *list) {
            if (!Object_Find(i.objectIndex)) {
                why = "instance " + std::to_string(i.id) + " is of an unknown object " +
                      std::to_string(i.objectIndex);
                return false;
            }
            if (!ids.insert(i.id).second) {
                why = "instance id " + std::to_string(i.id) + " is saved twice";
                return false;
            }
        }
    }
    return true;
}

// The rooms block: counts, then each room's record. Every room is parsed and checked before
// anything is applied; the count must fit the bytes left (a present room takes more than
// 4 bytes, an empty one exactly 4).
bool GameSave_ReadRooms(IBuffer* buffer, TSavedGame& game, std::string& why)
{
    CSaveReader in(buffer);
    int32_t count = 0;
    in.Count(count, 4);
    in.S32(game.lastInstanceId);
    in.S32(game.lastTileId);
    // This check has to come before the resize below, which takes its size from count.
    if (!in.Ok()) {
        why = "rooms block cut short";
        return false;
    }
    const bool withVariables = Variable_InstanceVariableCount() != 0;
    game.rooms.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t present = 0;
        if (!Buffer_ReadS32(buffer, &present)) {
            why = "rooms block cut short";
            return false;
        }
        // The slot stays null, which later tells GameSave_ApplyRooms to build no working copy for
        // this room.
        if (present == 0) continue;
        auto room = std::make_unique<TSavedRoom>();
        if (!SaveRecord_ReadRoom(buffer, withVariables, *room, why) || !GameSave_CheckInstances(*room, why))
            return false;
        game.rooms[size_t(i)] = std::move(room);
    }
    // The running room must have a record, because the load makes it current. The negative test
    // comes first, since the cast to size_t would turn -1 into a huge index.
    const int32_t current = game.runner.room;
    if (current < 0 || current >= count || !game.rooms[size_t(current)]) {
        why = "the save's room " + std::to_string(current) + " is not in it";
        return false;
    }
    return true;
}

bool GameSave_Parse(IBuffer* buffer, TSavedGame& game, std::string& why)
{
    // Evaluation stops at the first block that fails, so why names that one. The runner block must
    // be read before the rooms, whose last check needs runner.room.
    if (!GameSave_ReadRunnerBlock(buffer, game.runner, why) ||
        !SaveRecord_ReadGlobals(buffer, game.globals, why) ||
        !CCameraManager::Parse(buffer, game.cameras, why) || !GameSave_ReadRooms(buffer, game, why))
        return false;
    if (!IO_ParseVirtualButtons(buffer, game.buttons)) {
        why = "virtual buttons damaged";
        return false;
    }
    // Leftover bytes mean that the stream and this layout disagree, so the save is refused even
    // though each block could be read.
    if (buffer->Remaining() != 0) {
        why = "bytes follow the end of the save";
        return false;
    }
    return true;
}

// Every room is replaced by the loaded ones and the saved room becomes the running one.
void GameSave_ApplyRooms(TSavedGame& game)
{
    Room_FreeRunning();
    // With a saved counter of 100005 and an instance 100010 in the save, the counter becomes
    // 100010, so new instances do not reuse a loaded id.
    int32_t highestInstance = game.lastInstanceId, highestTile = game.lastTileId;
    for (size_t i = 0; i < game.rooms.size(); ++i) {
        if (!game.rooms[i]) continue;
        TSavedRoom& saved = *game.rooms[i];
        for (const auto* list : {&saved.active, &saved.inactive})
            for (const TSavedInstance& s : *list) highestInstance = std::max(highestInstance, s.id);
        for (const TSavedTile& t : saved.tiles) highestTile = std::max(highestTile, t.id);
        const bool current = int32_t(i) == game.runner.room;
        // The template is copied in first and the saved record applied last, so that saved values
        // win over the template's.
        auto* room = new CRoom();
        // What the record does not carry (name, placed-instance records, creation code) comes
        // from the room's template.
        if (const CRoom* source = g_rooms.Data(int(i))) room->CopyFrom(source, false, false);
        Room_SetRunning(int32_t(i), room, current);
        SaveRecord_ApplyRoom(*room, saved, current);
    }
    // The counters go on from their saved values, raised to any id the save itself holds.
    Room_SetLastInstanceId(uint32_t(std::max(highestInstance, 0)));
    // A negative value is raised to 0 first, as -1 cast to unsigned would become 4294967295.
    Room_SetLastTileId(uint32_t(std::max(highestTile, 0)));
    GR_FitRenderSizeToRoom();
    Collision_RebuildTree(true);  // the tree answers for the loaded instances only
}
}  // namespace

// On failure partway through, the buffer keeps the blocks already written, so the caller must
// discard it when this returns false.
bool GameSave_SaveToBuffer(IBuffer* buffer, std::string& why)
{
    if (!buffer) {
        why = "the buffer does not exist";
        return false;
    }
    if (!Room_Current()) {
        why = "no room is running";
        return false;
    }
    GameSave_WriteRunnerBlock(buffer);
    Variable_SaveGlobals(buffer);
    g_CM.Serialize(buffer);
    // The running room's index can lie past Room_Count: with 3 rooms and index 5 the count is 6.
    // Otherwise the running room would be left out and the loader would reject the save.
    const int32_t count = std::max(Room_Count(), Room_CurrentIndex() + 1);
    Buffer_WriteS32(buffer, count);
    Buffer_WriteS32(buffer, Room_LastInstanceId());
    Buffer_WriteS32(buffer, Room_LastTileId());
    // A room that has no working copy (never entered, or left and not persistent) starts from
    // its template when entered, so only working copies are saved.
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = Room_Running(i);
        // An empty slot is just this 0; a room's record follows a 1.
        Buffer_WriteS32(buffer, room ? 1 : 0);
        if (room && !room->SaveToBuffer(buffer)) {
            why = "the room cannot be saved";
            return false;
        }
    }
    IO_WriteVirtualButtons(buffer);
    if (Debug_MessagesOn()) Debug_AddMessage(2, "Save game");
    return true;
}

// Nothing in the running game changes until the parse has succeeded. The camera refresh waits
// until both cameras and rooms have been replaced.
bool GameSave_LoadFromBuffer(IBuffer* buffer, std::string& why)
{
    TSavedGame game;
    if (!GameSave_Parse(buffer, game, why)) return false;
    GameSave_ApplyRunnerBlock(game.runner);
    SaveRecord_ApplyGlobals(game.globals);
    // A loaded camera is a new camera: it is neither temporary nor kept.
    g_CM.ApplySaved(game.cameras);
    GameSave_ApplyRooms(game);
    if (g_loader.version2) g_CM.RefreshViewCameras();
    IO_ApplyVirtualButtons(game.buttons);
    return true;
}

// Parses into a temporary that is then dropped, so the running game is not changed. The read
// position does move to where parsing stopped, so rewind the buffer before loading from it.
bool GameSave_CheckStream(IBuffer* buffer, std::string& why)
{
    TSavedGame game;
    return GameSave_Parse(buffer, game, why);
}

void GameSave_SaveToFile(const char* name)
{
    Buffer_Standard buffer(131072, BUFFER_GROW, 1);
    std::string why;
    if (!name) {
        g_debugConsole->Output("game_save: no file name\n");
        return;
    }
    // The file is written only if the whole save succeeded. Tell gives the bytes written, which
    // can be fewer than the buffer's capacity.
    if (!GameSave_SaveToBuffer(&buffer, why) ||
        !LoadSave_WriteSaveFile(name, buffer.Data(), size_t(buffer.Tell()), why))
        g_debugConsole->Output("game_save: %s\n", why.c_str());
}

void GameSave_LoadFromFile(const char* name)
{
    if (!name) {
        g_debugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    size_t size = 0;
    char* bytes = LoadSave_ReadSaveFile(name, &size);
    // The player's save is tried first; the bundled file is only the fallback.
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &size);
    // Buffer sizes are int32_t, so a larger file is freed and reported as not found.
    if (!bytes || size > size_t(INT32_MAX)) {
        if (bytes) MemoryManager::Free(bytes);
        g_debugConsole->Output("WARNING: Game load failed, %s not found\n", name);
        return;
    }
    // An empty file still gets a buffer of one byte, not zero.
    auto buffer = std::make_unique<Buffer_Standard>(int32_t(size > 0 ? size : 1), BUFFER_GROW, 1);
    buffer->WriteBlock(bytes, 1, int32_t(size));
    // Writing left the position at the end, and parsing starts from the current position.
    buffer->Seek(0, 0);
    MemoryManager::Free(bytes);
    GameSave_QueueLoad(std::move(buffer), true);
}

void GameSave_SetLoadName(const char* name)
{
    GameSave_loadName = name ? name : "";
}

// Overwrites a pending room change and clears input before the file is looked up. An empty name is
// passed on as null, which GameSave_LoadFromFile reports.
void Game_Load()
{
    g_pendingRoomCode = kRoomNone;
    IO_ClearInput();
    GameSave_LoadFromFile(GameSave_loadName.empty() ? nullptr : GameSave_loadName.c_str());
}

bool GameSave_QueueLoad(std::unique_ptr<IBuffer> buffer, bool fromFile)
{
    // A waiting file load keeps its place against any newcomer, while a waiting buffer load is
    // replaced by the next one. A refused buffer is destroyed on return, as this function owns it.
    if (GameSave_queued && GameSave_queuedFromFile) {
        g_debugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!buffer) return false;
    GameSave_queued = std::move(buffer);
    GameSave_queuedFromFile = fromFile;
    if (Debug_MessagesOn()) Debug_AddMessage(2, "Load game");
    return true;
}

bool GameSave_FileLoadQueued()
{
    return GameSave_queued && GameSave_queuedFromFile;
}

bool GameSave_ApplyQueued()
{
    if (!GameSave_queued) return false;
    // The queue is emptied before the load runs, so a failed save is dropped and not tried again.
    const std::unique_ptr<IBuffer> buffer = std::move(GameSave_queued);
    GameSave_queuedFromFile = false;
    std::string why;
    if (!GameSave_LoadFromBuffer(buffer.get(), why)) {
        g_debugConsole->Output("game_load: %s\n", why.c_str());
        return false;
    }
    return true;
}

void GameSave_ClearQueue()
{
    GameSave_queued.reset();
    GameSave_queuedFromFile = false;
}
