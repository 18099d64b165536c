#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// A row of a table of test cases: its name says what the row is, in the
// test's name and in its failure messages.
struct NamedRow {
    const char *name;
};

inline std::ostream &operator<<(std::ostream &out, const NamedRow &row) { return out << row.name; }

// A row's description as a test name: its words run together, each one
// capitalised ("network mode, no role" gives "NetworkModeNoRole").
std::string testNameOf(const char *description);

template <class Row>
std::string rowName(const testing::TestParamInfo<Row> &info)
{
    return testNameOf(info.param.name);
}
