// SPDX-License-Identifier: AGPL-3.0-or-later
#include "children/pdf_child_reply.h"

#include "children/pdf_child_line.h"

#include <QSizeF>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorin {

namespace {

using Message = RenderChildMessage;

struct Mapping
{
    void *memory;
    size_t bytes;
    std::shared_ptr<PdfChildLine> line; ///< to the child that delivered it
    quint64 renderId; ///< of the render that delivered it
};

/// Called when the last copy of a delivered bitmap goes away: unmapped, and its memory handed
/// back to the child for a later page.
void unmapBitmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    ::munmap(mapping->memory, mapping->bytes);
    mapping->line->bitmapLetGo(mapping->renderId);
    delete mapping;
}

} // namespace

QImage PdfChildReply::mapBitmap(const Message::Reply &reply, int fd,
                                const std::shared_ptr<PdfChildLine> &line)
{
    const qint64 bytes = Message::imageBytes(reply);
    struct stat info = {};
    if (fd < 0 || bytes <= 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size < bytes)
        return {};
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK))
        return {};
    // Mapped in full and every page read once here, on the render thread: the first read of each
    // page through a new mapping costs a fault of its own (1 ms for a page's bitmap in some
    // virtual machines, even with the pages mapped in one call), which would otherwise fall on
    // the GUI thread as the texture is made.
    void *memory = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (memory == MAP_FAILED)
        return {};
    const auto *pages = static_cast<const volatile char *>(memory);
    const size_t pageBytes = size_t(::sysconf(_SC_PAGESIZE));
    for (size_t at = 0; at < size_t(bytes); at += pageBytes)
        static_cast<void>(pages[at]);
    auto *mapping = new Mapping{memory, size_t(bytes), line, reply.id};
    return QImage(static_cast<const uchar *>(memory), reply.imageSize.width(),
                  reply.imageSize.height(), reply.bytesPerLine, reply.format, unmapBitmap, mapping);
}

std::optional<RenderChildMessage::Reply>
PdfChildReply::read(const std::optional<QByteArray> &packet, quint64 id)
{
    auto reply = packet ? Message::parseReply(*packet) : std::nullopt;
    if (!reply || reply->id != id)
        return std::nullopt;
    return reply;
}

std::optional<QSizeF> PdfChildReply::pageSize(const RenderChildMessage::Reply &reply)
{
    if (reply.status != Message::Status::Done || reply.pageSize.isEmpty())
        return std::nullopt;
    return reply.pageSize;
}

} // namespace sorin
