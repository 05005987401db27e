#pragma once

// Compares one keyed field of two settings records, naming the key on a mismatch.

#include "settings/tOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>

namespace qdx::test {

inline void ExpectSameField(const tOptionKey& k, const tOptions& a, const tOptions& b)
{
    const std::string where = std::string(k.Section) + "/" + (k.Key ? k.Key : "font");
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, QString tOptions::*>)
                EXPECT_EQ((a.*member).toStdString(), (b.*member).toStdString()) << where;
            else if constexpr (std::is_same_v<M, tFont tOptions::*>) EXPECT_TRUE(a.*member == b.*member) << where;
            else EXPECT_EQ(a.*member, b.*member) << where;
        },
        k.Field);
}

}  // namespace qdx::test
