// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "documents/pdf_document_copy.h"
#include "messages/render_child_message.h"
#include "sorin_app_export.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>

namespace sorin {

class PdfRenderChild;
class PdfRenderChildren;

/// A copy of the open document held by a render child process: each call sends the child a
/// request and blocks the calling render thread until it answers.
///
/// The child is killed, and the copy lost (isLost), when a render runs past kRenderTimeLimitMs,
/// when a stopped render has not returned kCancelGraceMs after it was asked to stop, or when the
/// child ends or answers what no child answers (it crashed, or it is no longer the program it
/// was). The render thread then goes on at once; the copy is opened afresh for the next work, in
/// a new child, with the same file.
class SORIN_APP_EXPORT PdfChildDocument : public PdfDocumentCopy
{
public:
    /// The longest a render or a reading may take. A page in view renders in tens of
    /// milliseconds; the largest bitmap a view can ask for, a part of a zoomed page 8192 pixels a
    /// side converted for the software renderer, took 4.7 s in a child on a loaded two-core
    /// machine (2.4 s without the conversion). Ten seconds is twice that: past it, the page is one
    /// the reader would wait on for ever, while its child holds one of the two render threads.
    static constexpr int kRenderTimeLimitMs = 10000;
    /// How long a render asked to stop may take to stop before its child is killed: the
    /// rendering library looks at its stop flag often, but some decoders do not look at all.
    static constexpr int kCancelGraceMs = 200;

    /// Starts a child and opens the document in it from `fileFd` (the reader's descriptor of the
    /// file, passed to the child; the reader keeps its own), with the book's `password` (UTF-8;
    /// empty for none), which goes to the child in the open's message and nowhere else. Null, with
    /// `errorString`, when the child cannot start or the file cannot be opened as a PDF; `locked`
    /// is set when it is locked by a password that was not given, or not the right one.
    /// The child's time limit is the one `children` have now.
    static std::unique_ptr<PdfChildDocument>
    open(const std::shared_ptr<PdfRenderChildren> &children, int fileFd, QString *errorString,
         const QByteArray &password = QByteArray(), bool *locked = nullptr);
    ~PdfChildDocument() override;

    int pageCount() const override { return m_pageCount; }
    std::optional<QSizeF> readPageSize(int pageIndex) override;
    QImage renderPage(int pageIndex, QSize pixelSize, bool antialias, QRect region,
                      QImage::Format format, PdfRenderCookie *cookie) override;
    bool ranOutOfMemory() const override { return m_outOfMemory; }
    bool isLost() const override { return !m_child; }
    bool needsPageTree() const override { return m_needsPageTree; }
    void readPageTree() override;

private:
    friend class PdfChildDocumentProbe;
    PdfChildDocument(std::unique_ptr<PdfRenderChild> child, int timeLimitMs);
    /// Sends `request` (with `attachedFd`) and waits for its reply, stopping the request when
    /// `cookie` is aborted; nothing when the child was lost on the way. A bitmap's memory file
    /// is put in `bitmapFd`.
    std::optional<RenderChildMessage::Reply> exchange(RenderChildMessage::Request request,
                                                      int attachedFd, PdfRenderCookie *cookie,
                                                      int *bitmapFd = nullptr);
    void loseChild();

    std::unique_ptr<PdfRenderChild> m_child;
    const int m_timeLimitMs;
    quint64 m_lastId = 0;
    int m_pageCount = 0;
    bool m_needsPageTree = false;
    bool m_outOfMemory = false;
};

} // namespace sorin
