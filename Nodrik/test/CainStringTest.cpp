#include "Nodrik/CainString.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

using Nodrik::CainString;

TEST(CainStringTest, ComparesWithoutRegardToAsciiCase)
{
    EXPECT_EQ(CainString("Monday"), CainString("MONDAY"));
    EXPECT_TRUE(CainString("abc") == std::string("ABC"));
    EXPECT_TRUE(std::string("aBc") == CainString("AbC"));
    EXPECT_TRUE(CainString("abc") != std::string("abd"));
    EXPECT_TRUE(CainString("abc") != std::string("ab"));
    EXPECT_LT(CainString("apple"), CainString("BANANA"));
    EXPECT_LT(CainString("a"), CainString("B")); // byte order would put "B" first
    EXPECT_EQ(1u, CainString("xYz").find('Y'));
    EXPECT_EQ(1u, CainString("xYz").find('y'));
}

TEST(CainStringTest, WorksAsAMapKeyAndKeepsItsSpelling)
{
    std::map<CainString, int> table;
    table[CainString("Server")] = 1;
    table[CainString("SERVER")] = 2;
    EXPECT_EQ(1u, table.size());
    EXPECT_EQ(2, table.at(CainString("server")));
    EXPECT_EQ("Server", table.begin()->first.ToString());

    std::ostringstream out;
    out << CainString("MiXed");
    EXPECT_EQ("MiXed", out.str());
    EXPECT_EQ("from std", CainString(std::string("from std")).ToString());
}

} // namespace
