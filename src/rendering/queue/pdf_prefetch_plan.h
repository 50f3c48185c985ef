// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QImage>
#include <QList>
#include <QSizeF>

#include <functional>
#include <optional>

namespace sorin {

/// Which bitmaps to render ahead around the page in view: the pages of
/// PdfRenderOrder::prefetchWindow, each at the size the views would ask for it.
///
/// The page in view's view sets how bitmaps are derived (its profile); the pages around it are
/// asked for the same way, so that turning to one finds its bitmap in the cache. Plain data, used
/// on the GUI thread only (by PdfRenderQueue).
class SORIN_APP_EXPORT PdfPrefetchPlan
{
public:
    /// How a view derives its bitmap from its page's size.
    struct Profile
    {
        bool followsPageShape = false; ///< ratio = page height / page width, as the strips do
        qreal pixelRatio = 1;
        /// The view's page is drawn at `drawnSize` for its `pageSize` (makeDrawnRequest).
        bool followsDrawnSize = false;
        QSizeF pageSize;
        QSizeF drawnSize;
        qreal density = 1;
        bool antialias = true;
        QImage::Format format = QImage::Format_Invalid;
        friend bool operator==(const Profile &, const Profile &) = default;
    };
    /// A view that renders `pageSize` points at `pixelRatio` pixels per point.
    static Profile ratioProfile(QSizeF pageSize, qreal pixelRatio, bool antialias, qreal density,
                                QImage::Format format);
    /// A view that draws `pageSize` points at `drawnSize` logical pixels, unzoomed.
    static Profile drawnProfile(QSizeF pageSize, QSizeF drawnSize, bool antialias, qreal density,
                                QImage::Format format);

    /// The view of `pageNumber` derives its bitmaps by `profile`. The page in view's view sets the
    /// plan (the first view until there is one); gives whether the plan changed.
    bool follow(int pageNumber, int focusPage, const Profile &profile);

    struct Pages
    {
        QList<PdfRenderRequest> requests; ///< to render ahead, nearest first in page order
        QList<int> unsized; ///< pages of the window whose size is not read yet
    };
    /// The bitmaps to render ahead for `focusPage` in a document of `pageCount` pages, with
    /// `sizeOf` giving the pages' sizes as read so far. `skipPage` (the page in view once its own
    /// view asks for it) is left out. Nothing before a view has set the profile.
    Pages plan(int focusPage, int pageCount,
               const std::function<std::optional<QSizeF>(int)> &sizeOf, int skipPage) const;

private:
    std::optional<Profile> m_profile;
};

} // namespace sorin
