// SPDX-License-Identifier: AGPL-3.0-or-later
// Benchmarks in the real interface: the program's root view loaded by its entry point into an
// offscreen window, with fake platform services (a file dialog that answers with the book at once),
// the real reader screens, strips and rendering layer.

#include "scene_benchmarks.h"

#include "app/fake_platform.h"
#include "engine_benchmarks.h"
#include "main.h"
#include "pdf_document_loader.h"
#include "pdf_texture.h"
#include "platform/file_dialog.h"
#include "platform/platform_services.h"
#include "queue/pdf_rasteriser.h"
#include "queue/pdf_render_queue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <ctime>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace sorin::bench {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the page turns of the turns measurement start: well inside the book, away from its
// colour frontispiece.
constexpr int kTurnsFirstPage = 100;
// Time given to the reader after the first page of the turns measurement is drawn, to render
// what it renders ahead, so that every rate starts from the same settled state.
constexpr int kSettleMs = 3000;

/// CLOCK_MONOTONIC in ns: one clock for this process and the ones it starts.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double nsToMs(qint64 ns)
{
    return double(ns) / 1e6;
}

/// A file dialog that answers with one book on the next turn of the event loop and notes when.
class TimedFileDialog final : public FileDialog
{
public:
    QString path;
    qint64 returnedNs = 0;

    void pickPdf(QObject *context, Done done) override
    {
        QTimer::singleShot(0, this, [this, guard = QPointer<QObject>(context), done] {
            if (!guard)
                return;
            returnedNs = monotonicNs();
            done(FilePick{FilePick::Picked, path, path.section(u'/', -1), {}});
        });
    }
};

/// Looks at the scene as one frame draws it: the check runs while the frame is synchronised (the
/// GUI thread stands still), and the time is taken when that frame has been swapped to the screen.
class FrameProbe : public QObject
{
public:
    explicit FrameProbe(QQuickWindow *window) : m_window(window)
    {
        connect(window, &QQuickWindow::afterSynchronizing, this, &FrameProbe::onSynchronized,
                Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, &FrameProbe::onSwapped,
                Qt::DirectConnection);
    }

    /// Checks the next frame, or every frame until the check holds when `untilTrue`.
    void arm(std::function<bool()> check, bool untilTrue)
    {
        {
            std::lock_guard lock(m_mutex);
            m_check = std::move(check);
            m_untilTrue = untilTrue;
            m_state = State::Armed;
        }
        m_window->update();
    }

    bool isDone() const
    {
        std::lock_guard lock(m_mutex);
        return m_state == State::Done;
    }
    bool result() const
    {
        std::lock_guard lock(m_mutex);
        return m_result;
    }
    qint64 swappedNs() const
    {
        std::lock_guard lock(m_mutex);
        return m_swappedNs;
    }

    /// Arms, waits for the frame and returns whether it passed the check (false on timeout).
    bool waitForFrame(std::function<bool()> check, bool untilTrue, int timeoutMs = 60000)
    {
        arm(std::move(check), untilTrue);
        return waitFor([this] { return isDone(); }, timeoutMs) && result();
    }

private:
    enum class State { Idle, Armed, Synchronized, Done };

    void onSynchronized()
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Armed)
            return;
        m_result = m_check();
        if (m_result || !m_untilTrue)
            m_state = State::Synchronized;
    }

    void onSwapped()
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Synchronized)
            return;
        m_swappedNs = monotonicNs();
        m_state = State::Done;
        // Wakes the GUI thread's wait when the frame was drawn on a render thread.
        QMetaObject::invokeMethod(
                this, [] {}, Qt::QueuedConnection);
    }

    QQuickWindow *m_window;
    mutable std::mutex m_mutex;
    std::function<bool()> m_check;
    bool m_untilTrue = false;
    State m_state = State::Idle;
    bool m_result = false;
    qint64 m_swappedNs = 0;
};

void collectTextures(QQuickItem *item, QList<PdfTexture *> &found)
{
    if (auto *texture = qobject_cast<PdfTexture *>(item))
        found.append(texture);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectTextures(child, found);
}

/// The real interface with fake platform services, in an offscreen window of the host's size.
class Reader
{
public:
    Reader(RunningPlatform::Kind platform, const QString &book)
    {
        // The engine owns them from here, whether or not the reader starts.
        m_services = new PlatformServices(&m_engine);
        m_services->setAppearance(new testing::FixedAppearance(false));
        m_dialog = new TimedFileDialog;
        m_dialog->path = book;
        m_services->setFileDialog(m_dialog);
        m_services->setPermissionService(new testing::FakePermissionService);
        m_services->setDebugLog(new testing::RecordingDebugLog);
        m_platform = platform;
    }

    /// Loads the root view as the host does, shows it and waits until its first frame (the home
    /// screen) has been drawn; returns whether it was. `homeDrawnNs` tells when.
    bool start()
    {
        StartOptions options;
        options.services = m_services;
        options.runningPlatform = m_platform;
        options.preferredLocales = {u"en_US"_s};
        // Shown once the probe watches, so that it sees the first frame.
        options.show = false;
        m_window = startReader(m_engine, options);
        if (!m_window)
            return false;
        m_probe = std::make_unique<FrameProbe>(m_window);
        m_window->show();
        if (!m_probe->waitForFrame([] { return true; }, true))
            return false;
        m_homeDrawnNs = m_probe->swappedNs();
        return true;
    }

    qint64 homeDrawnNs() const { return m_homeDrawnNs; }

    QQuickWindow *window() const { return m_window; }
    FrameProbe &probe() { return *m_probe; }
    const TimedFileDialog &dialog() const { return *m_dialog; }
    PdfRasteriser *rasteriser() { return PdfRasteriser::of(&m_engine); }

    /// Presses the home screen's button, as the user does to choose a book, and waits until page 1
    /// of the book has been drawn.
    bool open()
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          QPoint(m_window->width() / 2, m_window->height() / 2));
        if (!waitFor([this] { return m_dialog->returnedNs != 0; }))
            return false;
        return m_probe->waitForFrame([this] { return isShown(1); }, true);
    }

    QQuickItem *readerScreen() const
    {
        return m_window->findChild<QQuickItem *>(u"readerScreen"_s);
    }

    /// The page list's area on screen: what lies outside it is clipped away.
    QRectF listViewport() const
    {
        auto *list = m_window->findChild<QQuickItem *>(u"pageList"_s);
        return list ? list->mapRectToScene(list->boundingRect()) : QRectF();
    }

    /// The page textures that are at least partly in view.
    QList<PdfTexture *> texturesInView() const
    {
        QList<PdfTexture *> all;
        collectTextures(m_window->contentItem(), all);
        const QRectF viewport = listViewport();
        QList<PdfTexture *> inView;
        for (PdfTexture *texture : std::as_const(all)) {
            const QRectF rect = texture->mapRectToScene(texture->boundingRect());
            if (texture->isVisible() && rect.intersected(viewport).width() >= 1
                && rect.intersected(viewport).height() >= 1)
                inView.append(texture);
        }
        return inView;
    }

    /// Whether page `pageNumber` is in view and drawn (not the placeholder).
    bool isShown(int pageNumber) const
    {
        const auto inView = texturesInView();
        return std::any_of(inView.cbegin(), inView.cend(), [pageNumber](PdfTexture *texture) {
            return texture->pageNumber() == pageNumber && texture->isReady();
        });
    }

    /// Whether some page in view shows the placeholder.
    bool isPlaceholderInView() const
    {
        const auto inView = texturesInView();
        return inView.isEmpty() || std::any_of(inView.cbegin(), inView.cend(), [](PdfTexture *t) {
                   return !t->isReady();
               });
    }

    void goToPage(int pageNumber)
    {
        QMetaObject::invokeMethod(readerScreen(), "goToPage", Q_ARG(QVariant, pageNumber));
    }

    /// One notch of the mouse wheel, scrolling down, in the band above the pages where the
    /// desktop reader turns the spread.
    void wheelForward()
    {
        auto *screen = readerScreen();
        auto *header = screen ? screen->property("header").value<QQuickItem *>() : nullptr;
        const QPointF at(20, (header ? header->height() : 0) + 40);
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window, &event);
    }

private:
    QQmlApplicationEngine m_engine;
    TimedFileDialog *m_dialog = nullptr;
    PlatformServices *m_services = nullptr;
    RunningPlatform::Kind m_platform = RunningPlatform::Linux;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<FrameProbe> m_probe;
    qint64 m_homeDrawnNs = 0;
};

/// Runs this program again with `arguments` and returns its last line that starts with `tag`,
/// split into key=value fields.
QHash<QString, QString> runChild(const QStringList &arguments, const QString &tag, qint64 *startNs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    *startNs = monotonicNs();
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {};
    QHash<QString, QString> fields;
    const auto lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        if (!line.startsWith(tag + u' '))
            continue;
        fields.clear();
        for (const QString &field : line.split(u' ', Qt::SkipEmptyParts).mid(1))
            fields.insert(field.section(u'=', 0, 0), field.section(u'=', 1));
    }
    return fields;
}

QStringList childArguments(const Options &options, const QString &measurement)
{
    return {u"--books"_s, options.books.dir, measurement};
}

} // namespace

int startupChild(const Options &options, qint64 mainNs)
{
    Reader reader(RunningPlatform::Linux, options.books.manga1000());
    if (!reader.start())
        return 1;
    const qint64 homeNs = reader.homeDrawnNs();
    // With SORIN_BENCH_TRACE set, each frame until the first page is drawn: when it was
    // synchronised after the dialog returned, and what it showed.
    QStringList trace;
    QMetaObject::Connection tracing;
    bool loaderSeen = false;
    if (qEnvironmentVariableIsSet("SORIN_BENCH_TRACE")) {
        tracing = QObject::connect(
                reader.window(), &QQuickWindow::afterSynchronizing, reader.window(),
                [&] {
                    const qint64 returned = reader.dialog().returnedNs;
                    if (!returned)
                        return;
                    if (auto *loader = reader.window()->findChild<PdfDocumentLoader *>();
                        loader && !loaderSeen) {
                        loaderSeen = true;
                        const auto at = [&trace, returned](const QString &what) {
                            trace.append(
                                    u"%1 ms: %2"_s.arg(nsToMs(monotonicNs() - returned), 0, 'f', 1)
                                            .arg(what));
                        };
                        at(u"document loader made"_s);
                        QObject::connect(loader, &PdfDocumentLoader::statusChanged, loader, [=] {
                            at(u"document open"_s);
                            PdfRenderQueue *queue = loader->renderQueue();
                            if (!queue)
                                return;
                            QObject::connect(
                                    queue, &PdfRenderQueue::pageSizeLoaded, queue,
                                    [=](int page) { at(u"size of page %1 read"_s.arg(page)); });
                            QObject::connect(queue, &PdfRenderQueue::pageRendered, queue,
                                             [=](const PdfRenderRequest &request, const QImage &) {
                                                 at(u"page %1 rendered"_s.arg(request.pageNumber));
                                             });
                        });
                    }
                    const auto inView = reader.texturesInView();
                    const auto ready = std::count_if(inView.cbegin(), inView.cend(),
                                                     [](PdfTexture *t) { return t->isReady(); });
                    trace.append(u"%1 ms: reader %2, pages in view %3, drawn %4"_s
                                         .arg(nsToMs(monotonicNs() - returned), 0, 'f', 1)
                                         .arg(reader.readerScreen() ? u"shown"_s : u"not yet"_s)
                                         .arg(inView.size())
                                         .arg(ready));
                },
                Qt::DirectConnection);
    }
    if (!reader.open())
        return 1;
    QObject::disconnect(tracing);
    for (const QString &line : std::as_const(trace))
        say(u"trace "_s + line);
    say(u"startup main=%1 home=%2 dialog=%3 page=%4"_s.arg(mainNs)
                .arg(homeNs)
                .arg(reader.dialog().returnedNs)
                .arg(reader.probe().swappedNs()));
    return 0;
}

void benchStartup(const Options &options, const SceneOptions &)
{
    QQmlEngine engine;
    registerPdfRasteriser(engine);
    QList<double> toMain, toHome, dialogToPage;
    const auto samples = interleave(
            options.runs,
            {
                    [&] {
                        qint64 startNs = 0;
                        const auto fields = runChild(childArguments(options, u"startup-child"_s),
                                                     u"startup"_s, &startNs);
                        if (fields.isEmpty())
                            return kNaN;
                        toMain.append(nsToMs(fields[u"main"_s].toLongLong() - startNs));
                        dialogToPage.append(nsToMs(fields[u"page"_s].toLongLong()
                                                   - fields[u"dialog"_s].toLongLong()));
                        toHome.append(nsToMs(fields[u"home"_s].toLongLong() - startNs));
                        return toHome.last();
                    },
                    [&] { return readerFirstPageMs(engine, options.books.manga1000(), nullptr); },
            });
    say(u"(g) startup and first page in the real interface (offscreen window), ms (median of %1 rounds)"_s
                .arg(options.runs));
    say(u"  program start -> home screen drawn %1 (of which start -> main() %2) | target < 300 ms: %3"_s
                .arg(ms(median(toHome)), ms(median(toMain)), ratio(median(toHome) / 300.0)));
    say(u"  dialog returns the path -> first page drawn %1 | open -> first bitmap ready (b) %2 | ratio %3 (target <= 2x)"_s
                .arg(ms(median(dialogToPage)), ms(median(samples[1])),
                     ratio(median(ratios(dialogToPage, samples[1])))));
}

int memoryChild(const Options &options, const SceneOptions &scene)
{
    Reader reader(scene.spread ? RunningPlatform::MacOS : RunningPlatform::Linux,
                  options.books.manga1000());
    if (!reader.start() || !reader.open())
        return 1;
    for (int page = 2; page <= scene.pages; ++page) {
        reader.goToPage(page);
        if (!reader.probe().waitForFrame([&] { return reader.isShown(page); }, true)) {
            say(u"page %1 was not drawn"_s.arg(page));
            return 1;
        }
    }
    say(u"memory pages=%1 peak=%2 resident=%3 cache=%4"_s.arg(scene.pages)
                .arg(peakResidentMb(), 0, 'f', 1)
                .arg(residentMb(), 0, 'f', 1)
                .arg(double(reader.rasteriser()->cache().usedBytes()) / (1 << 20), 0, 'f', 1));
    return 0;
}

void benchMemory(const Options &options, const SceneOptions &scene)
{
    const auto runPages = [&](int pages, QList<double> &resident) {
        QStringList arguments = childArguments(options, u"memory-child"_s);
        arguments << u"--pages"_s << QString::number(pages);
        if (scene.spread)
            arguments << u"--layout"_s << u"spread"_s;
        qint64 startNs = 0;
        const auto fields = runChild(arguments, u"memory"_s, &startNs);
        resident.append(fields.value(u"resident"_s, u"nan"_s).toDouble());
        return fields.value(u"peak"_s, u"nan"_s).toDouble();
    };
    QList<double> residentFew, residentAll;
    const auto samples =
            interleave(options.runs, {
                                             [&] { return runPages(10, residentFew); },
                                             [&] { return runPages(scene.pages, residentAll); },
                                     });
    QList<double> growth;
    for (qsizetype i = 0; i < samples[0].size(); ++i)
        growth.append(samples[1][i] - samples[0][i]);
    say(u"(e) peak resident memory in the real strip (%1), MB (median of %2 rounds)"_s
                .arg(scene.spread ? u"spread"_s : u"single page"_s)
                .arg(options.runs));
    say(u"  after 10 pages %1 (resident at the end %2) | after %3 pages %4 (resident at the end %5)"_s
                .arg(ms(median(samples[0])), ms(median(residentFew)))
                .arg(scene.pages)
                .arg(ms(median(samples[1])), ms(median(residentAll))));
    say(u"  growth %1 MB | target <= 64 MB: %2"_s.arg(ms(median(growth)),
                                                      ratio(median(growth) / 64.0)));
}

void benchTurns(const Options &options, const SceneOptions &scene)
{
    Reader reader(scene.spread ? RunningPlatform::MacOS : RunningPlatform::Linux,
                  options.books.manga1000());
    if (!reader.start() || !reader.open()) {
        say(u"the reader did not open the book"_s);
        return;
    }
    reader.goToPage(kTurnsFirstPage);
    if (!reader.probe().waitForFrame([&] { return reader.isShown(kTurnsFirstPage); }, true)) {
        say(u"page %1 was not drawn"_s.arg(kTurnsFirstPage));
        return;
    }
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() >= kSettleMs; }, kSettleMs + 1000);

    int placeholders = 0;
    QElapsedTimer clock;
    clock.start();
    for (int turn = 1; turn <= scene.turns; ++turn) {
        if (scene.rate > 0) {
            const qint64 due = qint64(turn * 1000.0 / scene.rate);
            bool reached = clock.elapsed() >= due;
            QTimer::singleShot(std::max<qint64>(0, due - clock.elapsed()), Qt::PreciseTimer,
                               [&reached] { reached = true; });
            waitFor([&] { return reached; });
        }
        if (scene.spread)
            reader.wheelForward();
        else
            reader.goToPage(kTurnsFirstPage + turn);
        reader.probe().arm([&] { return !reader.isPlaceholderInView(); }, false);
        waitFor([&] { return reader.probe().isDone(); });
        placeholders += reader.probe().result() ? 0 : 1;
    }
    const double achieved = scene.turns / (double(clock.elapsed()) / 1000.0);
    say(u"(f) page turns showing the placeholder, %1 layout, %2: %3 of %4 (%5%) at %6 turns/s achieved"_s
                .arg(scene.spread ? u"spread (mouse wheel)"_s : u"single page (go to next page)"_s,
                     scene.rate > 0 ? u"%1 turns/s asked"_s.arg(scene.rate)
                                    : u"as fast as frames are drawn"_s)
                .arg(placeholders)
                .arg(scene.turns)
                .arg(100.0 * placeholders / scene.turns, 0, 'f', 0)
                .arg(achieved, 0, 'f', 1));
}

} // namespace sorin::bench
