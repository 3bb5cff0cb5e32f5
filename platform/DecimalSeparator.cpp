#include "platform/DecimalSeparator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace evalcalc {

namespace {

struct TableRow {
    std::string_view locale;
    std::string_view separator;
};

// Rows sorted by locale key: "language", "language_Script",
// "language_TERRITORY" and "language_Script_TERRITORY". A key appears only
// where its separator differs from what the shorter keys would give.
constexpr TableRow kTable[] = {
#include "platform/DecimalSeparatorTable.inc"
};

constexpr std::string_view kDefaultSeparator = ".";

bool IsLetters(std::string_view field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool IsDigits(std::string_view field) {
    return !field.empty() &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string Uppered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

const TableRow* Find(const std::string& key) {
    const auto row = std::lower_bound(
        std::begin(kTable), std::end(kTable), key,
        [](const TableRow& r, const std::string& k) { return r.locale < std::string_view(k); });
    return row != std::end(kTable) && row->locale == key ? row : nullptr;
}

#if defined(_WIN32)
// The separator of the user's own settings (Region, Additional settings),
// which may have been changed from the locale's. Taken only when it is one
// that some locale of the table has, as the engine accepts those; anything
// else (a letter, two characters, none) gives the default.
std::string WindowsUserSeparator() {
    wchar_t wide[8] = {};
    const int wideLength = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, wide,
                                             static_cast<int>(std::size(wide)));
    if (wideLength <= 1) {
        return std::string(kDefaultSeparator);
    }
    char text[32] = {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, wideLength - 1, text,
                                             static_cast<int>(sizeof text), nullptr, nullptr);
    const std::string_view separator(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    const bool known = std::any_of(std::begin(kTable), std::end(kTable),
                                   [&](const TableRow& row) { return row.separator == separator; });
    return known ? std::string(separator) : std::string(kDefaultSeparator);
}
#endif

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string DecimalSeparatorOfLocale(std::string_view localeName) {
    // "sr_RS.UTF-8@latin": the codeset and the modifier say nothing about
    // numbers.
    localeName = localeName.substr(0, localeName.find_first_of(".@"));
    std::string_view fields[3];
    std::size_t count = 0;
    while (!localeName.empty() && count < std::size(fields)) {
        const std::size_t end = localeName.find_first_of("_-");
        fields[count++] = localeName.substr(0, end);
        localeName =
            end == std::string_view::npos ? std::string_view() : localeName.substr(end + 1);
    }
    if (count == 0 || !IsLetters(fields[0])) {
        return std::string(kDefaultSeparator);
    }
    const std::string language = Lowered(fields[0]);
    std::string script;
    std::string territory;
    for (std::size_t i = 1; i < count; ++i) {
        if (fields[i].size() == 4 && IsLetters(fields[i]) && script.empty() && territory.empty()) {
            script = Uppered(fields[i].substr(0, 1)) + Lowered(fields[i].substr(1));
        } else if ((fields[i].size() == 2 && IsLetters(fields[i])) ||
                   (fields[i].size() == 3 && IsDigits(fields[i]))) {
            territory = Uppered(fields[i]);
        }
    }
    std::string keys[4];
    std::size_t keyCount = 0;
    if (!script.empty() && !territory.empty()) {
        keys[keyCount++] = language + "_" + script + "_" + territory;
    }
    if (!territory.empty()) {
        keys[keyCount++] = language + "_" + territory;
    }
    if (!script.empty()) {
        keys[keyCount++] = language + "_" + script;
    }
    keys[keyCount++] = language;
    for (std::size_t i = 0; i < keyCount; ++i) {
        if (const TableRow* row = Find(keys[i])) {
            return std::string(row->separator);
        }
    }
    return std::string(kDefaultSeparator);
}

std::string NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        std::string value = EnvironmentValue(variable);
        if (!value.empty()) {
            return value;
        }
    }
    return "C";
}

std::string UserDecimalSeparator() {
#if defined(_WIN32)
    // Windows programs take it from the user's settings; the environment
    // names no locale there.
    return WindowsUserSeparator();
#else
    return DecimalSeparatorOfLocale(NumericLocaleName());
#endif
}

}  // namespace evalcalc
