#pragma once
// The standard error box and the guard that every event handler runs in.
//
// Qt does not carry exceptions through its event loop, so each handler entry
// (a click, a change, a timer tick, received characters, the close) runs its
// body through Guarded(): an error thrown inside ends that handler, its
// message is shown in a message box titled "Vardolin", and the event loop
// goes on.

#include <functional>
#include <string>

namespace vardolin {

inline constexpr const char* kApplicationTitle = "Vardolin";

// Shows `message` in the standard error box (modal, error icon, caption
// "Vardolin"). Tests replace the box with SetErrorReporter().
void ShowErrorBox(const std::string& message);

// Replaces how errors are shown (tests record them instead of opening a
// modal box). Passing an empty function restores the message box.
void SetErrorReporter(std::function<void(const std::string&)> reporter);

// Runs `body`; an exception thrown inside is reported with ShowErrorBox.
// Returns false when the body ended by an error.
bool Guarded(const std::function<void()>& body);

}  // namespace vardolin
