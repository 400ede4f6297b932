// One libFuzzer program per target: FUZZ_TARGET names the function (see fuzz_targets.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    FUZZ_TARGET(bytes, count);
    return 0;
}
