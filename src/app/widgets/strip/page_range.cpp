// SPDX-License-Identifier: AGPL-3.0-or-later
#include "widgets/strip/page_range.h"

#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace sorin {

ItemRange itemsNearView(double offset, double unit, double viewWidth, double buffer, qint64 count)
{
    if (count <= 0 || !(unit > 0) || !std::isfinite(offset) || !std::isfinite(viewWidth)
        || !std::isfinite(buffer))
        return {};
    const double last = double(count - 1);
    const double from = std::clamp(std::floor((offset - buffer) / unit), 0.0, last);
    const double to = std::clamp(std::ceil((offset + viewWidth + buffer) / unit) - 1, 0.0, last);
    if (to < from)
        return {};
    const qint64 first = qint64(from);
    return {first, std::min(qint64(to), first + kMaxStripItems - 1)};
}

namespace {

/// Brings a range's rows up to date in its polish, before the frame.
class RangePolisher : public QQuickItem
{
public:
    RangePolisher(PageRange *range, QQuickItem *view) : QQuickItem(view), m_range(range) { }
    void updatePolish() override
    {
        if (m_range)
            m_range->update();
    }

private:
    QPointer<PageRange> m_range;
};

} // namespace

PageRange::~PageRange()
{
    delete m_polisher;
}

QQuickItem *PageRange::view() const
{
    return m_polisher ? m_polisher->parentItem() : nullptr;
}

void PageRange::setView(QQuickItem *view)
{
    if (view == this->view())
        return;
    delete m_polisher;
    m_polisher = view ? new RangePolisher(this, view) : nullptr;
    Q_EMIT viewChanged();
}

template<typename T>
void PageRange::setInput(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT inputsChanged();
    scheduleUpdate();
}

void PageRange::setCount(qint64 count)
{
    setInput(m_count, count);
}
void PageRange::setUnit(double unit)
{
    setInput(m_unit, unit);
}
void PageRange::setViewWidth(double width)
{
    setInput(m_viewWidth, width);
}
void PageRange::setOffset(double offset)
{
    setInput(m_offset, offset);
}
void PageRange::setBufferItems(int items)
{
    setInput(m_bufferItems, items);
}

void PageRange::scheduleUpdate()
{
    // The inputs are bound one by one and a change of one (a new book, a new unit) moves the others
    // in the same event: the rows follow once they all agree, so that no item is made for a place
    // the list only passes through.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // Whichever comes first: the events queued behind this one, or the polish before the next
    // frame (a frame already due is drawn before the queued events are handled).
    QMetaObject::invokeMethod(this, &PageRange::update, Qt::QueuedConnection);
    if (m_polisher && m_polisher->window())
        m_polisher->polish();
}

void PageRange::update()
{
    m_updatePending = false;
    const ItemRange next =
            itemsNearView(m_offset, m_unit, m_viewWidth, m_unit * m_bufferItems, m_count);
    if (next == m_range)
        return;
    if (m_range.isEmpty() || next.isEmpty() || next.last < m_range.first
        || next.first > m_range.last) {
        beginResetModel();
        m_range = next;
        endResetModel();
        return;
    }
    // Rows are item indices from m_range.first upwards: drop and add at both ends.
    if (next.first > m_range.first) {
        beginRemoveRows({}, 0, int(next.first - m_range.first - 1));
        m_range.first = next.first;
        endRemoveRows();
    }
    if (next.last < m_range.last) {
        beginRemoveRows({}, int(next.last - m_range.first + 1), int(m_range.last - m_range.first));
        m_range.last = next.last;
        endRemoveRows();
    }
    if (next.first < m_range.first) {
        beginInsertRows({}, 0, int(m_range.first - next.first - 1));
        m_range.first = next.first;
        endInsertRows();
    }
    if (next.last > m_range.last) {
        beginInsertRows({}, int(m_range.last - m_range.first + 1), int(next.last - m_range.first));
        m_range.last = next.last;
        endInsertRows();
    }
}

int PageRange::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_range.isEmpty() ? 0 : int(m_range.last - m_range.first + 1);
}

QVariant PageRange::data(const QModelIndex &index, int role) const
{
    if (role != ItemIndexRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return int(m_range.first + index.row());
}

QHash<int, QByteArray> PageRange::roleNames() const
{
    return {{ItemIndexRole, "itemIndex"}};
}

double PageRange::itemX(qint64 index, qint64 count, double unit)
{
    return double(count - 1 - index) * unit;
}

double PageRange::contentWidth(qint64 count, double unit)
{
    return double(count) * unit;
}

} // namespace sorin
