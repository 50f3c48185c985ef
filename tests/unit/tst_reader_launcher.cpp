// SPDX-License-Identifier: AGPL-3.0-or-later
// A picked book opens in a reader screen made ahead of the pick, shown once its document is open;
// a book that fails to open before that leaves the home screen where it is.

#include "bitmaps/pdf_bitmap_memory.h"
#include "children/pdf_render_children.h"
#include "files/pdf_fixtures.h"
#include "pdf_document_loader.h"
#include "queue/pdf_rasteriser.h"
#include "screens/reader_book.h"
#include "screens/reader_launcher.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

class TestReaderLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bookOpensInTheScreenMadeAhead();
    void failureBeforeTheScreenIsShown_data();
    void failureBeforeTheScreenIsShown();
    void layoutMadeAheadFollowsThePlatform();
    void oneBookAtATime();
    void nameShowsOnOneLine_data();
    void nameShowsOnOneLine();

private:
    /// A launcher whose screens are a plain item with the reader screen's book, document and
    /// failure signal.
    struct Scene
    {
        QQmlEngine engine;
        std::unique_ptr<QQuickItem> root;
        ReaderLauncher *launcher = nullptr;

        explicit Scene(const QUrl &scene)
        {
            engine.addImportPath(u"qrc:/qt/qml"_s);
            QQmlComponent component(&engine, scene);
            root.reset(qobject_cast<QQuickItem *>(component.create()));
            if (!root)
                qWarning().noquote() << component.errorString();
            else
                launcher = root->findChild<ReaderLauncher *>();
        }
    };

    QString file(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &qml)
    {
        QFile out(file(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(qml);
    }

    QTemporaryDir m_dir;
};

void TestReaderLauncher::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(pdftest::writeAll(m_dir.path()));
    write(u"Screen.qml"_s, R"(
        import QtQuick
        import Sorin
        Item {
            required property ReaderBook book
            signal openFailed()
            PdfDocumentLoader {
                id: document
                path: book.path
                onFailed: openFailed()
            }
            Component.onCompleted: book.attachDocument(document)
        }
    )");
    write(u"Scene.qml"_s, R"(
        import QtQuick
        import Sorin
        Item {
            DeferredComponent { id: screen; source: "Screen.qml" }
            ReaderLauncher { touchScreen: screen; spreadScreen: screen }
        }
    )");
}

void TestReaderLauncher::bookOpensInTheScreenMadeAhead()
{
    Scene scene(QUrl::fromLocalFile(file(u"Scene.qml"_s)));
    QVERIFY(scene.launcher);
    QSignalSpy shown(scene.launcher, &ReaderLauncher::showScreen);
    QSignalSpy failed(scene.launcher, &ReaderLauncher::openFailed);
    QTRY_VERIFY(scene.launcher->preparedScreen(false));
    QPointer<QQuickItem> screen = scene.launcher->preparedScreen(false);
    auto *book = screen->findChild<ReaderBook *>();
    QVERIFY(book && book->document());
    QCOMPARE(book->document()->status(), PdfDocumentLoader::Closed);
    // With it, the render children that will read the book are started (they ready memory for
    // its first bitmaps themselves); where books are drawn in this process, that memory is
    // faulted in here, on a render thread.
    const auto children = PdfRasteriser::forObject(scene.launcher)->renderChildren();
    QTRY_VERIFY(!children || children->prepared() == PdfRasteriser::kRenderThreads);
#if defined(Q_OS_UNIX)
    if (children)
        QCOMPARE(PdfBitmapMemory::reservedBytes(), 0);
    else
        QTRY_COMPARE(PdfBitmapMemory::reservedBytes(), PdfBitmapMemory::kReserveBytes);
#endif

    scene.launcher->open(file(u"book.pdf"_s), u"book.pdf"_s, false);
    // Not shown while its document opens (on another thread), then shown open.
    QCOMPARE(shown.size(), 0);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().value<QQuickItem *>(), screen.data());
    QCOMPARE(book->path(), file(u"book.pdf"_s));
    QCOMPARE(book->name(), u"book.pdf"_s);
    QCOMPARE(book->document()->status(), PdfDocumentLoader::Ready);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!scene.launcher->preparedScreen(false)); // none made while one is shown

    // Shown in a view, then taken out of it: deleted, and the next one is made.
    screen->setParentItem(scene.root.get());
    screen->setParentItem(nullptr);
    QTRY_VERIFY(!screen);
    QTRY_VERIFY(scene.launcher->preparedScreen(false));
}

void TestReaderLauncher::failureBeforeTheScreenIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << u"nowhere.pdf"_s;
    QTest::newRow("not a PDF") << u"text.pdf"_s;
    QTest::newRow("empty") << u"empty.pdf"_s;
}

void TestReaderLauncher::failureBeforeTheScreenIsShown()
{
    QFETCH(QString, name);
    Scene scene(QUrl::fromLocalFile(file(u"Scene.qml"_s)));
    QVERIFY(scene.launcher);
    QSignalSpy shown(scene.launcher, &ReaderLauncher::showScreen);
    QSignalSpy failed(scene.launcher, &ReaderLauncher::openFailed);
    QTRY_VERIFY(scene.launcher->preparedScreen(false));
    QPointer<QQuickItem> screen = scene.launcher->preparedScreen(false);
    // The render children, started while the home screen waits, are there to read the file (a
    // reader takes longer to pick a book than they take to start, the sanitized build's too).
    // On two loaded cores starting them takes longer than QTRY's usual five seconds.
    constexpr int kChildrenStartMs = 30'000;
    const auto children = PdfRasteriser::forObject(scene.launcher)->renderChildren();
    QTRY_VERIFY_WITH_TIMEOUT(!children || children->prepared() == PdfRasteriser::kRenderThreads,
                             kChildrenStartMs);

    scene.launcher->open(file(name), name, false);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(shown.size(), 0);
    QTRY_VERIFY(!screen);
    // The next book still opens, in a screen made for it.
    scene.launcher->open(file(u"book.pdf"_s), u"book.pdf"_s, false);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(failed.size(), 1);
}

void TestReaderLauncher::layoutMadeAheadFollowsThePlatform()
{
    Scene scene(QUrl::fromLocalFile(file(u"Scene.qml"_s)));
    QVERIFY(scene.launcher);
    scene.launcher->setPrepareSpread(true);
    QTRY_VERIFY(scene.launcher->preparedScreen(true));
    QVERIFY(!scene.launcher->preparedScreen(false));
    QPointer<QQuickItem> spread = scene.launcher->preparedScreen(true);

    // A book opened in the other layout gets a screen of its own; the one made ahead stays.
    QSignalSpy shown(scene.launcher, &ReaderLauncher::showScreen);
    scene.launcher->open(file(u"book.pdf"_s), u"book.pdf"_s, false);
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY(shown.first().first().value<QQuickItem *>() != spread.data());
    QCOMPARE(scene.launcher->preparedScreen(true), spread.data());
}

// A book asked for while another opens or is open (a second dialog answering) does not stack a
// second screen on the first: the first stays the only one, and one close leaves the reader.
void TestReaderLauncher::oneBookAtATime()
{
    Scene scene(QUrl::fromLocalFile(file(u"Scene.qml"_s)));
    QVERIFY(scene.launcher);
    QSignalSpy shown(scene.launcher, &ReaderLauncher::showScreen);
    QSignalSpy busy(scene.launcher, &ReaderLauncher::busyChanged);
    QTRY_VERIFY(scene.launcher->preparedScreen(false));
    QVERIFY(!scene.launcher->busy());

    scene.launcher->open(file(u"book.pdf"_s), u"book.pdf"_s, false);
    QVERIFY(scene.launcher->busy());
    scene.launcher->open(file(u"book.pdf"_s), u"opening.pdf"_s, false);
    QCOMPARE(busy.size(), 1); // the first book's screen stays the one opening
    QTRY_COMPARE(shown.size(), 1);
    QPointer<QQuickItem> screen = shown.first().first().value<QQuickItem *>();
    auto *book = screen->findChild<ReaderBook *>();
    QCOMPARE(book->name(), u"book.pdf"_s);

    screen->setParentItem(scene.root.get());
    scene.launcher->open(file(u"book.pdf"_s), u"open.pdf"_s, false);
    // No second screen set out for the view, and the shown one keeps its book.
    QCOMPARE(busy.size(), 1);
    QVERIFY(scene.launcher->busy());
    QCOMPARE(book->name(), u"book.pdf"_s);

    // Closed: the next pick opens.
    screen->setParentItem(nullptr);
    QVERIFY(!scene.launcher->busy());
    QCOMPARE(busy.size(), 2);
    QTRY_VERIFY(scene.launcher->preparedScreen(false));
    scene.launcher->open(file(u"book.pdf"_s), u"again.pdf"_s, false);
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.last().first().value<QQuickItem *>()->findChild<ReaderBook *>()->name(),
             u"again.pdf"_s);
}

void TestReaderLauncher::nameShowsOnOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << u"vol 1.pdf"_s << u"vol 1.pdf"_s;
    QTest::newRow("newline inside") << u"two\nlines.pdf"_s << u"two lines.pdf"_s;
    QTest::newRow("newline at the end") << u"end.pdf\n"_s << u"end.pdf "_s;
    QTest::newRow("carriage return and Unicode separators")
            << u"a\r\nb\u2028c\u2029d.pdf"_s << u"a  b c d.pdf"_s;
}

// A name with line breaks would take more than the top bar's one line and push the pages down.
void TestReaderLauncher::nameShowsOnOneLine()
{
    QFETCH(QString, name);
    ReaderBook book;
    book.setBook(u"/books/"_s + name, name);
    QTEST(book.name(), "shown");
    QCOMPARE(book.path(), u"/books/"_s + name);
}

QTEST_MAIN(TestReaderLauncher)
#include "tst_reader_launcher.moc"
