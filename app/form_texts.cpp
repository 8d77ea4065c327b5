#include "app/form_texts.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/text_codec.h"
#include "ui/monitor_view.h"
#include "ui/tform1.h"

namespace vardolin {

void FormTexts::SetCaption(std::string_view control, std::string_view text) {
  form_.SetCaption(control, text);
}
std::string FormTexts::Caption(std::string_view control) const { return form_.Caption(control); }
void FormTexts::SetHint(std::string_view control, std::string_view text) {
  form_.SetHint(control, text);
}
std::string FormTexts::Hint(std::string_view control) const { return form_.Hint(control); }
void FormTexts::SetPosition(int left, int top) { form_.move(left, top); }
WindowPosition FormTexts::Position() const { return {form_.x(), form_.y()}; }

std::vector<ScreenArea> FormTexts::Screens() const {
  std::vector<ScreenArea> areas;
  QList<QScreen*> screens = QGuiApplication::screens();
  screens.removeAll(QGuiApplication::primaryScreen());
  screens.prepend(QGuiApplication::primaryScreen());
  for (const QScreen* screen : screens) {
    if (screen == nullptr) continue;
    const QRect area = screen->geometry();
    areas.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  return areas;
}

void FormTexts::SetTextEncoding(TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) {
    form_.Monitor->SetCodePage(LogCodePage::Utf8());
    return;
  }
  std::array<char16_t, 256> characters{};
  for (int byte = 1; byte < 256; ++byte) {
    const QString character =
        QString::fromStdString(Windows1250ToUtf8(std::string(1, static_cast<char>(byte))));
    characters[byte] = character.size() == 1 ? character[0].unicode() : 0;
  }
  form_.Monitor->SetCodePage(LogCodePage::SingleByte("windows-1250", characters));
}

}  // namespace vardolin
