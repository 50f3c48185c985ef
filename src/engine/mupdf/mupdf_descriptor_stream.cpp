// SPDX-License-Identifier: AGPL-3.0-or-later
#include "mupdf/mupdf_descriptor_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sorin {

namespace {

/// The read buffer of one stream: as large as MuPDF's own file streams use.
constexpr size_t kBufferBytes = 8192;

struct DescriptorState
{
    int fd;
    int64_t position; ///< of the next byte read into the buffer
    int64_t size;
    unsigned char buffer[kBufferBytes];
};

int nextBytes(fz_context *ctx, fz_stream *stm, size_t)
{
    auto *state = static_cast<DescriptorState *>(stm->state);
    ssize_t n;
    do {
        n = ::pread(state->fd, state->buffer, sizeof state->buffer, off_t(state->position));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", strerror(errno));
    // The file ends before the length it had when it was opened: it was cut short since. What
    // follows is not the document's, and must not read as its end (a page drawn blank).
    if (n == 0 && state->position < state->size)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the file has become shorter since it was opened");
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    state->position += n;
    stm->pos = state->position;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

void seekTo(fz_context *ctx, fz_stream *stm, int64_t offset, int whence)
{
    auto *state = static_cast<DescriptorState *>(stm->state);
    const int64_t base = whence == SEEK_END ? state->size : whence == SEEK_CUR ? stm->pos : 0;
    const int64_t target = base + offset;
    if (target < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    state->position = target;
    stm->pos = target;
    stm->rp = stm->wp = state->buffer;
}

void dropState(fz_context *ctx, void *state)
{
    fz_free(ctx, state);
}

} // namespace

namespace MuPdfDescriptorStream {

fz_stream *open(fz_context *ctx, int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot find the file's size");
    auto *state = fz_malloc_struct(ctx, DescriptorState);
    state->fd = fd;
    state->size = info.st_size;
    fz_stream *stm = fz_new_stream(ctx, state, nextBytes, dropState);
    stm->seek = seekTo;
    return stm;
}

} // namespace MuPdfDescriptorStream

} // namespace sorin
