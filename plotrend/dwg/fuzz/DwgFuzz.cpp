// libFuzzer entry for the DWG reader: any input must end in a file or an error, never a crash.
// Built with -DFEROLIN_FUZZ=ON and clang; seed it with the sample drawings, e.g.
//   dwg_fuzz -max_total_time=60 corpus/ ../shared/testdata/drawings/dwg-samples/
#include "plotrend/dwg/DwgFile.h"
#include "plotrend/dwg/DwgInternal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The security section of protected drawings, straight from the input: it is rare among
    // mutated drawings.
    plotrend::dwg::DwgSecurity security;
    plotrend::dwg::detail::readSecuritySection({data, size}, security);

    plotrend::dwg::DwgReadResult r = plotrend::dwg::readDwg({data, size});
    if (r.passwordRequired && r.security) {
        // The encrypted sections through a key that turns them into noise, as a wrong key would.
        r = plotrend::dwg::readDwg({data, size}, [](uint8_t* page, size_t length) {
            for (size_t i = 0; i < length; ++i) page[i] = static_cast<uint8_t>(page[i] ^ (0x5A + i));
            return true;
        });
    }
    if (r.file) {
        // Walk what was read so a half-filled record would show up under the sanitizers.
        size_t n = 0;
        for (const auto& [handle, object] : r.file->objects) n += object.reactors.size() + (object.parsed ? 1 : 0);
        (void)n;
    }
    return 0;
}
