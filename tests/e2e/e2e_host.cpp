// SPDX-License-Identifier: AGPL-3.0-or-later
// The host program for the end-to-end tests of the layouts that this machine does not run:
// sorin-reader's start-up, with the running platform chosen by the test. Every other service is
// the real one, the Linux dialog program included, so the test answers the file dialog the way it
// does for sorin-reader.
//
//   sorin-e2e-host [--running-platform linux|macos|windows]

#include "main.h"

#include <cstring>

using namespace sorin;

namespace {
RunningPlatform::Kind platformNamed(const char *name)
{
    if (std::strcmp(name, "macos") == 0)
        return RunningPlatform::MacOS;
    if (std::strcmp(name, "windows") == 0)
        return RunningPlatform::Windows;
    return RunningPlatform::Linux;
}
} // namespace

int main(int argc, char *argv[])
{
    // Read before the application exists, which takes Qt's own options and leaves this one.
    StartOptions options;
    options.runningPlatform = RunningPlatform::Linux;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--running-platform") == 0)
            options.runningPlatform = platformNamed(argv[i + 1]);
    }
    return runReader(argc, argv, options);
}
