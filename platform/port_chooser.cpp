#include "platform/port_chooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/simulator_ports.h"

namespace vardolin {

PortRegistry::PortRegistry(std::string simulator_folder)
    : simulator_folder_(std::move(simulator_folder)) {}

int PortRegistry::NumberOf(const std::string& device) {
  auto it = std::find(known_.begin(), known_.end(), device);
  if (it != known_.end()) return static_cast<int>(it - known_.begin()) + 1;
  known_.push_back(device);
  return static_cast<int>(known_.size());
}

std::vector<PortEntry> PortRegistry::Scan() {
  std::vector<PortEntry> entries;
  auto infos = QSerialPortInfo::availablePorts();
  std::sort(infos.begin(), infos.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
    return a.systemLocation() < b.systemLocation();
  });
  for (const QSerialPortInfo& info : infos) {
    const std::string device = info.systemLocation().toStdString();
    std::string origin = info.description().toStdString();
    if (origin.empty()) origin = info.manufacturer().toStdString();
    entries.push_back({NumberOf(device), device, origin, device});
  }
  for (const PublishedPort& published : ListPublishedPorts(simulator_folder_)) {
    entries.push_back(
        {NumberOf(published.link), published.device, "kestrune-sim", published.link});
  }
  std::sort(entries.begin(), entries.end(),
            [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
  return entries;
}

std::string PortRegistry::DeviceOf(int number) const {
  if (number < 1 || number > static_cast<int>(known_.size())) return {};
  return known_[number - 1];
}

PortChooser::PortChooser(const std::vector<PortEntry>& entries, QWidget* parent)
    : QDialog(parent) {
  setObjectName("PortChooser");
  setWindowTitle("Select Port");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("The configured serial port is not valid.", this));
  layout->addWidget(new QLabel("Please choose another port.", this));
  ports_ = new QComboBox(this);
  ports_->setObjectName("Ports");
  for (const PortEntry& entry : entries) {
    QString label = QString("COM%1  %2").arg(entry.number).arg(QString::fromStdString(entry.device));
    if (!entry.origin.empty()) label += QString("  (%1)").arg(QString::fromStdString(entry.origin));
    ports_->addItem(label, entry.number);
  }
  if (!entries.empty()) ports_->setCurrentIndex(0);
  layout->addWidget(ports_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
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
}

std::optional<int> PortChooser::Chosen() const {
  if (result() != QDialog::Accepted || ports_->count() == 0) return std::nullopt;
  return ports_->currentData().toInt();
}

std::optional<int> PortChooser::Ask(const std::vector<PortEntry>& entries) {
  PortChooser chooser(entries);
  chooser.exec();
  return chooser.Chosen();
}

}  // namespace vardolin
