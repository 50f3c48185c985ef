// SPDX-License-Identifier: AGPL-3.0-or-later
// What reaches the reader from outside, in the whole interface offscreen: wheel events of every
// kind, keys and wheel while a dialog is open, a file name that looks like markup, and a change of
// the system's language while the reader and a dialog are shown.

#include "app/reader_fixture.h"
#include "app/shown_text.h"
#include "files/pdf_fixtures.h"
#include "platform/platform_services.h"
#include "widgets/strip/scroll_controller.h"

#include <QPointingDevice>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

/// Over the left margin of the spread in a 1440 x 900 window: the wheel turns the spread here.
const QPointF kLeftMargin(60, 450);

/// A wheel notch towards the user: forward by one spread.
constexpr int kForwardNotch = -120;

} // namespace

class TestReaderInputs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_book; // 8 A4 pages

    /// The spread layout on page 1 of the book, or null after a failed check.
    std::unique_ptr<Reader> openSpread()
    {
        auto reader = std::make_unique<Reader>(RunningPlatform::MacOS, QSize(1440, 900), m_book);
        if (!QTest::qWaitForWindowExposed(reader->window))
            return nullptr;
        reader->open(8);
        if (QTest::currentTestFailed())
            return nullptr;
        return reader;
    }

    static ScrollController *scroll(Reader &reader)
    {
        QObject *viewState = reader.readerScreen()->property("viewState").value<QObject *>();
        return viewState->property("scrollController").value<ScrollController *>();
    }

    static void sendWheel(Reader &reader, QPointF at, QPoint angleDelta, QPoint pixelDelta,
                          Qt::ScrollPhase phase, const QPointingDevice *device)
    {
        QWheelEvent event(at, reader.window->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton,
                          Qt::NoModifier, phase, false, Qt::MouseEventNotSynthesized, device);
        QCoreApplication::sendEvent(reader.window, &event);
    }

    /// Sends the system's notice that its locale changed, with `locales` preferred from now on.
    static void changeSystemLocale(Reader &reader, const QStringList &locales)
    {
        PlatformServices::of(reader.engine.get())->setPreferredLocales(locales);
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_book = m_dir.filePath(u"book.pdf"_s);
        QVERIFY(pdftest::writeBook(m_book, QList<QSizeF>(8, QSizeF(595, 842))));
    }

    // While a dialog is open, neither the wheel nor a key turns the pages behind it; once it has
    // closed, both do again.
    void dialogsHoldThePages_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("go to page") << u"goToPageDialog"_s;
        QTest::newRow("invalid page number") << u"invalidPageDialog"_s;
        QTest::newRow("open failure") << u"openFailedDialog"_s;
    }
    void dialogsHoldThePages()
    {
        QFETCH(QString, dialog);
        const std::unique_ptr<Reader> reader = openSpread();
        QVERIFY(reader);

        if (dialog == u"openFailedDialog") {
            QVariant made;
            QVERIFY(QMetaObject::invokeMethod(reader->root(), "openFailedDialog",
                                              Q_RETURN_ARG(QVariant, made)));
            QMetaObject::invokeMethod(made.value<QObject *>(), "open");
        } else {
            reader->click(u"pageIndicator"_s);
            QTRY_VERIFY(reader->find(u"goToPageField"_s)->hasActiveFocus());
            if (dialog == u"invalidPageDialog") {
                QTest::keyClick(reader->window, Qt::Key_0);
                QTest::keyClick(reader->window, Qt::Key_Return);
            }
        }
        QObject *shown = reader->find<QObject>(dialog);
        QTRY_VERIFY(shown->property("opened").toBool());

        QSignalSpy jumps(scroll(*reader), &ScrollController::jumpRequested);
        reader->wheel(kLeftMargin, kForwardNotch);
        reader->wheel(QPointF(700, 50), kForwardNotch); // the top band, over the pages
        // Keys sent to the window go to the dialog; sent to the reader itself, it refuses them.
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_PageDown, Qt::Key_End}) {
            QTest::keyClick(reader->window, key);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(reader->readerScreen(), &press);
        }
        QCOMPARE(jumps.count(), 0);
        QCOMPARE(reader->state()->currentPage(), 1);

        QMetaObject::invokeMethod(shown, "close");
        QTRY_VERIFY(!shown->property("visible").toBool());
        if (dialog == u"invalidPageDialog") {
            QObject *goToPage = reader->find<QObject>(u"goToPageDialog"_s);
            QMetaObject::invokeMethod(goToPage, "close");
            QTRY_VERIFY(!goToPage->property("visible").toBool());
        }
        if (dialog == u"openFailedDialog")
            return; // over the reader only in this test; in the program the reader has gone
        reader->wheel(kLeftMargin, kForwardNotch);
        QTRY_COMPARE(reader->state()->currentPage(), 3);
        reader->find(u"readerScreen"_s)->forceActiveFocus();
        QTest::keyClick(reader->window, Qt::Key_Left);
        QTRY_COMPARE(reader->state()->currentPage(), 5);
    }

    // A touchpad's scrolling never turns the spread, over the margins or not: its begin and end
    // events, its updates and its momentum. A mouse wheel's notch there does.
    void onlyAMouseWheelTurnsTheSpread()
    {
        const std::unique_ptr<Reader> reader = openSpread();
        QVERIFY(reader);
        const QPointingDevice touchpad(
                u"touchpad"_s, 4712, QInputDevice::DeviceType::TouchPad,
                QPointingDevice::PointerType::Finger,
                QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 2, 0);
        const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();

        QSignalSpy jumps(scroll(*reader), &ScrollController::jumpRequested);
        for (const QPointingDevice *device : {mouse, &touchpad}) {
            sendWheel(*reader, kLeftMargin, {}, {}, Qt::ScrollBegin, device);
            for (int i = 0; i < 5; ++i)
                sendWheel(*reader, kLeftMargin, QPoint(0, -24), QPoint(0, -12), Qt::ScrollUpdate,
                          device);
            sendWheel(*reader, kLeftMargin, {}, {}, Qt::ScrollEnd, device);
            for (int i = 0; i < 5; ++i)
                sendWheel(*reader, kLeftMargin, QPoint(0, -24), QPoint(0, -12), Qt::ScrollMomentum,
                          device);
        }
        sendWheel(*reader, kLeftMargin, QPoint(0, kForwardNotch), {}, Qt::NoScrollPhase, &touchpad);
        QCOMPARE(jumps.count(), 0);
        QCOMPARE(reader->state()->currentPage(), 1);

        sendWheel(*reader, kLeftMargin, QPoint(0, kForwardNotch), {}, Qt::NoScrollPhase, mouse);
        QTRY_COMPARE(reader->state()->currentPage(), 3);
        QCOMPARE(jumps.count(), 1);
    }

    // The spread's scroll bar is tied to the list: dragged leftwards it brings later pages into
    // view and, let go, the list rests on a whole page that it reports.
    void scrollBarDragsTheSpread()
    {
        const std::unique_ptr<Reader> reader = openSpread();
        QVERIFY(reader);
        QQuickItem *bar = reader->find(u"pageScrollBar"_s);
        QVERIFY(bar);
        QQuickItem *list = reader->find(u"pageList"_s);
        const QRectF track = reader->sceneRect(bar);
        // Page 1 lies at the right-hand end, so the handle starts there.
        const QPoint from(int(track.right() - 4), int(track.center().y()));
        const QPoint to(int(track.left() + track.width() * 0.45), from.y());
        QTest::mousePress(reader->window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(reader->window, from + (to - from) * i / 8);
        QTest::mouseRelease(reader->window, Qt::LeftButton, {}, to);
        QTRY_VERIFY(reader->state()->currentPage() > 2);
        QTRY_VERIFY(!list->property("moving").toBool());
        const double extent = reader->readerScreen()
                                      ->property("viewState")
                                      .value<QObject *>()
                                      ->property("itemExtent")
                                      .toDouble();
        QTRY_COMPARE(scroll(*reader)->property("offset").toDouble(),
                     double(reader->state()->currentPage() - 1) * extent);
    }

    // The top bar shows the file's name as it is, also when it looks like markup.
    void fileNameShownAsWritten()
    {
        const QString name = u"<b>Vol 1</b>.pdf"_s;
        Reader reader(RunningPlatform::Linux, QSize(1000, 700), m_book);
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        reader.dialog->answer.name = name;
        reader.open(8);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *title = reader.find(u"readerTitle"_s);
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), name);
        QVERIFY(showsLiterally(title));
    }

    // A change of the system's language while the program runs shows at once in every text: the
    // bars and the open go-to-page dialog; and back.
    void followsTheSystemLanguage()
    {
        const std::unique_ptr<Reader> reader = openSpread();
        QVERIFY(reader);
        reader->click(u"pageIndicator"_s);
        QTRY_VERIFY(reader->find<QObject>(u"goToPageDialog"_s)->property("opened").toBool());
        const auto text = [&](const char *name) {
            return reader->find<QObject>(QLatin1String(name))->property("text").toString();
        };
        QCOMPARE(text("goToPageTitle"), u"Go To Page:"_s);

        changeSystemLocale(*reader, {u"ja-JP"_s, u"en-US"_s});
        QCOMPARE(reader->indicator(), u"ページ 1 - 2 / 8"_s);
        QCOMPARE(text("lastPageButton"), u"最後"_s);
        QCOMPARE(text("firstPageButton"), u"最初"_s);
        QCOMPARE(text("goToPageTitle"), u"ページへ"_s);
        QCOMPARE(text("cancelButton"), u"戻る"_s);
        QCOMPARE(text("goButton"), u"飛ぶ"_s);
        QCOMPARE(QLocale().name(), u"ja_JP"_s);

        changeSystemLocale(*reader, {u"th"_s});
        QCOMPARE(reader->indicator(), u"หน้า 1 - 2 / 8"_s);
        QCOMPARE(text("goToPageTitle"), u"ไปที่หน้า"_s);

        changeSystemLocale(*reader, {u"en-GB"_s});
        QCOMPARE(reader->indicator(), u"Page 1 - 2 / 8"_s);
        QCOMPARE(text("goButton"), u"Go"_s);
    }
};

QTEST_MAIN(TestReaderInputs)
#include "tst_reader_inputs.moc"
