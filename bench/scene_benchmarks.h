// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "bench_support.h"

namespace sorin::bench {

/// How the measurements in the real interface run.
struct SceneOptions
{
    int pages = 1000; ///< memory: pages to turn through
    double rate = 1; ///< turns: page turns per second; 0 turns again as soon as a frame is drawn
    int turns = 40; ///< turns: how many
    bool spread =
            false; ///< the two-page strip turned by the mouse wheel, instead of the touch strip
};

/// Program start -> home screen drawn, and dialog returning a path -> first page drawn, in fresh
/// processes, interleaved with open -> first bitmap ready in this one.
void benchStartup(const Options &options, const SceneOptions &scene);
/// Peak memory after turning through `scene.pages` pages of the 1,000-page book against after 10,
/// each in a fresh process.
void benchMemory(const Options &options, const SceneOptions &scene);
/// The share of page turns that show the placeholder at `scene.rate` turns per second.
void benchTurns(const Options &options, const SceneOptions &scene);

/// The parts of benchStartup and benchMemory that run in the fresh processes; each prints one
/// result line. `mainNs` is when main() began, on CLOCK_MONOTONIC.
int startupChild(const Options &options, qint64 mainNs);
int memoryChild(const Options &options, const SceneOptions &scene);

} // namespace sorin::bench
