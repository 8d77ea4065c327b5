#pragma once
// The language of the program's own texts: the port chooser, the error
// boxes, the reports, the log's menu and Find, the progress, the close
// question, and Qt's own dialogs and menus. The window's captions and hints
// come from the settings file; the language named there in "Language"
// chooses these texts too, so that one file switches the whole window. A
// file that names no language the program has (or no file) leaves the
// choice to the system's locale.

#include <QLocale>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

class QCoreApplication;

namespace vardolin {

// The languages the program's texts are shipped in, besides English.
inline constexpr std::string_view kShippedLanguages[] = {"cs", "de", "pl"};

// The language that the value of "Language" names: its name in itself or
// in English ("Čeština", "Czech", "Deutsch", "German", "Polski", "Polish",
// "English", any letter case) or a locale name ("cs", "de_DE"). Nothing for
// an empty or unknown name.
std::optional<QLocale> LanguageOfName(std::string_view language_name);

// The folders searched for the program's translations (vardolin_XX.qm):
// beside the program, its build folder, the installed data folder.
std::vector<QString> TranslationFolders();

// Installs the translators for `language_name` (or the system's locale, see
// above): the program's own and Qt's, and behind platform/translate.h for
// the plain C++ parts, in place of those an earlier call installed. English
// installs none. Returns the language used ("en" when none of the
// program's translations was found for it).
// `folders`: where the program's translations are looked for.
QString InstallTranslations(QCoreApplication& app, std::string_view language_name,
                            const std::vector<QString>& folders = TranslationFolders());

}  // namespace vardolin
