#include "Files/Runner/Runner_Form.h"

#include "Files/Base/Console.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/IniFile_Class.h"
#include "Files/Run/Run_Common.h"
#include "Files/Runner/Runner_Options.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "Stubs/Code_Stubs.h"
#include "Files/Code/Code_Load.h"
#include "Files/Script/Script_Main.h"
#include "Stubs/Console_Stubs.h"
#include "Stubs/Graphics_Stubs.h"
#include "Stubs/Room_Stubs.h"
#include "Stubs/Services_Stubs.h"
#include "Stubs/Sound_Stubs.h"
#include "Stubs/Window_Stubs.h"

#include <cstring>

TLoaderState g_loader;

namespace {
using Form_ReaderFn = bool (*)(const uint8_t*, uint32_t, const uint8_t*);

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
    const bool newAudio = g_options.newAudio;
    if (tag == Form_Tag("EXTN")) return Extension_Load;
    if (tag == Form_Tag("SOND")) return newAudio ? Audio_LoadSounds : Sound_Load;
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
    return nullptr;
}

bool Form_IsSkipped(uint32_t tag)
{
    const std::string text = Form_TagText(tag);
    for (const char* t : {"STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        if (text == t) return true;
    return false;
}

enum class FormDispatch { Done, Failed, Unknown };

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
        ok = !g_options.newAudio || Audio_LoadGroups(payload, c.length, g_loader.image);
    } else if (tag == Form_Tag("AUDO")) {
        ok = g_options.newAudio ? Audio_LoadWaves(payload, c.length, g_loader.image, 0)
                                : Wave_Load(payload, c.length, g_loader.image);
    } else if (tag == Form_Tag("GLOB")) {
        ok = Form_ReadList(c, g_loader.globalInitScripts, why);
    } else if (tag == Form_Tag("QBEN")) {
        ok = Form_ReadList(c, g_loader.gameEndScripts, why);
    } else if (tag == Form_Tag("EMBI")) {
        ok = EMBI_Load(payload, c.length, g_loader.image);
        if (ok) Particle_CreateTextures();
    } else if (tag == Form_Tag("TPAG")) {
        std::vector<uint32_t> entries;
        ok = Form_ReadTexturePages(g_loader.image, g_loader.size, c, entries, why);
        if (ok) g_loader.texturePages = c;
    } else if (tag == Form_Tag("TXTR")) {
        ok = TXTR_Load(c, why);
    } else if (Form_IsSkipped(tag)) {
    } else if (Form_ReaderFn reader = Form_OtherReader(tag)) {
        ok = reader(payload, c.length, g_loader.image);
    } else {
        return FormDispatch::Unknown;
    }
    return ok ? FormDispatch::Done : FormDispatch::Failed;
}

void Form_ApplyHeaderSize(const TGameHeader& h)
{
    if (h.bv < 8) return;
    g_loader.windowWidth = h.windowWidth;
    g_loader.windowHeight = h.windowHeight;
    g_loader.infoFlags = h.infoFlags;
    if (g_runnerSettings.inAWindow) g_loader.infoFlags &= ~1u;
}

std::string Form_CutAtLastSeparator(const std::string& path)
{
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void Form_ReadOptionsIni(const std::string& path)
{
    const std::string dir = Form_CutAtLastSeparator(path);
    if (dir.empty() && path.find_first_of("/\\") == std::string::npos) return;
    const std::string ini = dir + "/options.ini";
    g_startupConsole->Output("Checking if INIFile exists at %s\n", ini.c_str());
    if (Support_FileExists(ini)) {
        g_startupConsole->Output("INIFile %s Exists, loading....\n", ini.c_str());
        if (!(g_runnerSettings.startedByAnotherGame && g_loader.ini)) {
            delete g_loader.ini;
            g_loader.ini = IniFile_Load(ini);
        }
    }
    IO_LoadVirtualButtons(g_loader.ini);
    LoadSave_InitStub();
    Runner_ReadIniOptions(g_loader.ini);
}

void Form_ReadDebugFile(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
    const std::string name = path.substr(0, dot) + ".zvdebug";
    if (!LoadSave_BundleFileExists(name)) return;
    size_t size = 0;
    uint8_t* image = LoadSave_ReadFile(LoadSave_MakeBundlePath(name), size);
    if (!image) return;
    MemoryManager::Free(g_loader.debugImage);
    g_loader.debugImage = image;
    g_loader.debugSize = size;
    DebugFile_Load(image, size);
}
}  // namespace

bool RunnerLoadGame()
{
    TRunnerSettings& s = g_runnerSettings;
    g_startupConsole->Output("RunnerLoadGame: %s\n", s.gameFileName.c_str());
    // TODO(issue 3): the compiled code's link record may carry an embedded image; ours never does.
    std::string name, full;
    if (!s.gameFileName.empty()) {
        name = s.gameFileName;
    } else if (!s.headless) {
        name = Runner_AskForDataFile();
    }
    if (name.empty()) {
        g_debugConsole->Output("No game file was named (use -game FILE)\n");
        if (s.startedByAnotherGame) Game_EndGame();
        else s.exitCode = 1;
        return false;
    }
    full = LoadSave_BundleFileExists(name) ? LoadSave_MakeBundlePath(name) : LoadSave_MakeSavePath(name);
    g_startupConsole->Output("RunnerLoadGame() - %s\n", full.c_str());
    s.gameFileName = full;
    g_startupConsole->Output("ZVG Game launching. Game file: %s\n", full.c_str());
    Form_ReadOptionsIni(full);
    Form_ReadDebugFile(full);

    g_startupConsole->Output("Reading File %s\n", full.c_str());
    MemoryManager::PushTag("WAD file");
    size_t size = 0;
    uint8_t* image = LoadSave_ReadFile(full, size);
    MemoryManager::PopTag();
    if (image) {
        g_startupConsole->Output("Loaded File %s(%d)\n", full.c_str(), int(size));
    } else {
        g_outputConsole->Output("FAILED to load File %s\n", full.c_str());
    }
    MemoryManager::Free(g_loader.image);
    g_loader.image = image;
    g_loader.size = size;
    if (image && size >= 4 && (std::memcmp(image, "FORM", 4) == 0 || std::memcmp(image, "MROF", 4) == 0))
        g_startupConsole->Output("IFF wad found\n");
    if (!image) {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", full.c_str());
        Support_ShowMessageBox(text);
        if (s.startedByAnotherGame) Game_EndGame();
        else s.exitCode = 1;
        return false;
    }
    if (g_loader.rootGamePath.empty()) g_loader.rootGamePath = full;
    return true;
}

bool Loader_PreScan(uint8_t* image, size_t size, std::string& why)
{
    g_loader.image = image;
    g_loader.size = size;
    std::vector<TChunkRef> chunks;
    if (!Form_ReadDirectory(image, size, chunks, why)) return false;
    bool sawHeader = false;
    for (const TChunkRef& c : chunks) {
        if (c.length == 0) continue;
        if (c.tag == Form_Tag("GEN7") || c.tag == Form_Tag("GEN8") || c.tag == Form_Tag("GENL")) {
            g_startupConsole->Output("Get Header Information\n");
            TGameHeader& h = g_loader.header;
            if (!Form_ReadHeader(image, size, c, h, why)) return false;
            Form_ApplyHeaderSize(h);
            if (h.bv >= 8) g_loader.gcOn = (h.infoFlags & 0x8000) != 0;
            if ((h.infoFlags & 0x1000) || g_runnerSettings.startedByAnotherGame) g_runnerSettings.steamLock = true;
            g_loader.headerGeneration = 800;
            g_loader.newFormats = h.bv >= 15;
            g_startupConsole->Output("InitQBSFunctions\n");
            g_loader.version2 = h.IsVersion2();
            Console_SetVersion2(g_loader.version2);
            Runner_RegisterBuiltinFamilies();
            sawHeader = true;
        } else if (c.tag == Form_Tag("CODE")) {
            g_startupConsole->Output("Code_Load()\n");
            g_loader.codeChunkPresent = true;
        } else if (c.tag == Form_Tag("STRG")) {
            g_startupConsole->Output("ID_STRG\n");
            if (!Form_ReadStrings(image, size, c, g_loader.strings, why)) return false;
        } else if (c.tag == Form_Tag("VARI")) {
            g_startupConsole->Output("VARI_Load()\n");
            if (!VARI_Load(image + c.offset, c.length, image)) {
                why = "VARI: the variable chunk could not be read";
                return false;
            }
        }
    }
    if (!sawHeader) {
        why = "the file has no header chunk (GEN8)";
        return false;
    }
    return true;
}

bool LoadGameData()
{
    g_startupConsole->Output("LoadGameData()\n");
    return Loader_ProcessChunks(g_loader.image, g_loader.size);
}

bool Loader_ProcessChunks(uint8_t* image, size_t size)
{
    g_startupConsole->Output("initialise everything!\n");
    Sound_Reset();
    Sprite_Init();
    Background_Init();
    Path_Init();
    Script_Init();
    Font_Init();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    Option_Init();
    if (g_loader.version2) Camera_ResetForVersion2();
    Loader_BindCompiledVariables();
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
    if (!Loader_ResolveCompiledReferences()) return false;
    return result;
}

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
    if (h.IsVersion2() && h.hasGameSpeed) g_FrameTimer.SetFPS(double(h.gameSpeed));
    return true;
}

bool TXTR_Load(const TChunkRef& chunk, std::string& why)
{
    std::vector<TTextureRecord> records;
    if (!Form_ReadTextures(g_loader.image, g_loader.size, chunk, g_loader.version2, records, why)) return false;
    g_loader.textureIds.assign(records.size(), -1);
    for (size_t i = 0; i < records.size(); ++i) {
        const TTextureRecord& r = records[i];
        const uint8_t* data = r.dataOffset ? g_loader.image + r.dataOffset : nullptr;
        const int id = GR_Texture_CreateFromData(data, chunk.length, (r.flags & 1) != 0);
        g_loader.textureIds[i] = id;
        if (g_loader.version2 && r.extra != 0) GR_Texture_SetExtra(id, r.extra);
    }
    // Each texture-page entry's 16-bit texture index (byte 20) becomes the texture's id.
    std::vector<uint32_t> entries;
    if (g_loader.texturePages.length != 0 &&
        Form_ReadTexturePages(g_loader.image, g_loader.size, g_loader.texturePages, entries, why)) {
        const int count = int(g_loader.textureIds.size());
        for (uint32_t at : entries) {
            uint8_t* field = g_loader.image + at + 20;
            const int16_t index = int16_t(field[0] | (field[1] << 8));
            if (index < 0 || index >= count) {
                g_debugConsole->Output("what!!!!\n");
                continue;
            }
            const uint16_t id = uint16_t(g_loader.textureIds[size_t(index)]);
            field[0] = uint8_t(id);
            field[1] = uint8_t(id >> 8);
        }
    }
    why.clear();
    TGIN_RemapTextures(g_loader.textureIds.data(), int(g_loader.textureIds.size()));
    return true;
}

bool LANG_Load(const TChunkRef& chunk, std::string& why)
{
    return Form_ReadLanguages(g_loader.image, g_loader.size, chunk, g_loader.languages, why);
}

void DebugFile_Load(const uint8_t* image, size_t size)
{
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(image, size, chunks, why)) return;
    for (const TChunkRef& c : chunks) {
        g_startupConsole->Output("Process Chunk: %s   %d\n", Form_TagText(c.tag).c_str(), int(c.length));
        if (c.length < 4) continue;
        const uint8_t* payload = image + c.offset;
        if (c.tag == Form_Tag("DBGI")) g_loader.debugInfo = payload + 4;
        if (c.tag == Form_Tag("SCPT")) g_loader.debugScripts = payload + 4;
        if (c.tag == Form_Tag("INST")) {
            g_loader.debugInstanceCount = uint32_t(payload[0] | (payload[1] << 8) | (payload[2] << 16)) |
                                          (uint32_t(payload[3]) << 24);
            g_loader.debugInstances = payload + 4;
        }
    }
}

void Loader_FreeTables()
{
    MemoryManager::Free(g_loader.image);
    MemoryManager::Free(g_loader.debugImage);
    delete g_loader.ini;
    const std::string root = g_loader.rootGamePath;
    g_loader = TLoaderState();
    g_loader.rootGamePath = root;
}

bool Runner_IsInGameData(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return g_loader.image && b >= g_loader.image && b < g_loader.image + g_loader.size;
}
