// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "queue/pdf_render_request.h"
#include "sorin_app_export.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace sorin {

/// The most list items a strip makes at once, whatever the sizes: a page a few pixels wide must
/// not make thousands of items.
inline constexpr qint64 kMaxStripItems = 24;

/// Items made either side of the view, so that a page scrolled into view is drawn already.
inline constexpr int kStripBufferItems = 2;
// Every page the strip makes asks the render queue for its bitmap, and the queue stops work further
// than kKeepDistance from the page in view: the page in view is one of at most two in view (a
// spread), so the pages made beyond them must lie within that distance, or they would be made and
// never drawn.
static_assert(1 + kStripBufferItems <= PdfRenderOrder::kKeepDistance,
              "the strip makes pages the render queue does not render");

/// The items of a list that lie in view or within `buffer` pixels of it: item i spans the offsets
/// i x unit to (i + 1) x unit, the view `offset` to `offset + viewWidth`. Empty (first > last) when
/// the list has no items or the numbers are not usable; at most kMaxStripItems from the first.
struct ItemRange
{
    qint64 first = 0;
    qint64 last = -1;
    bool isEmpty() const { return last < first; }
    friend bool operator==(const ItemRange &, const ItemRange &) = default;
};
SORIN_APP_EXPORT ItemRange itemsNearView(double offset, double unit, double viewWidth,
                                         double buffer, qint64 count);

/// The items a page strip makes: one row per item index near the view (itemsNearView), kept in
/// step with the scroll position. Rows come and go at the ends only, so the pages still near the
/// view keep their items. Every item's place in the list follows from its index alone (itemX), so
/// that each page sits exactly where the layout puts it, however long the book.
class SORIN_APP_EXPORT PageRange : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 count READ count WRITE setCount NOTIFY inputsChanged FINAL)
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged FINAL)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY inputsChanged FINAL)
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY inputsChanged FINAL)
    /// Items made either side of the view (kStripBufferItems unless set).
    Q_PROPERTY(int bufferItems READ bufferItems WRITE setBufferItems NOTIFY inputsChanged FINAL)
    /// The item the rows' items are made in. In a window, rows that follow a change of the inputs
    /// are made by the polish before the next frame at the latest, so that a frame never shows the
    /// list without the items its inputs call for (a book's first frame shows its first page).
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
public:
    enum Role { ItemIndexRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;
    ~PageRange() override;

    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    double unit() const { return m_unit; }
    void setUnit(double unit);
    double viewWidth() const { return m_viewWidth; }
    void setViewWidth(double width);
    double offset() const { return m_offset; }
    void setOffset(double offset);
    int bufferItems() const { return m_bufferItems; }
    void setBufferItems(int items);
    QQuickItem *view() const;
    void setView(QQuickItem *view);

    ItemRange range() const { return m_range; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The left edge of item `index` in the list's content, which is `count` x `unit` wide and read
    /// from right to left: item 0 at the right-hand end.
    Q_INVOKABLE static double itemX(qint64 index, qint64 count, double unit);
    /// The list's content width: `count` items of `unit`.
    Q_INVOKABLE static double contentWidth(qint64 count, double unit);

    /// Brings the rows up to date now (they follow the inputs after the current event otherwise).
    Q_INVOKABLE void update();

Q_SIGNALS:
    void inputsChanged();
    void viewChanged();

private:
    void scheduleUpdate();
    template<typename T>
    void setInput(T &field, T value);

    qint64 m_count = 0;
    double m_unit = 0;
    double m_viewWidth = 0;
    double m_offset = 0;
    int m_bufferItems = kStripBufferItems;
    ItemRange m_range;
    bool m_updatePending = false;
    /// An empty item in the view whose polish brings the rows up to date.
    QPointer<QQuickItem> m_polisher;
};

} // namespace sorin
