// SPDX-License-Identifier: AGPL-3.0-or-later
#include "screens/deferred_component.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace sorin {

DeferredComponent::DeferredComponent(QObject *parent) : QObject(parent) { }

void DeferredComponent::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // A component of the old file is no use; the next one is compiled when asked for.
    disconnect(m_firstFrame);
    release();
    Q_EMIT sourceChanged();
    Q_EMIT statusChanged();
}

QQmlComponent::Status DeferredComponent::status() const
{
    return m_component ? m_component->status() : QQmlComponent::Null;
}

void DeferredComponent::componentComplete()
{
    QQuickWindow *window = declaringWindow();
    if (!window) {
        // No first frame to wait for: compile in the background from now on.
        load(QQmlComponent::Asynchronous);
        return;
    }
    // frameSwapped may come from the render thread: hop to this object's thread.
    m_firstFrame = connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] { load(QQmlComponent::Asynchronous); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

QQmlComponent *DeferredComponent::component()
{
    if (!m_component || m_component->isLoading()) {
        // The loader thread has not finished (or not begun): a synchronous load of the same file
        // completes the compilation under way instead of starting another.
        load(QQmlComponent::PreferSynchronous);
    }
    if (!m_component || !m_component->isReady()) {
        if (m_component)
            qWarning().noquote() << m_component->errorString();
        return nullptr;
    }
    return m_component;
}

void DeferredComponent::load(QQmlComponent::CompilationMode mode)
{
    disconnect(m_firstFrame);
    QQmlEngine *engine = qmlEngine(this);
    if (!engine || m_source.isEmpty())
        return;
    // A finished component stays; one loading in the background is replaced only to finish now.
    if (m_component && (!m_component->isLoading() || mode == QQmlComponent::Asynchronous))
        return;
    release();
    m_component = new QQmlComponent(engine, this);
    // Returned to QML by component(), where it must not become the script engine's to delete.
    QJSEngine::setObjectOwnership(m_component, QJSEngine::CppOwnership);
    connect(m_component, &QQmlComponent::statusChanged, this, &DeferredComponent::statusChanged);
    const QQmlContext *context = qmlContext(this);
    m_component->loadUrl(context ? context->resolvedUrl(m_source) : m_source, mode);
    Q_EMIT statusChanged();
}

void DeferredComponent::release()
{
    // Later, not now: this may run inside the component's own signal.
    if (m_component) {
        m_component->disconnect(this);
        m_component->deleteLater();
        m_component = nullptr;
    }
}

QQuickWindow *DeferredComponent::declaringWindow() const
{
    for (QObject *object = parent(); object; object = object->parent()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object))
            return window;
        if (auto *item = qobject_cast<QQuickItem *>(object); item && item->window())
            return item->window();
    }
    return nullptr;
}

} // namespace sorin
