// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/pdf_render_budget.h"
#include "queue/pdf_page_cache.h"
#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

class QQmlEngine;

namespace sorin {

class PdfRenderChildren;

/// The rasteriser's engine-wide service: the render threads, their render children (on Linux,
/// where documents are read and rendered in walled-off child processes, two at a time, one per
/// render thread) and the page bitmap cache that every open document of one interface shares. The document loader, page view and texture elements find
/// it through their QML engine; without one registered they use a process-wide default.
class SORIN_APP_EXPORT PdfRasteriser : public QObject
{
    Q_OBJECT
public:
    /// Threads that open documents, read page sizes and render. Two: the machines the reader is
    /// built for have two cores, and each thread renders its own copy of the document (the
    /// copies' memory budget is shared among them by this count).
    static constexpr int kRenderThreads = PdfRenderBudget::kCopies;
    /// Pages the cache keeps besides the window rendered ahead: the ones just read before it, so
    /// that paging back over the last few pages shows no placeholder while the pages behind them
    /// are rendered ahead again.
    static constexpr int kPagesReadBehindTheWindow = 2;
    /// Bitmaps the cache keeps of the largest size asked for: the page in view, the pages rendered
    /// ahead around it and kPagesReadBehindTheWindow. Every bitmap kept is shared memory the
    /// reader holds besides what the render children hold, and a page further back costs one
    /// render again when the reader returns to it.
    static constexpr int kCachedBitmaps = PdfRenderOrder::kPrefetchBehind + 1
                                          + PdfRenderOrder::kPrefetchAhead
                                          + kPagesReadBehindTheWindow;
    /// The least bytes of rendered bitmaps kept for reuse, shared by all documents of the
    /// interface: kCachedBitmaps pages of a 1400 x 1000 window (about 2.3 MB each in the software
    /// renderer's format), give or take, before the first page tells the real size. It is per
    /// interface, not per document, so opening more documents does not multiply it.
    static constexpr qint64 kCacheBudgetBytes = qint64(16) << 20;
    /// ... and no further.
    static constexpr qint64 kCacheCeilingBytes = qint64(512) << 20;

    /// Where documents are read and rendered.
    enum class Isolation {
        /// In render children where the platform has them (Linux), else in this process.
        ChildProcesses,
        /// In this process, on the render threads: for a test that watches the rendering
        /// library's own failures from inside.
        ThisProcess,
    };

    explicit PdfRasteriser(QObject *parent = nullptr,
                           Isolation isolation = Isolation::ChildProcesses);
    ~PdfRasteriser() override;

    /// The service registered on `engine`, else the process-wide default.
    static PdfRasteriser *of(QQmlEngine *engine);
    /// The service for a QML object: that of its engine, else the process-wide default.
    static PdfRasteriser *forObject(const QObject *object);
    /// The process-wide default, made on first use and owned by the application object.
    static PdfRasteriser *defaultInstance();

    PdfPageCache &cache() { return m_cache; }
    /// A bitmap of `pixels` is asked for: the cache budget grows to keep kCachedBitmaps of them
    /// (it never shrinks again while the interface runs).
    void fitCacheToBitmap(QSize pixels);
    QThreadPool *threadPool() { return &m_threads; }
    /// The render children the documents' copies live in; null where documents are rendered in
    /// this process.
    std::shared_ptr<PdfRenderChildren> renderChildren() const { return m_children; }
    /// Faults memory in for the next book's first bitmaps (PdfBitmapMemory::reserve), on a render
    /// thread: for the interface to call while it waits for a book to be picked. Nothing where
    /// the books are drawn in render children, which do that for themselves.
    void reserveBitmapMemory();
    /// Starts the render children for the next book ahead (one per render thread), on a render
    /// thread: for the interface to call while it waits for a book to be picked, so that opening
    /// it does not wait for the child program to start.
    void prepareRenderChildren();

Q_SIGNALS:
    /// The service is going away: every render queue stops its work now, and the render children
    /// are killed, so that the threads are free at once to be joined.
    void closing();

private:
    QThreadPool m_threads;
    std::shared_ptr<PdfRenderChildren> m_children;
    PdfPageCache m_cache;
};

/// Registers the PDF rasteriser (its render threads and page cache) with `engine`. The host calls
/// it once, before the App library's entry point loads the interface.
SORIN_APP_EXPORT void registerPdfRasteriser(QQmlEngine &engine);

} // namespace sorin
