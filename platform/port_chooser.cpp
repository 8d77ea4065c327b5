#include "platform/port_chooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/com_port.h"

namespace vardolin {

PortChooser::PortChooser(const std::vector<PortEntry>& entries, Rescan rescan, QWidget* parent,
                         const std::optional<QFont>& font)
    : QDialog(parent), rescan_(std::move(rescan)) {
  setObjectName("PortChooser");
  // Set before the controls are made, which then take it over as they are.
  if (font) setFont(*font);
  setWindowTitle(tr("Select Port"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("The configured serial port is not valid."), this));
  auto* choose = new QLabel(tr("Please choose another port."), this);
  layout->addWidget(choose);
  ports_ = new QComboBox(this);
  ports_->setObjectName("Ports");
  // Read out with the line above it, and its own name.
  choose->setBuddy(ports_);
  ports_->setAccessibleName(tr("Serial port"));
  // As wide as the longest entry within bounds (FitWidth); the whole text
  // of an entry is in its tooltip.
  ports_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  connect(ports_, &QComboBox::activated, this, [this] { picked_ = true; });
  ShowEntries(entries);
  layout->addWidget(ports_);
  // OK and Cancel in the platform's order. Not the box's standard buttons:
  // those look up icons in the desktop's icon theme and load its image
  // plugins, which took a fifth of the time from launch to this dialog.
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  adjustSize();
  setMinimumWidth(320);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  if (rescan_) {
    refresh_.setInterval(kChooserRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &PortChooser::Refresh);
    refresh_.start();
  }
}

void PortChooser::Refresh() {
  if (rescan_) ShowEntries(rescan_());
}

void PortChooser::ShowEntries(const std::vector<PortEntry>& entries) {
  std::vector<std::pair<int, std::string>> items;
  for (const PortEntry& entry : entries) items.emplace_back(entry.number, EntryLabel(entry));
  if (items == shown_) return;  // an unchanged list keeps its open drop-down
  const QVariant selected = ports_->currentData();
  const QSignalBlocker quiet(ports_);
  ports_->clear();
  for (const auto& [number, label] : items) {
    const QString text = QString::fromStdString(label);
    ports_->addItem(text, number);
    ports_->setItemData(ports_->count() - 1, text, Qt::ToolTipRole);
  }
  FitWidth();
  shown_ = std::move(items);
  int index = -1;
  if (picked_ && selected.isValid()) index = ports_->findData(selected);
  if (index < 0) {
    // Nothing picked (or the picked port went away): the likeliest entry.
    picked_ = false;
    if (const auto preferred = PreferredEntry(entries)) index = static_cast<int>(*preferred);
  }
  ports_->setCurrentIndex(index);
}

void PortChooser::FitWidth() {
  std::size_t longest = 0;
  for (int i = 0; i < ports_->count(); ++i) {
    longest = std::max(longest, static_cast<std::size_t>(ports_->itemText(i).size()));
  }
  // Not narrower than a path and an adapter's name, not wider than most of
  // the screen.
  std::size_t most = 120;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // QComboBox counts a character as wide as an X.
    const int per_char = std::max(1, ports_->fontMetrics().horizontalAdvance(QLatin1Char('X')));
    most = std::clamp<std::size_t>(screen->availableGeometry().width() * 4 / 5 / per_char, 40, 120);
  }
  const int chars = static_cast<int>(std::clamp<std::size_t>(longest, 40, most));
  if (chars == ports_->minimumContentsLength()) return;
  ports_->setMinimumContentsLength(chars);
  // A longer entry that comes while the dialog is open widens it.
  if (isVisible() && sizeHint().width() > width()) resize(sizeHint().width(), height());
}

std::optional<int> PortChooser::Chosen() const {
  if (result() != QDialog::Accepted || ports_->currentIndex() < 0) return std::nullopt;
  return ports_->currentData().toInt();
}

std::optional<int> PortChooser::Ask(const std::vector<PortEntry>& entries, Rescan rescan,
                                    const std::optional<QFont>& font) {
  PortChooser chooser(entries, std::move(rescan), nullptr, font);
  chooser.exec();
  return chooser.Chosen();
}

namespace {
// A program linked with the dialog keeps it as the chooser of a ComPort built
// without one, as before the serial-port component went without widgets.
const bool kDialogIsDefaultChooser = [] {
  ComPort::SetDefaultChooser([](const std::vector<PortEntry>& entries, PortChooser::Rescan rescan) {
    return PortChooser::Ask(entries, std::move(rescan));
  });
  return true;
}();
}  // namespace

}  // namespace vardolin
