/*
 * Sets up the render threads and bitmap cache, and finds the instance to share through object
 * parentage: a direct child of the QML engine, else a child of the application made on demand.
 */
#include "pdf_rasteriser.h"

#include <QCoreApplication>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

// Rendering hostile pages recurses deeply inside the rendering library; some platforms give
// secondary threads only 512 KB of stack.
constexpr uint kRenderThreadStack = 8u << 20;

} // namespace

PdfRasteriser::PdfRasteriser(QObject *parent) : QObject(parent), m_cache(kCacheBudgetBytes)
{
    m_threads.setMaxThreadCount(kRenderThreads);
    // Only threads created afterwards get this stack size, so it is set before any work starts.
    m_threads.setStackSize(kRenderThreadStack);
    m_threads.setObjectName(u"PdfRenderThreads"_s);
}

PdfRasteriser::~PdfRasteriser()
{
    Q_EMIT closing();
    // Members are destroyed in reverse order, the cache first, so the threads are joined here
    // while both still exist.
    m_threads.waitForDone();
}

PdfRasteriser *PdfRasteriser::of(QQmlEngine *engine)
{
    if (engine) {
        if (auto *service =
                    engine->findChild<PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly))
            return service;
    }
    return defaultInstance();
}

PdfRasteriser *PdfRasteriser::forObject(const QObject *object)
{
    return of(object ? qmlEngine(object) : nullptr);
}

PdfRasteriser *PdfRasteriser::defaultInstance()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "PdfRasteriser", "the rasteriser needs an application object");
    if (auto *service = app->findChild<PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly))
        return service;
    return new PdfRasteriser(app);
}

void registerPdfRasteriser(QQmlEngine &engine)
{
    // A second call for the same engine adds nothing; the parent owns the service and is where
    // of() looks.
    if (!engine.findChild<PdfRasteriser *>(QString(), Qt::FindDirectChildrenOnly))
        new PdfRasteriser(&engine);
}

} // namespace sorin
