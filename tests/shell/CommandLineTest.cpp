#include "shell/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, Placeholder)
{
    EXPECT_TRUE(ParseCommandLine("-V").version);
}
