// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_engine_export.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

namespace sorin {

/// The messages between the reader and a render child, one packet each, and their encoding.
///
/// Each side trusts nothing the other sends: the parsers give nothing for a packet of the wrong
/// length, a kind or status out of range, a size or region no request of the reader's could have,
/// or a text longer than its limit. The encoding is the machine's own byte order: both ends are
/// the same program's build on the same machine.
class SORIN_ENGINE_EXPORT RenderChildMessage
{
public:
    enum class Kind : quint32 {
        Open = 1, ///< the document's file comes with the packet, and its password when it has one
        PageSize,
        Render,
        ReadPageTree,
        Cancel, ///< stop the render of `id`; no reply
        Release, ///< the bitmap the render of `id` delivered is let go, its memory free; no reply
    };
    struct Request
    {
        Kind kind = Kind::Open;
        quint64 id = 0;
        int pageIndex = 0; ///< 0-based
        QSize pixelSize{0, 0}; ///< of a render
        QRect region; ///< of a render; null: the whole page
        bool antialias = false;
        QImage::Format format = QImage::Format_Invalid;
        /// Of an open: the password typed for the book (UTF-8), empty for none. The packet that
        /// carries it is wiped (PdfDocumentPassword::wipe) once sent or read.
        QByteArray password;

        friend bool operator==(const Request &, const Request &) = default;
    };

    enum class Status : quint32 {
        Done,
        Failed,
        OutOfMemory, ///< failed for want of memory (see PdfEngineDocument::ranOutOfMemory)
        Aborted,
        /// An open failed for want of the book's password: none was given, or not the right one.
        Locked,
    };
    /// The answer to one request (of the same id). A rendered bitmap's pixels come with it in a
    /// shared memory file; the reply gives its layout.
    struct Reply
    {
        quint64 id = 0;
        Status status = Status::Done;
        int pageCount = 0; ///< of an opened document
        bool needsPageTree = false; ///< of an opened document, or one that read its tree
        QSizeF pageSize{0, 0}; ///< of a page size read
        QSize imageSize{0, 0}; ///< of a bitmap; empty: none
        qint64 bytesPerLine = 0;
        QImage::Format format = QImage::Format_Invalid;
        QString error;

        friend bool operator==(const Reply &, const Reply &) = default;
    };

    /// The largest packet of either kind.
    static constexpr int kMaxPacketBytes = 2048;
    /// Error texts are cut to this many bytes of UTF-8.
    static constexpr int kMaxErrorBytes = 1024;
    /// The longest password an open carries, in bytes of UTF-8: four times what the newest
    /// encryption of PDF reads of one (127 bytes), the older ones less (32).
    static constexpr int kMaxPasswordBytes = 512;
    /// The largest side of the whole page behind a region (a page zoomed in on a dense screen).
    static constexpr int kMaxZoomedPageSide = 1 << 17;

    static QByteArray encode(const Request &request);
    static std::optional<Request> parseRequest(const QByteArray &packet);
    static QByteArray encode(const Reply &reply);
    static std::optional<Reply> parseReply(const QByteArray &packet);

    /// Whether `format` is one a bitmap may be asked for or delivered in.
    static bool isKnownFormat(QImage::Format format);
    /// The bytes a bitmap of `reply`'s layout takes (0 for none).
    static qint64 imageBytes(const Reply &reply);
};

} // namespace sorin
