#pragma once
// The window seen through the settings file's eyes: captions and hints by
// control name, and the position of its outer top-left corner on the
// screens there are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"

namespace vardolin {

class TForm1;

class FormTexts : public TextTarget {
 public:
  explicit FormTexts(TForm1& form) : form_(form) {}
  void SetCaption(std::string_view control, std::string_view text) override;
  std::string Caption(std::string_view control) const override;
  void SetHint(std::string_view control, std::string_view text) override;
  std::string Hint(std::string_view control) const override;
  void SetPosition(int left, int top) override;
  // Where the window stands; where the platform cannot tell (Wayland gives
  // a window no position of its own), the position read at the start.
  WindowPosition Position() const override;
  // The usable areas of the screens, the primary screen first.
  std::vector<ScreenArea> Screens() const override;
  WindowSize FrameSize() const override;
  void KeepReadPosition(WindowPosition position) override { read_position_ = position; }

  // Moves the shown window as far as its whole frame, now that its size is
  // known, needs to lie within the usable area of its screen. Nothing where
  // the platform places windows itself.
  void FitOnScreens();

  // Whether the platform tells and takes a window's position (tests: as
  // another platform would).
  static bool PlatformPlacesWindows();
  static void SetPlatformPlacesWindowsForTests(std::optional<bool> places);
  // MONITOR shows the unit's bytes in the captions' code page.
  void SetTextEncoding(TextEncoding encoding) override;

 private:
  TForm1& form_;
  WindowPosition read_position_;
};

}  // namespace vardolin
