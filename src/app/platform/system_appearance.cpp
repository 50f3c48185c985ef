#include "system_appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace sorin {

Appearance *createSystemAppearance(QObject *parent)
{
    const QPalette palette = QGuiApplication::palette();
    return new FixedAppearance(palette.color(QPalette::Window).lightness() < 128, parent);
}

} // namespace sorin
