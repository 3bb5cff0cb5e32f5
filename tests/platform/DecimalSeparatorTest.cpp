/*
 * Checks how the decimal separator is found: from a locale name, from the environment variables
 * that choose the name, and finally in two running consumers, this Qt application and the eval-cli
 * program. The first tests call the lookup directly; the later ones change the process environment
 * through LocaleEnvironment, whose destructor undoes the change after each row. The last test also
 * overwrites the application's current separator and sets it to a point when it is done.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <clocale>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/Application.h"
#include "platform/DecimalSeparator.h"
#include "platform/LocaleSettings.h"
#include "platform/ProgramFile.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

// Sets the three locale variables for the life of the object and puts the
// old values back afterwards.
class LocaleEnvironment {
  public:
    // A null pointer removes the variable, while an empty string sets it to empty;
    // EnvironmentOrder needs both cases.
    LocaleEnvironment(const char* all, const char* numeric, const char* lang) {
        Set("LC_ALL", all);
        Set("LC_NUMERIC", numeric);
        Set("LANG", lang);
    }
    ~LocaleEnvironment() {
        // An entry without a value was not set before, so it is removed again and not left behind
        // as an empty variable.
        for (const auto& [name, value] : saved) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

  private:
    // Saves the old value before changing it. Only the pointer to the name is kept, so the name
    // must outlive the object; the constructor passes string literals.
    void Set(const char* name, const char* value) {
        saved.push_back({name, qEnvironmentVariableIsSet(name)
                                   ? std::optional<QByteArray>(qgetenv(name))
                                   : std::nullopt});
        if (value == nullptr) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

bool CLibraryHasLocale(const char* name) {
    // Passing null only asks for the current name. It is copied because a later setlocale call may
    // overwrite the returned buffer, and it is needed to undo the trial below.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool has = std::setlocale(LC_NUMERIC, name) != nullptr;
    std::setlocale(LC_NUMERIC, previous.c_str());
    return has;
}

const std::string kArabicDecimalSeparator = "\xD9\xAB";  // U+066B, two bytes

// An encoding or "@" suffix does not change the answer, and a hyphen works like an underscore. The
// territory can: "ar_EG" and "ar_MA" differ. Empty, unknown and malformed names such as "_DE" fall
// back to a point.
TEST(DecimalSeparatorTest, OfLocaleNames) {
    const struct {
        int line;
        const char* locale;
        std::string separator;
    } rows[] = {
        ROW("de_DE.UTF-8", ","),
        ROW("de_DE", ","),
        ROW("de-AT", ","),
        ROW("de_CH.UTF-8", "."),
        ROW("de_US", ","),  // a territory the data lacks: the language's own
        ROW("en_US.UTF-8", "."),
        ROW("en_DE", ","),
        ROW("fr_FR.ISO-8859-1@euro", ","),
        ROW("sr_RS@latin", ","),
        ROW("fa_IR.UTF-8", kArabicDecimalSeparator),
        ROW("ar_EG", kArabicDecimalSeparator),
        ROW("ar_MA", ","),
        ROW("uz_AF", kArabicDecimalSeparator),
        ROW("C", "."),
        ROW("C.UTF-8", "."),
        ROW("POSIX", "."),
        ROW("", "."),
        ROW("xx_YY", "."),
        ROW("_DE", "."),
        ROW("1_2", "."),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        EXPECT_EQ(DecimalSeparatorOfLocale(row.locale), row.separator) << row.locale;
    }
}

// The table is a copy of the toolkit's data: every locale the toolkit knows,
// under each name a user could give it, has the toolkit's separator.
TEST(DecimalSeparatorTest, AgreesWithTheToolkitForEveryLocale) {
    int checked = 0;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const QString language = QLocale::languageToCode(locale.language());
        const QString script = QLocale::scriptToCode(locale.script());
        const QString territory = QLocale::territoryToCode(locale.territory());
        for (const QString& name :
             {language, language + "_" + territory, language + "_" + script,
              language + "_" + script + "_" + territory, language + "_" + territory + ".UTF-8",
              language + "-" + territory + "@euro"}) {
            // The expected value comes from the name and not from the locale of the loop: a
            // shortened name such as the bare language may resolve to another territory with
            // another separator.
            const std::string expected = QLocale(name).decimalPoint().toStdString();
            EXPECT_EQ(DecimalSeparatorOfLocale(name.toStdString()), expected) << name.toStdString();
            ++checked;
        }
    }
    // Keeps the test from passing on an empty or very short list of locales.
    EXPECT_GT(checked, 1000);
}

// LC_ALL comes before LC_NUMERIC, and that before LANG; an empty variable counts as unset. In the
// second row LC_ALL is "", so LC_NUMERIC decides and gives "de_DE.UTF-8". With nothing usable the
// name is "C".
TEST(DecimalSeparatorTest, EnvironmentOrder) {
    const struct {
        int line;
        const char* all;
        const char* numeric;
        const char* lang;
        const char* locale;
    } rows[] = {
        ROW("de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"),
        ROW("", "de_DE.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"),
        ROW(nullptr, "", "fa_IR.UTF-8", "fa_IR.UTF-8"),
        ROW(nullptr, nullptr, nullptr, "C"),
        ROW("", "", "", "C"),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        LocaleEnvironment environment(row.all, row.numeric, row.lang);
        EXPECT_EQ(NumericLocaleName(), row.locale);
        EXPECT_EQ(UserDecimalSeparator(), DecimalSeparatorOfLocale(row.locale)) << row.locale;
    }
}

// eval-cli prints what the evaluator's result field would show: its
// separator and the windows' are the same, also where the C library has not
// generated the locale and where the separator is more than one byte.
TEST(DecimalSeparatorTest, EvalCliAndTheWindowsAgree) {
    // eval-cli must lie in the same folder as this test program.
    const std::string cli =
        std::filesystem::path(ProgramFilePath()).parent_path().string() + "/eval-cli";
    const struct {
        int line;
        const char* locale;
        std::string separator;
    } rows[] = {
        ROW("de_DE.UTF-8", ","),
        ROW("fa_IR.UTF-8", kArabicDecimalSeparator),
        ROW("de_CH.UTF-8", "."),
        ROW("C.UTF-8", "."),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.locale);
        // Only a note in the test log; the expected separator is the same whether or not the C
        // library has the locale.
        if (CLibraryHasLocale(row.locale)) {
            std::cout << row.locale << ": the C library has this locale here\n";
        }
        LocaleEnvironment environment(row.locale, nullptr, nullptr);
        // A marker that no row expects, so a match below shows that the event really replaced it.
        SetDecimalSeparator("#");
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
        EXPECT_EQ(DecimalSeparator(), row.separator) << "the windows' separator";

        QProcess process;
        // Read while the row's LocaleEnvironment is alive, so the child process starts with the
        // same LC_ALL.
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(QString::fromStdString(cli), {"1.5*3"});
        ASSERT_TRUE(process.waitForFinished());
        // The expression is written with a point in every row; only the printed result follows the
        // locale. 1.5*3 is 4.5, so the German row expects "4,5" and a line feed.
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "4" + row.separator + "5\n");
    }
    SetDecimalSeparator(".");
}

}  // namespace
}  // namespace evalcalc
