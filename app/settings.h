#pragma once
// The settings and interface-text file: the main window's position and every
// caption and hint of its controls, kept beside the program so that the
// interface can be translated by editing the file.
//
// The file is read once while the window is being built and written back in
// full when the window is closed. The same keys are read and written, in the
// order of the tables below; a missing file, section or key reads as its
// default, so one run that ends by closing the window fills a missing or
// partial file with every key.
//
// Captions and hints cross to the window as UTF-8. The file keeps them in its
// own encoding (UTF-8, or for a file that is not valid UTF-8 the ANSI code
// page: windows-1250 on Linux, the system's own on Windows; see
// IniFile::ReadText), and a text that comes back unchanged keeps its bytes.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ini_file.h"
#include "platform/error.h"
#include "platform/settings_place.h"

namespace vardolin {

// Outer top-left corner of the main window on the screen, in pixels.
struct WindowPosition {
  int left = 0;
  int top = 0;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// The outer size of the main window, frame included, in pixels.
struct WindowSize {
  int width = 0;
  int height = 0;
};

// A screen's usable area on the desktop (without the panels and docks that
// the desktop keeps for itself), in pixels.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// What the settings need of the main window: texts of its controls (UTF-8),
// named by their object names ("Label1", "LoadPHONE", "TabSheet2", ...), its
// place, and the screens it may be placed on.
class TextTarget {
 public:
  virtual ~TextTarget() = default;
  virtual void SetCaption(std::string_view control, std::string_view text) = 0;
  virtual std::string Caption(std::string_view control) const = 0;
  virtual void SetHint(std::string_view control, std::string_view text) = 0;
  virtual std::string Hint(std::string_view control) const = 0;
  virtual void SetPosition(int left, int top) = 0;
  virtual WindowPosition Position() const = 0;
  // The screens, the primary one first; none when they are not known, and
  // the position read is then taken as it is.
  virtual std::vector<ScreenArea> Screens() const { return {}; }
  // The window's outer size, frame included, as far as it is known.
  virtual WindowSize FrameSize() const { return {}; }
  // The position as the file gave it, before it was fitted to the screens:
  // what a window that cannot learn its own position writes back.
  virtual void KeepReadPosition(WindowPosition) {}
  // The encoding the captions were read in, which is the code page the
  // window shows the unit's bytes in.
  virtual void SetTextEncoding(TextEncoding) {}
};

inline constexpr std::string_view kFormSection = "Form";
inline constexpr std::string_view kLanguageSection = "Language";
inline constexpr std::string_view kHelpSection = "Help";

// Section "Form": "Top" and "Left", in this order.
struct PositionKey {
  std::string_view key;
  int default_value;
};

// Section "Language": the translation's label, then one caption per key.
struct CaptionKey {
  std::string_view key;
  std::string_view control;  // empty for "Language": its value is the language name
  std::string_view default_text;
};

// Section "Help": one hint per key. The hint goes to every control of
// `controls`; the first of them is the one whose hint is written back. After
// the row, the hint that `copy_from` then has also goes to `copy_to`.
struct HintKey {
  std::string_view key;
  std::span<const std::string_view> controls;
  std::string_view default_text;
  std::string_view copy_from;
  std::span<const std::string_view> copy_to;
};

std::span<const PositionKey> FormKeys();     // 2 keys
std::span<const CaptionKey> LanguageKeys();  // 42 keys
std::span<const HintKey> HelpKeys();         // 18 keys

// Where a window of outer size `frame` whose outer corner was saved at
// `wanted` opens, as a restored window geometry is placed: on the screen
// that holds that corner (or, for a corner off every screen, the one the
// window overlaps most; the primary screen, the first, at the default
// distance from its corner when it overlaps none), moved just as far as it
// takes for the whole frame to lie within that screen's usable area (its
// top-left corner there when the frame is larger). Without screens `wanted`
// is taken as it is.
WindowPosition PlaceOnScreens(WindowPosition wanted, std::span<const ScreenArea> screens,
                              WindowSize frame = {});

// Applies the file to the window: position (a negative coordinate becomes 0,
// and a place off every screen is moved onto the primary one), captions and
// hints, the file's encoding, and gives the value of "Language" to `language_name`. Reading never
// fails.
void ReadSettings(const IniFile& file, TextTarget& target, std::string& language_name);

// Puts the window's current position, `language_name` and the current caption
// or hint of every control of the tables into `file`. With `keep_present_texts`
// the captions, hints and "Language" already in the file are left as they are
// and only the missing ones are added: for a window whose texts did not come
// from this file.
void WriteSettings(IniFile& file, const TextTarget& target, const std::string& language_name,
                   bool keep_present_texts = false);

// Where the settings file is read and written.
struct SettingsLocation {
  SettingsLocation() = default;
  SettingsLocation(std::filesystem::path settings_file)  // NOLINT: a plain path is a location
      : file(std::move(settings_file)) {}

  std::filesystem::path file;  // read at the start and written at the close
  // Read in place of `file` as long as that does not exist: the file installed
  // beside the program, whose texts a per-user file starts from. Empty: none.
  std::filesystem::path seed;
  // The close creates the folder of `file` when it is missing.
  bool create_folder = false;
};

// Reads the settings file (or the seed, see SettingsLocation) and applies it
// (see ReadSettings). Returns how the file was found; nothing is written.
FileRead LoadSettingsFile(const SettingsLocation& location, TextTarget& target,
                          std::string& language_name);

// The value of "Language" in the settings file (or its seed), as
// LoadSettingsFile would give it: the language the program's own texts are
// shown in (see app/language.h). Empty when the file names none.
std::string ReadLanguageName(const SettingsLocation& location);

// The settings file exists and cannot be read: it is left as it is.
class SettingsUnreadable : public Error {
 public:
  using Error::Error;
};

// Reads the file again, so that what others put there since the start is
// kept, writes every key into it and saves it. `at_start` is what the start's
// LoadSettingsFile returned: when the file could not be read then, the window
// holds default texts, and the texts present in the file are kept.
//
// A file that exists and cannot be read is never replaced: throws
// SettingsUnreadable("Unable to read <full path>"). Throws Error("Unable to write to <full
// path>") when the file cannot be written. The file is unchanged after either.
void SaveSettingsFile(const SettingsLocation& location, const TextTarget& target,
                      const std::string& language_name, FileRead at_start = FileRead::kRead);

// The program's own path with its extension replaced by ".ini" (appended when
// it has none): "/opt/vardolin/vardolin" gives "/opt/vardolin/vardolin.ini".
std::filesystem::path SettingsPath(const std::filesystem::path& executable_path);

// SettingsPath(executable_path) when the program's own folder is usable.
// Otherwise (a program installed in a system folder, or run by someone who
// may not write its folder) a file of the same name in
// <config_home>/<folder_name>/ (platform/settings_place.h),
// with the file beside the program as its seed, so that a translation
// installed with the program is taken over; the close creates the folder.
// Nothing is created or copied here: a start that fails writes nothing.
SettingsLocation ResolveSettingsLocation(const std::filesystem::path& executable_path,
                                         const UserSettingsPlace& place);
SettingsLocation ResolveSettingsLocation(const std::filesystem::path& executable_path);

}  // namespace vardolin
