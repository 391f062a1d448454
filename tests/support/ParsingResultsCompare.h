#pragma once
// Two checks of the same input that must agree field by field (and on the effort they took).

#include "diParser.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectSameCheck(const TParsingResults &a, int effortA, const TParsingResults &b, int effortB,
                            const std::string &where)
{
    EXPECT_EQ(a.Result, b.Result) << where;
    EXPECT_EQ(a.InputPos, b.InputPos) << where;
    EXPECT_EQ(a.SyntaxPos, b.SyntaxPos) << where;
    EXPECT_EQ(a.Suggestion, b.Suggestion) << where;
    EXPECT_EQ(a.NoTerminalIndex, b.NoTerminalIndex) << where;
    EXPECT_EQ(a.MaxInputPos, b.MaxInputPos) << where;
    EXPECT_EQ(a.LastResult, b.LastResult) << where;
    EXPECT_EQ(effortA, effortB) << where;
}
