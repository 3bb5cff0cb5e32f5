#pragma once

namespace evalcalc {}  // namespace evalcalc
