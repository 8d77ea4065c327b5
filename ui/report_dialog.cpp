/*
 * Builds a modal warning box from a finished sequence's report: a headline naming the sequence
 * beside a warning icon, the details below in a read-only text, and an OK button. The constructor
 * does all the work and turns the report into strings of its own, so the report need not outlive
 * it. The two accessors read back what the box shows.
 */
#include "ui/report_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/guard.h"

namespace vardolin {

ReportDialog::ReportDialog(const SequenceReport& report, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SequenceReport"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  setModal(true);
  // The report speaks of the unit's own texts: bytes, shown as Latin-1 as
  // everywhere else in the window.
  headline_ = QString::fromLatin1(std::string(SequenceName(report.kind)).c_str()) +
              QStringLiteral(" did not leave the SIM as the window shows it.");

  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
  icon->setAlignment(Qt::AlignTop);
  auto* headline = new QLabel(headline_, this);
  headline->setObjectName(QStringLiteral("ReportHeadline"));
  headline->setWordWrap(true);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("ReportText"));
  // Must come before the interaction flags: setReadOnly puts in a flag set of its own, which would
  // replace them and could lose selection by keyboard.
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  const std::string details = report.Details();
  // The explicit length keeps any zero byte from cutting the text short; trimming drops blank
  // lines and spaces at both ends only.
  text_->setPlainText(QString::fromLatin1(details.data(), static_cast<qsizetype>(details.size()))
                          .trimmed());
  text_->setMinimumSize(420, 120);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  // Built without a parent; addLayout below hands it to the dialog's layout, which then owns it.
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addWidget(headline, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(text_, 1);
  layout->addWidget(buttons);
  // The text takes the keyboard: Ctrl+A and Ctrl+C copy the report.
  text_->setFocus();
}

QString ReportDialog::Headline() const { return headline_; }
// Read from the control, so it is the trimmed text, not the raw details.
QString ReportDialog::Text() const { return text_->toPlainText(); }

}  // namespace vardolin
