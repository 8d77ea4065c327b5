// The Save and Load buttons at work: each click opens the real (Qt, not
// native) file dialog, a name is typed into it as the technician types it,
// and the 29 value edits go to the data file and back.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "data/input_filters.h"
#include "tests/ui/form_fixture.h"

namespace vardolin::testing {
namespace {

// What a data-file dialog showed when it opened.
struct DialogSeen {
  QFileDialog* dialog = nullptr;
  QString name;    // the text of its file-name field
  QString folder;  // the folder it shows
};

// How the technician answers the dialog: types `typed` over its file-name
// field, then accepts or cancels.
struct Answer {
  QString typed;
  bool accept;
};
Answer Choose(const QString& name) {
  return {name, true};
}
Answer Cancel(const QString& typed = QString()) {
  return {typed, false};
}

class ui_DataFile : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    ShowActive();
  }

  QString PathOf(const QString& name) const { return folder.filePath(name); }

  static QFileDialog* OpenFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  // Clicks `button` and answers the file dialog that the click opens.
  // Returns what the dialog showed, or nullopt when no dialog opened. A
  // dialog that does not close on the answer is cancelled, so that a fault
  // ends in a failed check, not in a hung test.
  std::optional<DialogSeen> ClickAndAnswer(QAbstractButton* button, const Answer& answer) {
    std::optional<DialogSeen> seen;
    QTimer driver;
    driver.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QFileDialog* dialog = nullptr;
      if (!QTest::qWaitFor([&] { return (dialog = OpenFileDialog()) != nullptr; }, vardolin::testing::kDeadlineMs)) {
        ADD_FAILURE() << "the click opened no file dialog";
        return;
      }
      auto* name_edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (name_edit == nullptr) {
        ADD_FAILURE() << "the file dialog has no file-name field";
        dialog->reject();
        return;
      }
      seen = DialogSeen{dialog, name_edit->text(), dialog->directory().absolutePath()};
      // The technician clicks into the name field and types. The field must
      // have the focus: only then does the dialog drop the folders it
      // selected in its list for the partial names on the way.
      if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the file dialog is not active";
      QTest::mouseClick(name_edit, Qt::LeftButton);
      if (!QTest::qWaitFor([name_edit] { return name_edit->hasFocus(); }, vardolin::testing::kDeadlineMs)) {
        ADD_FAILURE() << "the file-name field did not take the focus";
      }
      if (!answer.typed.isEmpty()) {
        name_edit->selectAll();
        QTest::keyClicks(name_edit, answer.typed);
      }
      // While the completion list is open it takes the keys, as on a desk.
      QWidget* popup =
          name_edit->completer() != nullptr ? name_edit->completer()->popup() : nullptr;
      if (popup != nullptr && popup->isVisible()) QTest::keyClick(popup, Qt::Key_Escape);
      QTest::keyClick(name_edit, answer.accept ? Qt::Key_Return : Qt::Key_Escape);
      if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, vardolin::testing::kDeadlineMs)) {
        ADD_FAILURE() << "the file dialog stayed open";
        dialog->reject();
      }
    });
    driver.start(0);
    QTest::mouseClick(button, Qt::LeftButton);
    driver.stop();  // no dialog opened: the driver must not fire later
    return seen;
  }

  std::optional<DialogSeen> Save(const Answer& answer) {
    return ClickAndAnswer(form->SaveToPC, answer);
  }
  std::optional<DialogSeen> Load(const Answer& answer) {
    return ClickAndAnswer(form->LoadToPC, answer);
  }

  QLineEdit* Edit(std::size_t line) const {
    return Get<QLineEdit>(std::string(kValueFields[line].name).c_str());
  }

  std::array<QString, kValueFieldCount> EditTexts() const {
    std::array<QString, kValueFieldCount> texts;
    for (std::size_t line = 0; line < kValueFieldCount; ++line) texts[line] = Edit(line)->text();
    return texts;
  }

  // Puts a distinct value into every edit (each one already clean).
  void FillEdits(const QString& tag) {
    for (std::size_t line = 0; line < kValueFieldCount; ++line) {
      const bool number = kValueFields[line].filter == FilterKind::kPhoneNumber;
      Edit(line)->setText(number ? QStringLiteral("+%1%2").arg(tag).arg(line)
                                 : QStringLiteral(" %1 text %2").arg(tag).arg(line));
    }
  }

  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot open>");
    return file.readAll();
  }

  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QTemporaryDir folder;
};

// What each of the 29 edits is given, line by line, and what it then holds
// and the file gets: numbers trimmed and cut at the first foreign character,
// texts with their leading blank.
struct LineValue {
  const char* typed;
  const char* held;
};
constexpr std::array<LineValue, kValueFieldCount> kRoundTrip = {{
    {"+4917012345", "+4917012345"},                          // MASTER1
    {" 0049301234 ", "0049301234"},                          // MASTER2
    {"112", "112"},                                          // MASTER3
    {"", ""},                                                // MASTER4
    {"+49 170 555", "+49"},                                  // MASTER5
    {"*100#", "*100#"},                                      // MASTER6
    {"123456789012345", "1234567890123"},                    // MASTER7
    {"+43664123456", "+43664123456"},                        // MASTER8
    {"0800111", "0800111"},                                  // TEST1
    {"5", "5"},                                              // TEST2
    {"x", "x"},                                              // TEST3: a single character stays
    {"", ""},                                                // TEST4
    {"7", "7"},                                              // TEST5
    {"##", "##"},                                            // TEST6
    {"0043 1", "0043"},                                      // TEST7
    {"99", "99"},                                            // TEST8
    {"+491711", "+491711"},                                  // SMSPhone1
    {"Credit start", " Credit start"},                       // SMSText1
    {"+491712", "+491712"},                                  // SMSPhone2
    {" Lift1 stuck (floor 3)!", " Lift1 stuck (floor 3)!"},  // SMSText2
    {"+491713", "+491713"},                                  // SMSPhone3
    {"Lift2: stuck", " Lift2"},                              // SMStext3
    {"", ""},                                                // SMSPhone4
    {"", ""},                                                // SMStext4
    {"+491715", "+491715"},                                  // SMSPhone5
    {"  input2 >50% ", "  input2 >50% "},                    // SMStext5
    {"+491716", "+491716"},                                  // SMSPhone6
    {"0123456789012345678901234567890123456789xyz",
     " 012345678901234567890123456789012345678"},  // SMSText6
    {"*101#", "*101#"},                            // Credit
}};

TEST_F(ui_DataFile, SavedFileHoldsTheEditsAndLoadsBack) {
  for (std::size_t line = 0; line < kValueFieldCount; ++line) {
    Edit(line)->setText(QString::fromLatin1(kRoundTrip[line].typed));
  }
  QByteArray expected;
  for (const LineValue& value : kRoundTrip) expected += QByteArray(value.held) + "\r\n";

  ASSERT_TRUE(Save(Choose(PathOf("unit.kvt"))));
  EXPECT_EQ(ReadBytes(PathOf("unit.kvt")), expected);
  EXPECT_EQ(expected.count("\r\n"), 29);

  FillEdits("9");
  ASSERT_TRUE(Load(Choose(PathOf("unit.kvt"))));
  for (std::size_t line = 0; line < kValueFieldCount; ++line) {
    EXPECT_EQ(Edit(line)->text(), QString::fromLatin1(kRoundTrip[line].held))
        << kValueFields[line].name;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ui_DataFile, AllEmptyEditsSaveAs29EmptyLines) {
  ASSERT_TRUE(Save(Choose(PathOf("empty.kvt"))));
  QByteArray expected;
  for (std::size_t line = 0; line < kValueFieldCount; ++line) expected += "\r\n";
  EXPECT_EQ(ReadBytes(PathOf("empty.kvt")), expected);
  EXPECT_EQ(expected.size(), 58);
}

TEST_F(ui_DataFile, SavingReplacesAnExistingFileWithoutAsking) {
  WriteBytes(PathOf("old.kvt"), QByteArray("old contents of another unit\r\n"));
  FillEdits("1");
  ASSERT_TRUE(Save(Choose(PathOf("old.kvt"))));
  const QByteArray saved = ReadBytes(PathOf("old.kvt"));
  EXPECT_TRUE(saved.startsWith("+10\r\n+11\r\n")) << saved.toStdString();
  EXPECT_EQ(saved.count("\r\n"), 29);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ui_DataFile, DialogAddsTheDefaultExtensionToANameWithoutOne) {
  struct Case {
    const char* typed;
    const char* written;
  };
  for (const Case& c : {Case{"lift7", "lift7.kvt"}, Case{"lift8.dat", "lift8.dat"}}) {
    SCOPED_TRACE(c.typed);
    FillEdits("2");
    ASSERT_TRUE(Save(Choose(PathOf(c.typed))));
    EXPECT_TRUE(QFile::exists(PathOf(c.written)));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).count(c.written), 1);
    // Loading by the bare name finds the same file.
    FillEdits("3");
    ASSERT_TRUE(Load(Choose(PathOf(c.typed))));
    EXPECT_EQ(Edit(0)->text(), "+20");
    EXPECT_EQ(Edit(28)->text(), "+228");
  }
  EXPECT_FALSE(QFile::exists(PathOf("lift7")));
  EXPECT_TRUE(errors.empty());
}

// A file written by hand or by another program: every edit is set from its
// line and its filter cleans the value.
TEST_F(ui_DataFile, LoadSetsEachEditFromItsLineThroughItsFilter) {
  struct Case {
    const char* name;
    QByteArray file;
    std::vector<std::pair<std::size_t, QString>> held;  // lines not named: empty
  };
  const std::vector<Case> cases = {
      {"ten lines set MASTER1 to TEST2",
       "+491\r\n+492\r\n+493\r\n+494\r\n+495\r\n+496\r\n+497\r\n+498\r\n+499\r\n+4910\r\n",
       {{0, "+491"},
        {1, "+492"},
        {2, "+493"},
        {3, "+494"},
        {4, "+495"},
        {5, "+496"},
        {6, "+497"},
        {7, "+498"},
        {8, "+499"},
        {9, "+4910"}}},
      {"one empty line empties every edit", "\r\n", {}},
      {"a number with blanks around it", "  +4930123 \t\r\n", {{0, "+4930123"}}},
      {"a text without leading blank gets one",
       QByteArray("\r\n").repeated(17) + "Lift stuck\r\n",
       {{17, " Lift stuck"}}},
      {"line feeds alone end lines too", "112\n\n\n\n\n\n\n\n110\n", {{0, "112"}, {8, "110"}}},
      {"a byte above 127 ends a text",
       QByteArray("\r\n").repeated(19) + "Caf\xe9 open\r\n",
       {{19, " Caf"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillEdits("5");
    WriteBytes(PathOf("hand.kvt"), c.file);
    ASSERT_TRUE(Load(Choose(PathOf("hand.kvt"))));
    std::array<QString, kValueFieldCount> expected{};
    for (const auto& [line, text] : c.held) expected[line] = text;
    const std::array<QString, kValueFieldCount> held = EditTexts();
    for (std::size_t line = 0; line < kValueFieldCount; ++line) {
      EXPECT_EQ(held[line], expected[line]) << kValueFields[line].name;
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ui_DataFile, EmptyFileChangesNoEdit) {
  for (const QByteArray& bytes : {QByteArray(), QByteArray("\x1a+4917\r\n")}) {
    SCOPED_TRACE(bytes.toStdString());
    FillEdits("6");
    const auto before = EditTexts();
    WriteBytes(PathOf("empty.kvt"), bytes);
    ASSERT_TRUE(Load(Choose(PathOf("empty.kvt"))));
    EXPECT_EQ(EditTexts(), before);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(ui_DataFile, MissingFileIsReportedAndChangesNoEdit) {
  FillEdits("7");
  const auto before = EditTexts();
  ASSERT_TRUE(Load(Choose(PathOf("nowhere.kvt"))));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front(), "File not found: " + PathOf("nowhere.kvt").toStdString());
  EXPECT_EQ(EditTexts(), before);
}

TEST_F(ui_DataFile, FailedSaveIsReportedAndWritesNothing) {
  FillEdits("8");
  ASSERT_TRUE(Save(Choose(PathOf("no-such-folder/unit.kvt"))));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front(), "Path not found: " + PathOf("no-such-folder/unit.kvt").toStdString());
  EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ui_DataFile, CancellingEitherDialogChangesNothing) {
  FillEdits("4");
  ASSERT_TRUE(Save(Choose(PathOf("kept.kvt"))));
  const QByteArray saved = ReadBytes(PathOf("kept.kvt"));

  FillEdits("5");
  const auto before = EditTexts();
  ASSERT_TRUE(Save(Cancel()));
  ASSERT_TRUE(Load(Cancel()));
  EXPECT_EQ(EditTexts(), before);
  EXPECT_EQ(ReadBytes(PathOf("kept.kvt")), saved);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.kvt"});
  EXPECT_TRUE(errors.empty());
}

TEST_F(ui_DataFile, EachDialogOpensWithTheNameLastChosenInIt) {
  FillEdits("1");
  WriteBytes(PathOf("b.kvt"), "+49\r\n");

  // A name typed before anything was chosen and then cancelled is gone too.
  std::optional<DialogSeen> seen = Save(Cancel("typed-not-chosen"));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->name, "");
  seen = Save(Choose(PathOf("a")));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->dialog, form->SaveDialog1);
  EXPECT_EQ(seen->name, "");  // nothing chosen yet in this run

  seen = Load(Choose(PathOf("b.kvt")));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->dialog, form->OpenDialog1);
  EXPECT_EQ(seen->name, "");  // the save dialog's choice is not the open dialog's

  // Each dialog offers its own last choice again, in that file's folder.
  seen = Save(Cancel());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->name, "a.kvt");
  EXPECT_EQ(seen->folder, QDir(folder.path()).absolutePath());

  seen = Load(Cancel());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->name, "b.kvt");
  EXPECT_EQ(seen->folder, QDir(folder.path()).absolutePath());

  // Typed into the open dialog, then cancelled: it still offers b.kvt.
  ASSERT_TRUE(Load(Cancel("typed-not-chosen.kvt")));
  seen = Load(Cancel());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->name, "b.kvt");
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vardolin::testing
