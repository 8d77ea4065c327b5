#pragma once
// The standard error box and the guard that every event handler runs in.
//
// Qt does not carry exceptions through its event loop, so each handler entry
// (a click, a change, a timer tick, received characters, the close) runs its
// body through Guarded(): an error thrown inside ends that handler, its
// message is shown in a message box titled "Vardolin", and the event loop
// goes on.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vardolin {

inline constexpr const char* kApplicationTitle = "Vardolin";

// Shows `message` in the standard error box (modal, error icon, caption
// "Vardolin"), cut to a readable length by MessageForBox. Tests replace the
// box with SetErrorReporter(), which gets the same cut text.
void ShowErrorBox(const std::string& message);

// The text a box shows for `message`: a quoted value ('...' or "...")
// longer than kMaxQuotedShown bytes keeps its beginning and ends in "...",
// and the whole text is cut the same way after kMaxMessageShown bytes. A
// value from the unit can be as long as a line, and a box must still fit
// on the screen with its OK button.
std::string MessageForBox(std::string_view message);
inline constexpr std::size_t kMaxQuotedShown = 80;
inline constexpr std::size_t kMaxMessageShown = 1500;

// Replaces how errors are shown (tests record them instead of opening a
// modal box). Passing an empty function restores the message box.
void SetErrorReporter(std::function<void(const std::string&)> reporter);

// Runs `body`; an exception thrown inside is reported with ShowErrorBox.
// Returns false when the body ended by an error.
bool Guarded(const std::function<void()>& body);

}  // namespace vardolin
