/*
 * Moves the window's position, captions and hints between an INI file and the window, driven by
 * three constant tables that reading and writing share. At the start the file, or its seed while
 * it does not exist, is loaded, the position is fitted to the screens and each text is handed to
 * its control. At the close the file is read again, the window's present values are put into it
 * and it is saved. The result of the first read has to be passed on to the save, which uses it to
 * decide whether texts present in the file win over the window's.
 */
#include "app/settings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <system_error>

#include "platform/error.h"
#include "platform/file_calls.h"
#include "platform/translate.h"

namespace vardolin {
namespace {

// The order is relied on: index 0 is read as Top and index 1 as Left wherever this table is used,
// also for the default distance in PlaceOnScreens.
constexpr std::array<PositionKey, 2> kFormKeys{{
    {"Top", 200},
    {"Left", 200},
}};

// Except for "Language" and "SMS credit:", each key is the control's design
// caption and its own default.
constexpr std::array<CaptionKey, 42> kLanguageKeys{{
    {"Language", "", "English"},
    {"MASTER1", "Label1", "MASTER1"},
    {"MASTER2", "Label2", "MASTER2"},
    {"MASTER3", "Label3", "MASTER3"},
    {"MASTER4", "Label4", "MASTER4"},
    {"MASTER5", "Label5", "MASTER5"},
    {"MASTER6", "Label14", "MASTER6"},
    {"MASTER7", "Label15", "MASTER7"},
    {"MASTER8", "Label16", "MASTER8"},
    {"TEST1", "Label17", "TEST1"},
    {"TEST2", "Label20", "TEST2"},
    {"TEST3", "Label21", "TEST3"},
    {"TEST4", "Label22", "TEST4"},
    {"TEST5", "Label23", "TEST5"},
    {"TEST6", "Label24", "TEST6"},
    {"TEST7", "Label25", "TEST7"},
    {"TEST8", "Label26", "TEST8"},
    {"CRED.CODE", "Label18", "CRED.CODE"},
    {"SMS credit:", "Label6", "credit/start:"},
    {"SMS Lift1:", "Label9", "SMS Lift1:"},
    {"SMS Lift2:", "Label10", "SMS Lift2:"},
    {"SMS input1:", "Label11", "SMS input1:"},
    {"SMS input2:", "Label12", "SMS input2:"},
    {"SMS input3:", "Label13", "SMS input3:"},
    {"Phone:", "Label7", "Phone:"},
    {"Text:", "Label8", "Text:"},
    {"Signal quality", "Label19", "Signal quality"},
    {"PhoneBook in Kestrune SIM", "PhoneBook", "PhoneBook in Kestrune SIM"},
    {"Load PBook", "LoadPHONE", "Load PBook"},
    {"Save PBook", "SavePhone", "Save PBook"},
    {"Delete PNum.", "ButtonDeletePhone", "Delete PNum."},
    {"Load SMSs", "ButtonLoadSMS", "Load SMSs"},
    {"Save SMSs", "ButtonSaveSMS", "Save SMSs"},
    {"Delele SMSs", "ButtonDeleteSMS", "Delele SMSs"},
    {"SMSs in GSM Sentavo SIM", "GroupBox1", "SMSs in GSM Sentavo SIM"},
    {"Load", "LoadToPC", "Load"},
    {"Save", "SaveToPC", "Save"},
    {"EMERGENCY", "TabSheet2", "EMERGENCY"},
    {"SERVICE", "TabSheet3", "SERVICE"},
    {"PHONE", "PHONE", "PHONE"},
    {"SMS", "SMS", "SMS"},
    {"MONITOR", "TabSheet1", "MONITOR"},
}};

// The controls of single-control rows.
constexpr std::array<std::string_view, 1> kLoadToPC{"LoadToPC"};
constexpr std::array<std::string_view, 1> kSaveToPC{"SaveToPC"};
constexpr std::array<std::string_view, 1> kSmeter{"Smeter"};
constexpr std::array<std::string_view, 1> kMoni{"Moni"};
constexpr std::array<std::string_view, 1> kGauge1{"Gauge1"};
constexpr std::array<std::string_view, 1> kLed{"LED"};
constexpr std::array<std::string_view, 1> kCredit{"Credit"};
constexpr std::array<std::string_view, 1> kLoadPhone{"LoadPHONE"};
constexpr std::array<std::string_view, 1> kSavePhone{"SavePhone"};
constexpr std::array<std::string_view, 1> kDeletePhone{"ButtonDeletePhone"};
constexpr std::array<std::string_view, 1> kTreeView1{"TreeView1"};
constexpr std::array<std::string_view, 1> kSmss{"SMSs"};
constexpr std::array<std::string_view, 1> kLoadSms{"ButtonLoadSMS"};
constexpr std::array<std::string_view, 1> kSaveSms{"ButtonSaveSMS"};
constexpr std::array<std::string_view, 1> kDeleteSms{"ButtonDeleteSMS"};
constexpr std::array<std::string_view, 1> kMonitor{"Monitor"};

// The sixteen phonebook edits share the hint of MASTER1; the SMS phone edits
// get it after the CRED.CODE row, and the six SMS text edits share one hint.
constexpr std::array<std::string_view, 16> kPhonebookEdits{
    "MASTER1", "MASTER2", "MASTER3", "MASTER4", "MASTER5", "MASTER6", "MASTER7", "MASTER8",
    "TEST1",   "TEST2",   "TEST3",   "TEST4",   "TEST5",   "TEST6",   "TEST7",   "TEST8"};
// These names are passed to the window exactly as spelled here, the mixed letter case of the text
// edits below included.
constexpr std::array<std::string_view, 6> kSmsPhoneEdits{"SMSPhone1", "SMSPhone2", "SMSPhone3",
                                                         "SMSPhone4", "SMSPhone5", "SMSPhone6"};
constexpr std::array<std::string_view, 6> kSmsTextEdits{"SMSText1", "SMSText2", "SMStext3",
                                                        "SMStext4", "SMStext5", "SMSText6"};

// Rows are applied from top to bottom. The CRED.CODE row copies the hint of MASTER1, so it must
// stay after the row that sets the phonebook edits, or the SMS phone edits would get the hint
// MASTER1 had before.
constexpr std::array<HintKey, 18> kHelpKeys{{
    {"LoadToPC", kLoadToPC, "Load all data (phone numbers and SMSs) from PC", {}, {}},
    {"SaveToPC", kSaveToPC, "Save all data (phone numbers and SMSs) to PC", {}, {}},
    {"SMeter", kSmeter, "Signal is good, when color is green or blue.", {}, {}},
    {"SMeter Monitor",
     kMoni,
     "Zaskrtnout pro aktivni dotaz na silu signalu (pro starsi verze sw v Kestrune)",
     {},
     {}},
    {"CountDown", kGauge1, "SynchroBar - if not green, communication is blocked.", {}, {}},
    {"Indicator", kLed, "Indication of serial transmission", {}, {}},
    {"Phone number in international format.",
     kPhonebookEdits,
     "Phone number in international format.",
     {},
     {}},
    {"CRED.CODE", kCredit, "code to assure credit level", "MASTER1", kSmsPhoneEdits},
    {"LoadPBook", kLoadPhone, "Load phone numbers from SIM.", {}, {}},
    {"Save PBook", kSavePhone, "Save phone numbers to SIM", {}, {}},
    {"Delete PNum", kDeletePhone, "Delete in tree selected phone number from SIM", {}, {}},
    {"Number Tree", kTreeView1, "Tree of phone number from SIM card", {}, {}},
    {"SMS Text", kSmsTextEdits, "SMS text max. 40 characters.", {}, {}},
    {"SMS Monitor", kSmss, "All SMS on SIM card are shown.", {}, {}},
    {"Load SMSs", kLoadSms, "Load SMSs from SIM.", {}, {}},
    {"Save SMSs", kSaveSms, "Save SMSs to SIM", {}, {}},
    {"Delele SMSs", kDeleteSms, "Delete all SMSs from SIM.", {}, {}},
    {"Monitor", kMonitor, "Monitoring serial comunication in Kestrune.", {}, {}},
}};

}  // namespace

std::span<const PositionKey> FormKeys() {
  return kFormKeys;
}
std::span<const CaptionKey> LanguageKeys() {
  return kLanguageKeys;
}
std::span<const HintKey> HelpKeys() {
  return kHelpKeys;
}

// Chooses a screen in three steps: the one holding the corner, else the one with the largest
// overlap, else the first. The frame is then pushed inside that screen's area.
WindowPosition PlaceOnScreens(WindowPosition wanted, std::span<const ScreenArea> screens,
                              WindowSize frame) {
  if (screens.empty()) return wanted;
  // The right and bottom edges do not belong to a screen: with a width of 1920 from 0, x = 1919 is
  // inside and x = 1920 falls to a neighbour that starts there.
  const auto holds = [&](const ScreenArea& screen) {
    return wanted.left >= screen.left && wanted.top >= screen.top &&
           wanted.left < screen.left + screen.width && wanted.top < screen.top + screen.height;
  };
  // The shared area in square pixels, or 0 when the frame and the screen do not meet. A frame of
  // unknown size counts as one pixel, and long long keeps the product of two large sides from
  // overflowing.
  const auto overlap = [&](const ScreenArea& screen) -> long long {
    const long long w =
        std::min<long long>(wanted.left + std::max(frame.width, 1), screen.left + screen.width) -
        std::max(wanted.left, screen.left);
    const long long h =
        std::min<long long>(wanted.top + std::max(frame.height, 1), screen.top + screen.height) -
        std::max(wanted.top, screen.top);
    return w > 0 && h > 0 ? w * h : 0;
  };
  const ScreenArea* chosen = nullptr;
  for (const ScreenArea& screen : screens) {
    if (holds(screen)) {
      chosen = &screen;
      break;
    }
  }
  long long most = 0;
  // Does nothing once a screen holds the corner. Otherwise the largest area wins, and on a tie the
  // earlier screen. Example: two areas of 1920x1040 side by side, both starting at top 40, and an
  // 800x600 frame wanted at (1500, 0). The first shares 420x560 = 235200, the second 380x560 =
  // 212800, so the first is chosen.
  for (const ScreenArea& screen : screens) {
    if (chosen == nullptr || !holds(*chosen)) {
      if (const long long area = overlap(screen); area > most) {
        most = area;
        chosen = &screen;
      }
    }
  }
  WindowPosition place = wanted;
  if (chosen == nullptr) {
    // Off every screen (a screen unplugged since, a smaller resolution): the
    // primary screen, where the window of a first start would go.
    chosen = &screens.front();
    // A quarter of the screen, at most the default 200: a width of 1920 gives 480, cut to 200,
    // while a width of 640 gives 160. The cap keeps the window near the corner on large screens,
    // the quarter keeps it from drifting too far in on small ones.
    place = {chosen->left + std::clamp(chosen->width / 4, 0, kFormKeys[1].default_value),
             chosen->top + std::clamp(chosen->height / 4, 0, kFormKeys[0].default_value)};
  }
  // Just as far as the whole frame needs, each way; its corner first.
  const auto fit = [](int at, int size, int start, int length) {
    // The far edge is fitted first and the near edge last, so a frame larger than the area keeps
    // its top-left corner visible. On an area from 0 to 1920, a frame 800 wide wanted at 1500
    // moves to 1120; one 2000 wide would come to -80 and is set to 0.
    return std::max(start, std::min(at, start + length - size));
  };
  return {fit(place.left, frame.width, chosen->left, chosen->width),
          fit(place.top, frame.height, chosen->top, chosen->height)};
}

void ReadSettings(const IniFile& file, TextTarget& target, std::string& language_name) {
  const int top = file.ReadInteger(kFormSection, kFormKeys[0].key, kFormKeys[0].default_value);
  const int left = file.ReadInteger(kFormSection, kFormKeys[1].key, kFormKeys[1].default_value);
  // The window is never put above or left of the desktop's origin, nor off
  // every screen.
  const std::vector<ScreenArea> screens = target.Screens();
  // Negative coordinates are raised to 0 before a screen is chosen, so a position saved on a
  // screen left of or above the origin is not restored there.
  const WindowPosition place =
      PlaceOnScreens({std::max(left, 0), std::max(top, 0)}, screens, target.FrameSize());
  // The window gets the raw values, before the clamping and fitting, so that one which cannot
  // learn its own position can write back what the file said.
  target.KeepReadPosition({left, top});
  target.SetPosition(place.left, place.top);
  target.SetTextEncoding(file.Encoding());

  for (const CaptionKey& row : kLanguageKeys) {
    std::string text = file.ReadText(kLanguageSection, row.key, row.default_text);
    // The row without a control is the language name. It goes to the caller and not to the window.
    if (row.control.empty()) {
      language_name = std::move(text);
    } else {
      target.SetCaption(row.control, text);
    }
  }

  for (const HintKey& row : kHelpKeys) {
    const std::string text = file.ReadText(kHelpSection, row.key, row.default_text);
    for (std::string_view control : row.controls) target.SetHint(control, text);
    // The hint is asked back from the window, so the copy is the text that an earlier row put
    // there, translated or default.
    if (!row.copy_from.empty()) {
      const std::string copied = target.Hint(row.copy_from);
      for (std::string_view control : row.copy_to) target.SetHint(control, copied);
    }
  }
}

// The position is written in either mode; keep_present_texts protects only the language name,
// captions and hints.
void WriteSettings(IniFile& file, const TextTarget& target, const std::string& language_name,
                   bool keep_present_texts) {
  const WindowPosition position = target.Position();
  file.WriteInteger(kFormSection, kFormKeys[0].key, position.top);
  file.WriteInteger(kFormSection, kFormKeys[1].key, position.left);

  const auto write = [&](std::string_view section, std::string_view key, const std::string& text) {
    // The test is for the key, not its value, so a key that is present is left alone whatever it
    // holds.
    if (keep_present_texts && file.HasKey(section, key)) return;
    file.WriteText(section, key, text);
  };
  for (const CaptionKey& row : kLanguageKeys) {
    write(kLanguageSection, row.key,
          row.control.empty() ? language_name : target.Caption(row.control));
  }
  for (const HintKey& row : kHelpKeys) {
    // Only the first control's hint is stored. The sixteen phonebook edits thus yield one key, and
    // the hints copied to the SMS phone edits yield none, since reading derives them again.
    write(kHelpSection, row.key, target.Hint(row.controls.front()));
  }
}

namespace {

// Used for error messages. A failure to make the path absolute gives back the path as it was, so
// that reporting one error does not raise another.
std::filesystem::path FullPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full;
}

// The settings file, or its seed while the file does not exist.
IniFile ReadLocation(const SettingsLocation& location, FileRead& how) {
  IniFile file = IniFile::Load(location.file, &how);
  // Only a missing file lets the seed in; an unreadable one does not, so its state still reaches
  // the caller. The seed's own result is kept apart: how goes on saying kMissing even when the
  // seed was read, and SaveSettingsFile relies on that to create the folder.
  if (how == FileRead::kMissing && !location.seed.empty()) {
    FileRead seed_how = FileRead::kMissing;
    IniFile seed = IniFile::Load(location.seed, &seed_how);
    if (seed_how == FileRead::kRead) file = std::move(seed);
  }
  return file;
}

}  // namespace

FileRead LoadSettingsFile(const SettingsLocation& location, TextTarget& target,
                          std::string& language_name) {
  FileRead how = FileRead::kMissing;
  ReadSettings(ReadLocation(location, how), target, language_name);
  return how;
}

std::string ReadLanguageName(const SettingsLocation& location) {
  FileRead how = FileRead::kMissing;
  const IniFile file = ReadLocation(location, how);
  // The fallback is empty and not the table's "English", so that a caller can tell a file that
  // names no language from one that names English.
  return file.ReadText(kLanguageSection, kLanguageKeys[0].key, "");
}

void SaveSettingsFile(const SettingsLocation& location, const TextTarget& target,
                      const std::string& language_name, FileRead at_start) {
  FileRead how = FileRead::kMissing;
  // While the per-user file does not exist, this starts from the seed, so the first save carries
  // the seed's contents over into the new file.
  IniFile file = ReadLocation(location, how);
  // What cannot be read cannot be written back with its own texts kept: a
  // translator's file is never replaced by one that lost them.
  if (how == FileRead::kUnreadable) {
    throw SettingsUnreadable(Fill(Translate("Settings", "Unable to read %1"),
                                  {files::PathText(FullPath(location.file))}));
  }
  // If the file could not be read at the start but can be now, the window shows defaults that must
  // not overwrite the file's texts; only missing keys are then added.
  WriteSettings(file, target, language_name, at_start == FileRead::kUnreadable);
  // A file that was found has its folder already, so creating it is tried only for a missing one.
  // It happens after the unreadable check, so a refused save leaves no new folder behind.
  if (location.create_folder && how == FileRead::kMissing) {
    std::error_code ec;
    std::filesystem::create_directories(location.file.parent_path(), ec);
    if (ec)
      throw Error(Fill(Translate("Settings", "Unable to write to %1"),
                       {files::PathText(FullPath(location.file))}));
  }
  file.Save(location.file);
}

std::filesystem::path SettingsPath(const std::filesystem::path& executable_path) {
  std::filesystem::path path = executable_path;
  path.replace_extension(".ini");
  return path;
}

SettingsLocation ResolveSettingsLocation(const std::filesystem::path& executable_path,
                                         const UserSettingsPlace& place) {
  namespace fs = std::filesystem;
  const fs::path beside = SettingsPath(executable_path);
  // A bare program name such as "vardolin" has no parent path; the current folder is then the one
  // tested.
  const fs::path own_folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
  if (place.program_folder_usable(own_folder)) return SettingsLocation(beside);

  // The file name is kept and only the folder changes: /usr/bin/vardolin with a config home of
  // /home/u/.config and the folder name vardolin gives /home/u/.config/vardolin/vardolin.ini, with
  // /usr/bin/vardolin.ini as its seed.
  SettingsLocation location(place.config_home / place.folder_name / beside.filename());
  location.seed = beside;
  location.create_folder = true;
  return location;
}

SettingsLocation ResolveSettingsLocation(const std::filesystem::path& executable_path) {
  return ResolveSettingsLocation(executable_path, DefaultUserSettingsPlace());
}

}  // namespace vardolin
