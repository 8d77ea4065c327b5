/*
 * Turns a language name into installed translators for the program's own texts and for Qt's. A
 * name is first looked up as a display name, then as a locale name, and gives way to the system's
 * locale when neither fits. InstallTranslations takes out what its previous call left, loads the
 * program's catalogue and only then Qt's, and routes the plain C++ parts' texts through the same
 * translators. The two file-level pointers remember what is installed, so that the next call can
 * undo it.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <string>

#include "platform/settings_place.h"
#include "platform/translate.h"

namespace vardolin {

namespace {

struct KnownLanguage {
  const char* code;
  std::vector<QString> names;
};

const std::vector<KnownLanguage>& KnownLanguages() {
  static const std::vector<KnownLanguage> languages = {
      {"en", {QStringLiteral("English"), QStringLiteral("Angličtina"), QStringLiteral("Englisch")}},
      {"cs", {QStringLiteral("Čeština"), QStringLiteral("Česky"), QStringLiteral("Czech")}},
      {"de", {QStringLiteral("Deutsch"), QStringLiteral("German")}},
      {"pl", {QStringLiteral("Polski"), QStringLiteral("Polish"), QStringLiteral("Język polski")}},
  };
  return languages;
}

}  // namespace

std::optional<QLocale> LanguageOfName(std::string_view language_name) {
  const QString name =
      QString::fromUtf8(language_name.data(), static_cast<qsizetype>(language_name.size()))
          .trimmed();
  // An empty name is no language, so the caller falls back to the system's locale.
  if (name.isEmpty()) return std::nullopt;
  for (const KnownLanguage& language : KnownLanguages()) {
    for (const QString& known : language.names) {
      if (name.compare(known, Qt::CaseInsensitive) == 0)
        return QLocale(QString::fromLatin1(language.code));
    }
  }
  // A locale name; QLocale takes anything and gives C for what it does not know.
  static const QRegularExpression kLocaleName(
      QStringLiteral("^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,4})?$"));
  // Only the shape of a locale name passes, such as "cs", "de_DE" or "pt-BR"; a longer word never
  // reaches QLocale, which would accept it.
  if (!kLocaleName.match(name).hasMatch()) return std::nullopt;
  const QLocale locale(name);
  if (locale.language() == QLocale::C) return std::nullopt;
  return locale;
}

std::vector<QString> TranslationFolders() {
  const QString program = QCoreApplication::applicationDirPath();
  std::vector<QString> folders = {
      program + QStringLiteral("/translations"),
      // A build folder: build/dev/app/vardolin finds build/dev/translations.
      program + QStringLiteral("/../translations"),
      program + QStringLiteral("/../share/vardolin/translations"),
  };
  return folders;
}

namespace {
// What an earlier call installed, taken out again by the next.
QTranslator* installed_own = nullptr;
QTranslator* installed_qt = nullptr;

void RemoveInstalled() {
  // Resetting each pointer after the delete lets a later call skip it instead of deleting it
  // twice.
  for (QTranslator** translator : {&installed_own, &installed_qt}) {
    if (*translator == nullptr) continue;
    QCoreApplication::removeTranslator(*translator);
    delete *translator;
    *translator = nullptr;
  }
  SetTranslator({});
}

// The language the system's locale gives the program's texts: the first of
// its languages for messages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
QLocale SystemLanguage() {
  const QStringList languages = QLocale::system().uiLanguages();
  return languages.isEmpty() ? QLocale::system() : QLocale(languages.front());
}
}  // namespace

QString InstallTranslations(QCoreApplication& app, std::string_view language_name,
                            const std::vector<QString>& folders) {
  RemoveInstalled();
  const QLocale locale = LanguageOfName(language_name).value_or(SystemLanguage());
  // The source texts are English already, so no catalogue is needed; a system set to the C locale
  // is treated the same way. The earlier translators are gone by now, so switching to English
  // takes effect.
  if (locale.language() == QLocale::English || locale.language() == QLocale::C) {
    return QStringLiteral("en");
  }
  auto* own = new QTranslator(&app);
  bool found = false;
  for (const QString& folder : folders) {
    // QTranslator also tries shorter names, so de_DE can be served by vardolin_de.qm. The first
    // folder that has a match wins.
    if (own->load(locale, QStringLiteral("vardolin"), QStringLiteral("_"), folder)) {
      found = true;
      break;
    }
  }
  if (!found) {
    delete own;
    return QStringLiteral("en");
  }
  QCoreApplication::installTranslator(own);
  installed_own = own;
  // Qt's own texts: the file dialogs, the message boxes' buttons, the edit
  // menus. Debian keeps them in Qt's translations folder; the Windows
  // program beside itself.
  auto* qt = new QTranslator(&app);
  const QString qt_folders[] = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  bool qt_found = false;
  for (const QString& folder : qt_folders) {
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      qt_found = true;
      break;
    }
  }
  // Missing Qt texts are no failure: the program's own translation stays installed.
  if (qt_found) {
    QCoreApplication::installTranslator(qt);
    installed_qt = qt;
  } else {
    delete qt;
  }
  SetTranslator([](const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
  });
  // The territory is cut off: "cs_CZ" gives "cs", and a name without an underscore is returned
  // whole.
  const QString name = locale.name();
  return name.left(name.indexOf(QLatin1Char('_')) < 0 ? name.size()
                                                      : name.indexOf(QLatin1Char('_')));
}

}  // namespace vardolin
