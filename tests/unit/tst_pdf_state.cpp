// SPDX-License-Identifier: AGPL-3.0-or-later
#include "providers/pdf_provider.h"
#include "providers/pdf_state.h"
#include "providers/pdf_state_provider.h"
#include "providers/provider_scope.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using namespace sorin;
using namespace Qt::StringLiterals;

namespace {

// Drives PdfNotifier through its setters and checks the records it publishes, then follows the
// same changes through the mirror, the two QML faces and live QML bindings. A publishing setter
// puts a new record in place and calls the holder's listeners before it returns, so tests on the
// holder count right after the call. The mirror's value is current at once, but its listeners hear
// of a change only in a later pass of the event loop, so tests on it have to wait. Each test
// builds its own holder, container or engine, and no reader state passes from one to the next.
struct Fields
{
    qint64 currentPage;
    qint64 totalPages;
    bool isZooming;
    double scaledPageWidth;
    double horizontalPadding;
};

// A failed QCOMPARE returns from this helper only: the test is marked as failed, but its remaining
// lines still run. Doubles are compared with Qt's tolerance, under which 0.0 and -0.0 are equal.
void compareRecord(const PdfState &record, const Fields &expected)
{
    QCOMPARE(record.currentPage(), expected.currentPage);
    QCOMPARE(record.totalPages(), expected.totalPages);
    QCOMPARE(record.isZooming(), expected.isZooming);
    QCOMPARE(record.scaledPageWidth(), expected.scaledPageWidth);
    QCOMPARE(record.horizontalPadding(), expected.horizontalPadding);
}

// One change of the reader state, applied to a holder from a table row.
enum class Op { CurrentPage, TotalPage, IsZooming, ScaledPageWidth, HorizontalPadding };

// Every value travels as a double so that one table column serves all five setters. Small page
// numbers survive the cast exactly; NaN and infinity have no qint64 value, so only rows for the
// two double fields may use them.
void apply(PdfNotifier &holder, Op op, double value)
{
    switch (op) {
    case Op::CurrentPage:
        holder.setCurrentPage(qint64(value));
        break;
    case Op::TotalPage:
        holder.setTotalPage(qint64(value));
        break;
    case Op::IsZooming:
        holder.setIsZooming(value != 0);
        break;
    case Op::ScaledPageWidth:
        holder.setScaledPageWidth(value);
        break;
    case Op::HorizontalPadding:
        holder.setHorizontalPadding(value);
        break;
    }
}

} // namespace

// The macro specialises a Qt template and has to stand at global scope, outside the unnamed
// namespace. It lets the test table carry Op in a column.
Q_DECLARE_METATYPE(Op)

/// The reader-state record, its holder, the mirror and their QML faces.
class TestPdfState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshHolderHoldsTheInitialRecord()
    {
        PdfNotifier holder;
        compareRecord(*holder.value(), {1, 1, false, -1.0, 0.0});
        // The comparison above can't tell -0.0 from 0.0, so the sign is checked on its own.
        QVERIFY(std::signbit(holder.value()->horizontalPadding()) == false);
    }

    void copyWithAlwaysMakesANewRecord()
    {
        const PdfStateRef record = std::make_shared<const PdfState>(4, 9, true, 530.0, 54.0);
        const PdfStateRef same = record->copyWith();
        // Compares the pointers, not the fields: a copy with nothing changed is still a different
        // record.
        QVERIFY(same != record);
        compareRecord(*same, {4, 9, true, 530.0, 54.0});

        // Fields left out keep the record's values. A padding of 0.0 counts as given, so 54.0
        // becomes 0.0 instead of being kept.
        const PdfStateRef changed = record->copyWith({.totalPages = 12, .horizontalPadding = 0.0});
        compareRecord(*changed, {4, 12, true, 530.0, 0.0});
        compareRecord(*record, {4, 9, true, 530.0, 54.0}); // the original is untouched
    }

    void operationsPublish_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<double>("before"); // applied first, then `value`
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("publishes");

        // Page, count and zoom flag publish on every call, even when the value is the one already
        // held. Width and padding publish only when the new value differs from the old.
        QTest::newRow("page unchanged still publishes") << Op::CurrentPage << 3.0 << 3.0 << true;
        QTest::newRow("count unchanged still publishes") << Op::TotalPage << 5.0 << 5.0 << true;
        QTest::newRow("zoom flag unchanged still publishes") << Op::IsZooming << 0.0 << 0.0 << true;
        QTest::newRow("same width") << Op::ScaledPageWidth << 530.0 << 530.0 << false;
        QTest::newRow("other width") << Op::ScaledPageWidth << 530.0 << 531.0 << true;
        QTest::newRow("width -0 after 0") << Op::ScaledPageWidth << 0.0 << -0.0 << false;
        // NaN is unequal even to itself, so setting it twice counts as a change; -0.0 equals 0.0,
        // so that row publishes nothing.
        QTest::newRow("width NaN after NaN") << Op::ScaledPageWidth << qQNaN() << qQNaN() << true;
        QTest::newRow("width after NaN") << Op::ScaledPageWidth << qQNaN() << 530.0 << true;
        QTest::newRow("same padding") << Op::HorizontalPadding << 45.0 << 45.0 << false;
        QTest::newRow("padding -0 after 0") << Op::HorizontalPadding << 0.0 << -0.0 << false;
        QTest::newRow("padding NaN after NaN")
                << Op::HorizontalPadding << qQNaN() << qQNaN() << true;
        QTest::newRow("padding infinite") << Op::HorizontalPadding << 45.0 << qInf() << true;
    }
    void operationsPublish()
    {
        QFETCH(Op, op);
        QFETCH(double, before);
        QFETCH(double, value);
        QFETCH(bool, publishes);

        PdfNotifier holder;
        apply(holder, op, before);
        // Taken after the first value and before listening, so only the second call is counted.
        // Holding the old record also keeps its address from being reused, which the pointer
        // comparison below relies on.
        const PdfStateRef previous = holder.value();
        QList<PdfStateRef> seen;
        auto sub = holder.listen([&](const PdfStateRef &record) { seen << record; });
        apply(holder, op, value);
        QCOMPARE(seen.size(), publishes ? 1 : 0);
        QCOMPARE(holder.value() != previous, publishes);
        if (publishes)
            QCOMPARE(seen.first(), holder.value());
    }

    void firstMeasuredWidthPublishes()
    {
        PdfNotifier holder;
        int published = 0;
        auto sub = holder.listen([&](const auto &) { ++published; });
        // The width starts at -1.0, so 390.0 is a change; the second call finds 390.0 already
        // there.
        holder.setScaledPageWidth(390.0);
        holder.setScaledPageWidth(390.0);
        QCOMPARE(published, 1);
        QCOMPARE(holder.value()->scaledPageWidth(), 390.0);
    }

    void argumentsAreStoredUnchecked()
    {
        PdfNotifier holder;
        // The largest qint64 has no exact double, so this test calls the setters directly instead
        // of going through apply().
        const qint64 huge = std::numeric_limits<qint64>::max();
        holder.setCurrentPage(-5);
        holder.setTotalPage(huge);
        holder.setScaledPageWidth(-1.0); // from -1 to -1: nothing
        holder.setHorizontalPadding(-3.5);
        compareRecord(*holder.value(), {-5, huge, false, -1.0, -3.5});
    }

    void closeActionKeepsTheLayoutFields()
    {
        PdfNotifier holder;
        holder.setTotalPage(40);
        holder.setCurrentPage(17);
        holder.setIsZooming(true);
        holder.setScaledPageWidth(530.0);
        holder.setHorizontalPadding(54.0);

        QList<PdfStateRef> seen;
        auto sub = holder.listen([&](const PdfStateRef &record) { seen << record; });
        // Two calls make two records, and listeners see the one in between: page 1 of 40. With the
        // count set first it would be page 17 of 1.
        holder.setCurrentPage(1);
        holder.setTotalPage(1);
        QCOMPARE(seen.size(), 2);
        compareRecord(*seen[0], {1, 40, true, 530.0, 54.0});
        compareRecord(*seen[1], {1, 1, true, 530.0, 54.0});
    }

    void providersLiveInTheEnginesScope()
    {
        QQmlEngine engine;
        ProviderContainer &container = ProviderScope::containerOf(&engine);
        PdfNotifier &holder = container.get(pdfStateProvider);
        QCOMPARE(&container.get(pdfStateProvider), &holder);
        QCOMPARE(PdfStateProvider::of(&engine), PdfStateProvider::of(&engine));
        // The face works on the container's own holder, so a change made through either is seen by
        // both.
        QCOMPARE(&PdfStateProvider::of(&engine)->notifier(), &holder);

        QQmlEngine other;
        QVERIFY(&ProviderScope::containerOf(&other).get(pdfStateProvider) != &holder);
    }

    void mirrorReadRightAfterAPublicationIsCurrent()
    {
        ProviderContainer container;
        PdfNotifier &holder = container.get(pdfStateProvider);
        PdfMirror &mirror = container.get(pdfProvider);
        QCOMPARE(mirror.value(), holder.value());

        int refreshed = 0;
        auto sub = mirror.listen([&](const auto &) { ++refreshed; });
        holder.setCurrentPage(1); // same value, new record
        QCOMPARE(mirror.value(), holder.value());
        // No event has been processed yet, so the mirror's listener hasn't run although its value
        // is already the new record.
        QCOMPARE(refreshed, 0);
        QTRY_COMPARE(refreshed, 1);
        holder.setTotalPage(1);
        QTRY_COMPARE(refreshed, 2);
    }

    void stateFaceSignalsPerField()
    {
        QQmlEngine engine;
        PdfStateProvider *face = PdfStateProvider::of(&engine);
        QSignalSpy page(face, &PdfStateProvider::currentPageChanged);
        QSignalSpy total(face, &PdfStateProvider::totalPagesChanged);
        QSignalSpy zooming(face, &PdfStateProvider::isZoomingChanged);
        QSignalSpy width(face, &PdfStateProvider::scaledPageWidthChanged);
        QSignalSpy padding(face, &PdfStateProvider::horizontalPaddingChanged);
        QSignalSpy revision(face, &PdfStateProvider::revisionChanged);

        face->setCurrentPage(1); // unchanged value: the record changes, no field does
        face->setTotalPage(8);
        face->setIsZooming(true);
        face->setScaledPageWidth(530.0);
        face->setHorizontalPadding(-0.0); // equal to 0.0: nothing published
        face->setHorizontalPadding(54.0);

        QCOMPARE(page.size(), 0);
        QCOMPARE(total.size(), 1);
        QCOMPARE(zooming.size(), 1);
        QCOMPARE(width.size(), 1);
        QCOMPARE(padding.size(), 1);
        // Six calls, five publications: the page set to its old value counts, the padding of -0.0
        // doesn't.
        QCOMPARE(revision.size(), 5);
        QCOMPARE(face->revision(), 5);
        QCOMPARE(face->totalPages(), 8);
        QCOMPARE(face->scaledPageWidth(), 530.0);
    }

    void mirrorFaceSignalsAfterEveryRefresh()
    {
        QQmlEngine engine;
        PdfProvider *mirror = PdfProvider::of(&engine);
        PdfStateProvider *state = PdfStateProvider::of(&engine);
        QSignalSpy changed(mirror, &PdfProvider::recordChanged);

        state->setCurrentPage(6);
        QCOMPARE(mirror->currentPage(), 6); // read before the refresh ran
        QCOMPARE(changed.size(), 0);
        QVERIFY(changed.wait());
        QCOMPARE(changed.size(), 1);

        state->setCurrentPage(6);
        QVERIFY(changed.wait());
        QCOMPARE(mirror->record(), state->record());

        // Three publications in one turn: one refresh, with the last record.
        changed.clear();
        state->setTotalPage(10);
        state->setCurrentPage(3);
        state->setScaledPageWidth(530.0);
        QVERIFY(changed.wait());
        // wait() returns at the first signal, so pending events are run once more to let a surplus
        // refresh show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(mirror->record(), state->record());
    }

    // Counts binding re-evaluations in QML: one binding per field of the state face and one on its
    // revision. QML sees the reader state through this face alone.
    void qmlBindingsWatchWhatTheyRead()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Sorin
            QtObject {
                property int pageRuns: 0
                property int widthRuns: 0
                property int wholeRuns: 0
                property real width: { widthRuns++; return PdfStateProvider.scaledPageWidth }
                property var page: { pageRuns++; return PdfStateProvider.currentPage }
                property var whole: { wholeRuns++; return PdfStateProvider.revision }
                function closeReader() {
                    PdfStateProvider.setCurrentPage(1)
                    PdfStateProvider.setTotalPage(1)
                }
            }
        )",
                          QUrl::fromLocalFile(u"bindings.qml"_s));
        // Creating the object evaluates each binding once, so the counters start at 1. The root is
        // declared after the engine and is therefore destroyed before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto runs = [&](const char *name) { return root->property(name).toInt(); };
        QCOMPARE(runs("pageRuns"), 1);

        PdfStateProvider *state = PdfStateProvider::of(&engine);
        state->setTotalPage(10);
        state->setCurrentPage(3);
        state->setScaledPageWidth(530.0);
        state->setScaledPageWidth(530.0);
        QCOMPARE(runs("pageRuns"), 2);
        QCOMPARE(runs("widthRuns"), 2);
        // One run at creation and one for each of the three publications; the repeated width adds
        // none. The page and width bindings ran again only for their own field, giving 2 each.
        QCOMPARE(runs("wholeRuns"), 4);
        QCOMPARE(root->property("page").toLongLong(), 3);

        QMetaObject::invokeMethod(root.get(), "closeReader");
        // Closing moves the page from 3 to 1, a third run; the width isn't touched, so its binding
        // stays at 2.
        QCOMPARE(runs("pageRuns"), 3);
        QCOMPARE(runs("widthRuns"), 2);
        QCOMPARE(state->scaledPageWidth(), 530.0);
    }
};

// The application object this creates supplies the event loop that the mirror's delayed refreshes
// need.
QTEST_MAIN(TestPdfState)
#include "tst_pdf_state.moc"
