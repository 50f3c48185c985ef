// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/mupdf_common.h"

namespace sorin {

/// The context MuPDF runs in: its allocator (bounded, and failing for a cancelled render), its
/// locks and its resource store, shared by every open document.
namespace MuPdfContext {

/// The context every document's own context is cloned from (the clones share its store, glyph
/// cache and locks); made once and kept for the life of the process. Null if MuPDF cannot start.
fz_context *base();

/// The most the store keeps, from the moment base() makes it: called before that, or it does
/// nothing.
void setStoreLimit(std::size_t bytes);

/// Drops all that the store holds and nothing else holds (decoded pictures, fonts and parsed
/// objects no render uses now); the limit stays. Does nothing before base() has made the store.
void emptyStore();

/// How many allocations MuPDF was refused on this thread for want of memory (the shared limit, or
/// the system's), not counting those failed on purpose for a cancelled render.
std::size_t allocationsRefused();
/// How many pictures MuPDF drew on this thread with their data cut short: the rest of their
/// samples zero.
std::size_t picturesPadded();
/// How many JPEG 2000 pictures MuPDF could not decode on this thread (broken data, or its
/// decoder, which takes memory of its own, out of it).
std::size_t picturesUndecoded();
/// How many times a picture's decoder on this thread said it had no memory for the picture: the
/// JPEG 2000 decoder, which allocates outside MuPDF's count (within the process's own limit).
std::size_t decodersOutOfMemory();

/// Ties this thread's allocations to a render's abort flag while the render runs: once the render
/// is cancelled, MuPDF's allocations on this thread fail.
class CancellableAllocations
{
public:
    CancellableAllocations(int *abortFlag, pdf_document *document);
    ~CancellableAllocations();
    CancellableAllocations(const CancellableAllocations &) = delete;
    CancellableAllocations &operator=(const CancellableAllocations &) = delete;

private:
    int *m_previousFlag;
    pdf_document *m_previousDocument;
};

} // namespace MuPdfContext

} // namespace sorin
