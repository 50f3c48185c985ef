// SPDX-License-Identifier: AGPL-3.0-or-later
// libFuzzer's entry point for one target; SORIN_FUZZ_TARGET is its name in fuzz_targets.h.
#include "fuzz_targets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString target = QString::fromLatin1(SORIN_FUZZ_TARGET);
    if (!sorin::fuzz::run(target, data, size))
        std::abort();
    return 0;
}
