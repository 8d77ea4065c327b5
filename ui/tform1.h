#pragma once
// TForm1: Vardolin's one window. It owns every control, binds each event to
// its handler and lends its controls to the device link and the SIM
// sequences through their surfaces. It holds no protocol logic: the handlers
// forward to DeviceLink and SimOperations, and every handler body runs
// through Guarded(), so an error ends the handler and shows the error box.

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/input_filters.h"
#include "link/device_link.h"
#include "link/link_state.h"
#include "link/surfaces.h"
#include "platform/error.h"
#include "platform/serial_port.h"
#include "simcard/report_wording.h"
#include "simcard/sim_operations.h"
#include "simcard/surfaces.h"
#include "simcard/unit_engine.h"
#include "ui/controls.h"
#include "ui/monitor_view.h"

namespace vardolin {

// Texts cross between the window and the engine as 8-bit byte strings. A
// character outside Latin-1 has no byte of its own; it becomes byte 0x80, a
// byte above 127, which neither input filter lets stay.
std::string ToUnitBytes(const QString& text);
QString FromUnitBytes(std::string_view bytes);

class TForm1 : public QWidget,
               public LogSurface,
               public SupervisionSurface,
               public PhonebookSurface,
               public SmsSurface,
               public SequenceSurface {
  Q_OBJECT

 public:
  TForm1(LinkState& state, SerialPort& port, Pause& pause, QWidget* parent = nullptr);
  ~TForm1() override;

  // What the program runs at creation (after the window is built) and at
  // closing; see FormCreate and FormClose.
  void SetLifecycleHooks(std::function<void()> on_create, std::function<void()> on_close);

  // ---- Event handlers -------------------------------------------------------
  // Each returns after its body ran through Guarded(); an error inside was
  // shown in the error box.

  // Creation handler, called by the program once the window is built.
  // Returns false when the creation hook ended by an error.
  bool FormCreate();
  // Close handler; closeEvent calls it. Returns false when the close hook
  // ended by an error, in which case the window stays open.
  bool FormClose();

  void ApdComPort1TriggerAvail(std::uint16_t Count);
  void Timer1Timer();
  // The port lost its device, and has it again.
  void LinkLost();
  void LinkRestored();

  void LoadPHONEClick();
  void SavePhoneClick();
  void ButtonDeletePhoneClick();
  void ButtonLoadSMSClick();
  void ButtonSaveSMSClick();
  void ButtonDeleteSMSClick();
  void SaveToPCClick();
  void LoadToPCClick();

  // A click into an entry edit of the EMERGENCY or SERVICE page.
  void MASTERClick();
  void TESTClick();
  void CreditClick();

  // Change handlers of the 29 value edits: each filters its own edit.
  void MASTER1Change();
  void MASTER2Change();
  void MASTER3Change();
  void MASTER4Change();
  void MASTER5Change();
  void MASTER6Change();
  void MASTER7Change();
  void MASTER8Change();
  void TEST1Change();
  void TEST2Change();
  void TEST3Change();
  void TEST4Change();
  void TEST5Change();
  void TEST6Change();
  void TEST7Change();
  void TEST8Change();
  void CreditChange();
  void SMSPhone1Change();
  void SMSPhone2Change();
  void SMSPhone3Change();
  void SMSPhone4Change();
  void SMSPhone5Change();
  void SMSPhone6Change();
  void SMSText1Change();
  void SMSText2Change();
  void SMStext3Change();
  void SMStext4Change();
  void SMStext5Change();
  void SMSText6Change();

  // ---- Captions and hints by control name -----------------------------------
  // A control keeps its hint even where it shows no tool tip; the tool tip
  // follows the hint only on the controls that show their hints. Captions are
  // those of labels, buttons, group boxes, tab pages and the window ("Form1").
  // Texts are UTF-8 (the settings layer converts them from and to the
  // settings file's encoding). An unknown name throws Error.
  std::string Hint(std::string_view name) const;
  void SetHint(std::string_view name, std::string_view text);
  bool ShowsHint(std::string_view name) const;
  std::string Caption(std::string_view name) const;
  void SetCaption(std::string_view name, std::string_view text);

  // The control with that object name ("Form1" is the window), or nullptr.
  QWidget* control(std::string_view name) const;
  QTimer* timer() const { return Timer1; }
  UnitEngine& engine() { return engine_; }

  // ---- LogSurface -----------------------------------------------------------
  void SetLedVisible(bool visible) override;
  void AppendMonitorLine(std::string_view line) override;
  void AppendSentCommand(std::string_view bytes) override;
  void AppendNote(std::string_view text) override;

  // ---- SupervisionSurface ---------------------------------------------------
  int SynchroValue() const override;
  void SetSynchroValue(int value) override;
  void SetSignalValue(int value) override;
  void SetSignalColour(Rgb colour) override;
  void SetDeviceButtonsEnabled(bool enabled) override;
  bool MoniChecked() const override;
  void SetOperatorPanel(std::string_view text) override;
  void SetCentrePanel(std::string_view text) override;

  // ---- PhonebookSurface -----------------------------------------------------
  std::string EntryText(int step) const override;
  void SetEntryText(int step, std::string_view text) override;
  void ClearTree() override;
  void AppendTreeNode(std::string_view text) override;
  std::optional<std::string> SelectedNodeText() const override;
  void ClearTreeSelection() override;

  // ---- SmsSurface -----------------------------------------------------------
  std::string Recipient(int slot) const override;
  void SetRecipient(int slot, std::string_view text) override;
  std::string Text(int slot) const override;
  void SetText(int slot, std::string_view text) override;
  std::string MemoText() const override;
  void SetMemoText(std::string_view text) override;
  void ListingRefused(std::string_view why) override;

  // ---- SequenceSurface ------------------------------------------------------
  // Progress shows in the status bar, which shows one simple panel while a
  // sequence runs. The end: a clean run says so quietly in the status bar;
  // anything refused, differing, missing or interrupted opens the report.
  void ShowProgress(const SequenceProgress& progress) override;
  void SequenceEnded(const SequenceReport& report) override;
  void ClickIgnored(Button button, IgnoredBecause why) override;
  void LockValues(bool entries, bool sms_slots) override;

  // Opens the report of the last sequence again (nothing before the first).
  void OpenLastReport();
  // The last report of each kind of sequence, by SequenceKind.
  const std::array<std::optional<SequenceReport>, 4>& LastReports() const { return last_reports_; }
  // How the close asks whether to stop a running sequence; tests answer it
  // (the question's text in, true to close).
  void SetCloseQuestion(std::function<bool(const QString&)> question) {
    close_question_ = std::move(question);
  }
  // How reports are shown; tests record them instead of the modal box.
  void SetReportShower(std::function<void(const SequenceReport&)> shower);

  // ---- Controls, named as the window names them -----------------------------
  Gauge* Gauge1 = nullptr;
  Led* LED = nullptr;
  QFrame* Bevel1 = nullptr;
  Gauge* Smeter = nullptr;
  QLabel* Label19 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  StatusBar* StatusBar1 = nullptr;
  GlyphButton* SaveToPC = nullptr;
  GlyphButton* LoadToPC = nullptr;
  QCheckBox* Moni = nullptr;
  // Beside the page tabs: how far a write or delete sequence has got, and
  // how the last one ended. It hides nothing the window shows otherwise.
  QLabel* SequenceStatus = nullptr;

  // PHONE page.
  QWidget* PHONE = nullptr;
  QLabel* PhoneBook = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* LoadPHONE = nullptr;
  QTreeWidget* TreeView1 = nullptr;
  QPushButton* SavePhone = nullptr;
  QPushButton* ButtonDeletePhone = nullptr;
  QTabWidget* PageControl2 = nullptr;
  QGroupBox* PCTransfer = nullptr;
  QPushButton* FromSIM = nullptr;
  QPushButton* ToSIM = nullptr;

  // EMERGENCY page.
  QWidget* TabSheet2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Label15 = nullptr;
  QLabel* Label16 = nullptr;
  QLineEdit* MASTER1 = nullptr;
  QLineEdit* MASTER2 = nullptr;
  QLineEdit* MASTER3 = nullptr;
  QLineEdit* MASTER4 = nullptr;
  QLineEdit* MASTER5 = nullptr;
  QLineEdit* MASTER6 = nullptr;
  QLineEdit* MASTER7 = nullptr;
  QLineEdit* MASTER8 = nullptr;

  // SERVICE page.
  QWidget* TabSheet3 = nullptr;
  QLabel* Label17 = nullptr;
  QLabel* Label20 = nullptr;
  QLabel* Label21 = nullptr;
  QLabel* Label22 = nullptr;
  QLabel* Label23 = nullptr;
  QLabel* Label24 = nullptr;
  QLabel* Label25 = nullptr;
  QLabel* Label26 = nullptr;
  QLabel* Label18 = nullptr;
  QLineEdit* TEST1 = nullptr;
  QLineEdit* TEST2 = nullptr;
  QLineEdit* TEST3 = nullptr;
  QLineEdit* TEST4 = nullptr;
  QLineEdit* TEST5 = nullptr;
  QLineEdit* TEST6 = nullptr;
  QLineEdit* TEST7 = nullptr;
  QLineEdit* TEST8 = nullptr;
  QLineEdit* Credit = nullptr;

  // SMS page.
  QWidget* SMS = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label13 = nullptr;
  QLineEdit* SMSPhone1 = nullptr;
  QLineEdit* SMSPhone2 = nullptr;
  QLineEdit* SMSPhone3 = nullptr;
  QLineEdit* SMSPhone4 = nullptr;
  QLineEdit* SMSPhone5 = nullptr;
  QLineEdit* SMSPhone6 = nullptr;
  QLineEdit* SMSText1 = nullptr;
  QLineEdit* SMSText2 = nullptr;
  QLineEdit* SMStext3 = nullptr;
  QLineEdit* SMStext4 = nullptr;
  QLineEdit* SMStext5 = nullptr;
  QLineEdit* SMSText6 = nullptr;
  QLabel* Image2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* SMSs = nullptr;
  QPushButton* ButtonLoadSMS = nullptr;
  QPushButton* ButtonSaveSMS = nullptr;
  QPushButton* ButtonDeleteSMS = nullptr;

  // MONITOR page.
  QWidget* TabSheet1 = nullptr;
  MonitorView* Monitor = nullptr;

  // Non-visual components.
  QTimer* Timer1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;  // built at the first use, see BuildFileDialogs()
  QFileDialog* SaveDialog1 = nullptr;

  // Builds the two file dialogs of the data file unless they exist already.
  void BuildFileDialogs();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One row of the EMERGENCY or SERVICE page: a label and its number edit.
  struct EntryRow {
    QLabel** label;
    const char* label_name;
    QLineEdit** edit;
    const char* edit_name;
  };
  void PlaceEntryRows(QWidget* page, const EntryRow (&rows)[8], int label_x, int label_width,
                      int first_entry);
  void BuildWindow();
  void BuildPhonePage();
  void BuildEmergencyPage();
  void BuildServicePage();
  void BuildSmsPage();
  void BuildMonitorPage();
  void BindEvents();
  void SetFocusOrder();
  // Labels name the control beside them (and take its mnemonic there).
  void SetBuddies();
  // Names for a screen reader, from the captions as they stand.
  void UpdateAccessibleNames();
  // A tab caption cut to its tab is that tab's tool tip.
  void UpdateTabTips();

 public:
  // Whether the tab's caption is cut (its whole text is the tab's tool tip).
  bool CaptionCut(QTabWidget* pages, int index) const;

 private:
  // The change handler shared by the 29 value edits.
  void FilterValueEdit(QLineEdit* edit, FilterKind filter);

  // Shows a data-file dialog preset to `last_chosen` and returns the path
  // the technician chose (and keeps it in `last_chosen`), or nullopt when the
  // dialog was cancelled.
  std::optional<std::string> ChooseDataFile(QFileDialog* dialog, QString& last_chosen);
  // The value edit of that name (a kValueFields name).
  QLineEdit* ValueEdit(std::string_view name) const;

  QLineEdit* Entry(int step) const;
  QLineEdit* RecipientEdit(int slot) const;
  QLineEdit* TextEdit(int slot) const;
  QWidget* NamedControl(std::string_view name) const;
  void OpenReport(const SequenceReport& report);
  // Asks whether to close while a sequence runs; true to close.
  bool ConfirmCloseDuringSequence();
  // The window's own names of entries, slots and buttons, for the reports.
  ReportNames WindowNames() const;
  // Shows `text` beside the page tabs, cut to the room there (whole as its
  // tooltip).
  void ShowSequenceStatus(const QString& text);
  // Fits the status to the room the page tabs leave (their captions may
  // change with the settings file).
  void PlaceSequenceStatus();

  // The device link and the SIM sequences, seeing the window through its
  // surfaces.
  UnitEngine engine_;

  std::function<void()> on_create_;
  std::function<void(const SequenceReport&)> report_shower_;
  std::function<bool(const QString&)> close_question_;
  std::array<std::optional<SequenceReport>, 4> last_reports_{};
  std::optional<SequenceReport> last_report_;
  bool values_locked_ = false;
  bool focus_shown_ = false;
  // Says what a window with Moni unchecked waits for, once the synchro bar
  // has been empty for kMoniHintTicks ticks; gone when the bar is refilled.
  void UpdateMoniHint();
  static constexpr int kMoniHintTicks = 3;
  int empty_ticks_ = 0;
  bool moni_hint_shown_ = false;
  QString status_text_;         // the whole text beside the page tabs
  QString status_before_hint_;  // what it said before the hint about Moni
  std::function<void()> on_close_;

  // The data file last chosen in each dialog during this run (empty before
  // the first choice); the dialog opens with it the next time.
  QString open_dialog_file_;
  QString save_dialog_file_;

  // The SMSs memo as the SIM sequences wrote it, line breaks as CR LF.
  std::string memo_text_;

  std::array<QLineEdit*, 17> entries_{};
  std::array<QLabel*, 17> entry_labels_{};
  std::array<QLabel*, 6> slot_labels_{};
  std::array<QLineEdit*, 6> recipients_{};
  std::array<QLineEdit*, 6> texts_{};
  std::array<QPushButton*, 6> device_buttons_{};
};

}  // namespace vardolin
