#include "ui/tform1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <utility>

#include "data/data_file.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/translate.h"
#include "simcard/report_wording.h"
#include "ui/accessibility.h"
#include "ui/pictures.h"
#include "ui/report_dialog.h"

namespace vardolin {

namespace {

// Every control keeps its hint in this property; its tool tip follows the
// hint only where kShowsHintProperty is true.
constexpr char kHintProperty[] = "vardolinHint";
constexpr char kShowsHintProperty[] = "vardolinShowsHint";

constexpr char kHintPhoneNumber[] = "Phone number in international format.";
constexpr char kHintSmsText[] = "SMS text max. 40 characters.";
constexpr char kHintSignal[] = "Signal is good, when color is green or blue.";

// The window's design font is an 8-point bitmap sans serif with characters
// 11 pixels high. Liberation Sans (metric-compatible with Arial) at 11 pixels
// is the closest outline font on Linux; it runs a few per cent wider than the
// design font, so it is set slightly condensed, and every designed caption
// then fits the control that was sized for it.
QFont WindowFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  font.setStretch(94);
  return font;
}

// The status bar uses the system's status-bar font, not the window's: every
// property is set explicitly so that nothing is taken over from the window.
QFont StatusBarFont() {
  const QFont system = QApplication::font("QStatusBar");
  QFont font(system.families(), -1, system.weight(), system.italic());
  if (system.pixelSize() > 0) {
    font.setPixelSize(system.pixelSize());
  } else {
    font.setPointSizeF(system.pointSizeF());
  }
  font.setStretch(QFont::Unstretched);
  font.setStyleHint(system.styleHint());
  return font;
}

// Places a new control in `parent` at its designed place and size, named as
// the window names it.
template <typename W, typename... Args>
W* Place(QWidget* parent, const char* name, int x, int y, int width, int height, Args&&... args) {
  W* widget = new W(std::forward<Args>(args)..., parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

// A label draws its caption from its top-left corner.
QLabel* PlaceLabel(QWidget* parent, const char* name, int x, int y, int width, int height,
                   const char* caption) {
  QLabel* label = Place<QLabel>(parent, name, x, y, width, height);
  // A caption from the settings file is text, never markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(QString::fromLatin1(caption));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// A tool tip takes what looks like markup for markup: a hint is shown as
// the text it is.
QString PlainToolTip(const QString& hint) {
  if (!Qt::mightBeRichText(hint)) return hint;
  return QStringLiteral("<qt>") + hint.toHtmlEscaped() + QStringLiteral("</qt>");
}

void ApplyHint(QWidget* widget, const QString& hint) {
  widget->setProperty(kHintProperty, hint);
  if (widget->property(kShowsHintProperty).toBool()) {
    widget->setToolTip(PlainToolTip(hint));
    // What a screen reader says after the name: the hint a sighted user
    // sees on hovering.
    widget->setAccessibleDescription(hint);
  }
}

void SetDesignedHint(QWidget* widget, const char* hint, bool shows_hint) {
  widget->setProperty(kShowsHintProperty, shows_hint);
  ApplyHint(widget, QString::fromLatin1(hint));
}

// A caption as it shows: its mnemonic mark ("&") is the underline of the
// letter after it, and "&&" shows one "&".
QString ShownCaption(const QString& caption) {
  QString text = caption;
  for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at < text.size();
       at = text.indexOf(QLatin1Char('&'), at + 1)) {
    text.remove(at, 1);
  }
  return text;
}

// A caption as a screen reader names a control by it: as shown, without
// the colon after it.
QString SpokenCaption(const QString& caption) {
  QString text = ShownCaption(caption).trimmed();
  while (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

QPlainTextEdit* ReadOnlyMemo(QPlainTextEdit* memo) {
  memo->setReadOnly(true);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines wrap
  memo->setFocusPolicy(Qt::StrongFocus);
  return memo;
}

}  // namespace

std::string ToUnitBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t code = c.unicode();
    bytes.push_back(code <= 0xFF ? static_cast<char>(code) : static_cast<char>(0x80));
  }
  return bytes;
}

QString FromUnitBytes(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {
// Captions and hints come from the settings file as UTF-8 (the settings layer
// decodes the file's own encoding) and go back to it so.
QString FromSettingsText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
std::string SettingsText(const QString& text) {
  return text.toUtf8().toStdString();
}
}  // namespace

TForm1::TForm1(LinkState& state, SerialPort& port, Pause& pause, QWidget* parent)
    : QWidget(parent), engine_(state, port, pause, *this, *this, *this, *this, *this) {
  // The designed look: Fusion draws the controls from the palette the same
  // way on every platform, offscreen included.
  if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  InstallAccessibility();
  BuildWindow();
  BindEvents();
  SetFocusOrder();
  SetBuddies();
  UpdateAccessibleNames();
  Timer1->start();
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  // Qt deletes the controls only after this window's own members are gone:
  // from here on no event may reach a handler.
  Timer1->stop();
  const auto release = [this](QLineEdit* edit) {
    edit->disconnect(this);
    edit->removeEventFilter(this);
  };
  for (QLineEdit* edit : entries_) release(edit);
  for (QLineEdit* edit : recipients_) release(edit);
  for (QLineEdit* edit : texts_) release(edit);
}

void TForm1::SetLifecycleHooks(std::function<void()> on_create, std::function<void()> on_close) {
  on_create_ = std::move(on_create);
  on_close_ = std::move(on_close);
}

// ---- Building ---------------------------------------------------------------

void TForm1::BuildWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Vardolin"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(511, 371);
  move(191, 107);
  setWindowIcon(VardolinWindowIcon());
  setFont(WindowFont());

  // The bevel lies under the signal label, the meter and Moni, which it frames.
  Bevel1 = Place<QFrame>(this, "Bevel1", 168, 320, 337, 25);
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Bevel1->setLineWidth(1);
  SetDesignedHint(Bevel1, kHintSignal, true);

  Label19 = PlaceLabel(this, "Label19", 176, 326, 62, 13, "Signal quality");
  SetDesignedHint(Label19, "", false);

  Smeter = Place<Gauge>(this, "Smeter", 248, 328, 238, 9, Qt::Horizontal, kSignalMax);
  Smeter->SetBackgroundColour(QColor(160, 160, 164));  // medium grey
  Smeter->SetBarColour(Qt::black);
  Smeter->SetBorder(true);
  SetDesignedHint(Smeter, kHintSignal, true);

  Gauge1 = Place<Gauge>(this, "Gauge1", 496, 40, 5, 265, Qt::Vertical, kSynchroMax);
  Gauge1->SetBarColour(QColor(0, 255, 0));  // lime
  SetDesignedHint(Gauge1, "SynchroBar - if not green, communication is blocked.", true);

  LED = Place<Led>(this, "LED", 494, 304, 9, 9, QColor(255, 0, 0));
  LED->setEnabled(false);
  LED->hide();
  SetDesignedHint(LED, "", true);

  PageControl1 = Place<QTabWidget>(this, "PageControl1", 8, 16, 481, 297);
  PageControl1->setUsesScrollButtons(false);
  // A translator's longer caption is cut with "…" rather than at its edge,
  // and the whole caption is the tab's tool tip (UpdateTabTips).
  PageControl1->setElideMode(Qt::ElideRight);
  SetDesignedHint(PageControl1, "", false);
  BuildPhonePage();
  BuildSmsPage();
  BuildMonitorPage();
  PageControl1->setCurrentWidget(PHONE);

  SequenceStatus = new QLabel(this);
  SequenceStatus->setObjectName(QStringLiteral("SequenceStatus"));
  SequenceStatus->setTextFormat(Qt::PlainText);
  SequenceStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A click on it opens the last report again.
  SequenceStatus->installEventFilter(this);
  PlaceSequenceStatus();

  SaveToPC = Place<GlyphButton>(this, "SaveToPC", 88, 320, 75, 25, SaveToPcGlyph());
  SaveToPC->setText(QStringLiteral("Save"));
  SetDesignedHint(SaveToPC, "Save all data (phone numbers and SMSs) to PC", true);

  LoadToPC = Place<GlyphButton>(this, "LoadToPC", 8, 320, 73, 25, LoadFromPcGlyph());
  LoadToPC->setText(QStringLiteral("Load"));
  SetDesignedHint(LoadToPC, "Load all data (phone numbers and SMSs) from PC", true);

  Moni = Place<QCheckBox>(this, "Moni", 488, 324, 17, 17);
  Moni->setChecked(true);
  SetDesignedHint(Moni, "", true);

  StatusBar1 = Place<StatusBar>(this, "StatusBar1", 0, 349, 511, 22);
  StatusBar1->setFont(StatusBarFont());
  StatusBar1->AddPanel(QStringLiteral("Operator:"), 260);
  StatusBar1->AddPanel(QStringLiteral("SMS centrum:"), 190);
  StatusBar1->AddPanel(QStringLiteral("Ver: 5.1"), 20);
  SetDesignedHint(StatusBar1, "", false);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);

  device_buttons_ = {LoadPHONE,     SavePhone,     ButtonDeletePhone,
                     ButtonLoadSMS, ButtonSaveSMS, ButtonDeleteSMS};
}

void TForm1::BuildPhonePage() {
  PHONE = new QWidget;
  PHONE->setObjectName(QStringLiteral("PHONE"));
  PageControl1->addTab(PHONE, QStringLiteral("PHONE"));
  SetDesignedHint(PHONE, "", false);

  // The label lies wholly under the tree, which is built after it and so
  // covers it.
  PhoneBook = PlaceLabel(PHONE, "PhoneBook", 216, 8, 148, 13, "PhoneBook in Kestrune SIM");
  SetDesignedHint(PhoneBook, "", false);

  Image1 = Place<QLabel>(PHONE, "Image1", 408, 216, 41, 41);
  Image1->setPixmap(SimCardPicture());
  Image1->setAlignment(Qt::AlignCenter);
  SetDesignedHint(Image1, "", false);

  LoadPHONE = Place<QPushButton>(PHONE, "LoadPHONE", 392, 24, 75, 25);
  LoadPHONE->setText(QStringLiteral("Load PBook"));
  SetDesignedHint(LoadPHONE, "Load phone numbers from SIM.", true);

  TreeView1 = Place<QTreeWidget>(PHONE, "TreeView1", 208, 0, 177, 265);
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  TreeView1->setRootIsDecorated(true);
  TreeView1->setIndentation(19);
  TreeView1->setFocusPolicy(Qt::StrongFocus);
  SetDesignedHint(TreeView1, "", true);

  SavePhone = Place<QPushButton>(PHONE, "SavePhone", 392, 56, 75, 25);
  SavePhone->setText(QStringLiteral("Save PBook"));
  SetDesignedHint(SavePhone, "Save phone numbers to SIM", true);

  ButtonDeletePhone = Place<QPushButton>(PHONE, "ButtonDeletePhone", 392, 88, 75, 25);
  ButtonDeletePhone->setText(QStringLiteral("Delete PNum."));
  SetDesignedHint(ButtonDeletePhone, "Delete in tree selected phone number from SIM", true);

  PageControl2 = Place<QTabWidget>(PHONE, "PageControl2", 0, 8, 201, 257);
  PageControl2->setUsesScrollButtons(false);
  PageControl2->setElideMode(Qt::ElideRight);
  SetDesignedHint(PageControl2, "", false);
  BuildEmergencyPage();
  BuildServicePage();
  PageControl2->setCurrentWidget(TabSheet2);

  // Hidden by the start-up code; it carries no handler.
  PCTransfer = Place<QGroupBox>(PHONE, "PCTransfer", 392, 120, 73, 81);
  PCTransfer->setTitle(QStringLiteral("PC Transfer"));
  SetDesignedHint(PCTransfer, "", false);
  FromSIM = Place<QPushButton>(PCTransfer, "FromSIM", 8, 48, 57, 25);
  FromSIM->setText(QStringLiteral("FromSIM"));
  SetDesignedHint(FromSIM, "", false);
  ToSIM = Place<QPushButton>(PCTransfer, "ToSIM", 8, 16, 57, 25);
  ToSIM->setText(QStringLiteral("ToSIM"));
  SetDesignedHint(ToSIM, "", false);
}

void TForm1::BuildEmergencyPage() {
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl2->addTab(TabSheet2, QStringLiteral("EMERGENCY"));
  SetDesignedHint(TabSheet2, "", false);

  const EntryRow rows[8] = {
      {&Label1, "Label1", &MASTER1, "MASTER1"},   {&Label2, "Label2", &MASTER2, "MASTER2"},
      {&Label3, "Label3", &MASTER3, "MASTER3"},   {&Label4, "Label4", &MASTER4, "MASTER4"},
      {&Label5, "Label5", &MASTER5, "MASTER5"},   {&Label14, "Label14", &MASTER6, "MASTER6"},
      {&Label15, "Label15", &MASTER7, "MASTER7"}, {&Label16, "Label16", &MASTER8, "MASTER8"},
  };
  PlaceEntryRows(TabSheet2, rows, 8, 51, 0);
}

void TForm1::PlaceEntryRows(QWidget* page, const EntryRow (&rows)[8], int label_x, int label_width,
                            int first_entry) {
  for (int k = 0; k < 8; ++k) {
    *rows[k].label = PlaceLabel(page, rows[k].label_name, label_x, 12 + 24 * k, label_width, 13,
                                rows[k].edit_name);
    SetDesignedHint(*rows[k].label, "", false);
    *rows[k].edit = Place<QLineEdit>(page, rows[k].edit_name, 64, 8 + 24 * k, 121, 21);
    SetDesignedHint(*rows[k].edit, kHintPhoneNumber, true);
    entries_[first_entry + k] = *rows[k].edit;
    entry_labels_[first_entry + k] = *rows[k].label;
  }
}

void TForm1::BuildServicePage() {
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl2->addTab(TabSheet3, QStringLiteral("SERVICE"));
  SetDesignedHint(TabSheet3, "", false);

  const EntryRow rows[8] = {
      {&Label17, "Label17", &TEST1, "TEST1"}, {&Label20, "Label20", &TEST2, "TEST2"},
      {&Label21, "Label21", &TEST3, "TEST3"}, {&Label22, "Label22", &TEST4, "TEST4"},
      {&Label23, "Label23", &TEST5, "TEST5"}, {&Label24, "Label24", &TEST6, "TEST6"},
      {&Label25, "Label25", &TEST7, "TEST7"}, {&Label26, "Label26", &TEST8, "TEST8"},
  };
  PlaceEntryRows(TabSheet3, rows, 24, 34, 8);
  // One pixel left of the page edge, on a background of its own.
  Label18 = PlaceLabel(TabSheet3, "Label18", -1, 204, 63, 13, "CRED.CODE");
  Label18->setAutoFillBackground(true);
  SetDesignedHint(Label18, "", false);
  // Editable in spite of its designed hint: the technician may type the code.
  Credit = Place<QLineEdit>(TabSheet3, "Credit", 64, 200, 121, 21);
  SetDesignedHint(Credit, "Only information - not editable!", true);
  entries_[16] = Credit;
  entry_labels_[16] = Label18;
}

void TForm1::BuildSmsPage() {
  SMS = new QWidget;
  SMS->setObjectName(QStringLiteral("SMS"));
  PageControl1->addTab(SMS, QStringLiteral("SMS"));
  SetDesignedHint(SMS, "", false);

  Label7 = PlaceLabel(SMS, "Label7", 96, 8, 34, 13, "Phone:");
  SetDesignedHint(Label7, "", false);
  Label8 = PlaceLabel(SMS, "Label8", 224, 8, 24, 13, "Text:");
  SetDesignedHint(Label8, "", false);

  struct Row {
    QLabel** label;
    const char* label_name;
    int label_width;
    const char* caption;
    QLineEdit** phone;
    const char* phone_name;
    QLineEdit** text;
    const char* text_name;
  };
  const Row rows[6] = {
      {&Label6, "Label6", 54, "credit/start:", &SMSPhone1, "SMSPhone1", &SMSText1, "SMSText1"},
      {&Label9, "Label9", 49, "SMS Lift1:", &SMSPhone2, "SMSPhone2", &SMSText2, "SMSText2"},
      {&Label10, "Label10", 49, "SMS Lift2:", &SMSPhone3, "SMSPhone3", &SMStext3, "SMStext3"},
      {&Label11, "Label11", 58, "SMS input1:", &SMSPhone4, "SMSPhone4", &SMStext4, "SMStext4"},
      {&Label12, "Label12", 58, "SMS input2:", &SMSPhone5, "SMSPhone5", &SMStext5, "SMStext5"},
      {&Label13, "Label13", 58, "SMS input3:", &SMSPhone6, "SMSPhone6", &SMSText6, "SMSText6"},
  };
  for (int k = 0; k < 6; ++k) {
    const int y = 24 * (k + 1);
    *rows[k].label =
        PlaceLabel(SMS, rows[k].label_name, 8, y, rows[k].label_width, 13, rows[k].caption);
    SetDesignedHint(*rows[k].label, "", false);
    *rows[k].phone = Place<QLineEdit>(SMS, rows[k].phone_name, 72, y, 97, 21);
    SetDesignedHint(*rows[k].phone, kHintPhoneNumber, true);
    *rows[k].text = Place<QLineEdit>(SMS, rows[k].text_name, 168, y, 217, 21);
    SetDesignedHint(*rows[k].text, kHintSmsText, true);
    recipients_[k] = *rows[k].phone;
    texts_[k] = *rows[k].text;
    slot_labels_[k] = *rows[k].label;
  }

  Image2 = Place<QLabel>(SMS, "Image2", 424, 128, 33, 41);
  Image2->setPixmap(HandsetPicture());
  Image2->setAlignment(Qt::AlignCenter);
  SetDesignedHint(Image2, "", false);

  GroupBox1 = Place<QGroupBox>(SMS, "GroupBox1", 8, 176, 457, 89);
  GroupBox1->setTitle(QStringLiteral("SMSs in GSM Sentavo SIM"));
  SetDesignedHint(GroupBox1, "", false);
  SMSs = ReadOnlyMemo(Place<QPlainTextEdit>(GroupBox1, "SMSs", 8, 16, 441, 65));
  SetDesignedHint(SMSs, "", true);

  ButtonLoadSMS = Place<QPushButton>(SMS, "ButtonLoadSMS", 392, 24, 75, 25);
  ButtonLoadSMS->setText(QStringLiteral("Load SMSs"));
  SetDesignedHint(ButtonLoadSMS, "Load SMSs from SIM.", true);
  ButtonSaveSMS = Place<QPushButton>(SMS, "ButtonSaveSMS", 392, 56, 75, 25);
  ButtonSaveSMS->setText(QStringLiteral("Save SMSs"));
  SetDesignedHint(ButtonSaveSMS, "Save SMSs to SIM", true);
  ButtonDeleteSMS = Place<QPushButton>(SMS, "ButtonDeleteSMS", 392, 88, 75, 25);
  ButtonDeleteSMS->setText(QStringLiteral("Delele SMSs"));
  SetDesignedHint(ButtonDeleteSMS, "Delete all SMSs from SIM.", true);
}

void TForm1::BuildMonitorPage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QStringLiteral("MONITOR"));
  SetDesignedHint(TabSheet1, "", false);

  // Read-only, one row per line received, vertical scroll bar always shown;
  // the rows are drawn on the button face.
  Monitor = Place<MonitorView>(TabSheet1, "Monitor", 0, 0, 473, 265);
  QPalette palette = Monitor->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));  // button face
  Monitor->setPalette(palette);
  SetDesignedHint(Monitor, "Monitoring serial comunication in Kestrune.", true);
}

void TForm1::BuildFileDialogs() {
  // Built at the first Save or Load rather than with the window: the two
  // dialogs take more memory and start-up time than the rest of the window.
  if (OpenDialog1 != nullptr) return;
  // The data file: one filter entry "kvt" with the pattern "*kvt" (no dot).
  const auto configure = [](QFileDialog* dialog, const char* name) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDefaultSuffix(QStringLiteral("kvt"));
    dialog->setNameFilter(QStringLiteral("kvt (*kvt)"));
    dialog->setFileMode(QFileDialog::AnyFile);  // a file that does not exist may be named
  };
  OpenDialog1 = new QFileDialog(this);
  configure(OpenDialog1, "OpenDialog1");
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  SaveDialog1 = new QFileDialog(this);
  configure(SaveDialog1, "SaveDialog1");
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);  // replaces without asking
}

void TForm1::BindEvents() {
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(Moni, &QCheckBox::toggled, this, [this] { UpdateMoniHint(); });

  connect(LoadPHONE, &QPushButton::clicked, this, &TForm1::LoadPHONEClick);
  connect(SavePhone, &QPushButton::clicked, this, &TForm1::SavePhoneClick);
  connect(ButtonDeletePhone, &QPushButton::clicked, this, &TForm1::ButtonDeletePhoneClick);
  connect(ButtonLoadSMS, &QPushButton::clicked, this, &TForm1::ButtonLoadSMSClick);
  connect(ButtonSaveSMS, &QPushButton::clicked, this, &TForm1::ButtonSaveSMSClick);
  connect(ButtonDeleteSMS, &QPushButton::clicked, this, &TForm1::ButtonDeleteSMSClick);
  connect(SaveToPC, &QPushButton::clicked, this, &TForm1::SaveToPCClick);
  connect(LoadToPC, &QPushButton::clicked, this, &TForm1::LoadToPCClick);

  const std::pair<QLineEdit*, void (TForm1::*)()> changes[] = {
      {MASTER1, &TForm1::MASTER1Change},     {MASTER2, &TForm1::MASTER2Change},
      {MASTER3, &TForm1::MASTER3Change},     {MASTER4, &TForm1::MASTER4Change},
      {MASTER5, &TForm1::MASTER5Change},     {MASTER6, &TForm1::MASTER6Change},
      {MASTER7, &TForm1::MASTER7Change},     {MASTER8, &TForm1::MASTER8Change},
      {TEST1, &TForm1::TEST1Change},         {TEST2, &TForm1::TEST2Change},
      {TEST3, &TForm1::TEST3Change},         {TEST4, &TForm1::TEST4Change},
      {TEST5, &TForm1::TEST5Change},         {TEST6, &TForm1::TEST6Change},
      {TEST7, &TForm1::TEST7Change},         {TEST8, &TForm1::TEST8Change},
      {Credit, &TForm1::CreditChange},       {SMSPhone1, &TForm1::SMSPhone1Change},
      {SMSPhone2, &TForm1::SMSPhone2Change}, {SMSPhone3, &TForm1::SMSPhone3Change},
      {SMSPhone4, &TForm1::SMSPhone4Change}, {SMSPhone5, &TForm1::SMSPhone5Change},
      {SMSPhone6, &TForm1::SMSPhone6Change}, {SMSText1, &TForm1::SMSText1Change},
      {SMSText2, &TForm1::SMSText2Change},   {SMStext3, &TForm1::SMStext3Change},
      {SMStext4, &TForm1::SMStext4Change},   {SMStext5, &TForm1::SMStext5Change},
      {SMSText6, &TForm1::SMSText6Change},
  };
  for (const auto& [edit, handler] : changes) connect(edit, &QLineEdit::textChanged, this, handler);

  // A click into an entry edit: the shared click handlers.
  for (QLineEdit* edit : entries_) edit->installEventFilter(this);
  // The tabs' room is known once they are laid out.
  PageControl1->tabBar()->installEventFilter(this);
  PageControl2->tabBar()->installEventFilter(this);
}

void TForm1::SetFocusOrder() {
  // The Tab key visits each parent's controls in their designed order and
  // enters a page control's active page, or a group box, in place. On the
  // EMERGENCY page it runs from MASTER8 up to MASTER1.
  // clang-format off
  QWidget* const order[] = {
      PageControl1,
      LoadPHONE, TreeView1, SavePhone, ButtonDeletePhone,
      PageControl2,
      MASTER8, MASTER7, MASTER6, MASTER5, MASTER4, MASTER3, MASTER2, MASTER1,
      TEST1, TEST2, TEST3, TEST4, TEST5, TEST6, TEST7, TEST8, Credit,
      FromSIM, ToSIM,
      SMSs,
      SMSPhone1, SMSText1, SMSPhone2, SMSText2, SMSPhone3, SMStext3,
      SMSPhone4, SMStext4, SMSPhone5, SMStext5, SMSPhone6, SMSText6,
      ButtonLoadSMS, ButtonSaveSMS, ButtonDeleteSMS,
      Monitor,
      SaveToPC, LoadToPC, Moni,
  };
  // clang-format on
  // A page control takes the focus where it stands in the focus chain, through
  // its tab bar. It is never moved: each one is built right after the control
  // that precedes it in the order, and the controls that follow it are moved
  // behind its tab bar.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    if (qobject_cast<QTabWidget*>(order[i + 1]) != nullptr) continue;
    QWidget* first = order[i];
    if (auto* pages = qobject_cast<QTabWidget*>(first)) first = pages->tabBar();
    setTabOrder(first, order[i + 1]);
  }
}

// ---- Lifecycle --------------------------------------------------------------

bool TForm1::FormCreate() {
  return Guarded([this] {
    if (on_create_) on_create_();
  });
}

bool TForm1::FormClose() {
  return Guarded([this] {
    if (on_close_) on_close_();
  });
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A write or delete sequence cut short leaves the unit half written: the
  // technician says whether that is what he wants.
  if (engine_.sim().SequenceRuns() && !ConfirmCloseDuringSequence()) {
    event->ignore();
    return;
  }
  // A close hook that failed (the settings file could not be written) keeps
  // the window open; the technician may try again.
  if (FormClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- Event handlers ---------------------------------------------------------

void TForm1::ApdComPort1TriggerAvail(std::uint16_t Count) {
  Guarded([this, Count] { engine_.link().receiver().ApdComPort1TriggerAvail(Count); });
}

void TForm1::Timer1Timer() {
  Guarded([this] { engine_.Tick(); });
  empty_ticks_ = Gauge1->Value() == 0 ? empty_ticks_ + 1 : 0;
  UpdateMoniHint();
}

void TForm1::UpdateMoniHint() {
  // Without Moni nothing asks the unit: a unit that sends no signal lines
  // of its own leaves the bar empty and the buttons grey for good. The
  // technician is told what the window waits for, and how to go on.
  const bool stuck = !Moni->isChecked() && Gauge1->Value() == 0 && empty_ticks_ >= kMoniHintTicks;
  if (stuck && !moni_hint_shown_) {
    const QString before = status_text_;
    ShowSequenceStatus(tr("The unit sends no signal lines: check Moni to have it asked."));
    status_before_hint_ = before;
    moni_hint_shown_ = true;
  } else if (!stuck && moni_hint_shown_) {
    ShowSequenceStatus(status_before_hint_);
  }
}

void TForm1::LinkLost() {
  Guarded([this] { engine_.LinkLost(); });
}

void TForm1::LinkRestored() {
  Guarded([this] { engine_.LinkRestored(); });
}

void TForm1::LoadPHONEClick() {
  Guarded([this] { engine_.sim().LoadPHONEClick(); });
}
void TForm1::SavePhoneClick() {
  Guarded([this] { engine_.sim().SavePhoneClick(); });
}
void TForm1::ButtonDeletePhoneClick() {
  Guarded([this] { engine_.sim().ButtonDeletePhoneClick(); });
}
void TForm1::ButtonLoadSMSClick() {
  Guarded([this] { engine_.sim().ButtonLoadSMSClick(); });
}
void TForm1::ButtonSaveSMSClick() {
  Guarded([this] { engine_.sim().ButtonSaveSMSClick(); });
}
void TForm1::ButtonDeleteSMSClick() {
  Guarded([this] { engine_.sim().ButtonDeleteSMSClick(); });
}

// ---- The data file ----------------------------------------------------------

std::optional<std::string> TForm1::ChooseDataFile(QFileDialog* dialog, QString& last_chosen) {
  // The dialog opens with the name last chosen in it during this run, in
  // its folder; before the first choice the name field is empty. A name
  // typed and then cancelled is not kept.
  if (last_chosen.isEmpty()) {
    if (auto* name_edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name_edit->clear();
    }
  } else {
    dialog->selectFile(last_chosen);
  }
  const int result = dialog->exec();
  // The name completion's list may still be up when the name was typed and
  // accepted with Return; it must not stay over the window.
  if (auto* name_edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    if (QCompleter* completer = name_edit->completer()) completer->popup()->hide();
  }
  if (result != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  last_chosen = chosen.front();
  // File names go to the operating system in its own encoding.
  const QByteArray path = QFile::encodeName(last_chosen);
  return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

QLineEdit* TForm1::ValueEdit(std::string_view name) const {
  auto* edit = qobject_cast<QLineEdit*>(NamedControl(name));
  if (edit == nullptr) throw Error("The control " + std::string(name) + " holds no value");
  return edit;
}

void TForm1::SaveToPCClick() {
  Guarded([this] {
    BuildFileDialogs();
    const std::optional<std::string> path = ChooseDataFile(SaveDialog1, save_dialog_file_);
    if (!path) return;
    // The values are read once the dialog is closed: the SIM sequences may
    // have filled edits while it was open.
    DataFileValues values;
    for (std::size_t line = 0; line < kValueFields.size(); ++line) {
      values[line] = ToUnitBytes(ValueEdit(kValueFields[line].name)->text());
    }
    SaveDataFile(*path, values);
  });
}

void TForm1::LoadToPCClick() {
  Guarded([this] {
    // A running sequence writes or reads the values: a file loaded now would
    // be overwritten by its read-back, or half of it written.
    if (values_locked_) {
      ShowSequenceStatus(tr("Load: wait for the sequence to end, then load the data file."));
      return;
    }
    BuildFileDialogs();
    const std::optional<std::string> path = ChooseDataFile(OpenDialog1, open_dialog_file_);
    if (!path) return;
    const std::optional<DataFileValues> values = LoadDataFile(*path);
    if (!values) return;  // an empty file changes no edit
    // Setting each edit's text runs its change handler, which filters it.
    for (std::size_t line = 0; line < kValueFields.size(); ++line) {
      ValueEdit(kValueFields[line].name)->setText(FromUnitBytes((*values)[line]));
    }
  });
}

void TForm1::MASTERClick() {
  Guarded([this] { engine_.sim().EntryClick(); });
}
void TForm1::TESTClick() {
  Guarded([this] { engine_.sim().EntryClick(); });
}
void TForm1::CreditClick() {
  Guarded([this] { engine_.sim().EntryClick(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this &&
      testAttribute(Qt::WA_KeyboardFocusChange)) {
    qApp->removeEventFilter(this);
    setAttribute(Qt::WA_KeyboardFocusChange, false);
    if (QWidget* focus = QApplication::focusWidget()) focus->update();
  }
  if ((watched == PageControl1->tabBar() || watched == PageControl2->tabBar()) &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    UpdateTabTips();
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == SequenceStatus) {
      Guarded([this] { OpenLastReport(); });
      return true;
    }
    if (watched == Credit) {
      CreditClick();
    } else {
      for (int k = 0; k < 8; ++k) {
        if (watched == entries_[k]) MASTERClick();
        if (watched == entries_[8 + k]) TESTClick();
      }
    }
  }
  return QWidget::eventFilter(watched, event);  // the edit still takes the press
}

void TForm1::FilterValueEdit(QLineEdit* edit, FilterKind filter) {
  Guarded([edit, filter] {
    const std::string text = ToUnitBytes(edit->text());
    const std::string clean = CleanFor(filter, text);
    // Setting a different text fires this handler again, nested, on the
    // cleaned text; that run sets nothing and places the caret.
    if (clean != text) edit->setText(FromUnitBytes(clean));
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    edit->deselect();
  });
}

// clang-format off
void TForm1::MASTER1Change() { FilterValueEdit(MASTER1, FilterKind::kPhoneNumber); }
void TForm1::MASTER2Change() { FilterValueEdit(MASTER2, FilterKind::kPhoneNumber); }
void TForm1::MASTER3Change() { FilterValueEdit(MASTER3, FilterKind::kPhoneNumber); }
void TForm1::MASTER4Change() { FilterValueEdit(MASTER4, FilterKind::kPhoneNumber); }
void TForm1::MASTER5Change() { FilterValueEdit(MASTER5, FilterKind::kPhoneNumber); }
void TForm1::MASTER6Change() { FilterValueEdit(MASTER6, FilterKind::kPhoneNumber); }
void TForm1::MASTER7Change() { FilterValueEdit(MASTER7, FilterKind::kPhoneNumber); }
void TForm1::MASTER8Change() { FilterValueEdit(MASTER8, FilterKind::kPhoneNumber); }
void TForm1::TEST1Change() { FilterValueEdit(TEST1, FilterKind::kPhoneNumber); }
void TForm1::TEST2Change() { FilterValueEdit(TEST2, FilterKind::kPhoneNumber); }
void TForm1::TEST3Change() { FilterValueEdit(TEST3, FilterKind::kPhoneNumber); }
void TForm1::TEST4Change() { FilterValueEdit(TEST4, FilterKind::kPhoneNumber); }
void TForm1::TEST5Change() { FilterValueEdit(TEST5, FilterKind::kPhoneNumber); }
void TForm1::TEST6Change() { FilterValueEdit(TEST6, FilterKind::kPhoneNumber); }
void TForm1::TEST7Change() { FilterValueEdit(TEST7, FilterKind::kPhoneNumber); }
void TForm1::TEST8Change() { FilterValueEdit(TEST8, FilterKind::kPhoneNumber); }
void TForm1::CreditChange() { FilterValueEdit(Credit, FilterKind::kPhoneNumber); }
void TForm1::SMSPhone1Change() { FilterValueEdit(SMSPhone1, FilterKind::kPhoneNumber); }
void TForm1::SMSPhone2Change() { FilterValueEdit(SMSPhone2, FilterKind::kPhoneNumber); }
void TForm1::SMSPhone3Change() { FilterValueEdit(SMSPhone3, FilterKind::kPhoneNumber); }
void TForm1::SMSPhone4Change() { FilterValueEdit(SMSPhone4, FilterKind::kPhoneNumber); }
void TForm1::SMSPhone5Change() { FilterValueEdit(SMSPhone5, FilterKind::kPhoneNumber); }
void TForm1::SMSPhone6Change() { FilterValueEdit(SMSPhone6, FilterKind::kPhoneNumber); }
void TForm1::SMSText1Change() { FilterValueEdit(SMSText1, FilterKind::kSmsText); }
void TForm1::SMSText2Change() { FilterValueEdit(SMSText2, FilterKind::kSmsText); }
void TForm1::SMStext3Change() { FilterValueEdit(SMStext3, FilterKind::kSmsText); }
void TForm1::SMStext4Change() { FilterValueEdit(SMStext4, FilterKind::kSmsText); }
void TForm1::SMStext5Change() { FilterValueEdit(SMStext5, FilterKind::kSmsText); }
void TForm1::SMSText6Change() { FilterValueEdit(SMSText6, FilterKind::kSmsText); }
// clang-format on

// ---- Captions and hints -----------------------------------------------------

QWidget* TForm1::control(std::string_view name) const {
  const QString object_name = FromUnitBytes(name);
  if (object_name == objectName()) return const_cast<TForm1*>(this);
  return findChild<QWidget*>(object_name);
}

QWidget* TForm1::NamedControl(std::string_view name) const {
  QWidget* widget = control(name);
  if (widget == nullptr) throw Error("No control named " + std::string(name));
  return widget;
}

std::string TForm1::Hint(std::string_view name) const {
  return SettingsText(NamedControl(name)->property(kHintProperty).toString());
}

bool TForm1::ShowsHint(std::string_view name) const {
  return NamedControl(name)->property(kShowsHintProperty).toBool();
}

void TForm1::SetHint(std::string_view name, std::string_view text) {
  ApplyHint(NamedControl(name), FromSettingsText(text));
}

std::string TForm1::Caption(std::string_view name) const {
  const QWidget* widget = NamedControl(name);
  if (widget == this) return SettingsText(windowTitle());
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return SettingsText(label->text());
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    return SettingsText(button->text());
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(widget)) return SettingsText(box->title());
  for (const QTabWidget* pages : {PageControl1, PageControl2}) {
    const int index = pages->indexOf(const_cast<QWidget*>(widget));
    if (index >= 0) return SettingsText(pages->tabText(index));
  }
  throw Error("The control " + std::string(name) + " has no caption");
}

void TForm1::SetCaption(std::string_view name, std::string_view text) {
  QWidget* widget = NamedControl(name);
  const QString caption = FromSettingsText(text);
  if (widget == this) {
    setWindowTitle(caption);
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(caption);
    // A label sizes itself to its caption: a longer caption widens it to the
    // right, so a translated caption is not cut off.
    const int needed = label->fontMetrics().horizontalAdvance(ShownCaption(caption));
    if (needed > label->width()) label->resize(needed, label->height());
    UpdateAccessibleNames();
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(caption);
    return;
  }
  if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(caption);
    UpdateAccessibleNames();
    return;
  }
  for (QTabWidget* pages : {PageControl1, PageControl2}) {
    const int index = pages->indexOf(widget);
    if (index >= 0) {
      pages->setTabText(index, caption);
      if (pages == PageControl1) PlaceSequenceStatus();
      UpdateTabTips();
      UpdateAccessibleNames();
      return;
    }
  }
  throw Error("The control " + std::string(name) + " has no caption");
}

// ---- Keyboard and screen readers --------------------------------------------

void TForm1::SetBuddies() {
  // A label names the control beside it, for a screen reader, and its
  // mnemonic ("&" in the caption) takes the keyboard there.
  for (std::size_t i = 0; i < entries_.size(); ++i) entry_labels_[i]->setBuddy(entries_[i]);
  for (std::size_t i = 0; i < recipients_.size(); ++i) slot_labels_[i]->setBuddy(recipients_[i]);
  Label7->setBuddy(SMSPhone1);
  Label8->setBuddy(SMSText1);
  Label19->setBuddy(Moni);
  PhoneBook->setBuddy(TreeView1);
}

void TForm1::UpdateAccessibleNames() {
  const auto caption = [](const QLabel* label) { return SpokenCaption(label->text()); };
  // An edit is named by its label; the SMS edits by their row and column.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i]->setAccessibleName(caption(entry_labels_[i]));
  }
  for (std::size_t i = 0; i < recipients_.size(); ++i) {
    recipients_[i]->setAccessibleName(caption(slot_labels_[i]) + u' ' + caption(Label7));
    texts_[i]->setAccessibleName(caption(slot_labels_[i]) + u' ' + caption(Label8));
  }
  TreeView1->setAccessibleName(caption(PhoneBook));
  SMSs->setAccessibleName(SpokenCaption(GroupBox1->title()));
  Smeter->setAccessibleName(caption(Label19));
  Bevel1->setAccessibleName(caption(Label19));
  Gauge1->setAccessibleName(tr("Synchro bar"));
  LED->setAccessibleName(tr("Serial activity"));
  Moni->setAccessibleName(tr("Ask the unit for its signal quality"));
  StatusBar1->setAccessibleName(tr("Status"));
  PageControl1->setAccessibleName(tr("Pages"));
  PageControl2->setAccessibleName(tr("Phonebook entries"));
  Image1->setAccessibleName(tr("Picture of a SIM card"));
  Image2->setAccessibleName(tr("Picture of a handset"));
  // A page is named by its tab, the MONITOR log by its page.
  for (QTabWidget* pages : {PageControl1, PageControl2}) {
    // The stack that holds the pages is named as they are together.
    for (QStackedWidget* stack : pages->findChildren<QStackedWidget*>(Qt::FindDirectChildrenOnly)) {
      stack->setAccessibleName(pages->accessibleName());
    }
    for (int i = 0; i < pages->count(); ++i) {
      pages->widget(i)->setAccessibleName(SpokenCaption(pages->tabText(i)));
    }
  }
  Monitor->setAccessibleName(
      SpokenCaption(PageControl1->tabText(PageControl1->indexOf(TabSheet1))));
}

void TForm1::UpdateTabTips() {
  // A caption that its tab cannot show whole is its tool tip.
  for (QTabWidget* pages : {PageControl1, PageControl2}) {
    QTabBar* bar = pages->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
      const QString shown = ShownCaption(bar->tabText(i));
      QStyleOptionTab option;
      option.initFrom(bar);
      option.text = bar->tabText(i);
      const int needed =
          bar->style()
              ->sizeFromContents(
                  QStyle::CT_TabBarTab, &option,
                  QSize(bar->fontMetrics().horizontalAdvance(shown) +
                            bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar),
                        0),
                  bar)
              .width();
      const bool cut = bar->isVisible() ? bar->tabRect(i).width() < needed
                                        : pages->width() < needed * bar->count();
      bar->setTabToolTip(i, cut ? shown : QString());
    }
  }
}

bool TForm1::CaptionCut(QTabWidget* pages, int index) const {
  return !pages->tabBar()->tabToolTip(index).isEmpty();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateTabTips();
  if (focus_shown_) return;
  focus_shown_ = true;
  // The focus is drawn from the start, not only once the Tab key was used:
  // a keyboard user sees where he is. A first click says the technician
  // uses the mouse: from then on the focus is drawn after the keyboard
  // moved it, as everywhere else (MouseShowsFocusCues).
  setAttribute(Qt::WA_KeyboardFocusChange);
  qApp->installEventFilter(this);
  if (QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != this) {
    PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
  }
}

// ---- LogSurface -------------------------------------------------------------

void TForm1::SetLedVisible(bool visible) {
  LED->setVisible(visible);
}

void TForm1::AppendSentCommand(std::string_view bytes) {
  // Kept in the log; shown only when the technician asks for sent commands.
  Monitor->AppendSent(bytes);
}

void TForm1::AppendNote(std::string_view text) {
  Monitor->AppendNote(text);  // in brackets, apart from the unit's lines
}

void TForm1::AppendMonitorLine(std::string_view line) {
  Monitor->AppendReceived(line);
}

// ---- SequenceSurface --------------------------------------------------------

void TForm1::PlaceSequenceStatus() {
  // Right of the page tabs, on their row, up to the synchro bar.
  const int tabs_end = PageControl1->x() + PageControl1->tabBar()->sizeHint().width() + 8;
  const int right = Gauge1->x() + Gauge1->width();
  SequenceStatus->setGeometry(tabs_end, PageControl1->y(), std::max(0, right - tabs_end),
                              PageControl1->tabBar()->sizeHint().height());
  SequenceStatus->raise();
  ShowSequenceStatus(SequenceStatus->toolTip());
}

void TForm1::ShowSequenceStatus(const QString& text) {
  // Any other word takes the place of the hint about Moni (which comes back
  // at the next tick while it still holds).
  moni_hint_shown_ = false;
  status_text_ = text;
  SequenceStatus->setToolTip(PlainToolTip(text));
  SequenceStatus->setText(
      SequenceStatus->fontMetrics().elidedText(text, Qt::ElideRight, SequenceStatus->width()));
  // Read out whole, also where the room cut it.
  SequenceStatus->setAccessibleName(text);
  // Nothing to read: nothing there, also for a screen reader.
  SequenceStatus->setVisible(!text.isEmpty());
}

void TForm1::ShowProgress(const SequenceProgress& progress) {
  ShowSequenceStatus(FromSettingsText(WordProgress(progress, WindowNames())));
}

void TForm1::SequenceEnded(const SequenceReport& report) {
  const ReportWording words = WordReport(report, WindowNames());
  // The last word stays until the next sequence; the last report of each
  // kind can be opened again (a click on the status), and goes into the
  // log, where support will look for it.
  ShowSequenceStatus(FromSettingsText(words.summary));
  last_reports_[static_cast<std::size_t>(report.kind)] = report;
  last_report_ = report;
  Monitor->AppendNote(ToUnitBytes(FromSettingsText(words.summary)));
  for (const std::string& line : words.lines) {
    Monitor->AppendNote(ToUnitBytes(FromSettingsText("  " + line)));
  }
  if (report.Clean()) return;
  // The report opens once the received line that ended the sequence has
  // been handled: a modal box runs an event loop of its own.
  QTimer::singleShot(0, this, [this, report] { OpenReport(report); });
}

void TForm1::OpenReport(const SequenceReport& report) {
  if (report_shower_) {
    report_shower_(report);
    return;
  }
  ReportDialog box(WordReport(report, WindowNames()), this);
  box.exec();
}

void TForm1::OpenLastReport() {
  if (last_report_) OpenReport(*last_report_);
}

void TForm1::ClickIgnored(Button button, IgnoredBecause why) {
  ShowSequenceStatus(FromSettingsText(WordIgnored(button, why, WindowNames())));
}

void TForm1::LockValues(bool entries, bool sms_slots) {
  for (QLineEdit* edit : entries_) edit->setReadOnly(entries);
  for (QLineEdit* edit : recipients_) edit->setReadOnly(sms_slots);
  for (QLineEdit* edit : texts_) edit->setReadOnly(sms_slots);
  values_locked_ = entries || sms_slots;
}

bool TForm1::ConfirmCloseDuringSequence() {
  const SequenceProgress progress = engine_.sim().Progress();
  const QString doing = FromSettingsText(WordProgress(progress, WindowNames()));
  QMessageBox box(
      QMessageBox::Warning, windowTitle(),
      tr("%1 has not ended.").arg(FromSettingsText(ButtonOf(progress.kind, WindowNames()))),
      QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("CloseDuringSequence"));
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(
      tr("%1\n\nClosed now, the unit may be left half written: what was sent is on the SIM, "
         "what was not is not, and nothing is checked.")
          .arg(doing));
  QPushButton* close = box.addButton(tr("Close anyway"), QMessageBox::DestructiveRole);
  QPushButton* wait = box.addButton(tr("Wait"), QMessageBox::RejectRole);
  box.setDefaultButton(wait);
  box.setEscapeButton(wait);
  if (close_question_) {
    if (!close_question_(box.text() + "\n" + box.informativeText())) return false;
  } else {
    box.exec();
    if (box.clickedButton() != close) return false;
  }
  // Closed anyway: what was done is said, in the log too.
  engine_.sim().AbandonSequence(Translate("Report", "the window was closed"));
  return true;
}

ReportNames TForm1::WindowNames() const {
  ReportNames names = DesignNames();
  const auto caption = [](const QLabel* label) {
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return SettingsText(text.trimmed());
  };
  names.item = [this, caption, design = names.item](const ItemResult& item) {
    if (item.kind == ItemKind::kEntry && item.number >= 1 && item.number <= 17) {
      return caption(entry_labels_[static_cast<std::size_t>(item.number - 1)]);
    }
    if (item.kind == ItemKind::kSlot && item.number >= 1 && item.number <= 6) {
      return caption(slot_labels_[static_cast<std::size_t>(item.number - 1)]);
    }
    return SettingsText(FromUnitBytes(design(item)));
  };
  names.slot = [this, caption](int slot) {
    return slot >= 1 && slot <= 6 ? caption(slot_labels_[static_cast<std::size_t>(slot - 1)])
                                  : std::to_string(slot);
  };
  names.button = [this](std::string_view control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(NamedControl(control))) {
      QString text = button->text();
      text.remove(QLatin1Char('&'));
      return SettingsText(text);
    }
    return std::string(control);
  };
  names.unit = [](std::string_view bytes) { return SettingsText(FromUnitBytes(bytes)); };
  return names;
}

void TForm1::SetReportShower(std::function<void(const SequenceReport&)> shower) {
  report_shower_ = std::move(shower);
}

// ---- SupervisionSurface -----------------------------------------------------

int TForm1::SynchroValue() const {
  return Gauge1->Value();
}

void TForm1::SetSynchroValue(int value) {
  Gauge1->SetValue(ClampGauge(value, kSynchroMax));
  if (Gauge1->Value() > 0) {
    empty_ticks_ = 0;
    UpdateMoniHint();  // the unit is heard again
  }
}

void TForm1::SetSignalValue(int value) {
  Smeter->SetValue(ClampGauge(value, kSignalMax));
}

void TForm1::SetSignalColour(Rgb colour) {
  Smeter->SetBarColour(QColor(colour.r, colour.g, colour.b));
}

void TForm1::SetDeviceButtonsEnabled(bool enabled) {
  for (QPushButton* button : device_buttons_) button->setEnabled(enabled);
}

bool TForm1::MoniChecked() const {
  return Moni->isChecked();
}

void TForm1::SetOperatorPanel(std::string_view text) {
  StatusBar1->SetPanelText(0, FromUnitBytes(text));
}

void TForm1::SetCentrePanel(std::string_view text) {
  StatusBar1->SetPanelText(1, FromUnitBytes(text));
}

// ---- PhonebookSurface -------------------------------------------------------

QLineEdit* TForm1::Entry(int step) const {
  if (step < 1 || step > static_cast<int>(entries_.size())) {
    throw Error("No phonebook entry " + std::to_string(step));
  }
  return entries_[step - 1];
}

std::string TForm1::EntryText(int step) const {
  return ToUnitBytes(Entry(step)->text());
}

void TForm1::SetEntryText(int step, std::string_view text) {
  Entry(step)->setText(FromUnitBytes(text));
}

void TForm1::ClearTree() {
  TreeView1->clear();
}

void TForm1::AppendTreeNode(std::string_view text) {
  new QTreeWidgetItem(TreeView1, QStringList{FromUnitBytes(text)});
}

std::optional<std::string> TForm1::SelectedNodeText() const {
  const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return ToUnitBytes(selected.front()->text(0));
}

void TForm1::ClearTreeSelection() {
  TreeView1->selectionModel()->clear();
}

// ---- SmsSurface -------------------------------------------------------------

QLineEdit* TForm1::RecipientEdit(int slot) const {
  if (slot < 1 || slot > static_cast<int>(recipients_.size())) {
    throw Error("No SMS slot " + std::to_string(slot));
  }
  return recipients_[slot - 1];
}

QLineEdit* TForm1::TextEdit(int slot) const {
  if (slot < 1 || slot > static_cast<int>(texts_.size())) {
    throw Error("No SMS slot " + std::to_string(slot));
  }
  return texts_[slot - 1];
}

std::string TForm1::Recipient(int slot) const {
  return ToUnitBytes(RecipientEdit(slot)->text());
}

void TForm1::SetRecipient(int slot, std::string_view text) {
  RecipientEdit(slot)->setText(FromUnitBytes(text));
}

std::string TForm1::Text(int slot) const {
  return ToUnitBytes(TextEdit(slot)->text());
}

void TForm1::SetText(int slot, std::string_view text) {
  TextEdit(slot)->setText(FromUnitBytes(text));
}

std::string TForm1::MemoText() const {
  return memo_text_;
}

void TForm1::SetMemoText(std::string_view text) {
  memo_text_ = std::string(text);
  QString shown = FromUnitBytes(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  SMSs->setPlainText(shown);
}

void TForm1::ListingRefused(std::string_view why) {
  ShowSequenceStatus(FromUnitBytes(why));
  // Shown once the received line that ended the listing has been handled: a
  // modal box runs an event loop of its own.
  const std::string message(why);
  QTimer::singleShot(0, this, [message] { ShowErrorBox(message); });
}

}  // namespace vardolin
