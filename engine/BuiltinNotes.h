#pragma once

#include <span>
#include <string_view>

namespace evalcalc {

// What each built-in name does, for people: its argument, its meaning and
// an example, one row per row of the table of built-in names, in its order.
struct BuiltinNote {
    std::string_view name;
    std::string_view argument;
    std::string_view meaning;
    std::string_view example;
};

std::span<const BuiltinNote> BuiltinNotes();

}  // namespace evalcalc
