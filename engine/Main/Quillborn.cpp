#include "Main/Quillborn.h"

#include "Files/Animation/Skeleton_Main.h"
#include "Files/Asset/Asset_Registry.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Call.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_File.h"
#include "Files/Command/Command_Room.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Input.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Path/Path_Motion.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Common.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Achievement.h"
#include "Files/Support/Support_File.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "os/Clock.h"
#include "os/Folders.h"
#include "os/Process.h"
#include "os/Thread.h"
#include "os/Window.h"

#include <cstdio>
#include <cstdlib>

TNextGameRequest g_nextGameRequest;
std::time_t g_startTime = 0;

namespace {
uint64_t Quillborn_mainThread = 0;  // no thread until marked
bool Quillborn_errorForm = false, Quillborn_scoreForm = false, Quillborn_gameStarted = false;
bool Quillborn_quitReceived = false;
// From a quit taken until the frame loop has ended: the code running then is cut short.
bool Quillborn_cutCode = false;

// Start-up stops here: the pass ends without a frame loop and the process reports failure.
void Quillborn_FailStart()
{
    if (g_runnerSettings.exitCode == 0) g_runnerSettings.exitCode = 1;
}

void Quillborn_ResolutionCodes(int& width, int& height, int& refresh, int& depth)
{
    static const int kWidths[] = {320, 640, 800, 1024, 1280, 1600};
    static const int kHeights[] = {240, 480, 600, 768, 1024, 1200};
    static const int kRefresh[] = {60, 70, 85, 100, 120};
    const TOptionValues& o = g_options;
    width = o.resolution >= 1 && o.resolution <= 6 ? kWidths[o.resolution - 1] : -1;
    height = o.resolution >= 1 && o.resolution <= 6 ? kHeights[o.resolution - 1] : -1;
    refresh = o.refresh >= 1 && o.refresh <= 5 ? kRefresh[o.refresh - 1] : -1;
    depth = o.colourDepth == 1 ? 16 : o.colourDepth == 2 ? 32 : -1;
}
}  // namespace

void Runner_MarkMainThread()
{
    Quillborn_mainThread = OsThread_CurrentId();
}
bool Runner_IsMainThread()
{
    return OsThread_CurrentId() == Quillborn_mainThread;
}
bool Runner_GameStarted()
{
    return Quillborn_gameStarted;
}

bool Runner_InitSubsystems()
{
    MemoryFailureCallback = [](const char* text, int flag) { Error_Show(text, flag != 0); };
    Timing_Init();
    CRC32_BuildTable();
    Support_InitTempDirectory();
    Code_Constant_Init();
    Window_ResetState();
    Particle_Reset();
    Caption_Create();
    Variable_BuiltIn_Init();
    HighScore_Reset();
    Common_Init();
    Timing_SetMessagePump([] {
        if (Runner_IsMainThread()) Runner_ProcessMessages();
    });
    Runner_ProcessMessages();
    return true;
}

void Runner_Start()
{
    Quillborn_gameStarted = false;
    Quillborn_quitReceived = false;
    Quillborn_cutCode = false;
    g_startupConsole->Output("Create Error Form\n");
    Quillborn_errorForm = true;
    g_startupConsole->Output(
        "\n***************************************\n*     Zuvo Games Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        1, 0, 999, 32908);
    Runner_MarkMainThread();
    Skeleton_ResetLoadErrors();
    const bool loaded = RunnerLoadGame();
    // A quit during the load (options.ini can be long) ends the run through the normal
    // shutdown, not as a failed start.
    if (Window_QuitPending()) {
        Window_TakePostedQuit();
        Quillborn_quitReceived = true;
        g_runnerSettings.runState = 0;
        g_debugConsole->Output("Quit requested during start-up\n");
        return;
    }
    if (!loaded) return Quillborn_FailStart();
    // Each data file loaded is a run of its own: its game-end scripts have not run yet. A game
    // restart stays within the run and does not come here.
    Command_ResetGameEnd();
    g_startTime = std::time_t(Clock_WallSeconds());

    g_startupConsole->Output("Get Resolution\n");
    std::string why;
    if (!Loader_PreScan(g_loader.image, g_loader.size, why)) {
        g_debugConsole->Output("Failed to load the game\n");
        g_debugConsole->Output("%s\n", why.c_str());
        return Quillborn_FailStart();
    }
    g_startupConsole->Output("Create Window\n");
    if (!Window_Create(int(g_loader.windowWidth), int(g_loader.windowHeight))) return Quillborn_FailStart();
    g_startupConsole->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) return Quillborn_FailStart();
    g_startupConsole->Output("IO Init\n");
    IO_Init();
    g_startupConsole->Output("Process Messages\n");
    Runner_ProcessMessages();
    g_startupConsole->Output("Splash!\n");
    Runner_ShowSplash();
    g_startupConsole->Output("Start Frame\n");
    GR_D3D_StartFrame();
    g_startupConsole->Output("Part Create Textures\n");
    Particle_CreateDefaultTextures();
    g_startupConsole->Output("Debug Init Remote Interface\n");
    if (!Debug_InitRemoteInterface()) return Quillborn_FailStart();
    g_startupConsole->Output("VM Init\n");
    VM_ClearCallFrames();
    g_startupConsole->Output("Create Score Form\n");
    Quillborn_scoreForm = true;
    g_startupConsole->Output("Create Load Form\n");
    g_startupConsole->Output("Do The Work\n");
    if (!Runner_DoTheWork()) return Quillborn_FailStart();
    // Skeletons that failed to load are shown once the game has started.
    const std::string skeletonErrors = Skeleton_LoadErrorReport();
    if (!skeletonErrors.empty()) Error_ReportFatal(skeletonErrors.c_str(), true);
}

bool Runner_InitGraphics()
{
    if (g_options.changeDisplayMode) {
        int width, height, refresh, depth;
        Quillborn_ResolutionCodes(width, height, refresh, depth);
        GR_D3D_ChangeDisplayMode(width, height, refresh, depth);
    }
    g_startupConsole->Output("GR_D3D_Init()\n");
    // The first back buffer has the window's fitted client size.
    const int width = Window_GetWidth() > 0 ? Window_GetWidth() : int(g_loader.windowWidth);
    const int height = Window_GetHeight() > 0 ? Window_GetHeight() : int(g_loader.windowHeight);
    if (!GR_D3D_Init(Window_Get(), width, height, g_loader.infoFlags)) {
        g_debugConsole->Output("Failed to initialise the graphics device\n");
        return false;
    }
    g_startupConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_startupConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    GR_D3D_SettleAfterTextures();
    return true;
}

void Runner_RegisterBuiltinFamilies()
{
    Code_RegisterBuiltinFamilies(g_startupConsole);
}

bool Runner_DoTheWork()
{
    std::srand(unsigned(Clock_WallSeconds()));  // the C library generator; scripts have their own
    CRC32_BuildTable();
    if (!LoadGameData()) {
        g_debugConsole->Output("Failed to load the game\n");
        return false;
    }
    Variable_ResetFlagTable(10000);
    // The save area is known once the game is loaded: what killed writes left there goes, the
    // table starts clear, then its file is read.
    LoadSave_RemoveStaleTemporaries();
    HighScore_Clear();
    HighScore_Load();
    g_startupConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    g_startupConsole->Output("Run_Start\n");
    Run_Start();
    Audio_PostSystemStatus();
    return true;
}

bool PrepareGame()
{
    struct TStep
    {
        const char* log;
        bool (*work)();
        const char* failure;
    };
    static const TStep kSteps[] = {
        {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, nullptr},
        {"Sound_Prepare() \n", Sound_Prepare, "Failed to prepare the sounds."},
    };
    for (const TStep& step : kSteps) {
        g_debugConsole->Output("%s", step.log);
        if (!step.work() && step.failure) {
            Support_ShowMessageBox(step.failure);
            return false;
        }
    }
    Audio_PrepareSounds();
    g_debugConsole->Output("InitGraphics() \n");
    g_debugConsole->Output("Finished PrepareGame() \n");
    return true;
}

void Run_Start()
{
    TRunnerSettings& s = g_runnerSettings;
    if (s.runState == 0) {
        s.runState = 1;
        Game_Start();
    }
    Quillborn_gameStarted = true;
    if (Game_StoppedAfterRoomCode()) {
        s.runState = 0;
        return;
    }
    s.runState = 1;
    // A quit that arrived during start-up still ends this pass: the frame loop is not entered.
    if (Quillborn_quitReceived) s.runState = 0;
    g_common.debuggerPaused = false;
    Main_ResetTiming();
    Runner_ProcessMessages();
    g_outputConsole->Output("**********************************.\n");
    g_outputConsole->Output("Entering main loop.\n");
    g_outputConsole->Output("**********************************.\n");
    Main_MarkStepStart();
    // A headless run profiles only when asked for a report or when a debugger may switch it on.
    if (g_loader.header.debuggerOff == 0 &&
        (!s.headless || !s.profileDumpFile.empty() || Debug_ServerExists()))
        Profiler::Init(s.profileDumpFile, s.profileSeconds);
    if (Debug_WaitForConnection()) {
        g_common.debuggerPaused = true;
        g_outputConsole->Output("...Waiting for debugger to connect...\n");
    }
}

bool Splash_IsWanted()
{
    return (g_loader.infoFlags & 0x10000) != 0 ||
           Folders_IsRegularFile(LoadSave_MakeBundlePath("splash.png"));
}

void Runner_ShowSplash()
{
    if (g_runnerSettings.headless || !Splash_IsWanted()) return;
    for (int i = 0; i < 5; ++i) {
        GR_D3D_StartFrame();
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        Splash_Draw(i);
        GR_D3D_EndFrame(true);
        Runner_ProcessMessages();
        // A quit taken by the pump ends the splash: its pauses would otherwise run on.
        if (Quillborn_quitReceived) break;
        if (i < 4) Thread_Sleep(500);  // five frames over about two seconds
    }
    Splash_Draw(-1);
}

void Runner_ProcessMessages()
{
    CProfileSection section(kPhaseProcessMessages);
    if (!Runner_IsMainThread()) return;
    InputQuery_Service();
    IWindow* window = Window_Get();
    if (!window) return;
    TWindowEvent event;
    // Events the game made itself (keyboard_key_press) come first, then the system's.
    while (Window_TakeSyntheticEvent(event) || window->PollEvent(event)) {
        if (event.kind == TWindowEvent::Quit) {
            g_runnerSettings.runState = 0;
            Quillborn_quitReceived = true;
            Quillborn_cutCode = true;
            return;
        }
        Window_HandleEvent(event);
    }
}

bool Runner_QuitCutsCode()
{
    return Quillborn_cutCode;
}
void Runner_EndCodeCut()
{
    Quillborn_cutCode = false;
}

void Runner_EndRun()
{
    Gesture_Clear();
    IO_End();
    Sound_Quit();
    Profiler::EndRun();
}

void Runner_Shutdown()
{
    // Transfers still running are stopped and their workers joined before anything they
    // touch is freed.
    LoadSave_HttpShutdown();
    Debug_Shutdown();
    GC_Shutdown();
    AchievementCache_Flush();
    Network_Shutdown();
    AchievementQueue_Free();
    HighScore_SaveIfChanged();
    Steam_Shutdown();
    Motion_FreeAllGrids();
    Particle_Shutdown();
    Code_Constant_Free();
    Code_Function_Free();
    Registries_Free();
    // A next data file may have no EXTN chunk: none of this one's packages may stay.
    Extension_Free();
    Sound_Free();
    GR_Text_Shutdown();
    GR_Texture_FreeAll();
    Variable_BuiltIn_Free();
    Files_Free();
    Buffer_FreeAll();
    // The scripts name code of the data file that goes now: none may be called after it.
    Script_Free();
    Loader_FreeTables();
    Profiler::Free();
    GR_D3D_Shutdown();
    Window_Destroy();
    Quillborn_errorForm = Quillborn_scoreForm = false;
    Quillborn_gameStarted = false;
}

void Runner_ExitProcess(int exitCode)
{
    Sound_Quit();
    GR_D3D_Shutdown();
    Window_Destroy();
    std::fflush(nullptr);
    // No exit handlers or static destructors run: other threads may still be using those statics.
    Process_ExitNow(exitCode);
}

void Runner_PrepareRelaunch()
{
    TRunnerSettings& s = g_runnerSettings;
    // The next pass gets the paths as values: a path can never be read as further options.
    if (g_nextGameRequest.requested) {
        g_relaunch = {true, g_nextGameRequest.game, g_nextGameRequest.returnGame};
        if (!g_nextGameRequest.returnGame.empty())
            g_outputConsole->Output("-game \"%s\" -exit \"%s\"\n", g_nextGameRequest.game.c_str(),
                                    g_nextGameRequest.returnGame.c_str());
        s.startedByAnotherGame = true;
        s.restart = true;
        LoadSave_SetParentSaveArea(Runner_GetSavePrePend());
        Runner_SetSavePrePend(g_nextGameRequest.saveFolder);
        g_nextGameRequest = TNextGameRequest();
    } else if (!s.exitGameName.empty()) {
        g_relaunch = {true, s.exitGameName, ""};
        s.startedByAnotherGame = false;
        s.restart = true;
        s.exitGameName.clear();
        LoadSave_SetParentSaveArea("");
        Runner_SetSavePrePend("");
    }
}
