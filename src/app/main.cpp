#include "main.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace sorin {

QQuickWindow *appMain(QQmlApplicationEngine &engine)
{
    QQuickStyle::setStyle(u"Material"_s);
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Sorin/Main.qml"_s));
    const auto roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

} // namespace sorin
