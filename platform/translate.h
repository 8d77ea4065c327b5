#pragma once
// The program's own texts in the technician's language, for the parts of
// the program that are plain C++ (the engine, the reports, the headless
// provisioning). The window program installs Qt's translator behind it;
// without one every text is its English source.
//
// Write each text where it is used, as Translate("Context", "text"), with
// "%1" to "%9" for what is filled in (Fill): the translation tools find
// them there (lupdate -tr-function-alias translate+=Translate).
//
// Texts are UTF-8.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vardolin {

std::string Translate(const char* context, const char* source);

// Marks a text in a table as one to translate where it is used, with
// Translate(context, text) (lupdate -tr-function-alias
// QT_TRANSLATE_NOOP+=VARDOLIN_TRANSLATE_NOOP).
#define VARDOLIN_TRANSLATE_NOOP(context, text) text

// `text` with "%1" to "%9" replaced by `args` (a "%n" without an argument
// stays as it is; what the arguments hold is never read for "%n").
std::string Fill(std::string_view text, std::initializer_list<std::string_view> args);

using Translator = std::function<std::string(const char* context, const char* source)>;
// Installs the translator (an empty one: the English sources).
void SetTranslator(Translator translator);

}  // namespace vardolin
