/*
 * Checks how the scale factor is parsed from text and read from the [Settings] section of an ini
 * file, falling back to 40 when the file is missing or the key sits elsewhere, and throwing
 * ScaleFactorError for zero, negative or non-numeric values.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "plotconv/core/ScaleFactor.h"

namespace plotconv {
namespace {

TEST(ScaleFactor, TextIsReadAsAnIntegerAndZeroOrNoNumberIsRefused) {
    struct Case {
        const char* text;
        int expected;  // 0: ScaleFactorError
    } cases[] = {
        {"40", 40},    {" 25 ", 25},
        {"40abc", 40}, {"+8", 8},  // as the program converts text to an integer
        {"0", 0},      {"abc", 0},
        {"", 0},       {"-40", 0},  // no usable factor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An expected 0 means the call must throw; any other value is the result.
        if (c.expected)
            EXPECT_EQ(scaleFactorFromText(c.text), c.expected);
        else
            EXPECT_THROW(scaleFactorFromText(c.text), ScaleFactorError);
    }
}

TEST(ScaleFactor, ComesFromTheSettingsFileOrIsForty) {
    test::TempFolder folder;
    const auto file = folder.path() / "plotconv.ini";
    EXPECT_EQ(readScaleFactor(file), 40);  // no file
    struct Case {
        const char* content;
        int expected;
    } cases[] = {
        {"[General]\nScaleFactor=7\n", 40},  // another section
        {"[Settings]\nScaleFactor=80\n", 80},
        {"[Other]\nx=1\n\n[Settings]\r\nScaleFactor = \"20\"\r\n",
         20},  // as QSettings may write it
        {"[Settings]\nScaleFactor=0\n", 0},
        {"[Settings]\nScaleFactor=abc\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // The stream truncates the file, so each case reads only its own content; zero or a
        // non-number throws rather than falling back to 40.
        std::ofstream(file) << c.content;
        if (c.expected)
            EXPECT_EQ(readScaleFactor(file), c.expected);
        else
            EXPECT_THROW(readScaleFactor(file), ScaleFactorError);
    }
}

}  // namespace
}  // namespace plotconv
