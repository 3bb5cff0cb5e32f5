#pragma once

#include <gtest/gtest.h>

// Table rows that know their own source line, so that a failing row can be
// found without counting. The row's type begins with `int line`;
// ROW(a, b, c) writes {__LINE__, a, b, c}, and the check names the row with
// TRACE_ROW(row), which adds "file:line: table row" to every failure it sees.
#define ROW(...) \
    { __LINE__, __VA_ARGS__ }
#define TRACE_ROW(row) const ::testing::ScopedTrace rowTrace(__FILE__, (row).line, "table row")
