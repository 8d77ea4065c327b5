// The program's own texts in every shipped language: lupdate, run over the
// sources as they are now, finds no text without a finished translation
// in a shipped .ts file (a text added to the sources later fails here until
// it is translated), and each translation keeps its placeholders and its
// one mnemonic. The built .qm files give the translations to the program,
// and the language a settings file names chooses them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <string>
#include <vector>

#include "app/language.h"
#include "platform/translate.h"

namespace vardolin::testing {
namespace {

const QString kSourceDir = QStringLiteral(VARDOLIN_SOURCE_DIR);
const QString kLupdate = QStringLiteral(VARDOLIN_LUPDATE);
const QString kQmDir = QStringLiteral(VARDOLIN_QM_DIR);

QStringList LupdateOptions() {
  return QString::fromUtf8(VARDOLIN_LUPDATE_OPTIONS).split(u'|', Qt::SkipEmptyParts);
}
QStringList TranslatedFolders() {
  return QString::fromUtf8(VARDOLIN_TRANSLATED_FOLDERS).split(u'|', Qt::SkipEmptyParts);
}

struct Message {
  QString context;
  QString source;
  QString translation;
  bool finished = false;
};

std::vector<Message> ReadTs(const QString& path) {
  std::vector<Message> messages;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return messages;
  }
  QXmlStreamReader xml(&file);
  QString context;
  Message message;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      message = Message{context, {}, {}, false};
    } else if (xml.name() == QLatin1String("source")) {
      message.source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      const QString type = xml.attributes().value(QLatin1String("type")).toString();
      message.translation = xml.readElementText();
      message.finished = type.isEmpty() && !message.translation.isEmpty();
      messages.push_back(message);
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return messages;
}

// The .ts file of `lang` brought up to the texts of `folders` (paths under
// `root`), in a copy: what lupdate would leave for the translator.
std::vector<Message> UpdatedCopy(const QString& lang, const QString& root,
                                 const QStringList& folders, QTemporaryDir& scratch) {
  const QString copy = scratch.filePath(QStringLiteral("vardolin_%1.ts").arg(lang));
  QFile::remove(copy);
  EXPECT_TRUE(
      QFile::copy(kSourceDir + QStringLiteral("/translations/vardolin_%1.ts").arg(lang), copy));
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
  QProcess lupdate;
  lupdate.setWorkingDirectory(root);
  QStringList args = LupdateOptions();
  args << folders << QStringLiteral("-ts") << copy;
  lupdate.start(kLupdate, args);
  EXPECT_TRUE(lupdate.waitForFinished(120000)) << "lupdate did not end";
  EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
  return ReadTs(copy);
}

// Every text without a finished translation, and every translation that
// loses or adds a placeholder, or a mnemonic.
std::vector<std::string> Problems(const std::vector<Message>& messages) {
  std::vector<std::string> problems;
  static const QRegularExpression kPlaceholder(QStringLiteral("%[1-9]"));
  static const QRegularExpression kMnemonic(QStringLiteral("&(?!&)"));
  const auto placeholders = [](const QString& text) {
    QSet<QString> found;
    for (auto it = kPlaceholder.globalMatch(text); it.hasNext();)
      found.insert(it.next().captured());
    return found;
  };
  for (const Message& m : messages) {
    const std::string where = m.context.toStdString() + ": \"" + m.source.toStdString() + "\"";
    if (!m.finished) {
      problems.push_back(where + " has no finished translation");
      continue;
    }
    if (placeholders(m.source) != placeholders(m.translation)) {
      problems.push_back(where + " changes its placeholders: \"" + m.translation.toStdString() +
                         "\"");
    }
    if (m.source.count(kMnemonic) != m.translation.count(kMnemonic)) {
      problems.push_back(where + " changes its mnemonic: \"" + m.translation.toStdString() + "\"");
    }
  }
  return problems;
}

class app_TranslationCatalogue : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // lupdate is the build machine's program; the Linux suite runs the
    // catalogue checks over the same sources.
    if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
            .rfind("TheBuiltTranslation", 0) != 0)
      GTEST_SKIP() << "the catalogue is checked by the build machine's lupdate (Linux suite)";
#endif
  }
};

TEST_P(app_TranslationCatalogue, EveryProgramTextHasAFinishedTranslation) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const std::vector<Message> messages =
      UpdatedCopy(QString::fromLatin1(GetParam()), kSourceDir, TranslatedFolders(), scratch);
  // The chooser, the reports, the unit's error codes and the menus are there.
  EXPECT_GT(messages.size(), 150u);
  const std::vector<std::string> problems = Problems(messages);
  EXPECT_TRUE(problems.empty()) << GetParam() << ":\n  " << ::testing::PrintToString(problems)
                                << "\n(cmake --build <build> --target update-translations, "
                                   "then translate the new texts)";
}

// The check finds a text that the sources gained after the translation was
// made, whatever way it is written there.
TEST_P(app_TranslationCatalogue, ATextAddedLaterFailsTheCheck) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString sources = scratch.filePath(QStringLiteral("src"));
  ASSERT_TRUE(QDir().mkpath(sources + QStringLiteral("/ui")));
  QFile added(sources + QStringLiteral("/ui/added.cpp"));
  ASSERT_TRUE(added.open(QIODevice::WriteOnly));
  added.write(
      "#include \"platform/translate.h\"\n"
      "std::string A() { return vardolin::Translate(\"Report\", \"A text added later\"); }\n"
      "constexpr const char* kB = VARDOLIN_TRANSLATE_NOOP(\"UnitError\", \"a meaning added "
      "later\");\n");
  added.close();
  QStringList folders;
  for (const QString& folder : TranslatedFolders()) folders << kSourceDir + u'/' + folder;
  folders << sources + QStringLiteral("/ui");
  const std::vector<std::string> problems =
      Problems(UpdatedCopy(QString::fromLatin1(GetParam()), sources, folders, scratch));
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "Report: \"A text added later\" has no finished translation",
                          "UnitError: \"a meaning added later\" has no finished translation"}));
}

// The built translation is what the program loads.
TEST_P(app_TranslationCatalogue, TheBuiltTranslationGivesTheTexts) {
  QTranslator translator;
  ASSERT_TRUE(
      translator.load(QStringLiteral("vardolin_%1").arg(QString::fromLatin1(GetParam())), kQmDir));
  for (const Message& m : ReadTs(
           kSourceDir +
           QStringLiteral("/translations/vardolin_%1.ts").arg(QString::fromLatin1(GetParam())))) {
    EXPECT_EQ(translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData()),
              m.translation)
        << m.source.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, app_TranslationCatalogue, ::testing::Values("cs", "de", "pl"),
                         [](const auto& info) { return std::string(info.param); });

TEST(app_Language, TheSettingsFilesLanguageNamesIt) {
  struct Case {
    const char* name;
    const char* language;  // "" for none
  };
  for (const Case& c : {Case{"\xC4\x8C\x65\xC5\xA1tina", "cs"}, Case{"Czech", "cs"},
                        Case{"Deutsch", "de"}, Case{"german", "de"}, Case{"Polski", "pl"},
                        Case{"English", "en"}, Case{"de_AT", "de"}, Case{"cs", "cs"}, Case{"", ""},
                        Case{"Klingon", ""}, Case{"x", ""}, Case{"de; rm -rf", ""}}) {
    const std::optional<QLocale> locale = LanguageOfName(c.name);
    if (std::string(c.language).empty()) {
      EXPECT_FALSE(locale.has_value()) << c.name;
    } else {
      ASSERT_TRUE(locale.has_value()) << c.name;
      EXPECT_EQ(locale->name().left(2).toStdString(), c.language) << c.name;
    }
  }
}

// Installed for the settings file's language, the translators reach the
// Qt parts (tr) and the plain C++ parts (Translate) alike; another language
// takes their place, and English installs none.
TEST(app_Language, InstalledTranslationsReachEveryPartAndGiveWayToTheNext) {
  QCoreApplication& app = *QCoreApplication::instance();
  EXPECT_EQ(InstallTranslations(app, "Deutsch", {kQmDir}), QStringLiteral("de"));
  EXPECT_EQ(Translate("Report", "the unit never answered"), "das Ger\xC3\xA4t hat nie geantwortet");
  EXPECT_EQ(QCoreApplication::translate("vardolin::PortChooser", "Select Port"),
            QStringLiteral("Schnittstelle w\u00e4hlen"));
  EXPECT_EQ(InstallTranslations(app, "Polski", {kQmDir}), QStringLiteral("pl"));
  EXPECT_EQ(QCoreApplication::translate("vardolin::PortChooser", "Select Port"),
            QStringLiteral("Wyb\u00f3r portu"));
  EXPECT_EQ(InstallTranslations(app, "English", {kQmDir}), QStringLiteral("en"));
  EXPECT_EQ(Translate("Report", "the unit never answered"), "the unit never answered");
  EXPECT_EQ(QCoreApplication::translate("vardolin::PortChooser", "Select Port"),
            QStringLiteral("Select Port"));
  // A language without a translation of the program's: English.
  EXPECT_EQ(InstallTranslations(app, "fr", {kQmDir}), QStringLiteral("en"));
  EXPECT_EQ(QCoreApplication::translate("vardolin::PortChooser", "Select Port"),
            QStringLiteral("Select Port"));
}

}  // namespace
}  // namespace vardolin::testing
