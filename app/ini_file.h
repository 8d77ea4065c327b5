#pragma once
// A small INI reader and writer that behaves like the Windows profile
// functions, as far as the settings file relies on them.
//
// The file is kept as its lines, byte for byte, with each line's own line end.
// Reading looks values up in those lines; writing changes or adds single lines
// and leaves every other line exactly as it was, so that a translator's file
// keeps its comments, its order and its unknown keys.
//
// Lines end in LF or CR LF; a file without any LF whose lines end in CR alone
// (as old Mac editors saved them) is read as lines ending in CR. Lines added
// to a file end as its own first line does. In a file with LFs a lone CR is
// part of a line. A file saved as UTF-16 with a byte order mark is read as
// its text and saved in UTF-16 again.
//
// Values are bytes (ReadString, WriteString) or text (ReadText, WriteText).
// Texts are UTF-8 for the caller and stored in the file's encoding: UTF-8 when
// the whole file is valid UTF-8, otherwise the ANSI code page (windows-1250 on
// Linux, the system's own on Windows; see text_codec.h).
//
// The rules:
// - A section starts at a line whose first non-blank character is '[': its
//   name is the text up to the next ']', without surrounding blanks. A line with
//   '[' and no ']' is not a section line.
// - A key line is "key=value", split at the first '='; blanks (space, tab, CR,
//   vertical tab, form feed) around key and value are dropped. Keys are plain
//   texts that may hold blanks, dots and colons.
// - Section and key names are compared without regard to ASCII letter case.
// - Lines whose first non-blank character is ';' or '#' are comments. Comments,
//   blank lines, lines without '=' and key lines before the first section are
//   never read as keys and are kept as they are on every write.
// - When a section or a key occurs more than once, the first occurrence is read
//   and written; the later ones are kept but never looked at.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/text_codec.h"

namespace vardolin {

// How a file was found by IniFile::Load.
enum class FileRead {
  kRead,        // read whole
  kMissing,     // no file at that path
  kNotAFile,    // a folder, a device or a pipe in the file's place
  kUnreadable,  // a file that may not be read, fails to read or is too large
};

class IniFile {
 public:
  // The longest value that a read returns; the rest of a longer value is cut.
  // ReadString counts bytes, ReadText characters.
  static constexpr std::size_t kMaxValueLength = 2047;
  // The largest file that Load reads. A complete settings file is a few
  // kilobytes; anything beyond this is not one.
  static constexpr std::size_t kMaxFileSize = 1 << 20;

  IniFile() = default;

  // The file's text as it is stored (lines with their own line ends).
  static IniFile FromBytes(std::string_view bytes);
  // The file's bytes as they are on disk: as FromBytes, or for a file that
  // starts with a UTF-16 byte order mark (little or big endian) its text,
  // which Bytes() gives back in UTF-16 with the same mark. Nothing for
  // ill-formed UTF-16, which cannot be written back unchanged.
  static std::optional<IniFile> FromFileBytes(std::string_view bytes);
  // A missing or unreadable file is no error: it gives an empty file, and every
  // read then yields its default. A file in ill-formed UTF-16 is unreadable. `how`, when given,
  // tells which it was. Only a regular file of at most kMaxFileSize bytes is read.
  static IniFile Load(const std::filesystem::path& path, FileRead* how = nullptr);

  // The encoding of the file's texts: UTF-8 when all its bytes are valid UTF-8
  // (so also for an empty or pure ASCII file), otherwise kAnsi.
  TextEncoding Encoding() const;

  // The value of the key, or `default_value` only when the section or the key
  // is missing: a key that is present with an empty value gives "". Blanks
  // around the value and one pair of enclosing quotes (both ' or both ") are
  // removed; at most kMaxValueLength characters are returned.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // Whether the section holds the key (with any value, also an empty one).
  bool HasKey(std::string_view section, std::string_view key) const;

  // The value read as a number: a decimal integer with an optional minus sign,
  // or a hexadecimal one written with a leading "0x", "0X" or "$" (no sign).
  // An empty, malformed or missing value, and a number outside the signed
  // 32-bit range, yield `default_value`.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t default_value) const;

  // Sets the key's value. An existing key (its first occurrence) is changed
  // where it stands: the line keeps its spelling of the key and the text up to
  // the value, and it is left byte for byte as it was when it already holds
  // this value. A missing key is added after the last non-blank line of its
  // section; a missing section is added at the end of the file, after a blank
  // line when the file is not empty. New lines end in CR LF (in CR in a file
  // whose lines end in CR alone).
  //
  // A value that would not read back as written (blanks at either end, or a
  // pair of enclosing quotes of its own) is written inside double quotes, which
  // a read removes again. A value cannot hold a line break: it is written up to
  // its first LF or CR LF (in a file whose lines end in CR, up to its first CR
  // or LF), which is all that a read of the line could give back.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // As ReadString, with the value decoded from the file's encoding into UTF-8
  // and at most kMaxValueLength characters. `default_value` is UTF-8.
  std::string ReadText(std::string_view section, std::string_view key,
                       std::string_view default_value) const;

  // As WriteString, for UTF-8 text (ill-formed bytes are written as U+FFFD).
  // The line is left byte for byte as it was when ReadText gives this text
  // already, so a value read and written back unchanged keeps its bytes. In a
  // file in the ANSI code page the text is stored in that code page; when it holds a
  // character that the code page has no byte for, the whole file is first
  // turned into UTF-8 (every line keeps its text, now in UTF-8), so that no
  // character is lost.
  void WriteText(std::string_view section, std::string_view key, std::string_view value);

  // The whole file as it would be saved (in UTF-16 for a file read so).
  std::string Bytes() const;
  // Read from UTF-16 (and so written back).
  bool IsUtf16() const { return utf16_ != Utf16::kNo; }

  // Writes the whole file at `path`. The text goes to a temporary file in the
  // same folder, which then replaces the file in one step (a rename), so that a
  // failure never leaves a half-written settings file: either every key of the
  // file is written or none. The existing file's permission bits are kept; a
  // symbolic link is followed and its target replaced.
  //
  // Throws Error("Unable to write to <full path>") when the file exists and
  // may not be written by this user, when something other than a file stands
  // in its place (a folder, a device, a pipe), or when the folder does not
  // take the new file (missing, write-protected, disk full).
  void Save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" (last line without a line end)
  };
  // Section and key names compared and hashed without regard to ASCII case.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  template <typename T>
  using NameMap = std::unordered_map<std::string, T, NameHash, NameEqual>;
  // Where the first occurrence of a section stands, and its keys.
  struct SectionIndex {
    std::size_t header = 0;          // the header line
    std::size_t last_non_blank = 0;  // last non-blank line before the next header
    NameMap<std::size_t> keys;       // the line of each key's first occurrence
  };
  // What Find looks up, so that a lookup does not read the whole file. Built
  // at the first lookup; kept up to date as lines are added, and built
  // again after a change that moves sections or renames keys.
  struct Index {
    std::vector<SectionIndex> sections;  // first occurrences, in file order
    NameMap<std::size_t> by_name;        // position in `sections`
    // Every header line in order, with its position in `sections`, or -1
    // for a later occurrence of a section (never read).
    std::vector<std::pair<std::size_t, std::ptrdiff_t>> headers;
  };
  struct Found {
    bool section_found = false;
    std::size_t section_line = 0;    // the section's header line
    std::size_t last_non_blank = 0;  // last non-blank line of the section
    bool key_found = false;
    std::size_t key_line = 0;
  };

  Found Find(std::string_view section, std::string_view key) const;
  const Index& TheIndex() const;
  // Keeps the index up to date after a line was inserted at `at`.
  void IndexInserted(std::size_t at);
  void InsertLine(std::size_t at, std::string text);
  // Puts a value as it is to be stored (EncodeValue) into the file, unless
  // `same_as_stored` says that the key already reads as this value.
  template <typename SameAsStored>
  void Put(std::string_view section, std::string_view key, const std::string& encoded,
           SameAsStored same_as_stored);
  // What ReadText gives for the raw value text of a key line.
  std::string TextAsRead(std::string_view raw) const;
  std::string EncodeValue(std::string_view value) const;
  void ConvertToUtf8();

  std::vector<Line> lines_;
  // The end of lines that the file gets added: that of its first line that
  // has one (CR LF or LF), CR in a file whose lines end in CR alone, CR LF
  // in a new file.
  std::string new_line_end_ = "\r\n";
  enum class Utf16 { kNo, kLittleEndian, kBigEndian };
  Utf16 utf16_ = Utf16::kNo;
  mutable std::optional<TextEncoding> encoding_;  // found at the first need
  mutable std::optional<Index> index_;            // built at the first lookup
};

}  // namespace vardolin
