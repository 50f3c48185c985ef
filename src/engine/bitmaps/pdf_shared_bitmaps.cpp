// SPDX-License-Identifier: AGPL-3.0-or-later
#include "bitmaps/pdf_shared_bitmaps.h"

#include "bitmaps/pdf_bitmap_bytes.h"
#include "bitmaps/pdf_block_pool.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#define SORIN_SHARED_BITMAPS 1
#endif

namespace sorin::PdfSharedBitmaps {

#ifdef SORIN_SHARED_BITMAPS

namespace {

struct File
{
    int fd = -1;
    size_t bytes = 0;
    bool sealed = false;
    /// Mapped here, every page touched: writing a page through a mapping made just before costs a
    /// fault of its own even when the file has the page (5 us a page in some virtual machines,
    /// 3 ms for a page's bitmap), so a file kept for the next bitmap is mapped ahead. Null: not
    /// mapped.
    void *memory = nullptr;
};

/// A bitmap of this process, mapped from its file.
struct Live
{
    File file;
    quint64 id = 0; ///< handed over under this id; 0: not handed over
    bool givenBack = false; ///< given back while still mapped here
};

struct Awaited
{
    quint64 id;
    File file; ///< not mapped here: the reader's mapping alone counts its memory
};

std::mutex g_mutex;
std::map<const void *, Live *> g_live; ///< by memory
std::deque<Awaited> g_awaited; ///< oldest first
/// The given-back and spare files, up to keepAtMost's bound, and the reserve beside it (not
/// sealed: shrunk to the bitmap cut from it).
PdfBlockPool<File> g_pool(size_t(kKeptBytes), PdfBlockPool<File>::Reserve::Beside);
size_t g_lastHandedOverBytes = 0; ///< for warmUp's spare, which takes it
size_t g_lastPageBytes = 0; ///< the byte size of the bitmap last handed over

constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

/// Maps `file` and writes to every page of it, unless it is mapped already. False when it cannot
/// be mapped.
bool mapAndTouch(File &file)
{
    if (file.memory)
        return true;
    void *memory = mmap(nullptr, file.bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                        file.fd, 0);
    if (memory == MAP_FAILED)
        return false;
    PdfBitmapBytes::touchPages(memory, file.bytes);
    file.memory = memory;
    return true;
}

void unmap(File &file)
{
    if (file.memory)
        munmap(file.memory, file.bytes);
    file.memory = nullptr;
}

void closeFile(File &file)
{
    unmap(file);
    ::close(file.fd);
    file = {};
}

/// A new file of `bytes`, mapped and touched; unsealed. Empty when it cannot be had.
File makeFile(size_t bytes)
{
    File file;
    file.fd = memfd_create("sorin-bitmap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file.fd < 0)
        return {};
    file.bytes = bytes;
    if (ftruncate(file.fd, off_t(bytes)) != 0 || !mapAndTouch(file)) {
        closeFile(file);
        return {};
    }
    return file;
}

bool seal(File &file)
{
    if (!file.sealed && fcntl(file.fd, F_ADD_SEALS, kSeals) == 0)
        file.sealed = true;
    return file.sealed;
}

/// Keeps `file` for a later bitmap of its size while there is room, else closes it. Called with
/// g_mutex held.
void keep(File file)
{
    if (std::optional<File> over = g_pool.giveBack(file))
        closeFile(*over);
}

/// A kept file of `bytes`, or the reserve shrunk to `bytes`, taken out; empty when neither has
/// one. Called with g_mutex held.
File takeFile(size_t bytes)
{
    // The whole reserve goes to the bitmap cut from it.
    const auto shrink = [](File &reserve, size_t wanted) -> std::optional<File> {
        File file = std::exchange(reserve, File{});
        // The pages past the bitmap leave the mapping before they leave the file.
        const size_t mapped = PdfBitmapBytes::wholePages(wanted);
        if (file.memory && mapped < file.bytes)
            munmap(static_cast<char *>(file.memory) + mapped, file.bytes - mapped);
        file.bytes = wanted;
        if (ftruncate(file.fd, off_t(wanted)) != 0) {
            closeFile(file);
            return std::nullopt;
        }
        return file;
    };
    return g_pool.take(bytes, shrink).value_or(File{});
}

/// Called when the last copy of a bitmap made by allocate() goes away: its file is closed, or
/// held (unmapped) for its return once handed over, or kept (mapped) when already given back.
void letGo(void *info)
{
    auto *live = static_cast<Live *>(info);
    {
        std::lock_guard lock(g_mutex);
        g_live.erase(live->file.memory);
        if (live->id == 0) {
            closeFile(live->file);
        } else if (live->givenBack) {
            keep(live->file);
        } else {
            unmap(live->file);
            g_awaited.push_back({live->id, live->file});
            if (g_awaited.size() > size_t(kAwaitedFiles)) {
                closeFile(g_awaited.front().file);
                g_awaited.pop_front();
            }
        }
    }
    delete live;
}

} // namespace

QImage allocate(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const qsizetype rowBytes = PdfBitmapBytes::bytesPerLine(size.width(), format);
    const size_t bytes = size_t(rowBytes) * size_t(size.height());

    File file;
    {
        std::lock_guard lock(g_mutex);
        file = takeFile(bytes);
    }
    if (file.fd < 0)
        file = makeFile(bytes);
    // Sealed whatever its way here, so that the reader may map it safely: a file that can shrink
    // would fault the reader reading past its end.
    if (file.fd < 0 || !seal(file) || !mapAndTouch(file)) {
        if (file.fd >= 0)
            closeFile(file);
        return {};
    }
    auto *live = new Live{file};
    {
        std::lock_guard lock(g_mutex);
        g_live[file.memory] = live;
    }
    return QImage(static_cast<uchar *>(file.memory), size.width(), size.height(), rowBytes, format,
                  letGo, live);
}

int fileOf(const QImage &bitmap)
{
    std::lock_guard lock(g_mutex);
    const auto found = g_live.find(bitmap.constBits());
    return found == g_live.end() ? -1 : found->second->file.fd;
}

int handOver(const QImage &bitmap, quint64 id)
{
    std::lock_guard lock(g_mutex);
    const auto found = g_live.find(bitmap.constBits());
    if (found == g_live.end() || id == 0)
        return -1;
    found->second->id = id;
    g_lastHandedOverBytes = found->second->file.bytes;
    g_lastPageBytes = found->second->file.bytes;
    return found->second->file.fd;
}

void givenBack(quint64 id)
{
    if (id == 0)
        return;
    std::lock_guard lock(g_mutex);
    for (auto it = g_awaited.begin(); it != g_awaited.end(); ++it) {
        if (it->id == id) {
            keep(it->file);
            g_awaited.erase(it);
            return;
        }
    }
    // Given back before this process let go of it (the reply had only just gone): kept once it does.
    for (auto &[memory, live] : g_live) {
        if (live->id == id)
            live->givenBack = true;
    }
}

void reserve(qsizetype bytes)
{
    {
        std::lock_guard lock(g_mutex);
        if (g_pool.hasReserve() || bytes <= 0)
            return;
    }
    File file = makeFile(size_t(bytes));
    if (file.fd < 0)
        return;
    std::lock_guard lock(g_mutex);
    if (std::optional<File> refused = g_pool.setReserve(file))
        closeFile(*refused);
}

void warmUp()
{
    // The kept files that came back unmapped, taken out to be mapped without the lock held.
    std::vector<File> cold;
    size_t spareBytes = 0;
    size_t budget = 0;
    {
        std::lock_guard lock(g_mutex);
        budget = g_pool.budget();
        spareBytes = std::exchange(g_lastHandedOverBytes, 0);
        if (g_pool.holds(spareBytes))
            spareBytes = 0;
        cold = g_pool.takeAll([](const File &file) { return !file.memory; });
    }
    for (File &file : cold) {
        if (!mapAndTouch(file))
            closeFile(file);
    }
    File spare;
    if (spareBytes > 0 && spareBytes <= budget) {
        spare = makeFile(spareBytes);
        if (spare.fd >= 0 && !seal(spare))
            closeFile(spare);
    }
    std::lock_guard lock(g_mutex);
    // The spare before the given-back files, which are then taken first.
    if (spare.fd >= 0)
        keep(spare);
    for (const File &file : cold) {
        if (file.fd >= 0)
            keep(file);
    }
}

void keepAtMost(qsizetype bytes)
{
    std::vector<File> closed;
    {
        std::lock_guard lock(g_mutex);
        closed = g_pool.setBudget(size_t(std::clamp(bytes, qsizetype(0), kKeptBytes)));
    }
    for (File &file : closed)
        closeFile(file);
}

void closeKeptButOne()
{
    std::vector<File> closed;
    {
        std::lock_guard lock(g_mutex);
        closed = g_pool.takeEverything();
        // The latest of the last page's size stays (not the reserve, unsealed).
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            if (it->sealed && it->bytes == g_lastPageBytes && !g_pool.giveBack(*it)) {
                closed.erase(std::next(it).base());
                break;
            }
        }
    }
    for (File &file : closed)
        closeFile(file);
}

qsizetype keptBytes()
{
    std::lock_guard lock(g_mutex);
    return qsizetype(g_pool.keptBytes());
}

qsizetype reservedBytes()
{
    std::lock_guard lock(g_mutex);
    return qsizetype(g_pool.reservedBytes());
}

int awaitedFiles()
{
    std::lock_guard lock(g_mutex);
    return int(g_awaited.size());
}

#else

QImage allocate(QSize, QImage::Format)
{
    return {};
}
int fileOf(const QImage &)
{
    return -1;
}
int handOver(const QImage &, quint64)
{
    return -1;
}
void givenBack(quint64) { }
void reserve(qsizetype) { }
void warmUp() { }
void keepAtMost(qsizetype) { }
void closeKeptButOne() { }
qsizetype keptBytes()
{
    return 0;
}
qsizetype reservedBytes()
{
    return 0;
}
int awaitedFiles()
{
    return 0;
}

#endif

} // namespace sorin::PdfSharedBitmaps
