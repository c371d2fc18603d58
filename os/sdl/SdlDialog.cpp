/*
 * Shows message boxes and moves clipboard text through SDL. Both box functions end in
 * Dialog_ShowButtons, which falls back to standard error when no box can be shown. The clipboard
 * functions work only while SDL's video is running and never start it themselves.
 */
#include "os/Dialog.h"

#include "os/Process.h"

#include <cstdio>

#include <SDL.h>

namespace {

// With no box to show, the player still learns what happened.
void SdlDialog_ToStderr(const std::string& caption, const std::string& text)
{
    // Flushing standard output first keeps the message after whatever was printed before it when
    // both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

bool SdlDialog_CanShow()
{
    return !Dialog_IsHeadless() && Process_HasDisplay();
}

}  // namespace

void Dialog_MessageBox(const std::string& caption, const std::string& text)
{
    Dialog_ShowButtons(caption, text, {"OK"});
}

// Returns the index of the pressed button, so with {"Yes", "No"} the second gives 1.
// headlessAnswer is returned when no box can be shown, the list is empty or SDL fails.
int Dialog_ShowButtons(const std::string& caption, const std::string& text,
                       const std::vector<std::string>& buttons, int headlessAnswer)
{
    if (SdlDialog_CanShow() && !buttons.empty()) {
        std::vector<SDL_MessageBoxButtonData> data(buttons.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            data[i].buttonid = static_cast<int>(i);
            data[i].text = buttons[i].c_str();
            // Return picks the first button; Esc picks nothing, so a box cannot be dismissed unread.
            data[i].flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        }
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.title = caption.c_str();
        box.message = text.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        int pressed = -1;
        // A box closed without a button leaves a negative value, which counts as the first button.
        if (SDL_ShowMessageBox(&box, &pressed) == 0) return pressed >= 0 ? pressed : 0;
    }
    SdlDialog_ToStderr(caption, text);
    return headlessAnswer;
}

bool Dialog_SetClipboardText(const std::string& text)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string Dialog_GetClipboardText()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return std::string();
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocated the text, so it is released with SDL's own function once copied.
    SDL_free(text);
    return out;
}
