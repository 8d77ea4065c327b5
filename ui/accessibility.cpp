#include "ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "ui/controls.h"
#include "ui/monitor_view.h"

namespace vardolin {

namespace {

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit GaugeAccessible(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return QCoreApplication::translate("Accessibility", "%1 of %2")
          .arg(gauge()->Value())
          .arg(gauge()->Maximum());
    }
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return gauge()->Value(); }
  void setCurrentValue(const QVariant&) override {}  // shown, not set
  QVariant maximumValue() const override { return gauge()->Maximum(); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  Gauge* gauge() const { return static_cast<Gauge*>(widget()); }
};

class StatusBarAccessible : public QAccessibleWidget {
 public:
  explicit StatusBarAccessible(StatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

  // The simple text while a sequence runs, else every panel's text.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name && t != QAccessible::Value) return QAccessibleWidget::text(t);
    const auto* bar = static_cast<const StatusBar*>(widget());
    if (bar->ShowsSimpleText()) return bar->SimpleText();
    QStringList panels;
    for (int i = 0; i < bar->PanelCount(); ++i) {
      if (!bar->PanelText(i).isEmpty()) panels.append(bar->PanelText(i));
    }
    return panels.join(QStringLiteral("; "));
  }
};

class MonitorAccessible;

// One row of the log on the screen; `offset` counts from the first row shown.
class MonitorRowAccessible : public QAccessibleInterface {
 public:
  MonitorRowAccessible(MonitorAccessible* list, int offset) : list_(list), offset_(offset) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override;

 private:
  MonitorAccessible* list_;
  int offset_;
};

class MonitorAccessible : public QAccessibleWidget {
 public:
  explicit MonitorAccessible(MonitorView* view) : QAccessibleWidget(view, QAccessible::List) {}
  ~MonitorAccessible() override {
    for (QAccessible::Id id : row_ids_) QAccessible::deleteAccessibleInterface(id);
  }

  MonitorView* view() const { return static_cast<MonitorView*>(widget()); }

  // The rows on the screen: a log of a million rows is read where it is
  // shown, as a sighted user reads it.
  int ShownRows() const {
    const std::size_t first = view()->FirstVisibleRow();
    const std::size_t rows = view()->RowCount();
    if (first >= rows) return 0;
    return static_cast<int>(std::min<std::size_t>(
        rows - first, static_cast<std::size_t>(std::max(0, view()->VisibleRows()))));
  }
  int childCount() const override { return ShownRows(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= ShownRows()) return nullptr;
    auto* self = const_cast<MonitorAccessible*>(this);
    while (static_cast<int>(self->row_ids_.size()) <= index) {
      auto* row = new MonitorRowAccessible(self, static_cast<int>(self->row_ids_.size()));
      self->row_ids_.push_back(QAccessible::registerAccessibleInterface(row));
    }
    return QAccessible::accessibleInterface(row_ids_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < row_ids_.size(); ++i) {
      if (QAccessible::accessibleInterface(row_ids_[i]) == child) {
        return static_cast<int>(i) < ShownRows() ? static_cast<int>(i) : -1;
      }
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < ShownRows(); ++i) {
      QAccessibleInterface* row = child(i);
      if (row != nullptr && row->rect().contains(x, y)) return row;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return QCoreApplication::translate("Accessibility", "log rows: %1").arg(view()->RowCount());
    }
    return QAccessibleWidget::text(t);
  }

 private:
  std::vector<QAccessible::Id> row_ids_;
};

bool MonitorRowAccessible::isValid() const {
  return list_ != nullptr && list_->isValid() && offset_ < list_->ShownRows();
}
QWindow* MonitorRowAccessible::window() const {
  return list_->window();
}
QAccessibleInterface* MonitorRowAccessible::parent() const {
  return list_;
}
QString MonitorRowAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name || !isValid()) return {};
  return list_->view()->SpokenRowText(list_->view()->FirstVisibleRow() +
                                      static_cast<std::size_t>(offset_));
}
QRect MonitorRowAccessible::rect() const {
  if (!isValid()) return {};
  const QWidget* viewport = list_->view()->viewport();
  const int pitch = std::max(1, list_->view()->fontMetrics().lineSpacing());
  const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
  return QRect(origin.x(), origin.y() + offset_ * pitch, viewport->width(), pitch);
}
QAccessible::State MonitorRowAccessible::state() const {
  QAccessible::State state;
  state.selectable = true;
  state.readOnly = true;
  if (!isValid()) state.invisible = true;
  return state;
}

QAccessibleInterface* Factory(const QString& class_name, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (class_name == QLatin1String("vardolin::Gauge")) {
    return new GaugeAccessible(static_cast<Gauge*>(widget));
  }
  if (class_name == QLatin1String("vardolin::Led")) {
    return new QAccessibleWidget(widget, QAccessible::Indicator);
  }
  if (class_name == QLatin1String("vardolin::StatusBar")) {
    return new StatusBarAccessible(static_cast<StatusBar*>(widget));
  }
  if (class_name == QLatin1String("vardolin::MonitorView")) {
    return new MonitorAccessible(static_cast<MonitorView*>(widget));
  }
  if (class_name == QLatin1String("vardolin::TForm1")) {
    // A frame named after the program (its title), not a bare filler.
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace vardolin
