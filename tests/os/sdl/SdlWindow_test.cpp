/*
 * Feeds hand-made SDL events through a real SDL window and checks the window events that come out.
 * The helpers build raw events, a table pairs each with the kind and values expected, and the test
 * pushes and polls them one at a time. The queue is emptied before the table runs and again within
 * each case, so a result belongs to the event just pushed. A last event carrying a foreign window
 * ID must yield nothing.
 */
#include "os/sdl/SdlWindow.h"

#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// What a, b and c hold depends on the kind: key code, scancode and modifiers for keys, x, y and
// button for clicks, width and height for a resize. Places a kind doesn't use are expected to be
// 0, and text empty.
struct SdlWindowTest_Case
{
    const char* name;
    SDL_Event event;
    TWindowEvent::Kind kind;
    int32_t a, b, c;
    const char* text;
};

SDL_Event SdlWindowTest_Key(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event SdlWindowTest_Button(Uint32 type, int x, int y, Uint8 button)
{
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    return e;
}

SDL_Event SdlWindowTest_Wheel(int x, int y, Uint32 direction)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

SDL_Event SdlWindowTest_Text(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event keeps its text in a fixed array; SDL_strlcpy cuts a longer string to fit and still
    // terminates it.
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

}  // namespace

TEST(SdlWindow, PumpTurnsSdlEventsIntoWindowEvents)
{
    std::string why;
    auto w = SdlWindow_Open(why);
    ASSERT_NE(w, nullptr) << why;
    ASSERT_TRUE(w->Create(TWindowDesc{}, why)) << why;
    TWindowEvent e;
    // Creating a window can queue events of its own, which would upset the count of one per case
    // below.
    while (w->PollEvent(e)) {
    }
    // The resize case needs the real ID, while the key, mouse and text events set none and are
    // still expected to arrive.
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(w->NativeHandle()));
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.windowID = id;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 800;
    resized.window.data2 = 600;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;

    // A flipped wheel has both axes reversed, so the raw (2, -1) is expected as (-2, 1).
    const SdlWindowTest_Case cases[] = {
        {"key down", SdlWindowTest_Key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT),
         TWindowEvent::KeyDown, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT, ""},
        {"key up", SdlWindowTest_Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, 0), TWindowEvent::KeyUp, SDLK_a,
         SDL_SCANCODE_A, 0, ""},
        {"text", SdlWindowTest_Text("\xC3\xA9"), TWindowEvent::Text, 0, 0, 0, "\xC3\xA9"},
        {"motion", motion, TWindowEvent::MouseMove, 12, 34, 0, ""},
        {"button", SdlWindowTest_Button(SDL_MOUSEBUTTONDOWN, 5, 6, SDL_BUTTON_RIGHT), TWindowEvent::MouseDown,
         5, 6, SDL_BUTTON_RIGHT, ""},
        {"release", SdlWindowTest_Button(SDL_MOUSEBUTTONUP, 7, 8, SDL_BUTTON_LEFT), TWindowEvent::MouseUp, 7,
         8, SDL_BUTTON_LEFT, ""},
        {"wheel", SdlWindowTest_Wheel(0, 1, SDL_MOUSEWHEEL_NORMAL), TWindowEvent::MouseWheel, 0, 1, 0, ""},
        {"flipped wheel", SdlWindowTest_Wheel(2, -1, SDL_MOUSEWHEEL_FLIPPED), TWindowEvent::MouseWheel, -2, 1,
         0, ""},
        {"resize", resized, TWindowEvent::Resized, 800, 600, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SDL_PushEvent wants a pointer to a non-const event, and the table is const.
        SDL_Event copy = c.event;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
        // The engine drains the pump each frame; SDL may end one drain early, never lose an event.
        std::vector<TWindowEvent> got;
        while (w->PollEvent(e)) got.push_back(e);
        // Fatal, because got[0] is read next.
        ASSERT_EQ(got.size(), 1u);
        e = got[0];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.a, c.a);
        EXPECT_EQ(e.b, c.b);
        EXPECT_EQ(e.c, c.c);
        EXPECT_EQ(e.text, c.text);
    }

    // Another window's events are not this window's.
    SDL_Event other = resized;
    other.window.windowID = id + 100;
    SDL_PushEvent(&other);
    EXPECT_FALSE(w->PollEvent(e));
}
