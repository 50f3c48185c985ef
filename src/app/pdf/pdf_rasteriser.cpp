#include "pdf_rasteriser.h"

#include <QQmlEngine>

namespace sorin {

void registerPdfRasteriser(QQmlEngine &engine)
{
    Q_UNUSED(engine);
}

} // namespace sorin
