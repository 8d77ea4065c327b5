/*
 * Passes captions, hints, position and code page between the settings code and a form held by
 * reference, which must outlive this object. PlatformPlacesWindows decides for both Position and
 * FitOnScreens whether the form's own coordinates count. Where they do not, Position answers with
 * what KeepReadPosition stored and FitOnScreens does nothing.
 */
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
std::string FormTexts::Caption(std::string_view control) const {
  return form_.Caption(control);
}
void FormTexts::SetHint(std::string_view control, std::string_view text) {
  form_.SetHint(control, text);
}
std::string FormTexts::Hint(std::string_view control) const {
  return form_.Hint(control);
}
namespace {
// An empty optional leaves the decision to the platform name; a set one overrides it until it is
// set again.
std::optional<bool>& PlacesForTests() {
  static std::optional<bool> places;
  return places;
}
}  // namespace

bool FormTexts::PlatformPlacesWindows() {
  if (PlacesForTests()) return *PlacesForTests();
  // A prefix test, so that "wayland-egl" counts as Wayland too.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void FormTexts::SetPlatformPlacesWindowsForTests(std::optional<bool> places) {
  PlacesForTests() = places;
}

void FormTexts::SetPosition(int left, int top) {
  form_.move(left, top);
}

WindowPosition FormTexts::Position() const {
  // Under Wayland the window's own position reads as where the compositor
  // put it inside its surface (even negative): the file keeps what it had.
  if (!PlatformPlacesWindows()) return read_position_;
  // Qt's x() and y() include the window frame, so this corner matches move() and FrameSize().
  return {form_.x(), form_.y()};
}

WindowSize FormTexts::FrameSize() const {
  const QRect frame = form_.frameGeometry();
  return {frame.width(), frame.height()};
}

void FormTexts::FitOnScreens() {
  if (!PlatformPlacesWindows()) return;
  const std::vector<ScreenArea> screens = Screens();
  const WindowPosition now = Position();
  const WindowPosition fitted = PlaceOnScreens(now, screens, FrameSize());
  if (!(fitted == now)) form_.move(fitted.left, fitted.top);
}

std::vector<ScreenArea> FormTexts::Screens() const {
  std::vector<ScreenArea> areas;
  QList<QScreen*> screens = QGuiApplication::screens();
  // Moves the primary screen to the front without listing it twice. With no screen at all the
  // prepended pointer is null, the loop skips it and the result is empty.
  screens.removeAll(QGuiApplication::primaryScreen());
  screens.prepend(QGuiApplication::primaryScreen());
  for (const QScreen* screen : screens) {
    if (screen == nullptr) continue;
    // What the desktop's panels and docks leave.
    const QRect area = screen->availableGeometry();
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
    // Byte 0x8A, for example, gives U+0160. A byte that does not decode to exactly one UTF-16 unit
    // is entered as 0, as byte 0 already is.
    characters[byte] = character.size() == 1 ? character[0].unicode() : 0;
  }
  form_.Monitor->SetCodePage(LogCodePage::SingleByte("windows-1250", characters));
}

}  // namespace vardolin
