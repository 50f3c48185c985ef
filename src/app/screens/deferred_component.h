// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace sorin {

/// A QML component that is not needed for the window's first frame: a screen shown later. It is
/// compiled after the first frame of the window it is declared in, on the engine's loader thread,
/// so that the first frame carries only what it shows and the screen is ready by the time it is
/// asked for. Asked for sooner, `component()` finishes the compilation at once.
class SORIN_APP_EXPORT DeferredComponent : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// The QML file, relative to the file that declares this object.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    /// Null until compilation starts, then Loading, then Ready (or Error).
    Q_PROPERTY(QQmlComponent::Status status READ status NOTIFY statusChanged FINAL)
public:
    explicit DeferredComponent(QObject *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QQmlComponent::Status status() const;

    /// The compiled component, compiled now on this thread if it is not ready yet; nullptr (and
    /// the errors on the debug output) when the file does not compile.
    Q_INVOKABLE QQmlComponent *component();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void statusChanged();

private:
    void load(QQmlComponent::CompilationMode mode);
    void release();
    QQuickWindow *declaringWindow() const;

    QUrl m_source;
    QPointer<QQmlComponent> m_component;
    QMetaObject::Connection m_firstFrame;
};

} // namespace sorin
