// Settings file access against small fixture files.
#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::TempHome;

TEST(ConfigXML, ReadsShippedPort)
{
    TempHome home;
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));
    int port = 0;
    EXPECT_TRUE(cfg.ReadInt("Global", "port", "num", &port, 1));
    EXPECT_EQ(4869, port);
}
