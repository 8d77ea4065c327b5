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

ReportDialog::ReportDialog(const ReportWording& words, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SequenceReport"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  setModal(true);
  headline_ = QString::fromStdString(words.headline);

  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
  icon->setAlignment(Qt::AlignTop);
  // "&&": with its buddy the label would take a single "&" for a mnemonic.
  auto* headline = new QLabel(QString(headline_).replace(u'&', QStringLiteral("&&")), this);
  headline->setObjectName(QStringLiteral("ReportHeadline"));
  headline->setTextFormat(Qt::PlainText);
  headline->setWordWrap(true);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("ReportText"));
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // What happened to each item, then what to do: one text that can be
  // selected and copied as a whole.
  QString text;
  for (const std::string& line : words.lines) text += QString::fromStdString(line) + u'\n';
  if (!words.advice.empty()) {
    text += u'\n' + tr("What to do:") + u'\n';
    for (const std::string& line : words.advice)
      text += QStringLiteral("- ") + QString::fromStdString(line) + u'\n';
  }
  text_->setPlainText(text.trimmed());
  text_->setMinimumSize(420, 120);
  // A screen reader names the report's text by its headline.
  headline->setBuddy(text_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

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

QString ReportDialog::Headline() const {
  return headline_;
}
QString ReportDialog::Text() const {
  return text_->toPlainText();
}

}  // namespace vardolin
