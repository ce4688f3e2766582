#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "serial/PortMap.h"

using namespace ferolin::machine;

namespace {

class PortMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("portmap-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        ::unsetenv("FEROLIN_COM3");
        ::unsetenv("FEROLIN_COM4");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path write(const std::string& text) {
        auto file = dir / "ferolin.ini";
        std::ofstream(file) << text;
        return file;
    }
    std::filesystem::path dir;
};

TEST_F(PortMapTest, EnvironmentBeforeFileBeforeDefault) {
    PortMap map;
    ASSERT_TRUE(map.load(write("[other]\n3=/dev/wrong\n"
                               "[ports]\n"
                               "; the marking station\n"
                               "COM3 = /dev/ttyUSB0\n"
                               "com4=/dev/ttyUSB1\n"
                               "5=/dev/ttyACM0\n"
                               "0=/dev/never\n"
                               "257=/dev/never\n"
                               "not a line\n")));
    ::setenv("FEROLIN_COM3", "/dev/pts/7", 1);
    ::setenv("FEROLIN_COM4", "", 1);  // empty: not set

    EXPECT_EQ(map.devicePath(3), "/dev/pts/7");
    EXPECT_EQ(map.devicePath(4), "/dev/ttyUSB1");
    EXPECT_EQ(map.devicePath(5), "/dev/ttyACM0");
    EXPECT_EQ(map.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(map.devicePath(256), "/dev/ttyS255");
    EXPECT_EQ(map.devicePath(0), std::nullopt);
    EXPECT_EQ(map.devicePath(257), std::nullopt);

    map.setUseEnvironment(false);
    EXPECT_EQ(map.devicePath(3), "/dev/ttyUSB0");
}

TEST_F(PortMapTest, DefaultPattern) {
    PortMap map;
    ASSERT_TRUE(map.load(write("[PORTS]\ndefault=/dev/ttyUSB{n-1}\n2=/dev/ttyS1\n")));
    map.setUseEnvironment(false);
    EXPECT_EQ(map.devicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(map.devicePath(2), "/dev/ttyS1");
    EXPECT_EQ(map.devicePath(12), "/dev/ttyUSB11");

    PortMap listedOnly;
    ASSERT_TRUE(listedOnly.load(write("[ports]\ndefault=\n7={n}\n")));
    listedOnly.setUseEnvironment(false);
    EXPECT_EQ(listedOnly.devicePath(1), std::nullopt);
    EXPECT_EQ(listedOnly.devicePath(7), "{n}");  // patterns are for the default only
}

TEST_F(PortMapTest, MissingFileIsEmptyMap) {
    PortMap map;
    EXPECT_TRUE(map.load(dir / "absent.ini"));
    map.setUseEnvironment(false);
    EXPECT_EQ(map.devicePath(3), "/dev/ttyS2");
}

}  // namespace
