#include "app/ini_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_calls.h"
#include "platform/translate.h"

namespace vardolin {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Every byte with A-Z lowered. A table rather than a range test: names are
// lowered byte by byte for every lookup, and a table read is one load where
// the test is two comparisons (which the fuzz builds also trace).
constexpr std::array<char, 256> kLowerAscii = [] {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] =
        static_cast<char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
  }
  return table;
}();

char LowerAscii(char c) {
  return kLowerAscii[static_cast<unsigned char>(c)];
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// What a read gives for the raw value text of a key line (already trimmed).
std::string_view ValueAsRead(std::string_view raw) {
  if (raw.size() >= 2 && IsQuote(raw.front()) && raw.front() == raw.back()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  return raw.substr(0, std::min(raw.size(), IniFile::kMaxValueLength));
}

enum class LineKind { kBlank, kOther, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kBlank;
  std::string_view name;      // section name or key
  std::string_view value;     // raw value of a key line, trimmed
  std::size_t value_pos = 0;  // where the value starts in the line's text
};

// A file saved by an editor as UTF-8 may start with a byte order mark; it
// stays in the file but must not hide the first section's header.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

ParsedLine ParseLine(std::string_view text, bool first_line) {
  ParsedLine parsed;
  std::size_t p = 0;
  if (first_line && text.starts_with(kByteOrderMark)) p = kByteOrderMark.size();
  while (p < text.size() && IsBlank(text[p])) ++p;
  if (p == text.size()) return parsed;  // blank
  parsed.kind = LineKind::kOther;
  const char c = text[p];
  if (c == ';' || c == '#') return parsed;  // comment
  if (c == '[') {
    const std::size_t close = text.find(']', p + 1);
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::kSection;
      parsed.name = Trim(text.substr(p + 1, close - p - 1));
    }
    return parsed;
  }
  const std::size_t eq = text.find('=', p);
  if (eq == std::string_view::npos) return parsed;  // a line without '='
  parsed.kind = LineKind::kKey;
  parsed.name = Trim(text.substr(p, eq - p));
  std::size_t v = eq + 1;
  while (v < text.size() && IsBlank(text[v])) ++v;
  parsed.value_pos = v;
  parsed.value = Trim(text.substr(v));
  return parsed;
}

// Wraps a value in double quotes when a read would otherwise change it.
std::string QuoteIfNeeded(std::string_view value) {
  const bool needs_quotes =
      !value.empty() &&
      (IsBlank(value.front()) || IsBlank(value.back()) ||
       (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back()));
  if (!needs_quotes) return std::string(value);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (text.starts_with("0x") || text.starts_with("0X") || text.starts_with("$")) {
    first += text.starts_with("$") ? 1 : 2;
    if (first == last || *first == '-' || *first == '+') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec != std::errc() || end != last) return std::nullopt;
    if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, 10);
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

}  // namespace

IniFile IniFile::FromBytes(std::string_view bytes) {
  IniFile file;
  // Lines end in LF or CR LF. A file without any LF whose lines end in CR
  // alone is split at its CRs instead of being one long line.
  const bool cr_only =
      bytes.find('\n') == std::string_view::npos && bytes.find('\r') != std::string_view::npos;
  if (cr_only) file.new_line_end_ = "\r";
  const char breaker = cr_only ? '\r' : '\n';
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find(breaker, start);
    if (end == std::string_view::npos) {
      file.lines_.push_back({std::string(bytes.substr(start)), ""});
      break;
    }
    if (cr_only) {
      file.lines_.push_back({std::string(bytes.substr(start, end - start)), "\r"});
    } else {
      const bool crlf = end > start && bytes[end - 1] == '\r';
      const std::size_t text_end = crlf ? end - 1 : end;
      file.lines_.push_back(
          {std::string(bytes.substr(start, text_end - start)), crlf ? "\r\n" : "\n"});
    }
    start = end + 1;
  }
  // Lines added later end as the file's own lines do: a file written with
  // LF alone (as Linux editors write it) keeps LF.
  if (!cr_only) {
    for (const Line& line : file.lines_) {
      if (!line.end.empty()) {
        file.new_line_end_ = line.end;
        break;
      }
    }
  }
  return file;
}

namespace {

// A file that starts with a UTF-16 byte order mark (as Windows Notepad
// saves "Unicode"), as UTF-8; nothing when it is not well-formed UTF-16.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    char32_t c = unit(at);
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (at + 2 >= bytes.size()) return std::nullopt;
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// UTF-8 text (valid: the file's texts are kept so) as UTF-16 with its mark.
std::string Utf8ToUtf16(std::string_view utf8, bool big_endian) {
  std::string out;
  out.reserve(utf8.size() * 2 + 2);
  const auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  put(0xFEFF);
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      c = b & 0x07;
      n = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      n = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      n = 2;
    }
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

std::optional<IniFile> IniFile::FromFileBytes(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE");
  const bool big = bytes.starts_with("\xFE\xFF");
  if (!little && !big) return FromBytes(bytes);
  std::optional<std::string> text = Utf16ToUtf8(bytes, big);
  // Ill-formed UTF-16 cannot be written back with every text kept.
  if (!text || !IsValidUtf8(*text)) return std::nullopt;
  IniFile file = FromBytes(*text);
  file.utf16_ = big ? Utf16::kBigEndian : Utf16::kLittleEndian;
  return file;
}

IniFile IniFile::Load(const std::filesystem::path& path, FileRead* how) {
  FileRead ignored;
  FileRead& result = how != nullptr ? *how : ignored;
  // Opened without waiting, so that a pipe in the file's place cannot hold
  // the start; only a regular file is read.
  const int fd = files::Open(files::PathText(path), files::OpenFor::kReading);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      result = FileRead::kMissing;
    } else if (errno == EISDIR) {
      result = FileRead::kNotAFile;
    } else {
      result = FileRead::kUnreadable;
    }
    return IniFile();
  }
  files::Facts info;
  if (files::OpenFacts(fd, info) != 0) {
    files::Close(fd);
    result = FileRead::kUnreadable;
    return IniFile();
  }
  if (!info.is_regular) {
    files::Close(fd);
    result = FileRead::kNotAFile;
    return IniFile();
  }
  if (info.size > kMaxFileSize) {
    files::Close(fd);
    result = FileRead::kUnreadable;
    return IniFile();
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const long long n = files::Read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > kMaxFileSize) break;  // grew while being read
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      bytes.assign(kMaxFileSize + 1, '\0');  // an I/O error: unreadable
      break;
    }
  }
  files::Close(fd);
  if (bytes.size() > kMaxFileSize) {
    result = FileRead::kUnreadable;
    return IniFile();
  }
  std::optional<IniFile> file = FromFileBytes(bytes);
  if (!file) {
    result = FileRead::kUnreadable;
    return IniFile();
  }
  result = FileRead::kRead;
  return std::move(*file);
}

TextEncoding IniFile::Encoding() const {
  if (!encoding_) {
    bool utf8 = true;
    for (const Line& line : lines_) {
      // Line ends are ASCII and cannot join or split a sequence.
      if (!IsValidUtf8(line.text)) {
        utf8 = false;
        break;
      }
    }
    encoding_ = utf8 ? TextEncoding::kUtf8 : TextEncoding::kAnsi;
  }
  return *encoding_;
}

std::size_t IniFile::NameHash::operator()(std::string_view name) const {
  std::size_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(LowerAscii(c));
    hash *= 1099511628211u;
  }
  return hash;
}

bool IniFile::NameEqual::operator()(std::string_view a, std::string_view b) const {
  return SameName(a, b);
}

// A section is its first header up to the next header of any name; a key is
// looked up only there, and only its first occurrence counts. Blank lines
// and lines before the first header belong to no key.
const IniFile::Index& IniFile::TheIndex() const {
  if (index_) return *index_;
  Index& index = index_.emplace();
  std::ptrdiff_t current = -1;  // the section being read, -1 for none
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine parsed = ParseLine(lines_[i].text, i == 0);
    if (parsed.kind == LineKind::kSection) {
      const auto [it, added] =
          index.by_name.try_emplace(std::string(parsed.name), index.sections.size());
      current = added ? static_cast<std::ptrdiff_t>(it->second) : -1;
      if (added) index.sections.push_back({i, i, {}});
      index.headers.emplace_back(i, current);
      continue;
    }
    if (current < 0) continue;
    SectionIndex& section = index.sections[static_cast<std::size_t>(current)];
    if (parsed.kind != LineKind::kBlank) section.last_non_blank = i;
    if (parsed.kind == LineKind::kKey) section.keys.try_emplace(std::string(parsed.name), i);
  }
  return index;
}

void IniFile::IndexInserted(std::size_t at) {
  if (!index_) return;
  // The first line is read apart (its byte order mark): build anew.
  if (at == 0) {
    index_.reset();
    return;
  }
  Index& index = *index_;
  for (auto& [line, section] : index.headers) {
    if (line >= at) ++line;
  }
  for (SectionIndex& section : index.sections) {
    // A section's keys stand between its header and its last non-blank line:
    // one that ends before the new line keeps every line number.
    if (section.last_non_blank < at) continue;
    if (section.header >= at) ++section.header;
    ++section.last_non_blank;
    for (auto& [name, line] : section.keys) {
      if (line >= at) ++line;
    }
  }
  const ParsedLine parsed = ParseLine(lines_[at].text, false);
  if (parsed.kind == LineKind::kBlank) return;
  if (parsed.kind == LineKind::kSection) {
    // A header inside the file takes over the lines behind it: build anew.
    if (at + 1 != lines_.size()) {
      index_.reset();
      return;
    }
    const auto [it, added] =
        index.by_name.try_emplace(std::string(parsed.name), index.sections.size());
    if (added) index.sections.push_back({at, at, {}});
    index.headers.emplace_back(at, added ? static_cast<std::ptrdiff_t>(it->second) : -1);
    return;
  }
  // Any other line belongs to the section whose header is the last before it.
  auto owner =
      std::upper_bound(index.headers.begin(), index.headers.end(), at,
                       [](std::size_t line, const std::pair<std::size_t, std::ptrdiff_t>& header) {
                         return line < header.first;
                       });
  if (owner == index.headers.begin()) return;
  --owner;
  if (owner->second < 0) return;
  SectionIndex& section = index.sections[static_cast<std::size_t>(owner->second)];
  section.last_non_blank = std::max(section.last_non_blank, at);
  if (parsed.kind == LineKind::kKey) {
    const auto [it, added] = section.keys.try_emplace(std::string(parsed.name), at);
    if (!added && it->second > at) it->second = at;
  }
}

IniFile::Found IniFile::Find(std::string_view section, std::string_view key) const {
  Found found;
  const Index& index = TheIndex();
  const auto named = index.by_name.find(section);
  if (named == index.by_name.end()) return found;
  const SectionIndex& first = index.sections[named->second];
  found.section_found = true;
  found.section_line = first.header;
  found.last_non_blank = first.last_non_blank;
  const auto keyed = first.keys.find(key);
  if (keyed != first.keys.end()) {
    found.key_found = true;
    found.key_line = keyed->second;
  }
  return found;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  const Found found = Find(section, key);
  if (!found.key_found) return std::string(default_value);
  const ParsedLine parsed = ParseLine(lines_[found.key_line].text, found.key_line == 0);
  return std::string(ValueAsRead(parsed.value));
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  return Find(section, key).key_found;
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t default_value) const {
  const std::string text = ReadString(section, key, "");
  return ParseInteger(text).value_or(default_value);
}

void IniFile::InsertLine(std::size_t at, std::string text) {
  // A line added to a UTF-8 file keeps it so when the line is; an added line
  // never makes a file in the ANSI code page valid UTF-8.
  if (encoding_ == TextEncoding::kUtf8 && !IsValidUtf8(text)) {
    encoding_ = TextEncoding::kAnsi;
  }
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = new_line_end_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                Line{std::move(text), new_line_end_});
  IndexInserted(at);
}

std::string IniFile::EncodeValue(std::string_view value) const {
  if (new_line_end_ == "\r") {
    // Lines end at CR: a value ends at its first CR or LF (an LF would turn
    // the file into one whose lines end at LF).
    if (const auto end = value.find_first_of("\r\n"); end != std::string_view::npos) {
      value = value.substr(0, end);
    }
  } else if (const auto lf = value.find('\n'); lf != std::string_view::npos) {
    // A line ends at LF (after an optional CR), so a value is cut there and
    // keeps a lone CR of its own, as reading gave it.
    value = value.substr(0, lf);
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  }
  return QuoteIfNeeded(value);
}

template <typename SameAsStored>
void IniFile::Put(std::string_view section, std::string_view key, const std::string& encoded,
                  SameAsStored same_as_stored) {
  const Found found = Find(section, key);
  if (found.key_found) {
    Line& line = lines_[found.key_line];
    const ParsedLine parsed = ParseLine(line.text, found.key_line == 0);
    // Reads back as the new value already: keep the translator's spelling,
    // quotes and spacing untouched.
    if (same_as_stored(parsed.value)) return;
    // The key and the '=' stay as they were, so the index stays true.
    line.text = line.text.substr(0, parsed.value_pos) + encoded;
    if (encoding_ != TextEncoding::kUtf8 || !IsValidUtf8(line.text)) encoding_.reset();
    return;
  }
  std::string key_line = std::string(key) + "=" + encoded;
  if (found.section_found) {
    InsertLine(found.last_non_blank + 1, std::move(key_line));
    return;
  }
  if (!lines_.empty() &&
      ParseLine(lines_.back().text, lines_.size() == 1).kind != LineKind::kBlank) {
    InsertLine(lines_.size(), "");
  }
  InsertLine(lines_.size(), "[" + std::string(section) + "]");
  InsertLine(lines_.size(), std::move(key_line));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string encoded = EncodeValue(value);
  Put(section, key, encoded,
      [&encoded](std::string_view stored) { return ValueAsRead(stored) == ValueAsRead(encoded); });
}

std::string IniFile::TextAsRead(std::string_view raw) const {
  if (raw.size() >= 2 && IsQuote(raw.front()) && raw.front() == raw.back()) {
    raw = raw.substr(1, raw.size() - 2);
  }
  if (Encoding() == TextEncoding::kAnsi) {
    return CodePageToUtf8(FallbackCodePage(), raw.substr(0, std::min(raw.size(), kMaxValueLength)));
  }
  return std::string(raw.substr(0, Utf8PrefixLength(raw, kMaxValueLength)));
}

std::string IniFile::ReadText(std::string_view section, std::string_view key,
                              std::string_view default_value) const {
  const Found found = Find(section, key);
  if (!found.key_found) return std::string(default_value);
  return TextAsRead(ParseLine(lines_[found.key_line].text, found.key_line == 0).value);
}

void IniFile::ConvertToUtf8() {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view text = lines_[i].text;
    // A byte order mark stays one.
    const bool mark = i == 0 && text.starts_with(kByteOrderMark);
    if (mark) text.remove_prefix(kByteOrderMark.size());
    lines_[i].text = (mark ? std::string(kByteOrderMark) : std::string()) +
                     CodePageToUtf8(FallbackCodePage(), text);
  }
  encoding_ = TextEncoding::kUtf8;
  index_.reset();  // names with letters beyond ASCII are spelt anew
}

void IniFile::WriteText(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = ToValidUtf8(value);
  const auto put = [&](const std::string& stored) {
    const std::string encoded = EncodeValue(stored);
    const std::string wanted = TextAsRead(encoded);
    Put(section, key, encoded,
        [this, &wanted](std::string_view current) { return TextAsRead(current) == wanted; });
  };
  if (Encoding() == TextEncoding::kAnsi) {
    if (std::optional<std::string> bytes = Utf8ToCodePage(FallbackCodePage(), text)) {
      // Replacing the file's only ill-formed line could leave valid UTF-8,
      // which the next read would decode as such: then the file becomes UTF-8
      // on purpose, with every text kept. Only a line changed in place can do
      // that (lines added to an ANSI file leave it so), so that line
      // alone is kept to be put back.
      const Found found = Find(section, key);
      std::optional<std::string> before;
      if (found.key_found) before = lines_[found.key_line].text;
      put(*bytes);
      if (Encoding() == TextEncoding::kAnsi) return;
      if (before) lines_[found.key_line].text = std::move(*before);
      encoding_.reset();
    }
    ConvertToUtf8();
  }
  put(text);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

std::string IniFile::Bytes() const {
  std::string bytes;
  for (const Line& line : lines_) {
    bytes += line.text;
    bytes += line.end;
  }
  if (utf16_ != Utf16::kNo) return Utf8ToUtf16(bytes, utf16_ == Utf16::kBigEndian);
  return bytes;
}

void IniFile::Save(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  const Error failure(
      Fill(Translate("Settings", "Unable to write to %1"), {files::PathText(full)}));

  // Follow a symbolic link, so that the link stays and its target is replaced.
  fs::path target = fs::weakly_canonical(full, ec);
  if (ec) target = full;

  files::Facts existing;
  const std::string target_text = files::PathText(target);
  const bool exists = files::PathFacts(target_text, existing) == 0;
  // A write-protected file is not replaced behind the user's back, and
  // nothing but a file is replaced at all (a device or a pipe in its place).
  // A file without any write permission is refused also for root, who
  // could write it anyway: someone protected it.
  if (exists &&
      (!existing.is_regular || (existing.mode & 0222) == 0 || !files::MayWrite(target_text))) {
    throw failure;
  }

  // The temporary file lies in the same folder, so the rename cannot cross
  // file systems and replaces the settings file in one step.
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target.parent_path();
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder /
           files::PathOf("." + files::PathText(target.filename()) + ".tmp-" +
                         std::to_string(files::ProcessId()) + "-" + std::to_string(counter++));
    fd = files::Open(files::PathText(temp), files::OpenFor::kCreateNew);
    if (fd < 0 && errno != EEXIST) throw failure;
  }
  if (fd < 0) throw failure;

  // Keep the file's owner and permission bits; failures here (an ordinary
  // user cannot give a file away) leave the temporary file's own.
  if (exists) static_cast<void>(files::TakeOwnerAndMode(fd, existing));

  const std::string bytes = Bytes();
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const long long n = files::Write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ok = false;
    }
  }
  ok = ok && files::Sync(fd) == 0;
  ok = (files::Close(fd) == 0) && ok;
  ok = ok && files::Replace(files::PathText(temp), target_text) == 0;
  if (!ok) {
    files::Remove(files::PathText(temp));
    throw failure;
  }
}

}  // namespace vardolin
