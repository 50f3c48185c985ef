// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/provider_container.h"
#include "providers/provider_scope.h"
#include "providers/state_notifier.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <string>

using namespace sorin;
using namespace Qt::StringLiterals;

namespace {

struct Point
{
    int x = 0;
    double y = 0.0;
};

// Opens the holder's publishing to the tests. It starts with a default Point, so value() can be
// dereferenced before the first set().
class PointHolder : public StateNotifier<Point>
{
public:
    PointHolder() : StateNotifier<Point>(std::make_shared<const Point>()) { }
    // Makes a new object on each call, so listeners are told even when the coordinates equal the
    // old ones.
    void set(int x, double y) { publish(std::make_shared<const Point>(Point{x, y})); }
    void republish(Value same) { publish(std::move(same)); }
};

// Records the order in which providers of this test are created and destroyed.
std::vector<std::string> g_events;

struct Tracked
{
    explicit Tracked(std::string trackedName) : name(std::move(trackedName))
    {
        // Reads the member, since the parameter has already been moved from.
        g_events.push_back("create " + name);
    }
    ~Tracked() { g_events.push_back("destroy " + name); }
    std::string name;
};

const Provider<Tracked> baseProvider{
        [](ProviderContainer &) { return std::make_unique<Tracked>("base"); }};
// Fetches the base before building its own object, which puts "create base" ahead of "create
// dependent" in g_events.
const Provider<Tracked> dependentProvider{[](ProviderContainer &container) {
    container.get(baseProvider);
    return std::make_unique<Tracked>("dependent");
}};

} // namespace

/// The generic state container: holders, listeners, derived values, selections and the scope.
class TestStateContainer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function; g_events is global and would otherwise carry entries from
    // one test into the next.
    void init() { g_events.clear(); }

    void listenersRunInSubscriptionOrderBeforePublishReturns()
    {
        PointHolder holder;
        QStringList calls;
        // The returned subscription has to be kept in a variable, because a listener is cancelled
        // when its subscription is destroyed.
        auto first = holder.listen([&](const auto &p) { calls << u"first %1"_s.arg(p->x); });
        auto second = holder.listen([&](const auto &p) { calls << u"second %1"_s.arg(p->x); });
        holder.set(7, 0);
        QCOMPARE(calls, QStringList({u"first 7"_s, u"second 7"_s}));
        QCOMPARE(holder.value()->x, 7);
    }

    void sameObjectPublishesNothing()
    {
        PointHolder holder;
        int calls = 0;
        auto sub = holder.listen([&](const auto &) { ++calls; });
        // Holders compare the pointer, not the contents: the very same object is no news, while an
        // equal copy is.
        holder.republish(holder.value());
        QCOMPARE(calls, 0);
        holder.republish(
                std::make_shared<const Point>(*holder.value())); // equal values, new object
        QCOMPARE(calls, 1);
    }

    void cancelledListenersAreSkipped()
    {
        PointHolder holder;
        int firstCalls = 0, secondCalls = 0, lateCalls = 0;
        Subscription second;
        Subscription late;
        // The first listener cancels the second and adds a late one during the same notification.
        auto first = holder.listen([&](const auto &) {
            ++firstCalls;
            second.cancel();
            if (!late.isActive())
                late = holder.listen([&](const auto &) { ++lateCalls; });
        });
        second = holder.listen([&](const auto &) { ++secondCalls; });
        holder.set(1, 0);
        QCOMPARE(secondCalls, 0);
        QCOMPARE(lateCalls, 0);
        // In the second round the late listener already exists, so it is called once and is not
        // added again.
        holder.set(2, 0);
        QCOMPARE(firstCalls, 2);
        QCOMPARE(lateCalls, 1);

        {
            auto dropped = holder.listen([&](const auto &) { ++lateCalls; });
        }
        // The dropped listener ended with its block, so only the late one raises the count from 1
        // to 2; a survivor would make it 3.
        holder.set(3, 0);
        QCOMPARE(lateCalls, 2);
    }

    void subscriptionMayOutliveItsHolder()
    {
        Subscription sub;
        {
            PointHolder holder;
            sub = holder.listen([](const auto &) {});
        }
        // The holder is already destroyed here, so cancelling must not reach into it.
        sub.cancel();
        QVERIFY(!sub.isActive());
    }

    void watchSelectedNotifiesOnlyWhenTheFieldDiffers()
    {
        PointHolder holder;
        QList<double> ys;
        auto sub = watchSelected(
                holder, [](const Point &p) { return p.y; }, [&](double y) { ys << y; });
        holder.set(1, 0.0); // only x changed
        holder.set(1, -0.0); // equal by ==
        holder.set(2, 5.0);
        holder.set(3, 5.0);
        holder.set(3, qQNaN());
        holder.set(3, qQNaN()); // NaN never equals the last selection
        // The first y is 0.0, so neither 0.0 nor -0.0 counts as a change. What remains is the
        // first 5.0 and both NaN values.
        QCOMPARE(ys.size(), 3);
        QCOMPARE(ys[0], 5.0);
        QVERIFY(qIsNaN(ys[1]) && qIsNaN(ys[2]));
    }

    void derivedValueRefreshesOnTheNextTurn()
    {
        PointHolder holder;
        DerivedValue<Point> mirror([&] { return holder.value(); });
        mirror.dependOn(holder);
        int notified = 0;
        auto sub = mirror.listen([&](const auto &) { ++notified; });

        holder.set(1, 0);
        holder.set(2, 0);
        // Publishing only marks the mirror stale. Its listeners wait for the event loop, which has
        // not run yet.
        QVERIFY(mirror.isStale());
        QCOMPARE(notified, 0);
        // A read in between is never stale, and does not swallow the notification.
        QCOMPARE(mirror.value(), holder.value());
        // QTRY_COMPARE runs the event loop while it waits, which gives the deferred refresh its
        // turn; a plain QCOMPARE would still see 0.
        QTRY_COMPARE(notified, 1); // two publications in one turn: one refresh
        QCOMPARE(mirror.value()->x, 2);

        holder.set(3, 0);
        QTRY_COMPARE(notified, 2);
    }

    void derivedValueIsSilentWhenItsValueIsTheSameObject()
    {
        PointHolder holder;
        auto fixed = std::make_shared<const Point>(Point{9, 9});
        // Returns the same pointer however often it is computed, so a refresh finds nothing new to
        // announce.
        DerivedValue<Point> constant([&] { return fixed; });
        constant.dependOn(holder);
        int notified = 0;
        auto sub = constant.listen([&](const auto &) { ++notified; });
        holder.set(1, 0);
        constant.refresh();
        QCOMPARE(notified, 0);
    }

    void derivedValueGoneBeforeItsRefreshIsSafe()
    {
        PointHolder holder;
        {
            DerivedValue<Point> mirror([&] { return holder.value(); });
            mirror.dependOn(holder);
            // Published while the mirror is still alive, so that a refresh is pending when the
            // block destroys it.
            holder.set(1, 0);
        }
        QCoreApplication::processEvents(); // the pending refresh must not run
        // A further publication must not reach the destroyed mirror through the dependency it had
        // declared.
        holder.set(2, 0);
    }

    void containerCreatesOnFirstUseAndDestroysInReverse()
    {
        {
            ProviderContainer container;
            QVERIFY(!container.contains(baseProvider));
            Tracked &dependent = container.get(dependentProvider);
            QCOMPARE(&container.get(dependentProvider), &dependent);
            // The test never asked for the base itself; it exists because the dependent's creation
            // function fetched it.
            QVERIFY(container.contains(baseProvider));
            QCOMPARE(container.get(baseProvider).name, std::string("base"));
        }
        // Compared after the container's block has ended, so that the destructions are recorded.
        // Reverse order keeps the base alive for as long as its dependent.
        QCOMPARE(g_events, (std::vector<std::string>{"create base", "create dependent",
                                                     "destroy dependent", "destroy base"}));
    }

    void oneScopePerEngine()
    {
        QQmlEngine a;
        QQmlEngine b;
        ProviderScope *scope = ProviderScope::of(&a);
        // Being the engine's child, the scope is deleted together with the engine.
        QCOMPARE(scope->parent(), &a);
        QCOMPARE(ProviderScope::of(&a), scope);
        QVERIFY(ProviderScope::of(&b) != scope);
        // One provider yields a separate object in each engine's container.
        QVERIFY(&ProviderScope::containerOf(&a).get(baseProvider)
                != &ProviderScope::containerOf(&b).get(baseProvider));
    }
};

// Deferred refreshes need an event loop, which a core application provides without any GUI.
QTEST_GUILESS_MAIN(TestStateContainer)
#include "tst_state_container.moc"
