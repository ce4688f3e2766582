#pragma once
// The state of the keyboard's lock keys for the status bar's indicator panes. Linux keeps it in
// the keyboard LEDs that the kernel shows under /sys/class/leds ("input3::capslock" and so on,
// one set per keyboard); a lock key counts as on when any keyboard's LED of that kind is lit.
#include <filesystem>

namespace ferolin::app {

struct LockKeys {
    bool caps = false, num = false, scroll = false;
    bool operator==(const LockKeys&) const = default;
};

LockKeys readLockKeys(const std::filesystem::path& ledsDir = "/sys/class/leds");

}  // namespace ferolin::app
