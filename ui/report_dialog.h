#pragma once
// The report of a write or delete sequence that did not leave the SIM as the
// window shows it: a modal box the technician cannot miss, one line per
// entry or slot with the unit's reason, in a text that can be selected and
// copied for support.

#include <QDialog>

#include "simcard/report_wording.h"

class QPlainTextEdit;

namespace vardolin {

class ReportDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReportDialog(const ReportWording& words, QWidget* parent = nullptr);

  QString Headline() const;
  QString Text() const;

 private:
  QString headline_;
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace vardolin
