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

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/ini_file.h"

namespace vardolin {

// Outer top-left corner of the main window on the screen, in pixels.
struct WindowPosition {
  int left = 0;
  int top = 0;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

// What the settings need of the main window: texts of its controls, named by
// their object names ("Label1", "LoadPHONE", "TabSheet2", ...), and its place.
class TextTarget {
 public:
  virtual ~TextTarget() = default;
  virtual void SetCaption(std::string_view control, std::string_view text) = 0;
  virtual std::string Caption(std::string_view control) const = 0;
  virtual void SetHint(std::string_view control, std::string_view text) = 0;
  virtual std::string Hint(std::string_view control) const = 0;
  virtual void SetPosition(int left, int top) = 0;
  virtual WindowPosition Position() const = 0;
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

// Applies the file to the window: position (a negative coordinate becomes 0),
// captions and hints, and gives the value of "Language" to `language_name`.
// Reading never fails.
void ReadSettings(const IniFile& file, TextTarget& target, std::string& language_name);

// Puts the window's current position, `language_name` and the current caption
// or hint of every control of the tables into `file`.
void WriteSettings(IniFile& file, const TextTarget& target, const std::string& language_name);

// Reads the file at `path` and applies it (see ReadSettings).
void LoadSettingsFile(const std::filesystem::path& path, TextTarget& target,
                      std::string& language_name);

// Reads the file at `path` again, so that what others put there since the start
// is kept, writes every key into it and saves it. Throws Error("Unable to write
// to <full path>") when the file cannot be written; the file is then unchanged.
void SaveSettingsFile(const std::filesystem::path& path, const TextTarget& target,
                      const std::string& language_name);

// The program's own path with its extension replaced by ".ini" (appended when
// it has none): "/opt/vardolin/vardolin" gives "/opt/vardolin/vardolin.ini".
std::filesystem::path SettingsPath(const std::filesystem::path& executable_path);

// The full path of the running program, or an empty path when the system does
// not tell it.
std::filesystem::path OwnExecutablePath();

// Where a program installed for all users keeps the file instead.
struct UserSettingsPlace {
  std::filesystem::path config_home;  // the user's configuration folder
  std::function<bool(const std::filesystem::path& folder)> folder_writable;
};

// $XDG_CONFIG_HOME (when set to an absolute path) or ~/.config, and the
// system's access check.
UserSettingsPlace DefaultUserSettingsPlace();

// SettingsPath(executable_path) when the program's own folder may be written.
// Otherwise (a program installed in a system folder) a file of the same name
// in <config_home>/vardolin/, which is created; when that file does not exist
// yet and one lies beside the program, it starts as a copy of that one, so
// that a translation installed with the program is taken over. Failures to
// create the folder or copy the file are left for the close to report.
std::filesystem::path ResolveSettingsPath(const std::filesystem::path& executable_path,
                                          const UserSettingsPlace& place);
std::filesystem::path ResolveSettingsPath(const std::filesystem::path& executable_path);

}  // namespace vardolin
