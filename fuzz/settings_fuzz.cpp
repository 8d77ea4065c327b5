// libFuzzer target for the settings-file reader and writer: any bytes are a
// possible settings file.
//
// Built and run by scripts/fuzz (seed corpus in fuzz/corpus/settings_fuzz).
//
// Checked: reading does not crash, every value is valid UTF-8 of at most
// 2047 characters, the position is never negative, and what is written back
// reads back the same. Every lookup of IniFile goes through its index of
// sections and keys, so lookups are also compared with a plain reading of
// the lines as the rules in ini_file.h state them: for every section and key
// that the file names (also in other letter case), in the file as read, and
// again after the writes have changed and added lines.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/ini_file.h"
#include "app/settings.h"
#include "app/text_codec.h"
#include "fuzz/check.h"

namespace {

struct MapTarget : vardolin::TextTarget {
  using Texts = std::unordered_map<std::string, std::string>;
  Texts captions, hints;
  vardolin::WindowPosition position;
  void SetCaption(std::string_view c, std::string_view t) override { Set(captions, c, t); }
  std::string Caption(std::string_view c) const override {
    auto it = captions.find(std::string(c));
    return it == captions.end() ? std::string() : it->second;
  }
  void SetHint(std::string_view c, std::string_view t) override { Set(hints, c, t); }
  std::string Hint(std::string_view c) const override {
    auto it = hints.find(std::string(c));
    return it == hints.end() ? std::string() : it->second;
  }
  void SetPosition(int left, int top) override { position = {left, top}; }

  // A control that is there already keeps its key (making a new one for
  // every call took a tenth of the time of an input). Hashed: an ordered map
  // compares the names byte by byte, which the fuzz build traces.
  static void Set(Texts& texts, std::string_view control, std::string_view text) {
    if (const auto it = texts.find(std::string(control)); it != texts.end()) {
      it->second.assign(text);
    } else {
      texts.emplace(control, text);
    }
  }
  vardolin::WindowPosition Position() const override { return position; }
};

// ---- The rules of ini_file.h, read line by line -----------------------------

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

struct RefLine {
  enum Kind { kBlank, kOther, kSection, kKey } kind = kBlank;
  std::string_view name;
  std::string_view value;
};

RefLine ReadLine(std::string_view text, bool first) {
  if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t p = 0;
  while (p < text.size() && Blank(text[p])) ++p;
  RefLine line;
  if (p == text.size()) return line;
  line.kind = RefLine::kOther;
  if (text[p] == ';' || text[p] == '#') return line;
  if (text[p] == '[') {
    const std::size_t close = text.find(']', p);
    if (close != std::string_view::npos) {
      line.kind = RefLine::kSection;
      line.name = Trimmed(text.substr(p + 1, close - p - 1));
    }
    return line;
  }
  const std::size_t eq = text.find('=', p);
  if (eq == std::string_view::npos) return line;
  line.kind = RefLine::kKey;
  line.name = Trimmed(text.substr(p, eq - p));
  line.value = Trimmed(text.substr(eq + 1));
  return line;
}

// The file's lines as IniFile splits them, each read as the rules say.
std::vector<RefLine> ReadLines(const std::string& bytes) {
  std::vector<RefLine> lines;
  const std::string_view all(bytes);
  const bool cr_only = all.find('\n') == std::string_view::npos &&
                       all.find('\r') != std::string_view::npos;
  const char breaker = cr_only ? '\r' : '\n';
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find(breaker, start);
    if (end == std::string_view::npos) {
      lines.push_back(ReadLine(all.substr(start), lines.empty()));
      break;
    }
    std::size_t text_end = end;
    if (!cr_only && end > start && all[end - 1] == '\r') --text_end;
    lines.push_back(ReadLine(all.substr(start, text_end - start), lines.empty()));
    start = end + 1;
  }
  return lines;
}

// The first section of that name, up to the next header; the first key of
// that name in it; its value without one pair of enclosing quotes, cut at
// 2047 bytes.
std::optional<std::string> ReferenceRead(const std::vector<RefLine>& lines,
                                         std::string_view section, std::string_view key) {
  bool inside = false;
  for (const RefLine& line : lines) {
    if (line.kind == RefLine::kSection) {
      if (inside) return std::nullopt;
      inside = SameNameIgnoringCase(line.name, section);
      continue;
    }
    if (inside && line.kind == RefLine::kKey && SameNameIgnoringCase(line.name, key)) {
      std::string_view value = line.value;
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
          value.front() == value.back()) {
        value = value.substr(1, value.size() - 2);
      }
      return std::string(value.substr(0, vardolin::IniFile::kMaxValueLength));
    }
  }
  return std::nullopt;
}

std::string OtherCase(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// The section and key names that the file holds, each key with the section
// it stands in (empty before the first header), at most `limit` of them.
std::vector<std::pair<std::string, std::string>> NamesIn(const std::vector<RefLine>& lines,
                                                         std::size_t limit) {
  std::vector<std::pair<std::string, std::string>> names;
  std::string_view section;
  for (const RefLine& line : lines) {
    if (names.size() == limit) break;
    if (line.kind == RefLine::kSection) section = line.name;
    if (line.kind == RefLine::kKey) names.emplace_back(section, line.name);
  }
  return names;
}

// IniFile's lookups against the plain reading of its bytes, for the names
// the file holds as they are spelt and in other letter case, and for a
// key that is missing.
void CheckLookups(const vardolin::IniFile& file, std::size_t limit) {
  const std::string bytes = file.Bytes();
  const std::vector<RefLine> lines = ReadLines(bytes);
  for (const auto& [section, key] : NamesIn(lines, limit)) {
    for (const auto& [s, k] : {std::pair{section, key}, std::pair{OtherCase(section), OtherCase(key)},
                               std::pair{section, key + "?"}}) {
      const std::optional<std::string> expected = ReferenceRead(lines, s, k);
      Check(file.HasKey(s, k) == expected.has_value());
      Check(file.ReadString(s, k, "\x01") == expected.value_or("\x01"));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vardolin::IniFile file = vardolin::IniFile::FromBytes(bytes);
  CheckLookups(file, 8);

  MapTarget target;
  std::string language;
  vardolin::ReadSettings(file, target, language);
  const auto bad = [](const std::string& text) {
    return !vardolin::IsValidUtf8(text) || vardolin::Utf8Length(text) > 2047;
  };
  Check(!bad(language));
  for (const auto& [control, text] : target.captions) Check(!bad(text));
  for (const auto& [control, text] : target.hints) Check(!bad(text));
  Check(target.position.left >= 0 && target.position.top >= 0);

  // Writing back changes lines in place and adds the missing ones; further
  // writes of the file's own names do so in every section. Then every key of
  // the file (its own and the added ones) is found where a plain reading
  // finds it, and what was written back reads back as the same texts.
  vardolin::WriteSettings(file, target, language);
  const std::string written = file.Bytes();
  const std::vector<std::pair<std::string, std::string>> names = NamesIn(ReadLines(bytes), 6);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& [section, key] = names[i];
    // A key of the file in other letter case, a new key in its section, and
    // once a key that reads as a header, which moves the keys behind it into
    // a section of its own.
    file.WriteString(OtherCase(section), OtherCase(key), "w" + std::to_string(i));
    file.WriteString(section, key + "+" + std::to_string(i), "n");
    if (i == 0) file.WriteString(section, "[" + key + "]", "h");
  }
  CheckLookups(file, 16);

  MapTarget again;
  std::string language_again;
  vardolin::ReadSettings(vardolin::IniFile::FromBytes(written), again, language_again);
  Check(again.captions == target.captions && again.hints == target.hints &&
        language_again == language);
  return 0;
}
