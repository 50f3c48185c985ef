#pragma once

#include <QtGlobal>

class QQmlEngine;

namespace sorin {

/// Registers the PDF rasteriser (the page-rendering service and its image provider) with `engine`.
/// The host calls it once, before the App library's entry point loads the interface.
Q_DECL_EXPORT void registerPdfRasteriser(QQmlEngine &engine);

} // namespace sorin
