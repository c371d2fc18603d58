#pragma once

#include <cstdint>

// The Steam overlay, persona names and screenshots. Screenshots are hooked: the user's
// screenshot key no longer makes the client take one itself; the game is told and sends its
// own file. Main thread.

void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();

// Opens the overlay on dialog 0 "Friends" to 5 "Achievements"; false for any other index
// (compared unsigned, so a negative one is outside too) or without the friends interface.
bool Steam_ActivateOverlay(int32_t index);
// Whether the overlay is shown, as its last callback said.
bool Steam_IsOverlayActivated();
// Once per screenshot request of the user (several between two asks count as one).
bool Steam_TakeScreenshotRequest();
// Adds the file (from the save area, else the program folder) to the user's screenshots: the
// client's handle, or -1 when neither folder has the file or there is no screenshot interface.
double Steam_SendScreenshot(const char* name, int32_t width, int32_t height);
// A request id; when the client knows the user's name, an event "user_persona_name" with it
// follows, otherwise the client fetches the user and no event comes.
int32_t Steam_RequestUserPersonaName(uint64_t steamId);
