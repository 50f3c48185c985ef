// SPDX-License-Identifier: AGPL-3.0-or-later
// A Qt input plugin that drives the real reader program from inside, for the test that watches
// what the program does to the machine (tst_no_side_effects). Loaded with
// QT_QPA_GENERIC_PLUGINS=sorin-autopilot; the program itself is not changed.
//
// It taps the home screen (the file dialog program on PATH answers with a book), pages through
// the book until each page in turn is drawn, closes the reader and quits. It prints one line per
// step to standard error and exits with status 0 when every step was seen, 3 when one was not
// reached within its time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

/// Time for one step (the book opening, a page being drawn) before the run counts as failed.
constexpr qint64 kStepLimitMs = 60'000;
/// How often the autopilot looks at the interface.
constexpr int kPollMs = 20;
/// The pages visited, in order; the test's book has five.
constexpr int kPagesVisited[] = {2, 3, 5, 4, 1};

class Autopilot : public QObject
{
public:
    Autopilot()
    {
        connect(&m_timer, &QTimer::timeout, this, &Autopilot::poll);
        m_timer.start(kPollMs);
        m_clock.start();
        next(u"window shown"_s, [this] { return window() && window()->isExposed(); });
    }

private:
    struct Step
    {
        QString what;
        std::function<bool()> reached;
        std::function<void()> then;
    };

    QQuickWindow *window() const
    {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *w : windows) {
            if (auto *quick = qobject_cast<QQuickWindow *>(w))
                return quick;
        }
        return nullptr;
    }
    QQuickItem *named(const QString &name) const
    {
        return window() ? window()->findChild<QQuickItem *>(name) : nullptr;
    }
    QQuickItem *readerScreen() const
    {
        QQuickItem *navigator = named(u"navigator"_s);
        auto *item = navigator ? navigator->property("currentItem").value<QQuickItem *>() : nullptr;
        return item && item->objectName() == u"readerScreen" ? item : nullptr;
    }
    /// Whether a page view in the visual tree under `item` shows page `page` drawn.
    static bool pageDrawn(QQuickItem *item, int page)
    {
        if (!item || !item->isVisible())
            return false;
        if (item->objectName() == u"pageTexture" && item->property("pageNumber").toInt() == page
            && item->property("ready").toBool())
            return true;
        const auto children = item->childItems();
        return std::any_of(children.cbegin(), children.cend(),
                           [page](QQuickItem *child) { return pageDrawn(child, page); });
    }
    bool pageDrawn(int page) const { return window() && pageDrawn(window()->contentItem(), page); }
    void click(QPointF scenePoint)
    {
        QTest::mouseClick(window(), Qt::LeftButton, {}, scenePoint.toPoint());
    }
    void goToPage(int page)
    {
        QObject *viewState = readerScreen()->property("viewState").value<QObject *>();
        QMetaObject::invokeMethod(viewState, "goToPage", Q_ARG(QString, QString::number(page)));
    }

    void next(const QString &what, std::function<bool()> reached, std::function<void()> then = {})
    {
        m_steps.append({what, std::move(reached), std::move(then)});
    }

    void plan()
    {
        next(
                u"home screen"_s, [this] { return named(u"chooseButton"_s) != nullptr; },
                [this] { click(window()->contentItem()->boundingRect().center()); });
        next(u"reader open"_s, [this] { return readerScreen() != nullptr; });
        next(u"page 1 drawn"_s, [this] { return pageDrawn(1); });
        for (int page : kPagesVisited) {
            next(
                    u"on the way to page %1"_s.arg(page), [] { return true; },
                    [this, page] { goToPage(page); });
            next(u"page %1 drawn"_s.arg(page), [this, page] { return pageDrawn(page); });
        }
        next(
                u"reader closed"_s, [] { return true; },
                [this] {
                    QQuickItem *button = named(u"closeButton"_s);
                    click(button->mapToScene(button->boundingRect().center()));
                });
        next(u"back home"_s,
             [this] { return named(u"navigator"_s)->property("depth").toInt() == 1; });
    }

    void poll()
    {
        if (m_steps.isEmpty()) {
            std::fprintf(stderr, "autopilot: done\n");
            m_timer.stop();
            QCoreApplication::exit(0);
            return;
        }
        Step &step = m_steps.first();
        if (!step.reached()) {
            if (m_clock.elapsed() > kStepLimitMs) {
                std::fprintf(stderr, "autopilot: not reached: %s\n", qPrintable(step.what));
                m_timer.stop();
                QCoreApplication::exit(3);
            }
            return;
        }
        std::fprintf(stderr, "autopilot: %s\n", qPrintable(step.what));
        const Step reached = m_steps.takeFirst();
        m_clock.restart();
        if (reached.then)
            reached.then();
        if (!m_planned) {
            m_planned = true;
            plan();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Step> m_steps;
    bool m_planned = false;
};

} // namespace

class AutopilotPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "autopilot.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key == u"sorin-autopilot" ? new Autopilot : nullptr;
    }
};

#include "autopilot_plugin.moc"
