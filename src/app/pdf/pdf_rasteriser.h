// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "pdf/pdf_page_cache.h"
#include "sorin_app_export.h"

#include <QObject>
#include <QThreadPool>

class QQmlEngine;

namespace sorin {

/// The rasteriser's engine-wide service: the render threads and the page bitmap cache that every
/// open document of one interface shares. The document loader, page view and texture elements find
/// it through their QML engine; without one registered they use a process-wide default.
class SORIN_APP_EXPORT PdfRasteriser : public QObject
{
    Q_OBJECT
public:
    /// Threads that open documents, read page sizes and render. Two: the machines the reader is
    /// built for have two cores, and each thread renders its own copy of the document.
    static constexpr int kRenderThreads = 2;
    /// Bytes of rendered bitmaps kept for reuse, shared by all documents of the interface. An A4
    /// page at the reader's resolution is 4 MB, a colour scan about 7 MB and a greyscale scan
    /// 1.75 MB: this keeps the pages in view and the prefetched neighbours of a spread even in
    /// colour (nine scans), and a stretch of recently read pages, so paging back and forth does
    /// not render again, while memory stays flat over a thousand pages read one after the other.
    /// It is per interface, not per document, so opening more documents does not multiply it.
    static constexpr qint64 kCacheBudgetBytes = qint64(64) << 20;

    explicit PdfRasteriser(QObject *parent = nullptr);
    ~PdfRasteriser() override;

    /// The service registered on `engine`, else the process-wide default.
    static PdfRasteriser *of(QQmlEngine *engine);
    /// The service for a QML object: that of its engine, else the process-wide default.
    static PdfRasteriser *forObject(const QObject *object);
    /// The process-wide default, made on first use and owned by the application object.
    static PdfRasteriser *defaultInstance();

    PdfPageCache &cache() { return m_cache; }
    /// Views render at `density` device pixels per logical pixel: every bitmap has density²
    /// times the pixels, so the cache budget grows by as much, to keep as many pages (it never
    /// shrinks again while the interface runs).
    void fitCacheToDensity(qreal density);
    QThreadPool *threadPool() { return &m_threads; }

Q_SIGNALS:
    /// The service is going away: every render queue stops its work now, so that the threads are
    /// free before they are joined.
    void closing();

private:
    QThreadPool m_threads;
    PdfPageCache m_cache;
};

/// Registers the PDF rasteriser (its render threads and page cache) with `engine`. The host calls
/// it once, before the App library's entry point loads the interface.
SORIN_APP_EXPORT void registerPdfRasteriser(QQmlEngine &engine);

} // namespace sorin
