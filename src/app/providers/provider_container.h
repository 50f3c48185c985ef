// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorin {

class ProviderContainer;

/// Describes how to create one application-wide object of type T. A provider is a constant with
/// static storage; its address is its identity within a container. (The project's word; in Qt
/// terms, the recipe of a per-engine singleton that the container makes on first use.)
template<typename T>
struct Provider
{
    std::function<std::unique_ptr<T>(ProviderContainer &)> create;
};

/// Holds the objects of the providers that have been used, each created on first use and kept
/// until the container goes away. Objects are destroyed in the reverse order of their creation, so
/// a derived object goes before the ones it was created from.
class SORIN_APP_EXPORT ProviderContainer
{
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;
    ~ProviderContainer()
    {
        while (!m_order.empty()) {
            m_objects.erase(m_order.back());
            m_order.pop_back();
        }
    }

    /// The object of `provider`, created now if this is its first use.
    template<typename T>
    T &get(const Provider<T> &provider)
    {
        const void *key = &provider;
        if (auto found = m_objects.find(key); found != m_objects.end())
            return *static_cast<T *>(found->second.get());
        Q_ASSERT_X(!m_creating.contains(key), "ProviderContainer::get",
                   "a provider depends on itself");
        m_creating.insert(key);
        std::unique_ptr<T> created = provider.create(*this);
        m_creating.erase(key);
        T *object = created.get();
        m_objects.emplace(key, std::shared_ptr<void>(std::move(created)));
        m_order.push_back(key);
        return *object;
    }

    /// Whether `provider` has been used in this container.
    template<typename T>
    bool contains(const Provider<T> &provider) const
    {
        return m_objects.contains(&provider);
    }

private:
    std::unordered_map<const void *, std::shared_ptr<void>> m_objects;
    std::vector<const void *> m_order;
    std::unordered_set<const void *> m_creating;
};

} // namespace sorin
