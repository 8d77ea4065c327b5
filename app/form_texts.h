#pragma once
// The window seen through the settings file's eyes: captions and hints by
// control name, and the position of its outer top-left corner on the
// screens there are.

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
  WindowPosition Position() const override;
  // The primary screen first.
  std::vector<ScreenArea> Screens() const override;
  // MONITOR shows the unit's bytes in the captions' code page.
  void SetTextEncoding(TextEncoding encoding) override;

 private:
  TForm1& form_;
};

}  // namespace vardolin
