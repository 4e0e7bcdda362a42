// Results files are untrusted: any bytes, taken as each of the five layouts, are loaded or
// refused with a reason, and are identified and saved back without a fault; saving is stable
// (a saved image reloads to the same bytes).

#include "core/registration.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace fw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResultsFile rf;
    rf.setRegisterDecoder(decodeRegisters); // collector records carry raw register pages

    // As they come: most sizes are refused and must leave the images alone.
    {
        auto images = std::make_unique<ThermochronImages>();
        const ThermochronImages before = *images;
        const LoadResult r = rf.loadBytes({data, size}, *images);
        if (!r.loaded() && !(*images == before)) std::abort();
    }

    for (const ResultsLayout layout : AllResultsLayouts) {
        std::vector<uint8_t> bytes(layoutSize(layout));
        std::copy_n(data, std::min(size, bytes.size()), bytes.begin());

        // Loading a file takes the record, or refuses it (no logger could have written it) with
        // a reason and leaves the images alone.
        {
            auto images = std::make_unique<ThermochronImages>();
            const ThermochronImages before = *images;
            const LoadResult checked = rf.loadBytes(bytes, *images);
            if (!checked.loaded() && (checked.message.empty() || !(*images == before)))
                std::abort();
        }

        // Whatever the verdict, every record of a layout's size is identified and saved back.
        auto images = std::make_unique<ThermochronImages>();
        const LoadResult r = rf.loadUncheckedBytes(bytes, *images);
        if (!r.loaded() || r.layout != layout || images->familyCode != layoutFamily(layout))
            std::abort();
        if (r.registration.size() != 16) std::abort();

        const int code = getType(*images);
        (void)partNumber(code);
        (void)modelName(code);
        if (isLargeFamily(code)) calcCoefficients(*images, code);

        const std::vector<uint8_t> saved = ResultsFile::recordBytes(*images);
        auto again = std::make_unique<ThermochronImages>();
        if (!rf.loadUncheckedBytes(saved, *again).loaded()) std::abort();
        if (ResultsFile::recordBytes(*again) != saved) std::abort();
        if (getType(*again) != code) std::abort();
    }
    return 0;
}
