#pragma once

#include <string>
#include <string_view>

// The user's decimal separator: one rule for every program, the windows and
// eval-cli alike, with no toolkit and no C library locale behind it. The
// locale name comes from the environment as POSIX orders it (LC_ALL, then
// LC_NUMERIC, then LANG; an empty variable counts as unset), and the
// separator from the locale data that the windows' toolkit carries, copied
// into a table here. So it does not matter whether the C library has that
// locale installed: LC_ALL=de_DE.UTF-8 gives "," on every machine.
namespace evalcalc {

// The separator of a locale name such as "de_DE.UTF-8", "fa_IR", "sr_RS@latin"
// or "de-AT", as UTF-8 text ("٫" for Persian is two bytes). A codeset and a
// modifier are ignored; a territory the table does not know falls back to
// the language's own; an unknown language, "C", "POSIX" and "" give ".".
std::string DecimalSeparatorOfLocale(std::string_view localeName);

// The separator of the locale that the environment names now; on Windows
// the one of the user's regional settings (GetLocaleInfoEx).
std::string UserDecimalSeparator();

// The locale name that the environment gives numbers ("C" when none).
std::string NumericLocaleName();

}  // namespace evalcalc
