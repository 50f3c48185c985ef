// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The whole interface in an offscreen window, with a fixed book behind the home screen's file
// dialog and fake platform services: what the reader scene tests drive.

#include "../unit/tst_pdf_fixtures.h"
#include "appearance.h"
#include "fake_platform.h"
#include "main.h"
#include "pdf_rasteriser.h"
#include "pdf_state_provider.h"
#include "pdf_texture.h"
#include "platform_services.h"

#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace sorin::testing {

using namespace Qt::StringLiterals;

/// The interface with `pdf` behind the file dialog, in a `size` window on `platform`.
struct Reader
{
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow *window = nullptr;
    FakeFileDialog *dialog = nullptr;
    RecordingDebugLog *log = nullptr;

    Reader(RunningPlatform::Kind platform, QSize size, const QString &pdf)
    {
        auto *services = new PlatformServices(nullptr);
        services->setRunningPlatform(platform);
        services->setAppearance(new FixedAppearance(false));
        dialog = new FakeFileDialog;
        dialog->answer = FilePick{FilePick::Picked, pdf, QFileInfo(pdf).fileName(), {}};
        services->setFileDialog(dialog);
        services->setPermissionService(new FakePermissionService);
        log = new RecordingDebugLog;
        services->setDebugLog(log);
        PlatformServices::install(engine.get(), services);
        registerPdfRasteriser(*engine);
        window = appMain(*engine, {u"en_US"_s});
        if (!window)
            return;
        window->resize(size);
        window->show();
    }

    PdfStateProvider *state() const { return PdfStateProvider::of(engine.get()); }
    QObject *root() const { return engine->rootObjects().value(0); }
    template<typename T = QQuickItem>
    T *find(const QString &name) const { return root()->findChild<T *>(name); }

    QObject *readerScreen() const { return find<QObject>(u"readerScreen"_s); }

    /// Taps the home screen and waits until the reader shows the document's page count.
    void open(qint64 expectedPages)
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, window->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(readerScreen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(state()->totalPages(), expectedPages, 5000);
        // The reader has slid in completely.
        QTRY_VERIFY(!find<QObject>(u"navigator"_s)->property("busy").toBool());
        QTRY_VERIFY(state()->scaledPageWidth() > 0);
    }

    /// The texture of page `page` while its list item exists.
    PdfTexture *texture(int page) const { return textureIn(window->contentItem(), page); }

    static PdfTexture *textureIn(QQuickItem *item, int page)
    {
        if (auto *t = qobject_cast<PdfTexture *>(item); t && t->pageNumber() == page && t->isVisible())
            return t;
        const auto children = item->childItems();
        for (QQuickItem *child : children) {
            if (PdfTexture *found = textureIn(child, page))
                return found;
        }
        return nullptr;
    }

    QRectF sceneRect(QQuickItem *item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    /// Drags across the middle of the strip by `dx` pixels (positive: rightwards).
    void drag(int dx)
    {
        static QPointingDevice *finger = QTest::createTouchDevice();
        const QPoint start(window->width() / 2, window->height() / 2);
        QTest::touchEvent(window, finger).press(0, start, window);
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(16);
            QTest::touchEvent(window, finger).move(0, start + QPoint(dx * i / steps, 0), window);
        }
        QTest::qWait(16);
        QTest::touchEvent(window, finger).release(0, start + QPoint(dx, 0), window);
    }

    void click(const QString &name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    void wheel(QPointF at, int angleDeltaY)
    {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

    /// Goes to `page` with the go-to-page dialog and the keyboard, and waits until it has closed.
    void goToPageWithDialog(Qt::Key digit)
    {
        click(u"pageIndicator"_s);
        QTRY_VERIFY(find(u"goToPageField"_s) && find(u"goToPageField"_s)->hasActiveFocus());
        QTest::keyClick(window, digit);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!find<QObject>(u"goToPageDialog"_s)->property("visible").toBool());
    }

    QString indicator() const { return find(u"pageIndicator"_s)->property("text").toString(); }
};

} // namespace sorin::testing
