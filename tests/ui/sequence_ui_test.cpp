// What the window says and allows while a write or delete sequence runs, and
// how it shows its end: the values locked, the close asked about, the report
// in the window's own words, opened again from the status.

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "simcard/report_wording.h"
#include "tests/support/deadline.h"
#include "tests/ui/form_fixture.h"
#include "ui/report_dialog.h"

namespace vardolin::testing {
namespace {

class ui_Sequence : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form->SetReportShower([this](const SequenceReport& report) { shown.push_back(report); });
    // The unit's answer to "ATE", then to the SMS centre question that
    // follows it: the link is ready, nothing else awaits an answer.
    form->engine().sender().SendDirect("ATE");
    Answer("OK");
    ASSERT_EQ(transcript.back(), "send AT+CSCA?\r\n");
    Answer("+CSCA: \"+420603052000\",145");
    Answer("OK");
    transcript.clear();
  }
  void Answer(const std::string& line) {
    port.Receive("\r\n" + line + "\r\n");
    form->ApdComPort1TriggerAvail(static_cast<std::uint16_t>(port.rx.size()));
  }
  std::vector<SequenceReport> shown;
};

TEST_F(ui_Sequence, ValuesTakeNoEditsWhileTheSequenceRuns) {
  Get<QLineEdit>("MASTER1")->setText("112");
  Get<QPushButton>("SavePhone")->click();
  for (const char* edit : {"MASTER1", "TEST8", "Credit"}) {
    EXPECT_TRUE(Get<QLineEdit>(edit)->isReadOnly()) << edit;
  }
  EXPECT_FALSE(Get<QLineEdit>("SMSPhone1")->isReadOnly());
  // The data file is not loaded over them: the click says why.
  Get<QPushButton>("LoadToPC")->click();
  EXPECT_EQ(Get<QLabel>("SequenceStatus")->toolTip(),
            "Load: wait for the sequence to end, then load the data file.");
  // The purge refused: the sequence ends, and the values take edits again.
  Answer("ERROR");
  EXPECT_FALSE(form->engine().sim().SequenceRuns());
  EXPECT_FALSE(Get<QLineEdit>("MASTER1")->isReadOnly());
}

TEST_F(ui_Sequence, ClosingWhileItRunsAsksAndSaysWhatIsDone) {
  std::vector<QString> asked;
  bool answer = false;
  form->SetCloseQuestion([&](const QString& question) {
    asked.push_back(question);
    return answer;
  });
  Get<QLineEdit>("MASTER1")->setText("112");
  Get<QPushButton>("SavePhone")->click();
  Answer("OK");  // the purge; MASTER1 goes out
  EXPECT_FALSE(form->close());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].startsWith("Save PBook has not ended.")) << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains("step 2 of 19, writing MASTER1")) << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains("half written")) << asked[0].toStdString();
  EXPECT_TRUE(form->engine().sim().SequenceRuns());  // waiting: it goes on

  answer = true;
  EXPECT_TRUE(form->close());
  // Closed anyway: the interrupted run is reported, and in the log.
  ASSERT_EQ(form->LastReports()[0].has_value(), true);
  const SequenceReport& report = *form->LastReports()[0];
  EXPECT_TRUE(report.interrupted);
  EXPECT_EQ(report.ProblemTexts().front(),
            "interrupted at step 2 of 19 (writing MASTER1): the window was closed");
}

TEST_F(ui_Sequence, NoQuestionWhenNothingRuns) {
  bool asked = false;
  form->SetCloseQuestion([&](const QString&) { return asked = true; });
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(asked);
}

// The report names entries and slots as the window's labels do, whatever
// the settings file calls them, and is opened again from the status.
TEST_F(ui_Sequence, TheReportUsesTheWindowsCaptionsAndOpensAgain) {
  form->SetCaption("Label3", "Nouzové 3");
  for (int step = 1; step <= 3; ++step) {
    Get<QLineEdit>(("MASTER" + std::to_string(step)).c_str())
        ->setText(QString::fromStdString("11" + std::to_string(step)));
  }
  Get<QPushButton>("SavePhone")->click();
  Answer("OK");              // the purge
  Answer("OK");              // MASTER1
  Answer("OK");              // MASTER2
  Answer("+CME ERROR: 20");  // MASTER3 refused
  for (int step = 4; step <= 17; ++step) Answer("OK");
  Answer("+CPBR: 1,\"111\",129,\"MASTER1\"");
  Answer("+CPBR: 2,\"112\",129,\"MASTER2\"");
  Answer("OK");
  // The report opens once the line that ended it is handled.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !shown.empty(); }, vardolin::testing::kDeadlineMs));
  ASSERT_EQ(shown.size(), 1u);
  const std::string summary = Get<QLabel>("SequenceStatus")->toolTip().toStdString();
  EXPECT_EQ(summary, "Save PBook: Nouzové 3 is not on the SIM. See the report.");

  // In the dialog: the headline, each item, what to do, the code explained.
  ReportNames names = DesignNames();
  names.item = [](const ItemResult& item) {
    return item.item == "MASTER3" ? "Nouzové 3" : item.item;
  };
  ReportDialog dialog(WordReport(shown[0], names));
  EXPECT_EQ(dialog.Headline().toStdString(), "Nouzové 3 is not on the SIM.");
  const std::string text = dialog.Text().toStdString();
  EXPECT_NE(text.find("Nouzové 3: sent, and refused by the unit: +CME ERROR: 20"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("+CME ERROR: 20 means: memory full."), std::string::npos) << text;
  EXPECT_NE(text.find("Press Save PBook again"), std::string::npos) << text;

  // A click on the status opens the last report again.
  QTest::mouseClick(Get<QLabel>("SequenceStatus"), Qt::LeftButton);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].items[2].outcome, Outcome::kRefused);
}

TEST_F(ui_Sequence, AClickThatStartsNothingSaysWhy) {
  Get<QPushButton>("SavePhone")->click();
  Get<QPushButton>("SavePhone")->click();
  EXPECT_EQ(Get<QLabel>("SequenceStatus")->toolTip(),
            "Save PBook: another sequence is still running; wait for its end.");
  EXPECT_EQ(transcript, (Transcript{"send AT^SPBD=SM\r\n"}));
}

}  // namespace
}  // namespace vardolin::testing
