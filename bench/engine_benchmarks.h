// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "bench_support.h"

class QQmlEngine;

namespace sorin::bench {

/// Open -> page count known, for books of 60 to 1,000 pages, at the engine and through the loader.
void benchOpen(const Options &options);
/// Open -> first page's bitmap ready, through the loader and render queue as a page view asks.
void benchFirstPage(const Options &options);
/// Per-page render at the reader's bitmap size against mutool draw, pdftoppm and the JPEG decode.
void benchRender(const Options &options);
/// Pages per second of the render queue with its two threads and with one.
void benchThreads(const Options &options);
/// Open -> first page, and per page after it, in a render child against in this process.
void benchChildren(const Options &options);

/// Renders `count` pages of `book` from `first` at the reader's size on this thread and prints
/// the bitmap size: a run for instruction counting (bench/run callgrind). Returns 0 on success.
int renderPages(const QString &book, int first, int count);

/// Open -> first bitmap ready through the reader's own elements (loader, page view, texture) made
/// in `engine`: ms from setting the path to the texture being ready. `renders` gets how many
/// renders the document's queue started. With a `password`, the book is found locked first, and
/// the time is from giving the password (the password dialog's Open) to the texture being ready.
double readerFirstPageMs(QQmlEngine &engine, const QString &path, int *renders,
                         const QString &password = QString());

} // namespace sorin::bench
