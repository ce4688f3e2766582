#pragma once
// A pseudo-terminal has no modem lines, so the simulated machines show their "system ready"
// (DSR) in the terminal's window-size record instead: the pixel width holds this marker and the
// pixel height 1 (ready) or 0 (not ready). LinePort reads it only where the device refuses the
// real modem-line request.
#include <cstdint>

namespace ferolin::machine {

inline constexpr std::uint16_t kSimulatedModemMarker = 0xD5A1;  // in ws_xpixel
inline constexpr std::uint16_t kSimulatedDsrOn = 1;             // in ws_ypixel

}  // namespace ferolin::machine
