// SPDX-License-Identifier: AGPL-3.0-or-later
// Where the strips draw their pages, in the whole interface: books of mixed page sizes in both
// layouts and several windows (every page whole, in its slot, undistorted, never over another),
// and long books, whose pages sit exactly where the layout puts them after any number of turns.

#include "app/reader_fixture.h"
#include "files/pdf_fixtures.h"
#include "widgets/strip/pdf_display_state.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sorin;
using namespace sorin::testing;

namespace {

const QSizeF kA4{595, 842};
const QSizeF kLandscape{1190, 842}; // a two-page spread: twice as wide
const QSizeF kA5{420, 595};
const QSizeF kTall{300, 900}; // 1:3

const QList<QSizeF> kMixed{kA4, kA4, kLandscape, kA5, kA5, kTall, kA4, kA4};
const QList<QSizeF> kLandscapeFirst{kLandscape, kA4, kA5, kTall, kA4, kLandscape};
// A scanned volume: A4, a two-page spread at page 4, A5 inserts.
const QList<QSizeF> kSpreadAtFour{kA4, kA4, kA4, kLandscape, kA5, kA5, kA4, kA4, kA4};

void collectTextures(QQuickItem *item, QList<PdfTexture *> &found)
{
    if (auto *t = qobject_cast<PdfTexture *>(item); t && t->isVisible())
        found.append(t);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectTextures(child, found);
}

PdfDisplayState *displayOf(const Reader &reader)
{
    QObject *strip = reader.readerScreen()->property("strip").value<QObject *>();
    return strip ? strip->property("display").value<PdfDisplayState *>() : nullptr;
}

/// What is wrong with the pages in view, or nothing: each page drawn within its slot (its list
/// item, less the gap in a spread) with its own aspect ratio, no two overlapping, and every page
/// that shows at all whole in view (none cut by the list's edge).
QString pagesInViewFault(const Reader &reader, const QList<QSizeF> &sizes, bool spread)
{
    QQuickItem *list = reader.find(u"pageList"_s);
    if (!list)
        return u"no list"_s;
    const QRectF view = reader.sceneRect(list);
    QList<PdfTexture *> textures;
    collectTextures(list, textures);
    QList<std::pair<int, QRectF>> shown;
    for (PdfTexture *t : std::as_const(textures)) {
        const QRectF rect = reader.sceneRect(t);
        const QRectF seen = rect & view;
        if (seen.width() <= 0.5 || seen.height() <= 0.5)
            continue; // out of view, or touching its edge through rounding
        const int page = t->pageNumber();
        const QSizeF size = sizes.value(page - 1);
        if (t->pageSize() != size)
            return u"page %1 not measured yet"_s.arg(page);
        QRectF slot = reader.sceneRect(t->parentItem()->parentItem());
        if (spread)
            slot.setLeft(slot.left() + 16);
        const auto str = [](QRectF r) {
            return u"(%1, %2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        if (!slot.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect))
            return u"page %1 at %2 leaves its slot %3"_s.arg(page).arg(str(rect), str(slot));
        if (qAbs(rect.height() - rect.width() * size.height() / size.width()) > 1)
            return u"page %1 distorted: %2"_s.arg(page).arg(str(rect));
        for (const auto &[other, otherRect] : std::as_const(shown)) {
            const QRectF both = rect & otherRect;
            if (both.width() > 0.01 && both.height() > 0.01)
                return u"pages %1 and %2 overlap: %3 %4"_s.arg(page).arg(other).arg(str(rect),
                                                                                    str(otherRect));
        }
        if (!view.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rect))
            return u"page %1 at %2 not whole in %3 (contentX %4 of %5, unit %6, padding %7)"_s
                    .arg(page)
                    .arg(str(rect), str(view))
                    .arg(list->property("contentX").toDouble())
                    .arg(list->property("contentWidth").toDouble())
                    .arg(displayOf(reader)->itemExtent())
                    .arg(reader.state()->horizontalPadding());
        shown.append({page, rect});
    }
    if (shown.isEmpty())
        return u"no page in view"_s;
    return {};
}

/// What is wrong with the focused page's place, or nothing: its rectangle must be exactly the one
/// its layout gives in the item at the right-hand end of the list's view.
QString focusedPageFault(const Reader &reader, qint64 page)
{
    if (reader.state()->currentPage() != page)
        return u"on page %1, not %2"_s.arg(reader.state()->currentPage()).arg(page);
    PdfTexture *texture = reader.texture(int(page));
    const PdfDisplayState *display = displayOf(reader);
    QQuickItem *list = reader.find(u"pageList"_s);
    if (!texture || !display || !list)
        return u"page %1 has no item"_s.arg(page);
    const double unit = display->itemExtent();
    const QRectF view = reader.sceneRect(list);
    const QRectF expected = display->layoutPage(texture->pageSize(), unit)
                                    .pageRect.translated(view.right() - unit, view.top());
    const QRectF rect = reader.sceneRect(texture);
    if (qAbs(rect.x() - expected.x()) > 0.01 || qAbs(rect.y() - expected.y()) > 0.01
        || qAbs(rect.width() - expected.width()) > 0.01
        || qAbs(rect.height() - expected.height()) > 0.01)
        return u"page %1 at %2,%3 %4x%5, its layout at %6,%7 %8x%9"_s.arg(page)
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height())
                .arg(expected.x())
                .arg(expected.y())
                .arg(expected.width())
                .arg(expected.height());
    return {};
}

/// What is wrong with the strip's unit, or nothing: the reader state holds the fitted width and
/// padding of the page in focus, whichever pages were laid out after it, and that page is drawn at
/// its fitted size (its item made for it, not shrunk into another page's).
QString unitFault(const Reader &reader, const QList<QSizeF> &sizes)
{
    const qint64 page = reader.state()->currentPage();
    const PdfDisplayState *display = displayOf(reader);
    if (!display)
        return u"no strip"_s;
    const PdfDisplayState::PageLayout layout =
            display->layoutPage(sizes.value(page - 1), display->itemExtent());
    if (reader.state()->scaledPageWidth() != layout.fitted.width()
        || reader.state()->horizontalPadding() != layout.padding)
        return u"on page %1 the unit follows a width of %2 and a padding of %3, not its own %4 and %5"_s
                .arg(page)
                .arg(reader.state()->scaledPageWidth())
                .arg(reader.state()->horizontalPadding())
                .arg(layout.fitted.width())
                .arg(layout.padding);
    if (layout.pageRect.size() != layout.fitted)
        return u"page %1 shrunk in its own item"_s.arg(page);
    return {};
}

} // namespace

class TestStripLayoutScene : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString book(const QString &name, const QList<QSizeF> &sizes)
    {
        QString path = m_dir.filePath(name + u".pdf"_s);
        if (!QFile::exists(path))
            pdftest::writeFile(path, pdftest::colouredBook(sizes));
        return path;
    }

private Q_SLOTS:
    void mixedPagesWholeAndApart_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QString>("bookName");
        const QList<QSize> windows{{390, 844}, {1000, 800}, {1440, 900}};
        for (const QSize window : windows) {
            for (const bool spread : {false, true}) {
                for (const QString &name : {u"mixed"_s, u"landscape-first"_s}) {
                    QTest::addRow("%dx%d %s %s", window.width(), window.height(),
                                  spread ? "spread" : "single", qPrintable(name))
                            << window << spread << name;
                }
            }
        }
    }
    void mixedPagesWholeAndApart()
    {
        QFETCH(QSize, window);
        QFETCH(bool, spread);
        QFETCH(QString, bookName);
        const QList<QSizeF> sizes = bookName == u"mixed" ? kMixed : kLandscapeFirst;
        Reader reader(spread ? RunningPlatform::MacOS : RunningPlatform::Linux, window,
                      book(bookName, sizes));
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        reader.open(sizes.size());
        if (QTest::currentTestFailed())
            return;
        const qint64 total = sizes.size();
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
        // Forward through the book with the keys, then the jumps.
        for (qint64 page = 1; page + (spread ? 1 : 0) < total;) {
            QTest::keyClick(reader.window, Qt::Key_Left);
            page = std::min(total, page + (spread ? 2 : 1));
            QTRY_COMPARE(reader.state()->currentPage(), page);
            QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
        }
        QTest::keyClick(reader.window, Qt::Key_Home);
        QTRY_COMPARE(reader.state()->currentPage(), 1);
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
        // The end of the list: in a spread narrower than two items, the last page may be the one
        // on the right.
        QTest::keyClick(reader.window, Qt::Key_End);
        QTRY_VERIFY(reader.state()->currentPage() >= (spread ? total - 1 : total));
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
        reader.goToPageWithDialog(Qt::Key_3);
        QTRY_COMPARE(reader.state()->currentPage(), 3);
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
        // Back with the keys, over the pages that were measured last on the way.
        QTest::keyClick(reader.window, Qt::Key_Right);
        QTRY_COMPARE(reader.state()->currentPage(), spread ? 1 : 2);
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
    }

    void unitFollowsTheFocusedPage_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("spread");
        for (const QSize window : {QSize(1000, 800), QSize(1200, 800)}) {
            for (const bool spread : {false, true}) {
                QTest::addRow("%dx%d %s", window.width(), window.height(),
                              spread ? "spread" : "single")
                        << window << spread;
            }
        }
    }
    void unitFollowsTheFocusedPage()
    {
        QFETCH(QSize, window);
        QFETCH(bool, spread);
        const QList<QSizeF> &sizes = kSpreadAtFour;
        Reader reader(spread ? RunningPlatform::MacOS : RunningPlatform::Linux, window,
                      book(u"spread-at-four"_s, sizes));
        QVERIFY(QTest::qWaitForWindowExposed(reader.window));
        reader.open(sizes.size());
        if (QTest::currentTestFailed())
            return;
        // Page 1's unit on opening; in the spread, the landscape page is laid out ahead of the
        // view, after page 1 (in the single strip it is, on the way to it).
        if (spread)
            QTRY_COMPARE(reader.texture(4) ? reader.texture(4)->pageSize() : QSizeF(), kLandscape);
        QTRY_COMPARE(unitFault(reader, sizes), QString());
        QCOMPARE(focusedPageFault(reader, 1), QString());
        QCOMPARE(pagesInViewFault(reader, sizes, spread), QString());
        // Up to the landscape page with the keys: every page before it keeps A4's unit.
        for (qint64 page = 1 + (spread ? 2 : 1); page < 4; page += spread ? 2 : 1) {
            QTest::keyClick(reader.window, Qt::Key_Left);
            QTRY_COMPARE(reader.state()->currentPage(), page);
            QTRY_COMPARE(unitFault(reader, sizes), QString());
            QTRY_COMPARE(focusedPageFault(reader, page), QString());
            QCOMPARE(pagesInViewFault(reader, sizes, spread), QString());
        }
        // The landscape page in focus gets an item of its own width, and stays in place.
        reader.goToPageWithDialog(Qt::Key_4);
        QTRY_COMPARE(reader.state()->currentPage(), 4);
        QTRY_COMPARE(unitFault(reader, sizes), QString());
        QTRY_COMPARE(focusedPageFault(reader, 4), QString());
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
        // Back: the A4 page's unit again.
        QTest::keyClick(reader.window, Qt::Key_Right);
        const qint64 back = spread ? 2 : 3;
        QTRY_COMPARE(reader.state()->currentPage(), back);
        QTRY_COMPARE(unitFault(reader, sizes), QString());
        QTRY_COMPARE(focusedPageFault(reader, back), QString());
        QCOMPARE(pagesInViewFault(reader, sizes, spread), QString());
        // On past it: the A5 insert, by its own (nearly A4's) width.
        reader.goToPageWithDialog(Qt::Key_5);
        QTRY_COMPARE(reader.state()->currentPage(), 5);
        QTRY_COMPARE(unitFault(reader, sizes), QString());
        QTRY_COMPARE(focusedPageFault(reader, 5), QString());
        QTRY_COMPARE(pagesInViewFault(reader, sizes, spread), QString());
    }

    void longBookPagesExactlyPlaced_data()
    {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<int>("pages");
        QTest::newRow("single, 1,000 pages") << false << 1000;
        QTest::newRow("spread, 1,000 pages") << true << 1000;
        QTest::newRow("single, 10,000 pages") << false << 10000;
    }
    void longBookPagesExactlyPlaced()
    {
        QFETCH(bool, spread);
        QFETCH(int, pages);
        // Scanned pages of a size whose fitted width is no whole number of pixels.
        const QString path = book(u"long-%1"_s.arg(pages), QList<QSizeF>(pages, QSizeF(768, 1104)));
        Reader reader(spread ? RunningPlatform::MacOS : RunningPlatform::Linux, QSize(1400, 1000),
                      path);
        if (!reader.showAndOpen(pages))
            return;
        const qint64 step = spread ? 2 : 1;
        QTRY_COMPARE(focusedPageFault(reader, 1), QString());

        // 100 quick turns: each key turns at once, without waiting for a frame.
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(reader.window, Qt::Key_Left);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(focusedPageFault(reader, 1 + 100 * step), QString());
        QTest::keyClick(reader.window, Qt::Key_End);
        QTRY_COMPARE(focusedPageFault(reader, spread ? pages - 1 : pages), QString());
        QTest::keyClick(reader.window, Qt::Key_Home);
        QTRY_COMPARE(focusedPageFault(reader, 1), QString());
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(reader.window, Qt::Key_Left);
        QTRY_COMPARE(focusedPageFault(reader, 1 + 5 * step), QString());
        reader.window->resize(1100, 760);
        QTRY_COMPARE(reader.window->width(), 1100);
        QTRY_COMPARE(focusedPageFault(reader, 1 + 5 * step), QString());
    }
};

QTEST_MAIN(TestStripLayoutScene)
#include "tst_strip_layout_scene.moc"
