// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace sorin {

class PdfRenderCookie;

/// One copy of an open document that a render thread works on: the document in this process
/// (PdfEngineDocument), or its copy in a render child process, which the rendering library cannot
/// take down with it. Used by one thread at a time.
class SORIN_ENGINE_EXPORT PdfDocumentCopy
{
public:
    virtual ~PdfDocumentCopy() = default;

    virtual int pageCount() const = 0;
    /// The size in points of the page at 0-based `pageIndex`, or nothing when the page cannot be
    /// loaded or has no usable size.
    virtual std::optional<QSizeF> readPageSize(int pageIndex) = 0;
    /// The page at 0-based `pageIndex` stretched to `pixelSize` (only `region` of it, when not
    /// null), in `format` (Format_Invalid: as the rendering library gives it); a null image when
    /// it cannot be rendered or `cookie` was aborted.
    virtual QImage renderPage(int pageIndex, QSize pixelSize, bool antialias, QRect region,
                              QImage::Format format, PdfRenderCookie *cookie) = 0;
    /// Whether the last page size or render failed for want of memory (see
    /// PdfEngineDocument::ranOutOfMemory).
    virtual bool ranOutOfMemory() const = 0;
    /// Whether the copy can no longer be used: its process ended or was ended (it crashed, or
    /// overran its time). The work it was doing failed; the copy is opened afresh for the next.
    virtual bool isLost() const { return false; }

    /// Whether readPageTree would read anything.
    virtual bool needsPageTree() const = 0;
    /// Reads where every page of the book lies, so that a jump far into it later does not wait.
    virtual void readPageTree() = 0;
};

} // namespace sorin
