#include "platform/host_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The host name is the one the kernel holds for this machine.
TEST(HostName, IsTheKernelsHostName) {
    std::ifstream in("/proc/sys/kernel/hostname");
    std::string kernels;
    if (!std::getline(in, kernels)) GTEST_SKIP() << "/proc/sys/kernel/hostname cannot be read";
    EXPECT_EQ(platform::HostName(), kernels);
    EXPECT_FALSE(kernels.empty());
}
