// libFuzzer target for the settings-file reader: any bytes are a possible
// settings file. Reading must not crash, every value is valid UTF-8 of at
// most 2047 characters, and the position is never negative.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app/ini_file.h"
#include "app/settings.h"
#include "app/text_codec.h"

namespace {

struct MapTarget : vardolin::TextTarget {
  std::map<std::string, std::string, std::less<>> captions, hints;
  vardolin::WindowPosition position;
  void SetCaption(std::string_view c, std::string_view t) override { captions[std::string(c)] = t; }
  std::string Caption(std::string_view c) const override {
    auto it = captions.find(c);
    return it == captions.end() ? std::string() : it->second;
  }
  void SetHint(std::string_view c, std::string_view t) override { hints[std::string(c)] = t; }
  std::string Hint(std::string_view c) const override {
    auto it = hints.find(c);
    return it == hints.end() ? std::string() : it->second;
  }
  void SetPosition(int left, int top) override { position = {left, top}; }
  vardolin::WindowPosition Position() const override { return position; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vardolin::IniFile file = vardolin::IniFile::FromBytes(bytes);
  MapTarget target;
  std::string language;
  vardolin::ReadSettings(file, target, language);
  const auto bad = [](const std::string& text) {
    return !vardolin::IsValidUtf8(text) || vardolin::Utf8Length(text) > 2047;
  };
  if (bad(language)) std::abort();
  for (const auto& [control, text] : target.captions)
    if (bad(text)) std::abort();
  for (const auto& [control, text] : target.hints)
    if (bad(text)) std::abort();
  if (target.position.left < 0 || target.position.top < 0) std::abort();
  // Writing back and reading again gives the same texts.
  vardolin::WriteSettings(file, target, language);
  MapTarget again;
  std::string language_again;
  vardolin::ReadSettings(vardolin::IniFile::FromBytes(file.Bytes()), again, language_again);
  if (again.captions != target.captions || again.hints != target.hints ||
      language_again != language) {
    std::abort();
  }
  return 0;
}
