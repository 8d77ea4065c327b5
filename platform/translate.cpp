#include "platform/translate.h"

#include <vector>

namespace vardolin {

namespace {
Translator& Installed() {
  static Translator translator;
  return translator;
}
}  // namespace

std::string Translate(const char* context, const char* source) {
  const Translator& translator = Installed();
  return translator ? translator(context, source) : std::string(source);
}

void SetTranslator(Translator translator) { Installed() = std::move(translator); }

std::string Fill(std::string_view text, std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> values(args);
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < values.size()) {
        out += values[n];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace vardolin
