/*
 * Checks how the program's settings travel between an ini file and the main window, and where that
 * file is kept. A fake window stands in for the real one: ReadSettings fills it from an IniFile,
 * as at the start, and WriteSettings or SaveSettingsFile writes its state back, as at the close.
 * The tests compare the window's maps and the complete file text, since a translator's own lines
 * must survive the round trip. Further groups cover encodings, files that could not be read at the
 * start, placing the window on the available screens, and the choice between the program's folder
 * and a per-user folder.
 */
#include "app/settings.h"

#include <stdlib.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/app/temp_dir.h"

namespace vardolin {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

using TextMap = std::map<std::string, std::string, std::less<>>;

// The main window as the settings see it: the controls whose texts come from
// the file, with their design captions and hints. Naming a control that the
// window does not have is a test failure.
class FakeWindow : public TextTarget {
 public:
  // Holds 41 controls. Together with the language name, which belongs to no control, they make up
  // the 42 keys expected in the Language section.
  TextMap captions{
      {"Label1", "MASTER1"},
      {"Label2", "MASTER2"},
      {"Label3", "MASTER3"},
      {"Label4", "MASTER4"},
      {"Label5", "MASTER5"},
      {"Label14", "MASTER6"},
      {"Label15", "MASTER7"},
      {"Label16", "MASTER8"},
      {"Label17", "TEST1"},
      {"Label20", "TEST2"},
      {"Label21", "TEST3"},
      {"Label22", "TEST4"},
      {"Label23", "TEST5"},
      {"Label24", "TEST6"},
      {"Label25", "TEST7"},
      {"Label26", "TEST8"},
      {"Label18", "CRED.CODE"},
      {"Label6", "credit/start:"},
      {"Label9", "SMS Lift1:"},
      {"Label10", "SMS Lift2:"},
      {"Label11", "SMS input1:"},
      {"Label12", "SMS input2:"},
      {"Label13", "SMS input3:"},
      {"Label7", "Phone:"},
      {"Label8", "Text:"},
      {"Label19", "Signal quality"},
      {"PhoneBook", "PhoneBook in Kestrune SIM"},
      {"LoadPHONE", "Load PBook"},
      {"SavePhone", "Save PBook"},
      {"ButtonDeletePhone", "Delete PNum."},
      {"ButtonLoadSMS", "Load SMSs"},
      {"ButtonSaveSMS", "Save SMSs"},
      {"ButtonDeleteSMS", "Delele SMSs"},
      {"GroupBox1", "SMSs in GSM Sentavo SIM"},
      {"LoadToPC", "Load"},
      {"SaveToPC", "Save"},
      {"TabSheet2", "EMERGENCY"},
      {"TabSheet3", "SERVICE"},
      {"PHONE", "PHONE"},
      {"SMS", "SMS"},
      {"TabSheet1", "MONITOR"},
  };
  TextMap hints = DesignHints();
  // Differs from the settings' default of 200,200, so a test can tell whether reading the settings
  // moved the window.
  WindowPosition position{191, 107};

  // The hints before any settings are read. Some differ from the defaults of the Help section, and
  // a test without a file relies on that difference.
  static TextMap DesignHints() {
    TextMap h{
        {"Gauge1", "SynchroBar - if not green, communication is blocked."},
        {"LED", ""},
        {"Smeter", "Signal is good, when color is green or blue."},
        {"SaveToPC", "Save all data (phone numbers and SMSs) to PC"},
        {"LoadToPC", "Load all data (phone numbers and SMSs) from PC"},
        {"Moni", ""},
        {"LoadPHONE", "Load phone numbers from SIM."},
        {"TreeView1", ""},
        {"SavePhone", "Save phone numbers to SIM"},
        {"ButtonDeletePhone", "Delete in tree selected phone number from SIM"},
        {"Credit", "Only information - not editable!"},
        {"SMSs", ""},
        {"ButtonLoadSMS", "Load SMSs from SIM."},
        {"ButtonSaveSMS", "Save SMSs to SIM"},
        {"ButtonDeleteSMS", "Delete all SMSs from SIM."},
        {"Monitor", "Monitoring serial comunication in Kestrune."},
    };
    // The phone number edits share one hint text, as do the SMS text edits, so the map is
    // completed from the two lists and not spelled out edit by edit.
    for (const std::string& edit : PhoneNumberEdits()) {
      h[edit] = "Phone number in international format.";
    }
    for (const std::string& edit : SmsTextEdits()) h[edit] = "SMS text max. 40 characters.";
    return h;
  }

  // Returns 22 names: MASTER1 to MASTER8, TEST1 to TEST8 and SMSPhone1 to SMSPhone6.
  static std::vector<std::string> PhoneNumberEdits() {
    std::vector<std::string> edits;
    for (const char* group : {"MASTER", "TEST"}) {
      for (int i = 1; i <= 8; ++i) edits.push_back(group + std::to_string(i));
    }
    for (int i = 1; i <= 6; ++i) edits.push_back("SMSPhone" + std::to_string(i));
    return edits;
  }
  // The mixed spelling is deliberate data: the map compares names by letter case, so SMSText3
  // would be an unknown control here while SMStext3 is known.
  static std::vector<std::string> SmsTextEdits() {
    return {"SMSText1", "SMSText2", "SMStext3", "SMStext4", "SMStext5", "SMSText6"};
  }

  // Goes through Known, so a wrong control name in the settings tables fails the test instead of
  // quietly adding an entry.
  void SetCaption(std::string_view control, std::string_view text) override {
    Known(captions, control, "caption") = text;
  }
  std::string Caption(std::string_view control) const override {
    return KnownValue(captions, control, "caption");
  }
  void SetHint(std::string_view control, std::string_view text) override {
    Known(hints, control, "hint") = text;
  }
  std::string Hint(std::string_view control) const override {
    return KnownValue(hints, control, "hint");
  }
  // Stores the values unchanged. Any clamping seen in a test was therefore done by the settings
  // code before this call.
  void SetPosition(int left, int top) override { position = {left, top}; }
  WindowPosition Position() const override { return position; }
  std::vector<ScreenArea> Screens() const override { return screens; }
  // Empty unless a test fills it, and then the position is taken as read, without being moved onto
  // a screen.
  std::vector<ScreenArea> screens;  // none: not known

 private:
  // Looks up an entry that is about to be written. The map's transparent comparison lets it search
  // by string_view without building a string first.
  static std::string& Known(TextMap& map, std::string_view control, const char* what) {
    auto it = map.find(control);
    if (it == map.end()) {
      ADD_FAILURE() << "the window has no " << what << " on control '" << control << "'";
      // The failure has been recorded, but the caller still needs something to assign to, so the
      // entry is created and the test goes on.
      return map[std::string(control)];
    }
    return it->second;
  }
  // The reading counterpart: it works on a const map, so it cannot add an entry and gives an empty
  // text after recording the failure.
  static std::string KnownValue(const TextMap& map, std::string_view control, const char* what) {
    auto it = map.find(control);
    if (it == map.end()) {
      ADD_FAILURE() << "the window has no " << what << " on control '" << control << "'";
      return "";
    }
    return it->second;
  }
};

// Puts a CR before every LF. The input must use plain LF: an existing CR LF would become CR CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The file that one run without a settings file leaves behind.
const std::string kDefaultFile = WithCrLf(
    R"([Form]
Top=200
Left=200

[Language]
Language=English
MASTER1=MASTER1
MASTER2=MASTER2
MASTER3=MASTER3
MASTER4=MASTER4
MASTER5=MASTER5
MASTER6=MASTER6
MASTER7=MASTER7
MASTER8=MASTER8
TEST1=TEST1
TEST2=TEST2
TEST3=TEST3
TEST4=TEST4
TEST5=TEST5
TEST6=TEST6
TEST7=TEST7
TEST8=TEST8
CRED.CODE=CRED.CODE
SMS credit:=credit/start:
SMS Lift1:=SMS Lift1:
SMS Lift2:=SMS Lift2:
SMS input1:=SMS input1:
SMS input2:=SMS input2:
SMS input3:=SMS input3:
Phone:=Phone:
Text:=Text:
Signal quality=Signal quality
PhoneBook in Kestrune SIM=PhoneBook in Kestrune SIM
Load PBook=Load PBook
Save PBook=Save PBook
Delete PNum.=Delete PNum.
Load SMSs=Load SMSs
Save SMSs=Save SMSs
Delele SMSs=Delele SMSs
SMSs in GSM Sentavo SIM=SMSs in GSM Sentavo SIM
Load=Load
Save=Save
EMERGENCY=EMERGENCY
SERVICE=SERVICE
PHONE=PHONE
SMS=SMS
MONITOR=MONITOR

[Help]
LoadToPC=Load all data (phone numbers and SMSs) from PC
SaveToPC=Save all data (phone numbers and SMSs) to PC
SMeter=Signal is good, when color is green or blue.
SMeter Monitor=Zaskrtnout pro aktivni dotaz na silu signalu (pro starsi verze sw v Kestrune)
CountDown=SynchroBar - if not green, communication is blocked.
Indicator=Indication of serial transmission
Phone number in international format.=Phone number in international format.
CRED.CODE=code to assure credit level
LoadPBook=Load phone numbers from SIM.
Save PBook=Save phone numbers to SIM
Delete PNum=Delete in tree selected phone number from SIM
Number Tree=Tree of phone number from SIM card
SMS Text=SMS text max. 40 characters.
SMS Monitor=All SMS on SIM card are shown.
Load SMSs=Load SMSs from SIM.
Save SMSs=Save SMSs to SIM
Delele SMSs=Delete all SMSs from SIM.
Monitor=Monitoring serial comunication in Kestrune.
)");

// Reads `bytes` into a fresh window and writes the window back into the same
// text, as a start followed by a close does.
struct Session {
  // The state that one start and close leaves behind. The language name begins as a marker text,
  // so a read that did not set it would be noticed.
  FakeWindow window;
  std::string language_name = "<unset>";
  std::string written;
};

// Reads and writes through the same IniFile object. Comments and unknown keys survive because the
// writes go into the text that was parsed, not into a new file.
Session StartAndClose(const std::string& bytes) {
  Session run;
  IniFile file = IniFile::FromBytes(bytes);
  ReadSettings(file, run.window, run.language_name);
  WriteSettings(file, run.window, run.language_name);
  run.written = file.Bytes();
  return run;
}

// Guards against a row dropped from or added to a table unnoticed: 2 + 42 + 18 are the 62 keys
// that a new file receives.
TEST(app_Settings, TablesHoldTheKeysOfEachSection) {
  EXPECT_EQ(FormKeys().size(), 2u);
  EXPECT_EQ(LanguageKeys().size(), 42u);
  EXPECT_EQ(HelpKeys().size(), 18u);
}

// An empty IniFile makes every lookup fall back to its default, so this shows which values the
// program uses without a file.
TEST(app_Settings, NoFileGivesDesignCaptionsAndDefaultHints) {
  FakeWindow window;
  std::string language_name;
  ReadSettings(IniFile(), window, language_name);

  EXPECT_EQ(window.position, (WindowPosition{200, 200}));
  EXPECT_EQ(language_name, "English");
  EXPECT_EQ(window.captions, FakeWindow().captions);

  // Starts from the design hints and replaces the five that the defaults change. Four of these are
  // empty in the design; Credit has a design text, which the default overrides.
  TextMap expected = FakeWindow::DesignHints();
  expected["Credit"] = "code to assure credit level";
  expected["Moni"] =
      "Zaskrtnout pro aktivni dotaz na silu signalu (pro starsi verze sw v Kestrune)";
  expected["LED"] = "Indication of serial transmission";
  expected["TreeView1"] = "Tree of phone number from SIM card";
  expected["SMSs"] = "All SMS on SIM card are shown.";
  EXPECT_EQ(window.hints, expected);
}

// The load happens before the file exists and must cope with that; the save then creates it.
// Comparing the whole text fixes the order of sections and keys as well as their values.
TEST(app_Settings, NoFileIsFilledWithAll62KeysInTableOrder) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  FakeWindow window;
  std::string language_name;
  LoadSettingsFile(path, window, language_name);
  SaveSettingsFile(path, window, language_name);
  EXPECT_EQ(ReadBytes(path), kDefaultFile);

  // A second run changes nothing.
  FakeWindow again;
  // Reads back what the first run wrote. An unstable spelling, quoting or order would show up as a
  // difference after this second close.
  LoadSettingsFile(path, again, language_name);
  SaveSettingsFile(path, again, language_name);
  EXPECT_EQ(ReadBytes(path), kDefaultFile);
}

// The section body uses plain LF and is converted by the test. The shown position is given as
// left, top, while the file texts list Top first: Top=10 and Left=20 make {20, 10}.
struct PositionCase {
  const char* what;
  std::string form;  // body of section "Form"
  WindowPosition shown;
  std::string written;  // the section as written back at close
};

void PrintTo(const PositionCase& c, std::ostream* os) {
  *os << c.what;
}

class app_SettingsPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(app_SettingsPosition, IsReadClampedAndWrittenBack) {
  const PositionCase& c = GetParam();
  const Session run = StartAndClose(WithCrLf("[Form]\n" + c.form));
  EXPECT_EQ(run.window.position, c.shown) << c.what;
  // Compares the beginning of the result: the Form section, one blank line, then the Language
  // section that the close added. This also proves that no further line slipped into Form.
  const std::string expected_start = WithCrLf("[Form]\n" + c.written + "\n[Language]\n");
  EXPECT_EQ(run.written.substr(0, expected_start.size()), expected_start) << c.what;
}

// Texts that are no number, the empty one included, become the default 200, and the close replaces
// them in the file. Hexadecimal input is accepted but written back in decimal: 0x40 and $40 both
// become 64. Negative values become 0, while large ones stay because the fake window reports no
// screens.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_SettingsPosition,
    ::testing::Values(
        PositionCase{"plain", "Top=10\nLeft=20\n", {20, 10}, "Top=10\nLeft=20\n"},
        PositionCase{"negative top shown and written as 0",
                     "Top=-50\nLeft=20\n",
                     {20, 0},
                     "Top=0\nLeft=20\n"},
        PositionCase{"negative left shown and written as 0",
                     "Top=10\nLeft=-1\n",
                     {0, 10},
                     "Top=10\nLeft=0\n"},
        PositionCase{"beyond the screen stays",
                     "Top=5000\nLeft=9000\n",
                     {9000, 5000},
                     "Top=5000\nLeft=9000\n"},
        PositionCase{"empty top", "Top=\nLeft=20\n", {20, 200}, "Top=200\nLeft=20\n"},
        PositionCase{"top not a number", "Top=abc\nLeft=20\n", {20, 200}, "Top=200\nLeft=20\n"},
        PositionCase{"hexadecimal 0x40", "Top=0x40\nLeft=$40\n", {64, 64}, "Top=64\nLeft=64\n"},
        PositionCase{"other letter case", "top=10\nLEFT=20\n", {20, 10}, "top=10\nLEFT=20\n"},
        PositionCase{"missing left added after top", "Top=10\n", {200, 10}, "Top=10\nLeft=200\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Separates the two steps: the file layer returns -50 unchanged, and ReadSettings turns it into 0
// before it positions the window.
TEST(app_Settings, NegativeTopIsReadAsItIsAndOnlyClampedOnTheWindow) {
  const IniFile file = IniFile::FromBytes("[Form]\r\nTop=-50\r\n");
  EXPECT_EQ(file.ReadInteger("Form", "Top", 200), -50);
  FakeWindow window;
  std::string language_name;
  ReadSettings(file, window, language_name);
  EXPECT_EQ(window.position.top, 0);
}

TEST(app_Settings, WindowPositionAtCloseIsWritten) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  WriteBytes(path, kDefaultFile);
  FakeWindow window;
  std::string language_name;
  LoadSettingsFile(path, window, language_name);
  window.position = {333, 44};  // the technician moved the window
  SaveSettingsFile(path, window, language_name);
  const IniFile saved = IniFile::Load(path);
  // The position holds left before top, so 44 belongs to Top and 333 to Left. Two different values
  // reveal a swap.
  EXPECT_EQ(saved.ReadString("Form", "Top", ""), "44");
  EXPECT_EQ(saved.ReadString("Form", "Left", ""), "333");
}

// An empty caption is a translator's choice and not a missing key: the design text must not come
// back, either on the window or in the file.
TEST(app_Settings, EmptyCaptionIsKeptAndWrittenBack) {
  const std::string bytes = "[Language]\r\nLoad PBook=\r\n";
  const Session run = StartAndClose(bytes);
  EXPECT_EQ(run.window.captions.at("LoadPHONE"), "");
  // The default "x" would be returned for a missing key, so an empty result means that the key is
  // there and empty.
  EXPECT_EQ(IniFile::FromBytes(run.written).ReadString("Language", "Load PBook", "x"), "");
  EXPECT_NE(run.written.find("[Language]\r\nLoad PBook=\r\n"), std::string::npos);
}

// Section and key names match regardless of letter case, and the close must reuse the lines it
// finds instead of adding a second set in the table's spelling.
TEST(app_Settings, OtherLetterCaseIsTheSameKeyAndKeepsItsSpelling) {
  const Session run = StartAndClose(
      "[FORM]\r\ntop=10\r\n[language]\r\nload pbook=Laden\r\n[HELP]\r\nloadpbook=Tip\r\n");
  EXPECT_EQ(run.window.position.top, 10);
  EXPECT_EQ(run.window.captions.at("LoadPHONE"), "Laden");
  EXPECT_EQ(run.window.hints.at("LoadPHONE"), "Tip");
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix. The missing Left joins the section under its existing header.
  EXPECT_EQ(run.written.rfind("[FORM]\r\ntop=10\r\nLeft=200\r\n", 0), 0u) << run.written;
  EXPECT_NE(run.written.find("load pbook=Laden\r\n"), std::string::npos);
  EXPECT_NE(run.written.find("loadpbook=Tip\r\n"), std::string::npos);
  // No second section or key under the table's spelling.
  EXPECT_EQ(run.written.find("[Form]"), std::string::npos);
  EXPECT_EQ(run.written.find("[Language]"), std::string::npos);
  EXPECT_EQ(run.written.find("[Help]"), std::string::npos);
  // The table's spelling of either key would mean that the close had not recognised the lower-case
  // line and had added a duplicate.
  EXPECT_EQ(run.written.find("Load PBook="), std::string::npos);
  EXPECT_EQ(run.written.find("LoadPBook="), std::string::npos);
}

// The quotes protect blanks at the ends, which trimming would remove. As the values do not change,
// the lines keep their form, including the choice between double and single quotes.
TEST(app_Settings, QuotedTextsLoseTheirQuotesAndKeepTheirLines) {
  const std::string bytes = "[Language]\r\nSave=\"Ulozit \"\r\nLoad=' Nacist'\r\n";
  const Session run = StartAndClose(bytes);
  EXPECT_EQ(run.window.captions.at("SaveToPC"), "Ulozit ");
  EXPECT_EQ(run.window.captions.at("LoadToPC"), " Nacist");
  EXPECT_NE(run.written.find("Save=\"Ulozit \"\r\nLoad=' Nacist'\r\n"), std::string::npos);
}

// One row of the Help table serves many controls, so a single changed line must reach all of them,
// while Credit, which has its own key, keeps its default.
TEST(app_Settings, NewPhoneNumberHintGoesToAll22PhoneNumberEdits) {
  const Session run = StartAndClose(
      "[Help]\r\nPhone number in international format.=Cislo v mezinarodnim tvaru\r\n");
  for (const std::string& edit : FakeWindow::PhoneNumberEdits()) {
    EXPECT_EQ(run.window.hints.at(edit), "Cislo v mezinarodnim tvaru") << edit;
  }
  EXPECT_EQ(FakeWindow::PhoneNumberEdits().size(), 22u);
  EXPECT_EQ(run.window.hints.at("Credit"), "code to assure credit level");
  // The file holds the shared hint once.
  const std::string line = "Phone number in international format.=Cislo v mezinarodnim tvaru";
  // Equal first and last positions mean that the line occurs at most once. The next check rules
  // out that it does not occur at all, as then both positions would be npos.
  EXPECT_EQ(run.written.find(line), run.written.rfind(line));
  EXPECT_NE(run.written.find(line), std::string::npos);
}

TEST(app_Settings, NewSmsTextHintGoesToAllSixSmsTextEdits) {
  const Session run = StartAndClose("[Help]\r\nSMS Text=Nejvic 40 znaku\r\n");
  for (const std::string& edit : FakeWindow::SmsTextEdits()) {
    EXPECT_EQ(run.window.hints.at(edit), "Nejvic 40 znaku") << edit;
  }
  // The phone numbers beside the SMS texts belong to the other shared hint and must not pick up
  // this one.
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(run.window.hints.at("SMSPhone" + std::to_string(i)),
              "Phone number in international format.");
  }
}

// When controls of one row carry different hints, the file can hold just one of them. The first
// control of the row decides, here MASTER1 and SMSText1; what the others hold is not stored.
TEST(app_Settings, SharedHintIsWrittenFromTheFirstControlOfItsRow) {
  FakeWindow window;
  std::string language_name;
  ReadSettings(IniFile(), window, language_name);
  window.hints["MASTER1"] = "from MASTER1";
  window.hints["TEST8"] = "from TEST8";
  window.hints["SMSPhone1"] = "from SMSPhone1";
  window.hints["SMSText1"] = "from SMSText1";
  window.hints["SMSText6"] = "from SMSText6";
  // A new, empty file, so the values read from it can come only from this write.
  IniFile file;
  WriteSettings(file, window, language_name);
  EXPECT_EQ(file.ReadString("Help", "Phone number in international format.", ""), "from MASTER1");
  EXPECT_EQ(file.ReadString("Help", "SMS Text", ""), "from SMSText1");
}

// CRED.CODE and Save PBook are keys of both sections. The pairs end up on different properties,
// and for CRED.CODE even on different controls: the caption of Label18 and the hint of Credit.
TEST(app_Settings, KeyInBothSectionsIsCaptionInOneAndHintInTheOther) {
  const Session run = StartAndClose(
      "[Language]\r\nCRED.CODE=KOD\r\nSave PBook=Ulozit\r\n"
      "[Help]\r\nCRED.CODE=Kod pro kredit\r\nSave PBook=Ulozit na SIM\r\n");
  EXPECT_EQ(run.window.captions.at("Label18"), "KOD");
  EXPECT_EQ(run.window.hints.at("Credit"), "Kod pro kredit");
  EXPECT_EQ(run.window.captions.at("SavePhone"), "Ulozit");
  EXPECT_EQ(run.window.hints.at("SavePhone"), "Ulozit na SIM");
  const IniFile written = IniFile::FromBytes(run.written);
  EXPECT_EQ(written.ReadString("Language", "CRED.CODE", ""), "KOD");
  EXPECT_EQ(written.ReadString("Help", "CRED.CODE", ""), "Kod pro kredit");
}

// The name is plain text that is carried along. It selects no set of captions, so the window keeps
// its design texts.
TEST(app_Settings, LanguageNameRoundTripsAndSwitchesNothing) {
  const Session run = StartAndClose("[Language]\r\nLanguage=Cestina (CZ)\r\n");
  EXPECT_EQ(run.language_name, "Cestina (CZ)");
  EXPECT_EQ(run.window.captions, FakeWindow().captions);
  EXPECT_EQ(IniFile::FromBytes(run.written).ReadString("Language", "Language", ""), "Cestina (CZ)");
  EXPECT_EQ(run.written.rfind("[Language]\r\nLanguage=Cestina (CZ)\r\n", 0), 0u);
}

// A translator's complete file with comments, unknown keys and sections and
// mixed line ends comes back from a start and a close byte for byte.
TEST(app_Settings, CompleteTranslatedFileSurvivesACloseByteForByte) {
  std::string file = kDefaultFile;
  // Each edit asserts that its text was found, since replacing at npos would throw and hide which
  // text is missing.
  auto replace = [&file](const std::string& from, const std::string& to) {
    const auto at = file.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    file.replace(at, from.size(), to);
  };
  // The inserted comments end in LF and in CR LF, which gives the file mixed line ends from its
  // first lines on.
  replace("[Form]\r\n", "; Vardolin - cesky preklad\n# verze 2\r\n[Form]\r\n");
  // Quotes and spacing around a value that stays the same must survive, and so must the unknown
  // key that follows it.
  replace("Language=English\r\n", "Language = \"Cesky\"\r\nTranslator=J. Novak\n");
  replace("Load PBook=Load PBook\r\n", "Load PBook=Nacist\n; zkratka\r\nPoznamka\r\n");
  replace("[Help]\r\n", "[Colours]\r\nGauge=lime\r\n\r\n[Help]\r\n");
  // Ends without a line end inside an unknown section. All table keys are still present, so the
  // close has nothing to add and the bytes can be compared whole.
  file += "\r\n[Extra]\nkey = value\n; end";

  const Session run = StartAndClose(file);
  EXPECT_EQ(run.language_name, "Cesky");
  EXPECT_EQ(run.window.captions.at("LoadPHONE"), "Nacist");
  EXPECT_EQ(run.written, file);
}

TEST(app_Settings, PartialFileGetsTheMissingKeysAtTheEndOfTheirSections) {
  // Form and Help are incomplete and Language is missing, so the close has to add keys inside
  // existing sections as well as one new section.
  const std::string before =
      WithCrLf("; partial\n[Form]\nLeft=5\n\n[Help]\nMonitor=Log\n; last\n\n[Other]\nx=1\n");
  const Session run = StartAndClose(before);
  // Every key of the tables can now be read back as the window had it.
  const IniFile written = IniFile::FromBytes(run.written);
  EXPECT_EQ(written.ReadString("Help", "Monitor", ""), "Log");
  EXPECT_EQ(written.ReadString("Other", "x", ""), "1");
  std::string expected_start = WithCrLf("; partial\n[Form]\nLeft=5\nTop=200\n\n[Help]\n");
  EXPECT_EQ(run.written.substr(0, expected_start.size()), expected_start);
  // Missing Help keys follow the section's last non-blank line, here its
  // closing comment; Monitor stays where it stood and is not added again.
  EXPECT_NE(run.written.find("[Help]\r\nMonitor=Log\r\n; last\r\nLoadToPC="), std::string::npos)
      << run.written;
  // The LF in front ties the search to the start of a line. Without it, "SMeter Monitor=" and "SMS
  // Monitor=" would match as well.
  EXPECT_EQ(run.written.find("\nMonitor="), run.written.rfind("\nMonitor="));
  // Monitor, the last key of the Help table, was already there, so Delele SMSs is the last one
  // added. The blank line before [Other] stays below the added keys, and Language follows at the
  // end after a blank line of its own.
  EXPECT_NE(run.written.find("Delele SMSs=Delete all SMSs from SIM.\r\n\r\n[Other]\r\nx=1\r\n"
                             "\r\n[Language]\r\nLanguage=English\r\n"),
            std::string::npos)
      << run.written;
  // The default differs from every value written, so a key that the close had not stored would be
  // reported by name.
  for (const HintKey& row : HelpKeys()) {
    EXPECT_NE(written.ReadString("Help", row.key, "<missing>"), "<missing>") << row.key;
  }
  for (const CaptionKey& row : LanguageKeys()) {
    EXPECT_NE(written.ReadString("Language", row.key, "<missing>"), "<missing>") << row.key;
  }
}

TEST(app_Settings, CloseKeepsWhatWasAddedToTheFileWhileRunning) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  WriteBytes(path, kDefaultFile);
  FakeWindow window;
  std::string language_name;
  LoadSettingsFile(path, window, language_name);
  // Someone edits the file while the program runs.
  WriteBytes(path, "[Notes]\r\nsite=Lift 4\r\n[Form]\r\nTop=1\r\n");
  // The save merges the window's values into the file as it is on disk now. Writing back the text
  // seen at the start would lose the Notes section.
  SaveSettingsFile(path, window, language_name);
  const IniFile saved = IniFile::Load(path);
  EXPECT_EQ(saved.ReadString("Notes", "site", ""), "Lift 4");
  EXPECT_EQ(saved.ReadString("Form", "Top", ""), "200");  // table keys are overwritten
  EXPECT_EQ(saved.ReadString("Help", "Monitor", ""), "Monitoring serial comunication in Kestrune.");
}

// With a bare path the missing folder is not created and the save raises. Creating the folder
// belongs to the variant that takes a SettingsLocation, tested further below.
TEST(app_Settings, FailedCloseRaisesAndLeavesTheFile) {
  TempDir dir;
  const std::filesystem::path path = dir / "missing-folder" / "vardolin.ini";
  FakeWindow window;
  try {
    SaveSettingsFile(path, window, "English");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
  }
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

// ---- Encodings -------------------------------------------------------------

// The whole default file with two texts replaced: "Load PBook" (the caption
// of LoadPHONE) and the hint of "CRED.CODE" (Credit), given as file bytes.
std::string DefaultFileWith(std::string_view caption, std::string_view hint) {
  std::string file = kDefaultFile;
  const auto replace = [&file](std::string_view from, std::string_view to) {
    // Keys alone would be ambiguous, as CRED.CODE occurs in two sections. Searching for the key
    // together with its default text picks the line in Help.
    const auto at = file.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) file.replace(at, from.size(), to);
  };
  replace("Load PBook=Load PBook\r\n", "Load PBook=" + std::string(caption) + "\r\n");
  replace("CRED.CODE=code to assure credit level\r\n", "CRED.CODE=" + std::string(hint) + "\r\n");
  return file;
}

// The same two texts twice: as bytes in the file and as UTF-8 on the window. For a UTF-8 file both
// forms are equal.
struct EncodingCase {
  const char* what;
  std::string caption_bytes;  // as the file holds them
  std::string hint_bytes;
  std::string caption;  // as the window shows them (UTF-8)
  std::string hint;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
  *os << c.what;
}

class app_SettingsEncoding : public ::testing::TestWithParam<EncodingCase> {};

// The window works in UTF-8 whatever the file uses, so the texts are converted on the way in and
// back again on the way out. Equal bytes after the close show that the conversion loses nothing.
TEST_P(app_SettingsEncoding, WindowGetsUtf8AndTheCloseWritesTheFileBackByteForByte) {
  const EncodingCase& c = GetParam();
  const std::string file = DefaultFileWith(c.caption_bytes, c.hint_bytes);
  const Session run = StartAndClose(file);
  EXPECT_EQ(run.window.captions.at("LoadPHONE"), c.caption) << c.what;
  EXPECT_EQ(run.window.hints.at("Credit"), c.hint) << c.what;
  EXPECT_EQ(run.written, file) << c.what;
}

// Some literals are split, or spell d as \x64, because a hexadecimal escape takes in every
// following hexadecimal digit. In the last case the bytes 81 and 98, undefined in windows-1250,
// become U+0081 and U+0098 (C2 81 and C2 98 in UTF-8) and can so be written back. The lone C4 is
// no complete UTF-8 sequence and reads as the windows-1250 letter, C3 84 in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_SettingsEncoding,
    ::testing::Values(EncodingCase{"UTF-8, as Linux editors save", "Na\xC4\x8D\xC3\xADst",
                                   "K\xC3\xB3\x64 pro ov\xC4\x9B\xC5\x99"
                                   "en\xC3\xAD kreditu",
                                   "Na\xC4\x8D\xC3\xADst",
                                   "K\xC3\xB3\x64 pro ov\xC4\x9B\xC5\x99"
                                   "en\xC3\xAD kreditu"},
                      EncodingCase{"windows-1250, a legacy Czech file", "Na\xE8\xEDst",
                                   "K\xF3"
                                   "d pro ov\xEC\xF8"
                                   "en\xED kreditu",
                                   "Na\xC4\x8D\xC3\xADst",
                                   "K\xC3\xB3\x64 pro ov\xC4\x9B\xC5\x99"
                                   "en\xC3\xAD kreditu"},
                      EncodingCase{"windows-1250, Polish", "Wczytaj ksi\xB9\xBFk\xEA",
                                   "Kod sprawdzania \x9Cr\xF3"
                                   "dk\xF3w",
                                   "Wczytaj ksi\xC4\x85\xC5\xBCk\xC4\x99",
                                   "Kod sprawdzania \xC5\x9Br\xC3\xB3"
                                   "dk\xC3\xB3w"},
                      EncodingCase{"invalid bytes: undefined in windows-1250 and a cut sequence",
                                   "a\x81\x98z", "b\xC4", "a\xC2\x81\xC2\x98z", "b\xC3\x84"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The file starts in windows-1250, which has no Cyrillic letters. One such caption makes the whole
// file change its encoding, and the texts already in it have to be converted along with it.
TEST(app_SettingsEncoding, CaptionWithoutWindows1250CharacterTurnsTheFileIntoUtf8) {
  const std::string before = DefaultFileWith("Na\xE8\xEDst",
                                             "K\xF3"
                                             "d");
  IniFile file = IniFile::FromBytes(before);
  FakeWindow window;
  std::string language_name;
  ReadSettings(file, window, language_name);
  window.captions["SavePhone"] = "\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C";  // Запись
  WriteSettings(file, window, language_name);
  EXPECT_EQ(file.Encoding(), TextEncoding::kUtf8);

  FakeWindow again;
  // Reads the new bytes from scratch, as the next start would. Texts left in windows-1250 inside a
  // UTF-8 file would come out wrong here.
  ReadSettings(IniFile::FromBytes(file.Bytes()), again, language_name);
  EXPECT_EQ(again.captions.at("SavePhone"), window.captions.at("SavePhone"));
  EXPECT_EQ(again.captions.at("LoadPHONE"), "Na\xC4\x8D\xC3\xADst");
  EXPECT_EQ(again.hints.at("Credit"),
            "K\xC3\xB3"
            "d");
}

// ---- A file that cannot be read ---------------------------------------------

TEST(app_SettingsUnreadable, TooLargeFileIsNeverReplacedAndTheCloseSaysSo) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  // Valid settings followed by one long comment line of as many bytes as the limit allows. The
  // text is well formed, so the size alone makes it unreadable.
  const std::string big = kDefaultFile + std::string(IniFile::kMaxFileSize, ';');
  WriteBytes(path, big);
  FakeWindow window;
  std::string language_name;
  EXPECT_EQ(LoadSettingsFile(path, window, language_name), FileRead::kUnreadable);
  EXPECT_EQ(window.position, (WindowPosition{200, 200}));  // the defaults
  try {
    // Passes on what the load reported at the start. With that result and a file that still cannot
    // be read, the close must raise the read error and write nothing.
    SaveSettingsFile(path, window, language_name, FileRead::kUnreadable);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to read " + path.string());
  }
  EXPECT_EQ(ReadBytes(path), big);
}

#if !defined(_WIN32)  // POSIX users and modes
// Root reads every file: the child becomes an ordinary user first. It exits
// 0 when the close failed with the read error, 1 when it wrote, 2 for
// another message, 3 when it could not give up root.
[[noreturn]] void StartAndCloseAsOrdinaryUser(const std::filesystem::path& path) {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
  FakeWindow window;
  std::string language_name;
  const FileRead at_start = LoadSettingsFile(path, window, language_name);
  // The start itself has to notice that the file cannot be read; any other result ends the child
  // with code 2 and fails the test.
  if (at_start != FileRead::kUnreadable) std::_Exit(2);
  try {
    // Hands over the result of the start, as the program does between start and close, and must
    // not return: code 1 below stands for a close that went through.
    SaveSettingsFile(path, window, language_name, at_start);
  } catch (const Error& e) {
    std::_Exit(std::string(e.what()) == "Unable to read " + path.string() ? 0 : 2);
  }
  std::_Exit(1);
}

TEST(app_SettingsUnreadableDeathTest, FileThatMayNotBeReadIsNeverReplaced) {
  TempDir dir;
  // Everybody may write the folder: only the read protection keeps the file.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::filesystem::path path = dir / "vardolin.ini";
  const std::string translation = DefaultFileWith("Na\xC4\x8D\xC3\xADst",
                                                  "K\xC3\xB3"
                                                  "d");
  WriteBytes(path, translation);
  // Mode 0200 lets the owner write but nobody read. It is set after the content has been written,
  // and the child fails at reading.
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  EXPECT_EXIT(StartAndCloseAsOrdinaryUser(path), ::testing::ExitedWithCode(0), "");
  // Kept as it was, its protection too; only then may the test read it back,
  // which a test run by an ordinary user cannot do through mode 0200.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0200u);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadBytes(path), translation);
  // Nothing else may be in the folder, such as a temporary file from an attempt to replace the
  // settings.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}
#endif

// The technician read the message, made the file readable and closes again:
// the window holds default texts, which must not replace the translation.
TEST(app_SettingsUnreadable, FileReadableAgainAtTheCloseKeepsItsTexts) {
  TempDir dir;
  const std::filesystem::path path = dir / "vardolin.ini";
  FakeWindow window;  // default texts, as after a start that could not read the file
  std::string language_name;
  // An empty IniFile fills the window with the same defaults that it shows when the file could not
  // be read.
  ReadSettings(IniFile(), window, language_name);
  window.position = {30, 40};
  WriteBytes(
      path, "[Language]\r\nLoad PBook=Na\xC4\x8D\xC3\xADst\r\n[Help]\r\nMonitor=Z\xC3\xA1znam\r\n");
  // The file can be read now, but the result of the start is still kUnreadable. It tells the save
  // to keep the texts found in the file and to add the missing ones, while the position is taken
  // from the window.
  SaveSettingsFile(path, window, language_name, FileRead::kUnreadable);
  const IniFile saved = IniFile::Load(path);
  EXPECT_EQ(saved.ReadText("Language", "Load PBook", ""), "Na\xC4\x8D\xC3\xADst");
  EXPECT_EQ(saved.ReadText("Help", "Monitor", ""), "Z\xC3\xA1znam");
  EXPECT_EQ(saved.ReadInteger("Form", "Top", 0), 40);  // the window's place is its own
  // The missing keys are filled in as usual.
  EXPECT_EQ(saved.ReadText("Language", "Save PBook", ""), "Save PBook");
  EXPECT_EQ(saved.ReadText("Help", "SMS Text", ""), "SMS text max. 40 characters.");
}

// ---- Screens -----------------------------------------------------------------

struct ScreenCase {
  // Positions are given as left, top, and screens as left, top, width, height. A frame left out
  // stays at its zero size and stands for a size that is not known yet.
  const char* what;
  WindowPosition wanted;
  std::vector<ScreenArea> screens;
  WindowPosition placed;
  WindowSize frame = {};
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
  *os << c.what;
}

class app_SettingsScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(app_SettingsScreens, TheWholeFrameLiesWithinAUsableArea) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(PlaceOnScreens(c.wanted, c.screens, c.frame), c.placed) << c.what;
}

// The second screen stands to the right of the first and is 56 lower in height, so there is an
// area below it that belongs to no screen although the first still reaches that far down.
const std::vector<ScreenArea> kTwoScreens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
// The window with a title bar and a border.
constexpr WindowSize kFrame{513, 395};

// A frame that touches a screen is moved just far enough to fit: 1100 + 513 exceeds 1280, which
// gives left 767, and 700 + 395 exceeds 800, which gives top 405. With a choice of screens the
// larger overlap wins: from left 1800 the frame has 120 of its width on the first and 393 on the
// second. Touching none, it goes to 200,200 on the first screen in the list, moved back if needed:
// 640 - 513 = 127 and 480 - 395 = 85.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_SettingsScreens,
    ::testing::Values(
        ScreenCase{"no screens known: as read", {9000, 5000}, {}, {9000, 5000}, kFrame},
        ScreenCase{"on the primary", {191, 107}, kTwoScreens, {191, 107}, kFrame},
        ScreenCase{"on the second screen", {2000, 500}, kTwoScreens, {2000, 500}, kFrame},
        ScreenCase{"reaching below the second screen: moved up just enough",
                   {2000, 900},
                   kTwoScreens,
                   {2000, 1024 - 395},
                   kFrame},
        ScreenCase{"below the shorter second screen, on neither: the primary",
                   {2000, 1050},
                   kTwoScreens,
                   {200, 200},
                   kFrame},
        ScreenCase{"right of all screens", {3300, 10}, kTwoScreens, {200, 200}, kFrame},
        ScreenCase{"a corner near the right edge keeps its top",
                   {1920 - 31, 100},
                   {{0, 0, 1920, 1080}},
                   {1920 - 513, 100},
                   kFrame},
        // The issue's case: saved at 1100,700 on a 1280x800 screen.
        ScreenCase{"saved near the corner of a small screen",
                   {1100, 700},
                   {{0, 0, 1280, 800}},
                   {1280 - 513, 800 - 395},
                   kFrame},
        ScreenCase{"a panel at the top of the screen is not covered",
                   {100, 0},
                   {{0, 28, 1280, 772}},
                   {100, 28},
                   kFrame},
        ScreenCase{"a frame larger than the screen: its corner at the screen's",
                   {50, 50},
                   {{0, 0, 640, 400}},
                   {0, 0},
                   {1022, 790}},
        ScreenCase{"partly on the second screen: onto the one it overlaps most",
                   {1800, -50},
                   kTwoScreens,
                   {1920, 0},
                   kFrame},
        ScreenCase{"primary second in the list of the desktop",
                   {5000, 5000},
                   {{1024, 0, 1280, 1024}, {0, 0, 1024, 768}},
                   {1024 + 200, 200},
                   kFrame},
        ScreenCase{"small primary screen", {5000, 5000}, {{0, 0, 640, 480}}, {127, 85}, kFrame},
        ScreenCase{"the frame not known yet: the corner on the screen",
                   {1900, 1070},
                   {{0, 0, 1920, 1080}},
                   {1900, 1070}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(app_SettingsScreens, StartOffTheScreensOpensOnThePrimaryAndTheCloseWritesWhereItIs) {
  FakeWindow window;
  window.screens = {{0, 0, 1024, 768}};
  std::string language_name;
  IniFile file = IniFile::FromBytes("[Form]\r\nTop=2000\r\nLeft=3000\r\n");
  ReadSettings(file, window, language_name);
  // The saved place lies outside the one screen, so the default place is used. Its top comes out
  // as 192 instead of 200, leaving 768 - 192 = 576 of the height for the window.
  EXPECT_EQ(window.position, (WindowPosition{200, 192}));
  // The close stores the place where the window opened, so the unusable numbers disappear from the
  // file.
  WriteSettings(file, window, language_name);
  EXPECT_EQ(file.ReadInteger("Form", "Top", 0), 192);
  EXPECT_EQ(file.ReadInteger("Form", "Left", 0), 200);
}

struct PathCase {
  const char* executable;
  const char* settings;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.executable;
}

class app_SettingsPath : public ::testing::TestWithParam<PathCase> {};

// Only an extension of the last path component is replaced. The dot in the folder name v5.1 is
// ignored, while vardolin.v5.1 loses its last part and becomes vardolin.v5.ini.
TEST_P(app_SettingsPath, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(SettingsPath(GetParam().executable), std::filesystem::path(GetParam().settings));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, app_SettingsPath,
    ::testing::Values(PathCase{"/opt/vardolin/bin/vardolin", "/opt/vardolin/bin/vardolin.ini"},
                      PathCase{"/home/tech/Vardolin.exe", "/home/tech/Vardolin.ini"},
                      PathCase{"/home/tech/v5.1/vardolin", "/home/tech/v5.1/vardolin.ini"},
                      PathCase{"/home/tech/vardolin.v5.1", "/home/tech/vardolin.v5.ini"},
                      PathCase{"vardolin", "vardolin.ini"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(app_SettingsPath, OwnExecutableIsThisTestProgram) {
  const std::filesystem::path self = OwnExecutablePath();
  EXPECT_TRUE(self.is_absolute());
  // The stem leaves out an extension such as .exe, so the name is the same on each platform.
  // Renaming the test program requires changing this text.
  EXPECT_EQ(self.stem(), "app_settings_tests");
}

// Gives each test a program folder and the path of a configuration folder that does not exist yet,
// so its mere existence shows that something was written.
class app_SettingsResolve : public ::testing::Test {
 protected:
  UserSettingsPlace Place(bool program_folder_usable) {
    // Replaces the real check of the program folder by a fixed answer, and verifies at the same
    // time that the question is asked about the folder of the program. The function refers to this
    // fixture and must not outlive it.
    return {config, [this, program_folder_usable](const std::filesystem::path& folder) {
              EXPECT_EQ(folder, program);
              return program_folder_usable;
            }};
  }
  // The paths below are initialised from this one and from each other, so the order of these
  // members matters.
  TempDir dir;
  std::filesystem::path program = dir / "bin";
  std::filesystem::path config = dir / "config";
  std::filesystem::path user_file = config / "vardolin" / "vardolin.ini";
  void SetUp() override { std::filesystem::create_directories(program); }
};

// The simple case: the file stands beside the program, nothing is taken over from elsewhere and no
// folder has to be made.
TEST_F(app_SettingsResolve, UsableProgramFolderKeepsTheFileBesideTheProgram) {
  const SettingsLocation location = ResolveSettingsLocation(program / "vardolin", Place(true));
  EXPECT_EQ(location.file, program / "vardolin.ini");
  EXPECT_TRUE(location.seed.empty());
  EXPECT_FALSE(location.create_folder);
  EXPECT_FALSE(std::filesystem::exists(config));
}

// An installed program: the per-user file starts from the translation
// installed beside the program. Neither the start nor a start that ends
// before the window is closed writes anything; the first close creates the
// folder and the file.
TEST_F(app_SettingsResolve, SystemInstallTakesOverTheInstalledFileAtTheFirstClose) {
  const std::string installed = "; Czech\r\n[Language]\r\nLanguage=Cesky\r\nLoad PBook=Nacist\r\n";
  WriteBytes(program / "vardolin.ini", installed);
  const SettingsLocation location = ResolveSettingsLocation(program / "vardolin", Place(false));
  EXPECT_EQ(location.file, user_file);
  // The seed is a file that is read as a starting point but not written. The location to write to
  // is the user's own file.
  EXPECT_EQ(location.seed, program / "vardolin.ini");
  EXPECT_FALSE(std::filesystem::exists(config));

  FakeWindow window;
  std::string language_name;
  // The result describes the user's file, which does not exist, although the texts came from the
  // installed one. A missing file may be created at the close; an unreadable one would hold it
  // back.
  EXPECT_EQ(LoadSettingsFile(location, window, language_name), FileRead::kMissing);
  EXPECT_EQ(window.captions.at("LoadPHONE"), "Nacist");
  EXPECT_EQ(language_name, "Cesky");
  EXPECT_FALSE(std::filesystem::exists(config)) << "the start wrote something";

  window.position = {10, 20};
  SaveSettingsFile(location, window, language_name);
  const std::string saved = ReadBytes(user_file);
  // The user's file begins as a copy of the installed text, comment included, and the missing keys
  // are added behind it.
  EXPECT_EQ(saved.rfind(installed, 0), 0u) << "the installed file's lines come first, as they were";
  EXPECT_EQ(IniFile::FromBytes(saved).ReadString("Form", "Top", ""), "20");
  EXPECT_EQ(ReadBytes(program / "vardolin.ini"), installed);  // the installed file is untouched

  // From now on the user's file counts; the installed one is not read again.
  WriteBytes(program / "vardolin.ini", "[Language]\r\nLoad PBook=Laden\r\n");
  FakeWindow again;
  LoadSettingsFile(location, again, language_name);
  // The installed file now says Laden, so seeing Nacist proves that the existing user file took
  // precedence.
  EXPECT_EQ(again.captions.at("LoadPHONE"), "Nacist");
}

// Without a seed the first close writes the same complete default file as it would beside the
// program, and creates the folders on the way.
TEST_F(app_SettingsResolve, SystemInstallWithoutFileCreatesTheFolderAtTheClose) {
  const SettingsLocation location = ResolveSettingsLocation(program / "vardolin", Place(false));
  FakeWindow window;
  std::string language_name;
  EXPECT_EQ(LoadSettingsFile(location, window, language_name), FileRead::kMissing);
  EXPECT_FALSE(std::filesystem::exists(config));
  SaveSettingsFile(location, window, language_name);
  EXPECT_EQ(ReadBytes(user_file), kDefaultFile);
}

TEST_F(app_SettingsResolve, FolderThatCannotBeMadeFailsTheCloseWithTheWriteError) {
  // A regular file in the place of the folder makes creating the folders below it fail. That must
  // surface as the usual write error naming the settings file, not as an error of the file system
  // library.
  WriteBytes(config, "a file where the configuration folder belongs");
  const SettingsLocation location = ResolveSettingsLocation(program / "vardolin", Place(false));
  FakeWindow window;
  try {
    SaveSettingsFile(location, window, "English");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + user_file.string());
  }
}

#if !defined(_WIN32)  // the POSIX place (XDG, ~/.config, the software tree); tests/windows has the
                      // Windows one
// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable for the time of the test, which is different from setting it
  // to an empty text.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // The text is copied before the variable changes, because a later setenv or unsetenv may
    // invalidate the pointer that getenv returned.
    if (old != nullptr) old_ = old;
    // Remembers whether the variable existed at all, so that one that was unset is removed again
    // and not left behind as empty.
    had_ = old != nullptr;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer without a copy, so the name must outlive the object; the string literals
  // used here do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(app_SettingsUserPlace, ConfigFolderFollowsTheDesktopConvention) {
  // HOME stays set for the whole test, while each block sets its own XDG_CONFIG_HOME and restores
  // it at its end. The results in the second and third block must then come from HOME.
  ScopedEnv home("HOME", "/home/tech");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/conf");
    EXPECT_EQ(DefaultUserSettingsPlace().config_home, "/srv/conf");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(DefaultUserSettingsPlace().config_home, "/home/tech/.config");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/conf");  // not absolute: ignored
    EXPECT_EQ(DefaultUserSettingsPlace().config_home, "/home/tech/.config");
  }
  TempDir dir;
  EXPECT_TRUE(DefaultUserSettingsPlace().program_folder_usable(dir.path()));
  // A folder that does not exist is reported as unusable and does not raise an error.
  EXPECT_FALSE(DefaultUserSettingsPlace().program_folder_usable(dir / "missing"));
  // A system folder is never used, also not by root, who may write it.
  EXPECT_FALSE(DefaultUserSettingsPlace().program_folder_usable("/usr/bin"));
}

struct SystemFolderCase {
  const char* folder;
  bool system;
};

class app_SettingsSystemFolder : public ::testing::TestWithParam<SystemFolderCase> {};

TEST_P(app_SettingsSystemFolder, IsTheSoftwareTreeOfTheSystem) {
  EXPECT_EQ(IsSystemFolder(GetParam().folder), GetParam().system) << GetParam().folder;
}

// The comparison works on whole path components, so /usrdata does not count as lying under /usr.
// The path is also resolved first: /usr/../home/tech/vardolin begins with /usr but leads to a home
// folder. The root folder itself and /root are not part of the software tree.
INSTANTIATE_TEST_SUITE_P(
    Cases, app_SettingsSystemFolder,
    ::testing::Values(SystemFolderCase{"/usr/bin", true}, SystemFolderCase{"/usr/local/bin", true},
                      SystemFolderCase{"/bin", true}, SystemFolderCase{"/sbin", true},
                      SystemFolderCase{"/opt/vardolin/bin", true},
                      SystemFolderCase{"/lib/x86_64-linux-gnu", true},
                      SystemFolderCase{"/etc", true},
                      SystemFolderCase{"/usr/../home/tech/vardolin", false},
                      SystemFolderCase{"/home/tech/vardolin", false},
                      SystemFolderCase{"/tmp/vardolin", false}, SystemFolderCase{"/root", false},
                      SystemFolderCase{"/usrdata/vardolin", false}, SystemFolderCase{"/", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });
#endif

}  // namespace
}  // namespace vardolin
