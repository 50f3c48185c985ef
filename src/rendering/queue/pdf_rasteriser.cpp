// SPDX-License-Identifier: AGPL-3.0-or-later
#include "queue/pdf_rasteriser.h"

#include "bitmaps/pdf_bitmap_memory.h"
#include "children/pdf_render_children.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

// Rendering hostile pages recurses deeply inside the rendering library; some platforms give
// secondary threads only 512 KB of stack.
constexpr uint kRenderThreadStack = 8u << 20;

// Page bitmaps and decoded pictures are blocks of megabytes that come and go with every page.
// glibc's allocator raises its threshold for serving blocks from the operating system after the
// first such block is freed, and from then on keeps them in its heaps, where pages of different
// sizes fragment it: memory grows page after page through a long book. Blocks from 1 MB up are
// always taken from and given back to the system instead (the bitmaps the reader reuses are kept
// by PdfBitmapMemory, not by the allocator).
constexpr int kLargeBlockBytes = 1 << 20;

void returnLargeBlocksToTheSystem()
{
#if defined(__GLIBC__)
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
        mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

} // namespace

PdfRasteriser::PdfRasteriser(QObject *parent, Isolation isolation)
    : QObject(parent), m_cache(kCacheBudgetBytes)
{
    returnLargeBlocksToTheSystem();
    m_threads.setMaxThreadCount(kRenderThreads);
    m_threads.setStackSize(kRenderThreadStack);
    m_threads.setObjectName(u"PdfRenderThreads"_s);
#if defined(Q_OS_LINUX)
    // A child dies with the thread that started it (PR_SET_PDEATHSIG follows the thread): the
    // render threads are kept for the service's lifetime.
    m_threads.setExpiryTimeout(-1);
    if (isolation == Isolation::ChildProcesses)
        m_children = std::make_shared<PdfRenderChildren>();
#else
    Q_UNUSED(isolation);
#endif
}

void PdfRasteriser::fitCacheToBitmap(QSize pixels)
{
    if (pixels.isEmpty())
        return;
    // Four bytes a pixel: the formats the views draw (RGB32, RGBA), greyscale scans less.
    const qint64 bitmapBytes = qint64(pixels.width()) * pixels.height() * 4;
    const qint64 budget = std::min(kCacheCeilingBytes, bitmapBytes * kCachedBitmaps);
    if (budget > m_cache.budgetBytes())
        m_cache.setBudgetBytes(budget);
}

void PdfRasteriser::reserveBitmapMemory()
{
    // Render children draw in memory of their own, which they fault in while they wait.
    if (m_children)
        return;
    if (PdfBitmapMemory::reservedBytes() == 0)
        m_threads.start([] { PdfBitmapMemory::reserve(PdfBitmapMemory::kReserveBytes); });
}

void PdfRasteriser::prepareRenderChildren()
{
    if (m_children)
        m_threads.start([children = m_children] { children->prepare(kRenderThreads); });
}

PdfRasteriser::~PdfRasteriser()
{
    Q_EMIT closing();
    // A render thread waiting on a child's render returns the moment its child is killed.
    if (m_children)
        m_children->endAll();
    m_threads.waitForDone();
}

PdfRasteriser *PdfRasteriser::of(QQmlEngine *engine)
{
    if (engine) {
        if (auto *service =
                    engine->findChild<PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly))
            return service;
    }
    return defaultInstance();
}

PdfRasteriser *PdfRasteriser::forObject(const QObject *object)
{
    return of(object ? qmlEngine(object) : nullptr);
}

PdfRasteriser *PdfRasteriser::defaultInstance()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "PdfRasteriser", "the rasteriser needs an application object");
    if (auto *service = app->findChild<PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly))
        return service;
    return new PdfRasteriser(app);
}

void registerPdfRasteriser(QQmlEngine &engine)
{
    if (!engine.findChild<PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly))
        new PdfRasteriser(&engine);
}

} // namespace sorin
