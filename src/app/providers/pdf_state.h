// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "providers/provider_container.h"
#include "providers/state_notifier.h"
#include "sorin_app_export.h"

#include <QtGlobal>

#include <memory>
#include <optional>

namespace sorin {

class PdfState;
/// Records are shared read-only and compared by identity.
using PdfStateRef = std::shared_ptr<const PdfState>;

/// Where the reader is in the open document and how its pages are laid out. Immutable: a change
/// makes a new record, and two records are the same only if they are the same object.
class SORIN_APP_EXPORT PdfState
{
public:
    /// Fields to replace in copyWith(); an empty one keeps the value of the record it is called on.
    struct Changes
    {
        std::optional<qint64> currentPage;
        std::optional<qint64> totalPages;
        std::optional<bool> isZooming;
        std::optional<double> scaledPageWidth;
        std::optional<double> horizontalPadding;
    };

    /// The width readers see until a page strip has measured one.
    static constexpr double unmeasuredWidth = -1.0;

    /// A new record with the initial values: page 1 of 1, not zooming, width unmeasured, padding 0.
    static PdfStateRef initial();

    PdfState(qint64 currentPage, qint64 totalPages, bool isZooming, double scaledPageWidth,
             double horizontalPadding);

    /// A new record (always a new object, also without changes) with `changes` applied: the
    /// project's name for what Qt's value types call adjusted() or with...().
    PdfStateRef copyWith(const Changes &changes = {}) const;

    /// 1-based number of the page that has the focus in the page strip.
    qint64 currentPage() const { return m_currentPage; }
    qint64 totalPages() const { return m_totalPages; }
    /// True while a page of the single-page strip is zoomed in by double tap.
    bool isZooming() const { return m_isZooming; }
    /// Width of a page as last fitted by a page strip, or unmeasuredWidth.
    double scaledPageWidth() const { return m_scaledPageWidth; }
    /// Padding left and right of the page list that centres the page or spread.
    double horizontalPadding() const { return m_horizontalPadding; }

private:
    qint64 m_currentPage;
    qint64 m_totalPages;
    bool m_isZooming;
    double m_scaledPageWidth;
    double m_horizontalPadding;
};

/// The one holder of the reader state. Every operation publishes a new record, except that an
/// unchanged width or padding publishes nothing. Arguments are stored as given, unchecked.
/// ("Notifier" is the project's word for a holder that tells its watchers of each new value; in
/// Qt terms, an object with one changed signal for the whole record.)
class SORIN_APP_EXPORT PdfNotifier : public StateNotifier<PdfState>
{
public:
    PdfNotifier();

    void setCurrentPage(qint64 page);
    void setTotalPage(qint64 count);
    void setIsZooming(bool zooming);
    /// Publishes only if `width` != the current width (so -0.0 after 0.0 does not, NaN always does).
    void setScaledPageWidth(double width);
    /// Publishes only if `padding` != the current padding, as setScaledPageWidth.
    void setHorizontalPadding(double padding);
};

/// The application-wide reader-state holder.
SORIN_APP_EXPORT extern const Provider<PdfNotifier> pdfStateProvider;

} // namespace sorin
