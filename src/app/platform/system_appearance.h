#pragma once

#include "appearance.h"

namespace sorin {

/// The real platform appearance of the machine the program runs on.
Appearance *createSystemAppearance(QObject *parent = nullptr);

} // namespace sorin
