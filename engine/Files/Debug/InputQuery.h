#pragma once

#include <cstdint>
#include <string>

// The dialogs scripts open: modal ones that answer at once, and asynchronous ones that answer
// later as an asynchronous Dialog event (63) whose map carries the request id. Asynchronous
// dialogs are shown one at a time, oldest request first; the next opens only once the
// previous answer has been delivered. Main thread.

// Texts a dialog holds are cut to this many bytes, on a code-point boundary.
constexpr size_t kInputQueryMaxText = 8193;
// Cuts text to at most max bytes without splitting a UTF-8 sequence.
void InputQuery_CutText(std::string& text, size_t max);

// Modal: true with the typed text on OK.
bool InputQuery_Run(const std::string& caption, const std::string& prompt, const std::string& defaultText,
                    std::string& answer);
// Modal: true for Yes. Prints the "Finished dialog" line.
bool Question_RunModal(const std::string& caption, const std::string& text);
// Modal file choosers; a chosen path, or false when cancelled.
bool InputQuery_GetOpenFileName(const std::string& filter, const std::string& name, const std::string& folder,
                                const std::string& title, std::string& path);
bool InputQuery_GetSaveFileName(const std::string& filter, const std::string& name, const std::string& folder,
                                const std::string& title, std::string& path);

// Asynchronous requests; each answers its request id.
int32_t DialogRequest_NewInput(const std::string& caption, const std::string& prompt,
                               const std::string& defaultText);
int32_t DialogRequest_NewQuestion(const std::string& caption, const std::string& prompt);
int32_t DialogRequest_NewMessage(const std::string& caption, const std::string& text);
int32_t DialogRequest_NewLogin(const std::string& userName, const std::string& password);
// Marks the listed request with that id completed with the status and text; an id no longer
// listed is dropped.
void DialogRequest_Complete(int32_t id, int32_t status, const std::string& text);
// The login form: the status is the user name's length plus one, or 0 for an empty name.
void DialogRequest_CompleteLogin(int32_t id, const std::string& userName, const std::string& password);

// Run by the message pump: takes the answer of the open asynchronous dialog once it closes.
void InputQuery_Service();
// Forgets the queue and closes the open dialog (shutdown and tests).
void InputQuery_Reset();
