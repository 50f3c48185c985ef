// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/reader_fixture.h"

#include "platform/platform_services.h"
#include "probes/pdf_render_queue_probe.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>

namespace sorin::testing {

using namespace Qt::StringLiterals;

// Starts the whole interface on fake services, then reads its state and drives it as a user would.
// Queries look things up afresh on each call, by object name or property: from the navigator to
// the reader screen on top, then to its strip, document and view state. Where that chain breaks,
// most of them answer null, empty or false. layoutSettled() and the paging calls need the reader
// screen on top, so open() comes first. Waiting steps use QtTest macros, which record a failure
// and leave the method early.
bool nextFrame(QQuickWindow *window)
{
    // The spy must listen before update() asks for the frame, or the swap could be missed. wait()
    // gives up after five seconds and returns false.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return swapped.wait();
}

Reader::Reader(RunningPlatform::Kind platform, QSize size, const QString &pdf)
    : Reader(platform, size, fakeDialogAnswering(pdf))
{
    // The cast is unchecked; it holds because the constructor delegated to has just installed the
    // fake made by fakeDialogAnswering().
    dialog = static_cast<FakeFileDialog *>(PlatformServices::of(engine.get())->fileDialog());
}

Reader::Reader(RunningPlatform::Kind platform, QSize size, FileDialog *fileDialog)
{
    auto *services = new PlatformServices(nullptr);
    services->setAppearance(new FixedAppearance(false));
    services->setFileDialog(fileDialog);
    services->setPermissionService(new FakePermissionService);
    log = new RecordingDebugLog;
    services->setDebugLog(log);
    StartOptions options;
    options.services = services;
    options.runningPlatform = platform;
    options.preferredLocales = {u"en_US"_s};
    options.windowSize = size;
    window = startReader(*engine, options);
}

FakeFileDialog *Reader::fakeDialogAnswering(const QString &pdf)
{
    auto *fake = new FakeFileDialog;
    // The name handed over is the last part of the path: "/tmp/a/book.pdf" gives "book.pdf".
    fake->answer = FilePick{FilePick::Picked, pdf, QFileInfo(pdf).fileName(), {}};
    return fake;
}

QQuickItem *Reader::navigator() const
{
    return find(u"navigator"_s);
}

int Reader::depth() const
{
    return navigator()->property("depth").toInt();
}

bool Reader::settled() const
{
    // A property that does not exist reads as false, so renaming "busy" in the QML would make this
    // true at once.
    return !navigator()->property("busy").toBool();
}

QQuickItem *Reader::readerScreen() const
{
    auto *item = navigator()->property("currentItem").value<QQuickItem *>();
    return item && item->objectName() == u"readerScreen" ? item : nullptr;
}

PdfDocumentLoader *Reader::document() const
{
    QQuickItem *screen = readerScreen();
    QObject *strip = screen ? screen->property("strip").value<QObject *>() : nullptr;
    return strip ? strip->property("document").value<PdfDocumentLoader *>() : nullptr;
}

QObject *Reader::viewState() const
{
    QQuickItem *screen = readerScreen();
    return screen ? screen->property("viewState").value<QObject *>() : nullptr;
}

bool Reader::layoutSettled() const
{
    const double width = provider()->scaledPageWidth();
    // Without the check for a positive width, an extent and a width both still at 0 would count as
    // settled.
    return width > 0 && viewState()->property("itemExtent").toDouble() == width;
}

QString Reader::indicator() const
{
    QQuickItem *screen = readerScreen();
    QObject *button = screen ? screen->findChild<QObject *>(u"pageIndicator"_s) : nullptr;
    return button ? button->property("text").toString() : QString();
}

QObject *Reader::openFailedDialog() const
{
    return find<QObject>(u"openFailedDialog"_s);
}

bool Reader::openFailedShown() const
{
    QObject *failure = openFailedDialog();
    return failure && failure->property("opened").toBool();
}

QString Reader::messageBarText() const
{
    QObject *bar = find<QObject>(u"messageBar"_s);
    return bar ? bar->property("text").toString() : QString();
}

QQuickItem *Reader::messageBarLabel() const
{
    QObject *bar = find<QObject>(u"messageBar"_s);
    return bar ? bar->property("contentItem").value<QQuickItem *>() : nullptr;
}

bool Reader::dialogClosed() const
{
    // A program counts as running while its QProcess object exists below the file dialog, so this
    // waits for the object's deletion, not merely the process's exit.
    return PlatformServices::of(engine.get())->fileDialog()->findChildren<QProcess *>().isEmpty();
}

QList<PdfTexture *> Reader::textures() const
{
    QList<PdfTexture *> found;
    // The list serves as a stack, so the last child is visited first and the result is not in page
    // order. An invisible item is dropped with its whole subtree.
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item->isVisible())
            continue;
        if (auto *texture = qobject_cast<PdfTexture *>(item))
            found.append(texture);
        pending.append(item->childItems());
    }
    return found;
}

PdfTexture *Reader::texture(int page) const
{
    const auto all = textures();
    const auto it = std::find_if(all.cbegin(), all.cend(),
                                 [page](PdfTexture *t) { return t->pageNumber() == page; });
    return it == all.cend() ? nullptr : *it;
}

bool Reader::pageShown(int page) const
{
    const auto all = textures();
    // One ready texture is enough: if two items show page 3 and only the second is ready, this is
    // true, while texture(3) may return the first.
    return std::any_of(all.cbegin(), all.cend(),
                       [page](PdfTexture *t) { return t->pageNumber() == page && t->isReady(); });
}

bool Reader::idle() const
{
    PdfDocumentLoader *doc = document();
    PdfRenderQueue *queue = doc ? doc->renderQueue() : nullptr;
    // With no document open, the thread pool alone decides.
    return (!queue || PdfRenderQueueProbe(queue).queuedRenders().isEmpty())
           && PdfRasteriser::of(engine.get())->threadPool()->activeThreadCount() == 0;
}

QRectF Reader::sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void Reader::tapHome()
{
    // The click lands on whatever lies at the window's centre, so it only opens a book while the
    // home screen is on top.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      window->contentItem()->boundingRect().center().toPoint());
}

void Reader::open(qint64 expectedPages)
{
    tapHome();
    QTRY_VERIFY_WITH_TIMEOUT(readerScreen(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(state()->totalPages(), expectedPages, 5000);
    // The reader has slid in completely.
    QTRY_VERIFY(settled());
    QTRY_VERIFY(state()->scaledPageWidth() > 0);
}

namespace {

// QVERIFY leaves with a bare return, which a function returning bool cannot hold; hence this void
// helper.
void showThenOpen(Reader &reader, qint64 expectedPages)
{
    QVERIFY(reader.window);
    QVERIFY(QTest::qWaitForWindowExposed(reader.window));
    reader.open(expectedPages);
}

} // namespace

bool Reader::showAndOpen(qint64 expectedPages)
{
    showThenOpen(*this, expectedPages);
    return !QTest::currentTestFailed();
}

void Reader::firstPage()
{
    QMetaObject::invokeMethod(viewState(), "firstPage");
}

void Reader::lastPage()
{
    QMetaObject::invokeMethod(viewState(), "lastPage");
}

void Reader::goToPage(int page)
{
    // The page travels as text, 12 as "12". Name and argument type are matched at run time, so a
    // mismatch does not stop the build.
    QMetaObject::invokeMethod(viewState(), "goToPage", Q_ARG(QString, QString::number(page)));
}

void Reader::close()
{
    QMetaObject::invokeMethod(readerScreen(), "closeReader");
}

void Reader::drag(int dx)
{
    static QPointingDevice *finger = QTest::createTouchDevice();
    constexpr int steps = 12;
    constexpr int stepMs = 25;
    // Longer than the pause after which a list takes its last move as no longer moving.
    constexpr int holdMs = 200;
    const QPoint start(window->width() / 2, window->height() / 2);
    QTest::touchEvent(window, finger).press(0, start, window);
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer step;
        step.start();
        QVERIFY(nextFrame(window));
        // Waits out the rest of the step: a frame that took 10 ms leaves 15, one that took 40
        // leaves 0.
        QTest::qWait(int(std::max<qint64>(0, stepMs - step.elapsed())));
        // Multiplying before dividing makes the last step land exactly on dx: for 100 the moves go
        // 8, 16, 25 and on to 100, where steps of 100 / 12 would end at 96.
        QTest::touchEvent(window, finger).move(0, start + QPoint(dx * i / steps, 0), window);
    }
    QTest::qWait(holdMs);
    QVERIFY(nextFrame(window));
    // Lifts where the last move ended, so the release adds no movement.
    QTest::touchEvent(window, finger).release(0, start + QPoint(dx, 0), window);
}

void Reader::click(const QString &name)
{
    QQuickItem *item = find(name);
    QVERIFY2(item, qPrintable(name));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void Reader::wheel(QPointF at, int angleDeltaY)
{
    // The angle is in eighths of a degree, 120 being one notch of a common wheel. The pixel delta
    // stays null, leaving only the angle to scroll by.
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

void Reader::goToPageWithDialog(Qt::Key digit)
{
    click(u"pageIndicator"_s);
    // The field may not exist yet, so it is tested before its focus is read. Keys sent before it
    // has focus would go elsewhere.
    QTRY_VERIFY(find(u"goToPageField"_s) && find(u"goToPageField"_s)->hasActiveFocus());
    // A single key press, so only one-digit pages can be reached.
    QTest::keyClick(window, digit);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY(!find<QObject>(u"goToPageDialog"_s)->property("visible").toBool());
}

} // namespace sorin::testing
