// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/running_platform.h"

namespace sorin {

// Picks the platform at compile time from Qt's target macros; a target matching none counts as
// Linux.
RunningPlatform::Kind RunningPlatform::current()
{
#if defined(Q_OS_MACOS)
    return MacOS;
#elif defined(Q_OS_WIN)
    return Windows;
#elif defined(Q_OS_ANDROID)
    return Android;
#elif defined(Q_OS_IOS)
    return IOS;
#else
    return Linux;
#endif
}

} // namespace sorin
