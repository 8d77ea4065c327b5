// The settings file with the real window: the translations shipped in
// translations/ are complete, UTF-8, and every caption fits its control; a
// UTF-8 Czech caption read through the real start-up is the text on the
// screen; an unreadable settings file survives the close.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/form_texts.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/guard.h"
#include "platform/simulator_ports.h"
#include "tests/platform/pty_peer.h"
#include "tests/support/fakes.h"
#include "ui/controls.h"
#include "ui/tform1.h"

namespace vardolin::testing {
namespace {

const std::filesystem::path kTranslations = VARDOLIN_TRANSLATIONS_DIR;

std::vector<std::filesystem::path> ShippedTranslations() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kTranslations)) {
    if (entry.path().extension() == ".ini") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The real window with the recording fake port, as the ui tests build it.
struct Window {
  Transcript transcript;
  LinkState state;
  FakePort port{transcript};
  FakePause pause{transcript};
  TForm1 form{state, port, pause};
  FormTexts texts{form};
};

QWidget* Control(TForm1& form, std::string_view name) {
  QWidget* widget = form.control(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// A caption as it shows: "&" marks the mnemonic's letter.
QString Shown(QString caption) {
  for (qsizetype at = caption.indexOf(u'&'); at >= 0 && at < caption.size();
       at = caption.indexOf(u'&', at + 1)) {
    caption.remove(at, 1);
  }
  return caption;
}

// Every caption of the tables that does not fit its control, as "control:
// text (needs N, has M)". A label widens itself to its caption, so it fits
// as long as the widened label runs into no other control and stays inside
// its parent; buttons, group boxes and tabs keep their size and must hold
// their captions.
std::vector<std::string> CaptionsThatDoNotFit(TForm1& form) {
  std::vector<std::string> problems;
  const auto report = [&problems](std::string_view name, const QString& text, int needed,
                                  int room) {
    if (needed > room) {
      problems.push_back(std::string(name) + ": \"" + text.toStdString() + "\" (needs " +
                         std::to_string(needed) + ", has " + std::to_string(room) + ")");
    }
  };
  form.show();
  QApplication::processEvents();
  for (const CaptionKey& row : LanguageKeys()) {
    if (row.control.empty()) continue;
    QWidget* widget = Control(form, row.control);
    if (widget == nullptr) continue;
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      const QString text = Shown(label->text());
      const int needed = metrics.horizontalAdvance(text);
      if (row.control == "PhoneBook") {
        // Lies under the phonebook tree by design: it keeps to its own width.
        report(row.control, text, needed, 148);
        continue;
      }
      QWidget* parent = label->parentWidget();
      const QRect area(label->x(), label->y(), std::max(needed, label->width()), label->height());
      int room = parent->width() - label->x();
      for (QObject* child : parent->children()) {
        auto* other = qobject_cast<QWidget*>(child);
        if (other == nullptr || other == label || other->isHidden()) continue;
        // A frame drawn around the label (Bevel1 around Label19) is no neighbour.
        if (other->geometry().contains(QRect(label->pos(), QSize(1, label->height())))) continue;
        const bool same_row = other->y() < area.bottom() && other->geometry().bottom() > area.y();
        if (same_row && other->x() >= label->x()) room = std::min(room, other->x() - label->x());
      }
      report(row.control, text, needed, room);
    } else if (auto* glyph = qobject_cast<GlyphButton*>(widget)) {
      report(row.control, glyph->text(), metrics.horizontalAdvance(Shown(glyph->text())),
             glyph->CaptionRoom());
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      // The frame and a little air, as for the designed captions.
      report(row.control, button->text(), metrics.horizontalAdvance(Shown(button->text())),
             button->width() - 8);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      report(row.control, box->title(), metrics.horizontalAdvance(box->title()), box->width() - 8);
    }
  }
  // Tabs are as wide as their captions; a page control's tabs must all fit
  // in its width.
  for (const char* name : {"PageControl1", "PageControl2"}) {
    auto* pages = qobject_cast<QTabWidget*>(Control(form, name));
    if (pages == nullptr) continue;
    const QTabBar* tabs = pages->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
      // The tab's frame and padding, as the style lays it out.
      const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
      report(std::string(name) + " tab " + std::to_string(i), tabs->tabText(i),
             tabs->fontMetrics().horizontalAdvance(Shown(tabs->tabText(i))),
             tabs->tabRect(i).width() - std::max(0, padding));
    }
    report(std::string(name) + " tabs", QString(), tabs->tabRect(tabs->count() - 1).right() + 1,
           pages->width());
  }
  return problems;
}

TEST(app_Translations, CzechGermanAndPolishAreShipped) {
  std::vector<std::string> names;
  for (const auto& file : ShippedTranslations()) names.push_back(file.filename().string());
  for (const char* wanted : {"vardolin-cs.ini", "vardolin-de.ini", "vardolin-pl.ini"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
}

class app_Translation : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(app_Translation, IsCompleteUtf8WithoutAPlaceOfItsOwn) {
  FileRead how = FileRead::kMissing;
  const IniFile file = IniFile::Load(GetParam(), &how);
  ASSERT_EQ(how, FileRead::kRead);
  EXPECT_EQ(file.Encoding(), TextEncoding::kUtf8);
  for (const CaptionKey& row : LanguageKeys()) {
    EXPECT_TRUE(file.HasKey(kLanguageSection, row.key)) << "Language/" << row.key;
  }
  for (const HintKey& row : HelpKeys()) {
    EXPECT_TRUE(file.HasKey(kHelpSection, row.key)) << "Help/" << row.key;
    EXPECT_NE(file.ReadText(kHelpSection, row.key, ""), row.default_text) << "Help/" << row.key;
  }
  EXPECT_NE(file.ReadText(kLanguageSection, "Language", "English"), "English");
  // Copied over a technician's settings file, it leaves the window's place
  // to the first close.
  EXPECT_FALSE(file.HasKey(kFormSection, "Top"));
  EXPECT_FALSE(file.HasKey(kFormSection, "Left"));
}

TEST_P(app_Translation, EveryCaptionFitsItsControlInTheWindow) {
  Window window;
  std::string language_name;
  ASSERT_EQ(LoadSettingsFile(GetParam(), window.texts, language_name), FileRead::kRead);
  // The window shows the file's texts (decoded, not as bytes).
  const IniFile file = IniFile::Load(GetParam());
  for (const CaptionKey& row : LanguageKeys()) {
    if (row.control.empty()) continue;
    EXPECT_EQ(window.form.Caption(row.control), file.ReadText(kLanguageSection, row.key, ""))
        << row.key;
  }
  const std::vector<std::string> problems = CaptionsThatDoNotFit(window.form);
  EXPECT_TRUE(problems.empty()) << GetParam().filename() << " does not fit:\n  "
                                << ::testing::PrintToString(problems);
}

// Every caption a technician reaches with Alt and a letter has its mnemonic
// in the shipped translations, and no two controls shown at once share one.
TEST_P(app_Translation, MnemonicsAreThereAndNoneIsSharedOnAPage) {
  Window window;
  std::string language_name;
  ASSERT_EQ(LoadSettingsFile(GetParam(), window.texts, language_name), FileRead::kRead);
  TForm1& form = window.form;
  form.PCTransfer->hide();  // as the start-up hides it
  form.show();
  struct Page {
    QWidget* outer;
    QWidget* inner;
  };
  for (const Page& page : {Page{form.PHONE, form.TabSheet2}, Page{form.PHONE, form.TabSheet3},
                           Page{form.SMS, nullptr}, Page{form.TabSheet1, nullptr}}) {
    form.PageControl1->setCurrentWidget(page.outer);
    if (page.inner != nullptr) form.PageControl2->setCurrentWidget(page.inner);
    QApplication::processEvents();
    std::map<QString, std::vector<std::string>> by_key;
    std::vector<std::string> without;
    const auto take = [&](const std::string& what, const QString& caption) {
      const QKeySequence key = QKeySequence::mnemonic(caption);
      if (key.isEmpty()) {
        without.push_back(what + " \"" + caption.toStdString() + "\"");
      } else {
        by_key[key.toString()].push_back(what);
      }
    };
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
      if (button->isVisible() && !button->text().isEmpty()) {
        take(button->objectName().toStdString(), button->text());
      }
    }
    for (QLabel* label : form.findChildren<QLabel*>()) {
      // The phonebook tree covers its label: it is never seen.
      if (label->isVisible() && label->buddy() != nullptr && label != form.PhoneBook) {
        take(label->objectName().toStdString(), label->text());
      }
    }
    for (QTabWidget* pages : {form.PageControl1, form.PageControl2}) {
      if (!pages->isVisible()) continue;
      for (int i = 0; i < pages->count(); ++i) {
        take(pages->widget(i)->objectName().toStdString(), pages->tabText(i));
      }
    }
    EXPECT_TRUE(without.empty()) << GetParam().filename() << " on "
                                 << page.outer->objectName().toStdString() << ": "
                                 << ::testing::PrintToString(without);
    for (const auto& [key, controls] : by_key) {
      EXPECT_EQ(controls.size(), 1u)
          << GetParam().filename() << " on " << page.outer->objectName().toStdString() << ": "
          << key.toStdString() << " is the mnemonic of " << ::testing::PrintToString(controls);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, app_Translation, ::testing::ValuesIn(ShippedTranslations()),
                         [](const auto& info) {
                           std::string name = info.param.stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The check finds what a translator must shorten: a button, a tab, a group
// box and a label that runs into its edit.
TEST(app_Translations, FitCheckFindsCaptionsThatAreTooLong) {
  Window window;
  EXPECT_TRUE(CaptionsThatDoNotFit(window.form).empty()) << "the designed captions fit";
  window.form.SetCaption("LoadPHONE", "Telefonbuch laden");
  window.form.SetCaption("GroupBox1",
                         "Alle Kurzmitteilungen, die auf der SIM-Karte der GSM Sentavo Einheit "
                         "gespeichert sind, mit ihren Empfängern");
  window.form.SetCaption("TabSheet2", "NOTRUFNUMMERN DER ANLAGE");
  window.form.SetCaption("Label1", "Notrufnummer 1");
  window.form.SetCaption("Label11", "SMS wej\xC5\x9B\x63ie1:");  // on a page not shown
  const std::vector<std::string> problems = CaptionsThatDoNotFit(window.form);
  ASSERT_EQ(problems.size(), 6u) << ::testing::PrintToString(problems);
  EXPECT_EQ(problems[0].rfind("Label1:", 0), 0u);
  EXPECT_EQ(problems[1].rfind("Label11:", 0), 0u);
  EXPECT_EQ(problems[2].rfind("LoadPHONE:", 0), 0u);
  EXPECT_EQ(problems[3].rfind("GroupBox1:", 0), 0u);
  // Tabs too narrow for the captions show them cut with "…" (the long one
  // takes room from its neighbour), and whole as their tool tips; the tabs
  // still fit their page control.
  EXPECT_EQ(problems[4].rfind("PageControl2 tab 0:", 0), 0u);
  EXPECT_EQ(problems[5].rfind("PageControl2 tab 1:", 0), 0u);
  EXPECT_TRUE(window.form.CaptionCut(window.form.PageControl2, 0));
  EXPECT_EQ(window.form.PageControl2->tabBar()->tabToolTip(0), "NOTRUFNUMMERN DER ANLAGE");
  EXPECT_EQ(window.form.PageControl2->tabBar()->tabToolTip(1), "SERVICE");
  EXPECT_FALSE(window.form.CaptionCut(window.form.PageControl1, 0));
}

// The program on a pseudo-terminal listed as a simulator's published port
// at `link`, with no other port of the machine, and the settings file `ini`.
ProgramOptions OptionsFor(const PtyPeer& unit, const std::filesystem::path& link,
                          const std::filesystem::path& ini) {
  std::filesystem::create_symlink(unit.device(), link);
  ProgramOptions options;
  options.chooser = [device =
                         unit.device()](const std::vector<PortEntry>& e) -> std::optional<int> {
    for (const PortEntry& entry : e) {
      if (entry.device == device) return entry.number;
    }
    return std::nullopt;
  };
  const PublishedPort published{link.string(), unit.device()};
  options.sources =
      PortSources{{}, {}, [published] { return std::vector<PublishedPort>{published}; }};
  options.settings_path = ini;
  return options;
}

// Through the real start-up: a settings file saved as UTF-8 with a Czech
// caption shows "Načíst" on the button, pixel for pixel the same as the
// button with that text set directly, and not the bytes read as Latin-1.
TEST(app_Translations, Utf8CzechCaptionIsWhatTheButtonShows) {
  const std::string nacist = "Na\xC4\x8D\xC3\xADst";
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("vardolin-czech-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sims");
  const std::filesystem::path ini = dir / "vardolin.ini";
  {
    std::ofstream out(ini, std::ios::binary);
    out << "[Language]\nLanguage=\xC4\x8C"
           "e\xC5\xA1tina\nLoad PBook="
        << nacist << "\n";
  }
  PtyPeer unit;
  std::vector<std::string> errors;
  SetErrorReporter([&errors](const std::string& m) { errors.push_back(m); });

  ProgramOptions options = OptionsFor(unit, dir / "sims" / "sim-1", ini);
  QImage shown, direct, latin1;
  QString text;
  options.on_shown = [&](TForm1& form, ComPort&) {
    auto* button = qobject_cast<QPushButton*>(form.control("LoadPHONE"));
    const auto picture = [button] {
      QApplication::processEvents();
      return button->grab().toImage();
    };
    text = button->text();
    shown = picture();
    button->setText(QString::fromUtf8(nacist.c_str()));
    direct = picture();
    button->setText(QString::fromLatin1(nacist.c_str()));
    latin1 = picture();
    button->setText(text);
    form.close();
  };
  EXPECT_EQ(RunProgram(*qApp, options), 0);
  SetErrorReporter({});
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_EQ(text, QString::fromUtf8("Na\xC4\x8D\xC3\xADst"));
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown, direct) << "the button does not show the Czech text";
  EXPECT_NE(shown, latin1);
  // The close wrote the caption back as it was.
  std::ifstream in(ini, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("Load PBook=" + nacist + "\n"), std::string::npos) << written;
  std::filesystem::remove_all(dir);
}

// Under Wayland a window has no position of its own to tell: the position
// the file gave is written back as it was, not what the window reads as
// (one run wrote 333,150 back as -3,-30). Where the platform does place
// windows, the close writes where the window stands.
TEST(app_SettingsWindow, WithoutPositionsThePositionReadIsWrittenBack) {
  for (const bool places : {false, true}) {
    FormTexts::SetPlatformPlacesWindowsForTests(places);
    Window window;
    std::string language_name;
    IniFile file = IniFile::FromBytes("[Form]\r\nTop=150\r\nLeft=333\r\n");
    ReadSettings(file, window.texts, language_name);
    window.form.move(-3, -30);  // where a compositor's surface may say it is
    WriteSettings(file, window.texts, language_name);
    EXPECT_EQ(file.ReadInteger("Form", "Top", 0), places ? -30 : 150) << places;
    EXPECT_EQ(file.ReadInteger("Form", "Left", 0), places ? -3 : 333) << places;
  }
  FormTexts::SetPlatformPlacesWindowsForTests(std::nullopt);
}

// A settings file that cannot be read (here: far too large to be one) is
// never replaced, and never keeps the window from closing: the close says
// once that the file was kept, and the window closes.
TEST(app_SettingsWindow, UnreadableSettingsFileIsKeptAndTheWindowCloses) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("vardolin-unreadable-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sims");
  const std::filesystem::path ini = dir / "vardolin.ini";
  const std::string contents =
      "[Language]\nLoad PBook=Na\xC4\x8D\xC3\xADst\n" + std::string(IniFile::kMaxFileSize, ';');
  {
    std::ofstream out(ini, std::ios::binary);
    out << contents;
  }
  PtyPeer unit;
  std::vector<std::string> errors;
  SetErrorReporter([&errors](const std::string& m) { errors.push_back(m); });

  ProgramOptions options = OptionsFor(unit, dir / "sims" / "sim-1", ini);
  bool open_after_close = true;
  QString caption;
  options.on_shown = [&](TForm1& form, ComPort&) {
    caption = qobject_cast<QPushButton*>(form.control("LoadPHONE"))->text();
    form.close();
    open_after_close = form.isVisible();
  };
  EXPECT_EQ(RunProgram(*qApp, options), 0);
  SetErrorReporter({});
  EXPECT_EQ(caption, "Load PBook");  // the start could not read it: defaults
  EXPECT_FALSE(open_after_close);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], "Unable to read " + ini.string() +
                           "\nThe settings file was left as it is: the window's place was not "
                           "saved.");
  std::ifstream in(ini, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vardolin::testing
