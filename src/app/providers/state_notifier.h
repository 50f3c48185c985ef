// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorin {

/// A listener registration; dropping it (or calling cancel()) removes the listener.
class SORIN_APP_EXPORT Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) { }
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) { }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

/// An ordered list of listeners of one value type, called synchronously in subscription order.
/// A listener may subscribe or cancel others (or itself) while being called: one that is cancelled
/// before its turn is skipped, one that subscribes during a notification waits for the next one.
template<typename V>
class ListenerList
{
public:
    using Listener = std::function<void(const V &)>;

    ListenerList() = default;
    ListenerList(const ListenerList &) = delete;
    ListenerList &operator=(const ListenerList &) = delete;
    ~ListenerList() { *m_alive = false; }

    Subscription add(Listener listener)
    {
        const std::uint64_t id = ++m_lastId;
        m_entries.push_back({id, std::make_shared<Listener>(std::move(listener))});
        // The registration may outlive this list; it then has nothing left to remove.
        return Subscription([this, id, alive = m_alive] {
            if (*alive)
                remove(id);
        });
    }

    void notify(const V &value) const
    {
        const auto snapshot = m_entries;
        for (const Entry &entry : snapshot) {
            if (contains(entry.id))
                (*entry.listener)(value);
        }
    }

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        std::uint64_t id;
        std::shared_ptr<Listener> listener;
    };

    void remove(std::uint64_t id)
    {
        std::erase_if(m_entries, [id](const Entry &entry) { return entry.id == id; });
    }
    bool contains(std::uint64_t id) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.id == id)
                return true;
        }
        return false;
    }

    std::vector<Entry> m_entries;
    std::uint64_t m_lastId = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The holder of one current value of type T, shared read-only by identity. Publishing a value
/// that is not the very same object calls every listener synchronously, in subscription order,
/// before publish() returns.
template<typename T>
class StateNotifier
{
public:
    using Value = std::shared_ptr<const T>;
    using Listener = typename ListenerList<Value>::Listener;

    explicit StateNotifier(Value initial) : m_value(std::move(initial)) { }
    StateNotifier(const StateNotifier &) = delete;
    StateNotifier &operator=(const StateNotifier &) = delete;
    virtual ~StateNotifier() = default;

    /// The current value, read once without subscribing.
    const Value &value() const { return m_value; }

    /// Watches the whole value: `listener` is called with every newly published value.
    [[nodiscard]] Subscription listen(Listener listener)
    {
        return m_listeners.add(std::move(listener));
    }

protected:
    void publish(Value next)
    {
        const bool same = next == m_value;
        m_value = std::move(next);
        if (!same)
            m_listeners.notify(m_value);
    }

private:
    Value m_value;
    ListenerList<Value> m_listeners;
};

/// A read-only value computed from other holders, refreshed lazily. invalidate() marks it stale
/// and asks for a refresh on the next turn of the event loop; the refresh recomputes it and tells
/// the watchers when the result is a different object from what they were told last. A read while
/// stale recomputes first, so a read never sees a stale value; the watchers are still told on the
/// refresh.
template<typename T>
class DerivedValue
{
public:
    using Value = std::shared_ptr<const T>;
    using Listener = typename ListenerList<Value>::Listener;
    using Compute = std::function<Value()>;

    explicit DerivedValue(Compute compute)
        : m_compute(std::move(compute)), m_value(m_compute()), m_notified(m_value)
    { }
    DerivedValue(const DerivedValue &) = delete;
    DerivedValue &operator=(const DerivedValue &) = delete;

    const Value &value()
    {
        if (m_stale)
            recompute();
        return m_value;
    }

    [[nodiscard]] Subscription listen(Listener listener)
    {
        return m_listeners.add(std::move(listener));
    }

    /// Keeps this value depending on `source`: every publication of `source` invalidates it.
    template<typename Source>
    void dependOn(Source &source)
    {
        m_dependencies.push_back(source.listen([this](const auto &) { invalidate(); }));
    }

    void invalidate()
    {
        m_stale = true;
        if (m_refreshRequested)
            return;
        m_refreshRequested = true;
        QMetaObject::invokeMethod(
                &m_context, [this] { refresh(); }, Qt::QueuedConnection);
    }

    /// Runs the requested refresh now (also what the event loop runs).
    void refresh()
    {
        m_refreshRequested = false;
        if (m_stale)
            recompute();
        if (m_value != m_notified) {
            m_notified = m_value;
            m_listeners.notify(m_value);
        }
    }

    bool isStale() const { return m_stale; }

private:
    void recompute()
    {
        m_stale = false;
        m_value = m_compute();
    }

    Compute m_compute;
    Value m_value;
    Value m_notified;
    bool m_stale = false;
    bool m_refreshRequested = false;
    ListenerList<Value> m_listeners;
    std::vector<Subscription> m_dependencies;
    QObject m_context; // cancels a requested refresh when this value goes away
};

/// Watches one selected field of `source`: `onChange` is called with the newly selected value only
/// when it differs, by plain ==, from the value selected last (initially from the current value).
template<typename Source, typename Select, typename OnChange>
[[nodiscard]] Subscription watchSelected(Source &source, Select select, OnChange onChange)
{
    using Selected = std::decay_t<
            std::invoke_result_t<Select, const typename std::decay_t<decltype(*source.value())> &>>;
    auto last = std::make_shared<Selected>(std::invoke(select, *source.value()));
    return source.listen(
            [last, select = std::move(select), onChange = std::move(onChange)](const auto &value) {
                Selected next = std::invoke(select, *value);
                if (next == *last)
                    return;
                *last = next;
                onChange(*last);
            });
}

} // namespace sorin
