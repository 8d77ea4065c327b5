#include "platform/guard.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>
#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/translate.h"

namespace vardolin {

namespace {
std::function<void(const std::string&)>& Reporter() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}
}  // namespace

void SetErrorReporter(std::function<void(const std::string&)> reporter) {
  Reporter() = std::move(reporter);
}

namespace {

bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || byte >= 0x80;
}

// The first `max` bytes of `text`, not ending inside a UTF-8 sequence.
std::string_view Head(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Finds where a quote closes: the next same quote that no letter or digit
// follows (an apostrophe inside the value does not close it). Searches go
// forward only and remember what they found, so that a long text full of
// quotes is read once.
class ClosingQuotes {
 public:
  explicit ClosingQuotes(std::string_view text) : text_(text) {}
  // The closing quote for the quote at `open`; npos when there is none.
  std::size_t After(std::size_t open) {
    Cache& cache = text_[open] == '"' ? double_ : single_;
    if (cache.from > open + 1 || (cache.found != std::string_view::npos && cache.found <= open)) {
      cache.from = open + 1;
      cache.found = std::string_view::npos;
      for (std::size_t at = text_.find(text_[open], open + 1); at != std::string_view::npos;
           at = text_.find(text_[open], at + 1)) {
        if (at + 1 == text_.size() || !IsWordByte(text_[at + 1])) {
          cache.found = at;
          break;
        }
      }
    }
    return cache.found;
  }

 private:
  struct Cache {
    std::size_t from = std::string_view::npos;  // searched from here on
    std::size_t found = std::string_view::npos;
  };
  std::string_view text_;
  Cache single_;
  Cache double_;
};

}  // namespace

std::string MessageForBox(std::string_view message) {
  std::string out;
  out.reserve(std::min(message.size(), kMaxMessageShown + 3));
  ClosingQuotes closing(message);
  std::size_t at = 0;
  while (at < message.size() && out.size() <= kMaxMessageShown) {
    const char c = message[at];
    // A quote opens a value where no letter or digit comes before it, so
    // that the apostrophe of "device's" opens nothing.
    const bool opens = (c == '\'' || c == '"') && (at == 0 || !IsWordByte(message[at - 1]));
    const std::size_t close = opens ? closing.After(at) : std::string_view::npos;
    if (close == std::string_view::npos) {
      out += c;
      ++at;
      continue;
    }
    const std::string_view value = message.substr(at + 1, close - at - 1);
    out += c;
    if (value.size() > kMaxQuotedShown) {
      out += Head(value, kMaxQuotedShown);
      out += "...";
    } else {
      out += value;
    }
    out += c;
    at = close + 1;
  }
  if (out.size() > kMaxMessageShown) {
    out = std::string(Head(out, kMaxMessageShown)) + "...";
  }
  return out;
}

void ShowErrorBox(const std::string& full_message) {
  const std::string message = MessageForBox(full_message);
  if (Reporter()) {
    Reporter()(message);
    return;
  }
  // Messages are UTF-8 (the translations, the paths); a path or a unit's
  // text with "<" in it is no markup.
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
                  QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
                  QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ErrorBox"));
  box.setTextFormat(Qt::PlainText);
  // Ctrl+C copies the message, as Qt's box does on Windows only: the
  // technician passes it on to support as it stands.
  auto* copy = new QShortcut(QKeySequence::Copy, &box);
  QObject::connect(copy, &QShortcut::activated, &box,
                   [&box] { QGuiApplication::clipboard()->setText(box.text()); });
  box.exec();
}

bool Guarded(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox(Translate("Error", "Unknown error"));
  }
  return false;
}

}  // namespace vardolin
