#include "engine/Builtins.h"

#include <algorithm>

namespace evalcalc {

std::span<const Builtin> BuiltinTable() { return {}; }

const Builtin* FindBuiltin(std::string_view name) {
    const auto table = BuiltinTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Builtin& row) { return row.name == name; });
    return found == table.end() ? nullptr : &*found;
}

}  // namespace evalcalc
