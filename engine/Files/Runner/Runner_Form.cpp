/*
 * Loads a game data file in two walks over one in-memory image. RunnerLoadGame settles the file
 * name, reads the ini and debug files beside it and leaves the image in g_loader. Loader_PreScan
 * then takes the header, strings, variables and code table and registers the built-in functions;
 * LoadGameData walks the same chunks again and hands each to the reader for its tag. The second
 * walk uses flags that only the pre-scan sets, such as version2 and gcOn, so the order is fixed.
 * Header names, strings and language texts point into the image, which therefore has to outlive
 * them.
 */
#include "Files/Runner/Runner_Form.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Info.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Zuvo.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Base/IniFile_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Options.h"
#include "Files/Support/Support_File.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Files/javascript/JS_Runtime.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "Files/Function/Function_Game.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "os/Folders.h"
#include "os/Process.h"
#include "os/Window.h"

#include <cmath>
#include <cstring>

namespace {
using Form_ReaderFn = bool (*)(const uint8_t*, uint32_t, const uint8_t*);

// version2 is set by Loader_PreScan alone, so the option reader gets the right flag even when OPTN
// stands before the header chunk in the file.
bool Form_ReadOptions(const TChunkRef& c, std::string& why)
{
    return Option_Load(g_loader.image, g_loader.size, c, g_loader.header.bv, g_loader.version2, why);
}

bool Form_ReadList(const TChunkRef& c, std::vector<uint32_t>& out, std::string& why)
{
    return Form_ReadU32List(g_loader.image, c, out, why);
}

// The readers of other subsystems get the payload, its length and the image.
Form_ReaderFn Form_OtherReader(uint32_t tag)
{
    // Looked up at each call, so the value that counts is the one in force when the chunk's turn
    // comes, not the one at the start of the walk.
    const bool newAudio = g_options.newAudio;
    if (tag == Form_Tag("EXTN")) return Extension_Load;
    if (tag == Form_Tag("SOND")) return newAudio ? Audio_Load : Sound_Init;
    if (tag == Form_Tag("SPRT")) return Sprite_Load;
    if (tag == Form_Tag("BGND")) return Background_Load;
    if (tag == Form_Tag("PATH")) return Path_Load;
    if (tag == Form_Tag("SCPT")) return Script_Load;
    if (tag == Form_Tag("SHDR")) return SHDR_Load;
    if (tag == Form_Tag("FONT")) return Font_Load;
    if (tag == Form_Tag("TMLN")) return TimeLine_Load;
    if (tag == Form_Tag("OBJT")) return Object_Load;
    if (tag == Form_Tag("ROOM")) return Room_Load;
    if (tag == Form_Tag("TGIN")) return TGIN_Load;
    if (tag == Form_Tag("CODE")) return Code_Load;
    if (tag == Form_Tag("FUNC")) return FUNC_Load;
    // Null makes Form_Dispatch report the tag as unknown, so a new chunk kind needs an entry here,
    // in Form_Dispatch or in the skip list.
    return nullptr;
}

// Tags the second walk accepts without reading them. STRG and VARI have already been taken by
// Loader_PreScan; a tag left out of this list and without a reader would make the whole load
// return false.
bool Form_IsSkipped(uint32_t tag)
{
    const std::string text = Form_TagText(tag);
    for (const char* t : {"STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        if (text == t) return true;
    return false;
}

// Failed ends the walk at once. Unknown lets the remaining chunks load, but the walk still returns
// false at its end.
enum class FormDispatch { Done, Failed, Unknown };

// Picks the reader for one chunk of the second walk. Only some readers can fill why; for those
// that get just the payload it stays empty and Loader_ProcessChunks prints a general reason
// instead.
FormDispatch Form_Dispatch(const TChunkRef& c, std::string& why)
{
    const uint8_t* payload = g_loader.image + c.offset;
    const uint32_t tag = c.tag;
    bool ok = true;
    if (tag == Form_Tag("GEN8") || tag == Form_Tag("GEN7") || tag == Form_Tag("GENL")) {
        ok = GEN8_Load(c, why);
        if (tag != Form_Tag("GEN8")) g_loader.headerGeneration = 700;
    } else if (tag == Form_Tag("OPTN")) {
        ok = Form_ReadOptions(c, why);
    } else if (tag == Form_Tag("LANG")) {
        ok = LANG_Load(c, why);
    } else if (tag == Form_Tag("AGRP")) {
        // With the old audio the chunk counts as read although nothing looks at it, since a false
        // here would stop the load.
        ok = !g_options.newAudio || AudioGroup_Load(payload, c.length, g_loader.image);
    } else if (tag == Form_Tag("AUDO")) {
        // Uses the same switch as SOND in Form_OtherReader, so sound records and wave data go to
        // the same audio system.
        ok = g_options.newAudio ? Audio_WAVs(payload, c.length, g_loader.image, 0)
                                : Wave_Init(payload, c.length, g_loader.image);
    } else if (tag == Form_Tag("GLOB")) {
        ok = Form_ReadList(c, g_loader.globalInitScripts, why);
    } else if (tag == Form_Tag("QBEN")) {
        ok = Form_ReadList(c, g_loader.gameEndScripts, why);
    } else if (tag == Form_Tag("EMBI")) {
        ok = EMBI_Load(payload, c.length, g_loader.image);
        // Has to wait until EMBI_Load has succeeded; an empty EMBI chunk is passed over by the
        // walk and never gets here.
        if (ok) Particle_CreateShapeTextures();
    } else if (tag == Form_Tag("TPAG")) {
        ok = TPAG_Load(payload, c.length, g_loader.image, g_loader.size);
        if (!ok) why = "TPAG: the texture-page table is damaged";
    } else if (tag == Form_Tag("TXTR")) {
        ok = Form_LoadTextures(payload, c.length, why);
    } else if (Form_IsSkipped(tag)) {
    } else if (Form_ReaderFn reader = Form_OtherReader(tag)) {
        ok = reader(payload, c.length, g_loader.image);
    } else {
        return FormDispatch::Unknown;
    }
    return ok ? FormDispatch::Done : FormDispatch::Failed;
}

// Copies the window size and flags to g_loader, from both the pre-scan and GEN8_Load. Headers
// below version 8 do not hold these fields, so g_loader keeps its own values instead of taking the
// defaults of TGameHeader.
void Form_ApplyHeaderSize(const TGameHeader& h)
{
    if (h.bv < 8) return;
    g_loader.windowWidth = h.windowWidth;
    g_loader.windowHeight = h.windowHeight;
    g_loader.infoFlags = h.infoFlags;
    // A run in a window clears bit 0 in the loader's copy only: flags 0x1003 become 0x1002 here,
    // while header.infoFlags keeps 0x1003.
    if (g_runnerSettings.inAWindow) g_loader.infoFlags &= ~1u;
}

// A backslash counts only when the path has no forward slash at all. "/games/a.dat" gives
// "/games"; both "/a.dat" and "a.dat" give an empty text, which the caller has to tell apart.
std::string Form_CutAtLastSeparator(const std::string& path)
{
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void Form_ReadOptionsIni(const std::string& path)
{
    const std::string dir = Form_CutAtLastSeparator(path);
    // An empty folder is fine when the path has a separator: "/a.dat" leads to "/options.ini". A
    // bare name has no known folder, so the whole ini step is left out, the calls at the end
    // included.
    if (dir.empty() && path.find_first_of("/\\") == std::string::npos) return;
    const std::string ini = dir + "/options.ini";
    g_startupConsole->Output("Checking if INIFile exists at %s\n", ini.c_str());
    if (Support_FileExists(ini)) {
        g_startupConsole->Output("INIFile %s Exists, loading....\n", ini.c_str());
        // Only a game started by another one, with an ini file already loaded, keeps the old
        // object. In the other cases the old one is deleted before its pointer is overwritten.
        if (!(g_runnerSettings.startedByAnotherGame && g_loader.ini)) {
            delete g_loader.ini;
            g_loader.ini = IniFile_Load(ini);
        }
    }
    // These calls run whether or not a file was found, with whatever g_loader.ini holds by then.
    IO_LoadVirtualButtons(g_loader.ini);
    LoadSave_InitStub();
    Runner_ReadIniOptions(g_loader.ini);
}

// Swaps the extension of the game file's name for the debug one, so "/g/data.win" looks for
// "/g/data.zvdebug". When nothing can be read, the function leaves the debug state as it was.
void Form_ReadDebugFile(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: in "/my.games/data" the dot is at 3 and the
    // slash at 9, so the file has no extension to replace.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    const std::string name = path.substr(0, dot) + ".zvdebug";
    size_t size = 0;
    auto* image = reinterpret_cast<uint8_t*>(LoadSave_ReadWholeFile(LoadSave_MakeBundlePath(name), &size));
    if (!image) return;
    // The old block is released only after the new one has been read, so a failed read cannot
    // leave debugImage pointing at freed memory.
    MemoryManager::Free(g_loader.debugImage);
    g_loader.debugImage = image;
    g_loader.debugSize = size;
    // What the earlier file's chunks gave pointed into the block just freed.
    g_loader.debugInfo = g_loader.debugScripts = g_loader.debugInstances = nullptr;
    g_loader.debugInfoSize = g_loader.debugScriptsSize = g_loader.debugInstancesSize = 0;
    g_loader.debugInstanceCount = 0;
    // Comes after the reset above, which would otherwise wipe the chunk pointers this call stores.
    DebugFile_Load(image, size);
}
}  // namespace

// Works in a fixed order: name, options.ini, debug file, data file. When no name or no image is
// found, a game started by another one ends through Game_EndGame, while a first game sets exit
// code 1. The quit path does neither.
bool RunnerLoadGame()
{
    TRunnerSettings& s = g_runnerSettings;
    g_startupConsole->Output("RunnerLoadGame: %s\n", s.gameFileName.c_str());
    // A program may carry its data file inside it (the link record's embedded data); ours never
    // does, so the file is always read from disk.
    std::string name, full;
    if (!s.gameFileName.empty()) {
        name = s.gameFileName;
    } else if (!s.headless) {
        name = Runner_AskForDataFile();
    }
    // Reached by a headless run without a name, which is never asked for one, and by a file
    // question that gave no answer.
    if (name.empty()) {
        g_debugConsole->Output("No game file was named (use -game FILE)\n");
        if (s.startedByAnotherGame)
            Game_EndGame();
        else
            s.exitCode = 1;
        return false;
    }
    // The one place the data file's name is resolved: a relative name is taken from the current
    // folder, worked out on the text alone. The file the user named is read as named (a link
    // to it followed); the save-area policy applies to the files the game itself names.
    full = Folders_FullPath(name);
    // When no full path can be worked out, the name is tried just as it was given.
    if (full.empty()) full = name;
    g_startupConsole->Output("RunnerLoadGame() - %s\n", full.c_str());
    // From here on the settings hold the resolved name, so later users of it no longer depend on
    // the current folder.
    s.gameFileName = full;
    Variable_BuiltIn_SetWorkingDirectory(full.c_str());
    g_startupConsole->Output("ZVG Game launching. Game file: %s\n", full.c_str());
    Form_ReadOptionsIni(full);
    // A quit that came while options.ini was read: the data file is not read at all, and the
    // caller ends the start-up as the quit asks.
    if (Window_QuitPending()) return false;
    Form_ReadDebugFile(full);

    g_startupConsole->Output("Reading File %s\n", full.c_str());
    MemoryManager::PushTag("WAD file");
    size_t size = 0;
    auto* image = reinterpret_cast<uint8_t*>(LoadSave_ReadWholeFile(full, &size, EFileStreamLink::Follow));
    // An empty file is treated like an unreadable one, so the code below has only the null pointer
    // to test.
    if (image && size == 0) {
        MemoryManager::Free(image);
        image = nullptr;
    }
    MemoryManager::PopTag();
    if (image) {
        g_startupConsole->Output("Loaded File %s(%d)\n", full.c_str(), int(size));
    } else {
        g_outputConsole->Output("FAILED to load File %s\n", full.c_str());
    }
    // The earlier image is dropped even when the new read failed. g_loader.image is then null
    // instead of still showing the former game.
    MemoryManager::Free(g_loader.image);
    g_loader.image = image;
    g_loader.size = size;
    // This only writes a log line. The check that decides is in Form_ReadDirectory, which accepts
    // FORM alone.
    if (image && size >= 4 && (std::memcmp(image, "FORM", 4) == 0 || std::memcmp(image, "MROF", 4) == 0))
        g_startupConsole->Output("IFF wad found\n");
    if (!image) {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", full.c_str());
        Support_ShowMessageBox(text);
        if (s.startedByAnotherGame)
            Game_EndGame();
        else
            s.exitCode = 1;
        return false;
    }
    // Set by the first game that loads and kept by Loader_FreeTables, so games loaded later in the
    // same process do not replace it.
    if (g_loader.rootGamePath.empty()) g_loader.rootGamePath = full;
    return true;
}

// The first walk, which collects what the second one needs beforehand. Chunks are handled in file
// order, so the header has to precede CODE for the bytecode test to see this file's newFormats.
bool Loader_PreScan(uint8_t* image, size_t size, std::string& why)
{
    // Loader_ImageSize answers only for the image stored here, so both fields must be set before
    // any chunk reader is called.
    g_loader.image = image;
    g_loader.size = size;
    std::vector<TChunkRef> chunks;
    if (!Form_ReadDirectory(image, size, chunks, why)) return false;
    // The built-in table is made for this file's header: which names exist and their argument
    // counts depend on it. An earlier file's table would be kept in front (found first) and
    // grow the table by every family at each load.
    Code_Function_Free();
    bool sawHeader = false;
    // The program's own code is compiled; a file whose CODE entries hold bytecode is interpreted.
    g_codeIsCompiled = true;
    for (const TChunkRef& c : chunks) {
        // A header chunk of length 0 is passed over too, and the file is then refused below as
        // having none.
        if (c.length == 0) continue;
        if (c.tag == Form_Tag("GEN7") || c.tag == Form_Tag("GEN8") || c.tag == Form_Tag("GENL")) {
            g_startupConsole->Output("Get Header Information\n");
            TGameHeader& h = g_loader.header;
            if (!Form_ReadHeader(image, size, c, h, why)) return false;
            Form_ApplyHeaderSize(h);
            // Below version 8 the file carries no flags, so gcOn keeps the value it had.
            if (h.bv >= 8) g_loader.gcOn = (h.infoFlags & 0x8000) != 0;
            // The lock is only ever switched on here; a file without the flag does not clear it.
            if ((h.infoFlags & 0x1000) || g_runnerSettings.startedByAnotherGame)
                g_runnerSettings.steamLock = true;
            // The older header chunks register the older argument counts (the resource family's).
            g_loader.headerGeneration = c.tag == Form_Tag("GEN8") ? 800 : 700;
            g_loader.newFormats = h.bv >= 15;
            g_startupConsole->Output("InitQBSFunctions\n");
            g_loader.version2 = h.IsVersion2();
            // The drawing's copy of the flag: a file without textures must draw as one too.
            g_GR_Version2Project = g_loader.version2;
            Console_SetVersion2Project(g_loader.version2);
            // Stays below the lines that store the header, its generation and version2, because
            // the names and argument counts registered depend on them.
            Runner_RegisterBuiltinFamilies();
            Platform_AddLayerConstants(g_loader.version2);
            sawHeader = true;
        } else if (c.tag == Form_Tag("CODE")) {
            g_startupConsole->Output("Code_Load()\n");
            g_loader.codeChunkPresent = true;
            // Rooms, objects and scripts made before the CODE chunk's turn bind their entries.
            if (Code_ChunkHoldsBytecode(image + c.offset, c.length, image, g_loader.newFormats)) {
                // One CODE chunk with bytecode switches the whole run to interpreting. Just the
                // entry table is read now; Code_Load gets the chunk in the second walk.
                g_codeIsCompiled = false;
                if (!Code_LoadChunkHeader(image + c.offset, c.length, image)) {
                    why = "CODE: the entry table could not be read";
                    return false;
                }
            }
        } else if (c.tag == Form_Tag("STRG")) {
            g_startupConsole->Output("ID_STRG\n");
            // The entries are pointers into the image, not copies, so the table is valid only
            // while this image is loaded.
            if (!Form_ReadStrings(image, size, c, g_loader.strings, why)) return false;
        } else if (c.tag == Form_Tag("VARI")) {
            g_startupConsole->Output("VARI_Load()\n");
            if (!VARI_Load(image + c.offset, c.length, image)) {
                why = "VARI: the variable chunk could not be read";
                return false;
            }
        }
    }
    // Without a header no version is known and no built-in function was registered, so the file
    // cannot be used.
    if (!sawHeader) {
        why = "the file has no header chunk (GEN8)";
        return false;
    }
    return true;
}

// Runs the second walk on the image in g_loader, and expects Loader_PreScan to have succeeded on
// it. With no image it still empties the asset tables before returning false.
bool LoadGameData()
{
    g_startupConsole->Output("LoadGameData()\n");
    return Loader_ProcessChunks(g_loader.image, g_loader.size);
}

void Loader_ClearAssetTables()
{
    Sound_Free();
    Sprite_Init();
    Background_Init();
    Path_Init();
    Script_Init();
    Font_Init();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();
}

// The second walk. False does not always mean that loading stopped: an unknown chunk gives false
// as well, after the remaining chunks have been read.
bool Loader_ProcessChunks(uint8_t* image, size_t size)
{
    g_startupConsole->Output("initialise everything!\n");
    Loader_ClearAssetTables();
    if (g_loader.version2) Camera_ResetForVersion2();
    Loader_BindCompiledVariables();
    // Tested only after the tables are cleared, so a call without an image leaves no assets of an
    // earlier game behind.
    if (!image) return false;
    g_loader.image = image;
    g_loader.size = size;
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(image, size, chunks, why)) {
        g_debugConsole->Output("%s\n", why.c_str());
        return false;
    }
    bool result = true;
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        g_startupConsole->Output("Process Chunk: %s   %d\n", tag.c_str(), int(c.length));
        // Empty chunks never reach the dispatch, so an unknown tag of length 0 is logged but is no
        // error.
        if (c.length == 0) continue;
        MemoryManager::PushTag(tag.c_str());
        const FormDispatch done = Form_Dispatch(c, why);
        MemoryManager::PopTag();
        if (done == FormDispatch::Unknown) {
            g_debugConsole->Output("unknown Chunk %s:%d\n", tag.c_str(), int32_t(c.tag));
            result = false;
        } else if (done == FormDispatch::Failed) {
            // A chunk that cannot be read stops the walk: later readers may rely on it.
            g_debugConsole->Output("Chunk %s could not be read: %s\n", tag.c_str(),
                                   why.empty() ? "its reader refused it" : why.c_str());
            return false;
        }
    }
    // Background records name page entries of a TPAG chunk that may come after them.
    Background_ResolvePages();
    // Waits for the end of the walk, when the chunks have filled the tables that references may
    // point to.
    if (!Loader_ResolveCompiledReferences()) return false;
    // headerLoaded shows that GEN8_Load ran in this load, and with it JS_InitStandardObjects,
    // which gcOn also controls.
    if (g_loader.gcOn && g_loader.headerLoaded) JS_InitResourceObject();
    return result;
}

// Reads the header a second time and now applies it: game id, last instance and tile ids, room
// order and speed. The pre-scan read the same chunk only for what registration and the formats
// need.
bool GEN8_Load(const TChunkRef& chunk, std::string& why)
{
    TGameHeader& h = g_loader.header;
    if (!Form_ReadHeader(g_loader.image, g_loader.size, chunk, h, why)) return false;
    g_common.gameId = h.gameId;
    Room_SetLastInstanceId(h.lastInstanceId);
    Room_SetLastTileId(h.lastTileId);
    Form_ApplyHeaderSize(h);
    Room_LoadOrder(h.roomOrder.data(), uint32_t(h.roomOrder.size()));
    g_loader.headerLoaded = true;
    if (g_loader.gcOn) JS_InitStandardObjects();
    // hasGameSpeed is set only for version-2 files of format 14 and up. Zero is refused along with
    // negative and non-finite values.
    if (h.IsVersion2() && h.hasGameSpeed && !(std::isfinite(h.gameSpeed) && h.gameSpeed > 0)) {
        // NaN or a negative speed would turn pacing off without a word, infinity overflow it.
        g_debugConsole->Output("GEN8: the game speed %g is not a positive number; %d is used\n",
                               double(h.gameSpeed), kDefaultGameSpeed);
        h.gameSpeed = float(kDefaultGameSpeed);
    }
    // Follows the correction above, so the timer gets a finite, positive speed.
    if (h.IsVersion2() && h.hasGameSpeed) g_FrameTimer.SetFPS(double(h.gameSpeed));
    return true;
}

// The textures, made on the device; the page entries read before take their texture ids.
bool Form_LoadTextures(const uint8_t* payload, uint32_t length, std::string& why)
{
    g_GR_Version2Project = g_loader.version2;
    std::string limit;
    if (!TXTR_Load(payload, length, g_loader.image, g_loader.size, limit)) {
        // TXTR_Load fills limit only for some failures; an empty one is reported as a damaged
        // table.
        why = limit.empty() ? "TXTR: the texture table is damaged" : limit;
        return false;
    }
    // Maps the file's texture numbers to device ids: if texture 2 was given the id 7, ids[2] is 7.
    std::vector<int> ids(static_cast<size_t>(TXTR_Count()), -1);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = TXTR_GetTextureId(int(i));
    TGIN_RemapTextures(ids.data(), int(ids.size()));
    return true;
}

bool LANG_Load(const TChunkRef& chunk, std::string& why)
{
    return Form_ReadLanguages(g_loader.image, g_loader.size, chunk, g_loader.languages, why);
}

// Stores where each debug chunk starts and lets DebugInfo_Load work from g_loader. A damaged
// container is dropped without a message, and the game runs without debug data. If a tag occurs
// twice, the later chunk wins.
void DebugFile_Load(const uint8_t* image, size_t size)
{
    DebugInfo_Free();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(image, size, chunks, why)) return;
    for (const TChunkRef& c : chunks) {
        g_startupConsole->Output("Process Chunk: %s   %d\n", Form_TagText(c.tag).c_str(), int(c.length));
        // Each chunk used here starts with a 32-bit word. The test also keeps the subtraction
        // below from wrapping: length 100 leaves 96 bytes, length 4 leaves none.
        if (c.length < 4) continue;
        const uint8_t* payload = image + c.offset;
        const size_t rest = size_t(c.length) - 4;
        if (c.tag == Form_Tag("DBGI")) {
            g_loader.debugInfo = payload + 4;
            g_loader.debugInfoSize = rest;
        }
        if (c.tag == Form_Tag("SCPT")) {
            g_loader.debugScripts = payload + 4;
            g_loader.debugScriptsSize = rest;
        }
        if (c.tag == Form_Tag("INST")) {
            // Here the leading word is the number of instances; for DBGI and SCPT it is just
            // stepped over.
            g_loader.debugInstanceCount = CByteReader::DecodeU32(payload);
            g_loader.debugInstances = payload + 4;
            g_loader.debugInstancesSize = rest;
        }
    }
    DebugInfo_Load();
}

// Releases the blocks first, because the reset of g_loader then wipes the only pointers to them
// kept here. The asset tables are not emptied; Loader_ClearAssetTables does that at the next walk.
void Loader_FreeTables()
{
    TXTR_Free();
    DebugInfo_Free();
    MemoryManager::Free(g_loader.image);
    MemoryManager::Free(g_loader.debugImage);
    // The root game path and the runner's ini file stay for the process: a game started by
    // another one keeps the ini file already there.
    const std::string root = g_loader.rootGamePath;
    IniFile* ini = g_loader.ini;
    // Also drops the strings, languages and header names, which pointed into the image just freed.
    g_loader = TLoaderState();
    g_loader.rootGamePath = root;
    g_loader.ini = ini;
    // With the file gone no bytecode is left to run: the program's own compiled code is.
    g_codeIsCompiled = true;
}

// The null test matters when nothing is loaded: two null pointers would compare equal.
size_t Loader_ImageSize(const uint8_t* image)
{
    return image && image == g_loader.image ? g_loader.size : 0;
}

// The end is exclusive: for an image at 0x1000 of size 0x100, 0x10ff is inside and 0x1100 is not.
bool Runner_IsInGameData(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return g_loader.image && b >= g_loader.image && b < g_loader.image + g_loader.size;
}
