// SPDX-License-Identifier: AGPL-3.0-or-later
// The real program in a real X window: a user's clicks, drags, keys and wheel turns sent through
// XTEST, and what the window shows read back from screenshots. Only what is visible is judged:
// where the pages lie, whether they are drawn (the light grey placeholder gone), which page it is
// (each page of the book carries a square of its own colour) and the colours of the bars.
//
// Run under an X server (the CTest entries start one with xvfb-run). The programs come from
// SORIN_READER (the real host) and SORIN_E2E_HOST (the host with a chosen running platform).

#include "event_loop_watch.h"
#include "files/hostile_pdfs.h"
#include "files/pdf_fixtures.h"
#include "pdf_texture.h"
#include "process_tree_watch.h"
#include "themes/app_theme.h"
#include "themes/light.h"
#include "widgets/layout/page_fitting.h"
#include "window_ping.h"
#include "x_session.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

/// The program's window at start, in logical pixels (both hosts open it at this size).
constexpr QSize kWindow{1280, 860};
/// The reader's top bar and bottom bar heights, in logical pixels.
constexpr int kTopBar = 48;
constexpr int kBottomBar = 48;
/// The book's pages, in points: small enough to fit the page box unshrunk and, at 400 wide, not
/// enlarged by the spread, so that a page is drawn at exactly this many logical pixels.
constexpr QSizeF kPage{400, 500};
constexpr int kPages = 12;
/// The coloured square on each page, in points from the page's top-left corner.
constexpr QRectF kSquare{100, 125, 200, 250};
/// The barrier behind a modal dialog: black at this alpha over the screen.
constexpr int kBarrierAlpha = 0x8A;
/// How long one visible change may take on a loaded two-core machine.
constexpr int kTimeoutMs = 45000;
/// Colour distance allowed between what the theme says and what the screen shows.
constexpr int kColourTolerance = 6;
/// Further than this from the background, a pixel belongs to a page (its edge is blended).
constexpr int kOutlineTolerance = 12;
/// Paper and square colours as the scaled bitmap shows them.
constexpr int kPaperTolerance = 24;
/// White text and icons, whose glyphs are antialiased into their background.
constexpr int kTextTolerance = 40;

// What the reader promises whatever file it is given: the GUI thread never kept from its events
// longer than this, the program and every process it starts together never resident in more
// memory than this, and all of them gone this soon after the window is closed.
constexpr qint64 kLongestGuiStallMs = 100;
constexpr qint64 kMostTreeBytes = qint64(600) << 20;
constexpr qint64 kExitMs = 1000;
/// A hostile file is small: its weight is in what it asks of the renderer.
constexpr qsizetype kMostHostileFileBytes = 210 * 1024;
/// Past this the tree is killed, so that a runaway reader cannot take the machine's memory.
constexpr qint64 kTreeCeilingBytes = qint64(3) << 30;
/// How long `mutool draw` may take over a reference bitmap, in how much address space.
constexpr int kReferenceTimeoutMs = 60000;
constexpr auto kReferenceAddressSpace = "4294967296";
/// How long the reader is watched with a hostile page in view when the page is not drawn sooner,
/// and how long after it is drawn.
constexpr int kHostileWatchMs = 20000;
constexpr int kAfterDrawnMs = 1000;
/// Pings the reader answers before the file is opened, so that its start is behind it.
constexpr int kSettledPings = 10;
/// How long the program gets to take its window away after one close request before it gets
/// another (one is now and then lost without a window manager: see XProgram::close), and how long
/// its processes are waited for before they are killed.
constexpr int kCloseAnswerMs = 3000;
constexpr int kCloseAttempts = 3;
constexpr int kGoneWaitMs = 10000;
/// Mean difference per colour channel between the reader's page and `mutool draw`'s bitmap of it
/// that still counts as the same drawing (edges are smoothed and scaled differently).
constexpr double kReferenceTolerance = 12;

/// The colour of the square on page `page` (1-based): twelve hues, none near the theme's colours,
/// white or the placeholder grey.
QColor pageColour(int page)
{
    return QColor::fromHsv(((page - 1) * 30) % 360, 255, 210);
}

/// The colour of page `page` in a book of any length: the twelve colours again and again.
int colourIndexOf(int page)
{
    return (page - 1) % kPages + 1;
}

/// A book of `pages` pages of kPage points times `scale`, each with its square (writeBook(path)
/// is the 12 pages); with `firstColour`, the squares have the colours of the pages from that one
/// on, another book that tells its pages apart from the first one's.
bool writeBook(const QString &path, int pages = kPages, qreal scale = 1, int firstColour = 1)
{
    QPdfWriter writer(path);
    writer.setResolution(72); // one painter unit is one point
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(
            QPageSize(kPage * scale, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    painter.scale(scale, scale);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.fillRect(kSquare, pageColour(colourIndexOf(firstColour + page - 1)));
    }
    return painter.end();
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

bool near(QRgb a, QRgb b, int tolerance = kColourTolerance)
{
    return distance(a, b) <= tolerance;
}

QRgb rgb(const QColor &colour)
{
    return colour.rgb();
}

/// `colour` seen through the modal barrier.
QRgb dimmed(QRgb colour)
{
    const auto through = [](int c) { return c * (255 - kBarrierAlpha) / 255; };
    return qRgb(through(qRed(colour)), through(qGreen(colour)), through(qBlue(colour)));
}

QString hex(QRgb colour)
{
    return u"#%1"_s.arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

/// The share of the pixels of `rect` for which `test` holds.
template<typename Test>
double share(const QImage &image, const QRect &rect, Test test)
{
    const QRect r = rect & image.rect();
    if (r.isEmpty())
        return 0;
    qint64 hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            hits += test(line[x]) ? 1 : 0;
    }
    return double(hits) / (qint64(r.width()) * r.height());
}

/// A stretch of one pixel row or column, [first, last].
struct Run
{
    int first = -1;
    int last = -1;
    int length() const { return last - first + 1; }
};

/// The stretch through `at` of pixels that differ from `background`, along the row (or column)
/// through `at`; empty when `at` itself is background.
Run runThrough(const QImage &image, QPoint at, QRgb background, Qt::Orientation along)
{
    const auto pixel = [&](int i) {
        return along == Qt::Horizontal ? image.pixel(i, at.y()) : image.pixel(at.x(), i);
    };
    const int end = along == Qt::Horizontal ? image.width() : image.height();
    int i = along == Qt::Horizontal ? at.x() : at.y();
    if (i < 0 || i >= end || near(pixel(i), background, kOutlineTolerance))
        return {};
    Run run{i, i};
    while (run.first > 0 && !near(pixel(run.first - 1), background, kOutlineTolerance))
        --run.first;
    while (run.last + 1 < end && !near(pixel(run.last + 1), background, kOutlineTolerance))
        ++run.last;
    return run;
}

/// The page whose square colour is at `at` (averaged over a few pixels), or 0 for none.
int pageShownAt(const QImage &image, QPoint at)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb c = image.pixel(at + QPoint(dx, dy));
            r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
    }
    const QRgb seen = qRgb(r / n, g / n, b / n);
    for (int page = 1; page <= kPages; ++page) {
        if (near(seen, rgb(pageColour(page)), kPaperTolerance))
            return page;
    }
    return 0;
}

/// Pages of a mixed book: A4, a two-page spread twice as wide, A5 and a tall narrow page.
const QList<QSizeF> kMixedBook{{595, 842}, {595, 842}, {1190, 842}, {420, 595},
                               {420, 595}, {300, 900}, {595, 842},  {595, 842}};

/// What is wrong with how page `page` (1-based) of the mixed book shows in `body`, or nothing. Each
/// page is its own colour edge to edge: the pixels of that colour must form one solid rectangle
/// (so no other page's paper lies over any part of it) and, when `whole`, one with the page's
/// aspect ratio inside the body (so nothing of it is cut off).
QString mixedPageShown(const QImage &shot, const QRect &body, int page, bool whole)
{
    const QRgb colour = pdftest::pageColour(page - 1).rgb();
    QRect box;
    qint64 hits = 0;
    const QRect r = body & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (near(line[x], colour, kPaperTolerance)) {
                box |= QRect(x, y, 1, 1);
                ++hits;
            }
        }
    }
    if (hits == 0)
        return u"page %1 (%2) is not in view"_s.arg(page).arg(hex(colour));
    // The edges of the scaled bitmap are blended into what lies around them.
    const QRect inner = box.adjusted(2, 2, -2, -2);
    const double solid =
            share(shot, inner, [&](QRgb c) { return near(c, colour, kPaperTolerance); });
    if (solid < 0.995)
        return u"page %1 at %2,%3 %4x%5 is only %6% its own paper"_s.arg(page)
                .arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height())
                .arg(solid * 100, 0, 'f', 1);
    const QSizeF size = kMixedBook[page - 1];
    // A page as high as the strip loses a few rows of its blended edge under the top bar's shadow.
    if (whole && std::abs(box.height() - box.width() * size.height() / size.width()) > 6)
        return u"page %1 at %2,%3 %4x%5 is not whole"_s.arg(page)
                .arg(box.x())
                .arg(box.y())
                .arg(box.width())
                .arg(box.height());
    return {};
}

/// What is wrong with the pages a window of any size shows, or nothing: no placeholder grey left
/// in the body, and along the body's middle row only page `right`'s square right of the window's
/// middle and, in a spread, only the next page's left of it (a single page alone in the row).
QString pagesAbout(const QImage &shot, QSize window, int right, bool spread)
{
    if (shot.size() != window)
        return u"the window is %1x%2, not %3x%4"_s.arg(shot.width())
                .arg(shot.height())
                .arg(window.width())
                .arg(window.height());
    const QRect body(0, kTopBar, window.width(), window.height() - kTopBar - kBottomBar);
    const double placeholder = share(
            shot, body, [](QRgb c) { return near(c, sorin::PdfTexture::kPlaceholderColor, 2); });
    if (placeholder > 0)
        return u"%1% of the body is placeholder grey"_s.arg(placeholder * 100, 0, 'f', 2);
    const int middle = window.width() / 2;
    struct Half
    {
        int from;
        int to;
        int page;
        QString where;
    };
    const QList<Half> halves =
            spread ? QList<Half>{{middle, window.width(), right, u"right-hand half"_s},
                                 {0, middle, right + 1, u"left-hand half"_s}}
                   : QList<Half>{{0, window.width(), right, u"row"_s}};
    const int y = body.center().y();
    for (const Half &half : halves) {
        QList<int> seen(kPages + 1, 0);
        for (int x = half.from; x < half.to; ++x) {
            for (int page = 1; page <= kPages; ++page) {
                if (near(shot.pixel(x, y), rgb(pageColour(page)), kPaperTolerance))
                    ++seen[page];
            }
        }
        const int expected = colourIndexOf(half.page);
        if (seen[expected] < 20)
            return u"the %1 does not show page %2's square"_s.arg(half.where).arg(half.page);
        for (int page = 1; page <= kPages; ++page) {
            // A pixel or two of a blended edge may come near another colour.
            if (page != expected && seen[page] > 2)
                return u"the %1 shows %2 pixels of another page's square (colour of page %3)"_s
                        .arg(half.where)
                        .arg(seen[page])
                        .arg(page);
        }
    }
    return {};
}

/// A file of the hostile table: its row name and how it is made.
struct HostileFile
{
    const char *name;
    QByteArray (*make)();
};

/// An ordinary page first, which shows what the watch reads of a reader that does nothing wrong.
const HostileFile kHostileFiles[] = {
        {"ordinary page", [] { return pdftest::colouredBook({hostilepdf::kPage}); }},
        {"JPEG 2000 claiming 50000x50000", hostilepdf::hugeJpeg2000Pdf},
        {"tiling pattern of 0.001 pt steps", hostilepdf::tinyTilePatternPdf},
        {"JBIG2 page claiming 1000000x17000", hostilepdf::hugeJbig2PagePdf},
        {"3 GB of spaces inflated twice", hostilepdf::spaceBombPdf},
        {"10 million nested q", hostilepdf::deepSavePdf},
        {"3 million path segments", hostilepdf::pathBombPdf},
        {"annotation of 3 million path segments", hostilepdf::pathBombAnnotationPdf},
        {"huge JPEG inline, in a pattern, a Type 3 glyph and an annotation",
         hostilepdf::hugeJpegFourWaysPdf},
};

/// The machine's load average over the last minute.
QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                          : u"?"_s;
}

/// The mean difference per colour channel between `rect` of `shot` and `reference` (of that size).
double meanDifference(const QImage &shot, const QRect &rect, const QImage &reference)
{
    qint64 sum = 0;
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            const QRgb a = shot.pixel(rect.x() + x, rect.y() + y);
            const QRgb b = reference.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                   + std::abs(qBlue(a) - qBlue(b));
        }
    }
    return double(sum) / (3.0 * rect.width() * rect.height());
}

/// What a screenshot of the window should show, in the window's device pixels.
class Screen
{
public:
    explicit Screen(qreal ratio) : m_ratio(ratio), m_theme(sorin::getLightTheme()) { }

    int px(qreal logical) const { return qRound(logical * m_ratio); }
    QSize window() const { return {px(kWindow.width()), px(kWindow.height())}; }
    /// The body between the bars.
    QRect body() const
    {
        return QRect(0, px(kTopBar), px(kWindow.width()),
                     px(kWindow.height() - kTopBar - kBottomBar));
    }
    QRgb card() const { return rgb(m_theme.cardColor); }
    QRgb bar() const { return rgb(m_theme.appBarBackground); }
    QRgb barText() const { return rgb(m_theme.appBarForeground); }
    QRgb homeButton() const { return rgb(m_theme.elevatedButton.background); }

    QString sizeOf(const QImage &shot) const
    {
        if (shot.size() != window())
            return u"the window is %1x%2 device pixels, not %3x%4"_s.arg(shot.width())
                    .arg(shot.height())
                    .arg(window().width())
                    .arg(window().height());
        return {};
    }

    /// Both bars in the theme's top-bar colours: mostly the background, with the foreground's
    /// text and icons on it.
    QString bars(const QImage &shot) const
    {
        const QRect top(0, 0, shot.width(), px(kTopBar));
        const QRect bottom(0, shot.height() - px(kBottomBar), shot.width(), px(kBottomBar));
        for (const auto &[name, rect] :
             {std::pair{u"top"_s, top}, std::pair{u"bottom"_s, bottom}}) {
            const double background = share(shot, rect, [&](QRgb c) { return near(c, bar()); });
            const double foreground =
                    share(shot, rect, [&](QRgb c) { return near(c, barText(), kTextTolerance); });
            if (background < 0.6 || foreground < 0.002)
                return u"the %1 bar is %2% its background %3 and %4% its foreground %5"_s.arg(name)
                        .arg(background * 100, 0, 'f', 1)
                        .arg(hex(bar()))
                        .arg(foreground * 100, 0, 'f', 2)
                        .arg(hex(barText()));
        }
        return {};
    }

    /// The page drawn whose outline is `expected`: no placeholder left, paper and ink only, and
    /// the square of page `page` in its middle.
    QString pageDrawn(const QImage &shot, const QRect &expected, int page,
                      const QString &where) const
    {
        const QRect inner = expected.adjusted(2, 2, -2, -2);
        const double placeholder = share(shot, inner, [](QRgb c) {
            return near(c, sorin::PdfTexture::kPlaceholderColor, 2);
        });
        if (placeholder > 0.001)
            return u"the %1 page is %2% placeholder grey"_s.arg(where).arg(placeholder * 100, 0,
                                                                           'f', 1);
        const QRgb square = rgb(pageColour(page));
        const double paper = share(shot, inner, [&](QRgb c) {
            return near(c, qRgb(255, 255, 255), kPaperTolerance)
                   || near(c, square, kPaperTolerance);
        });
        if (paper < 0.97)
            return u"the %1 page is only %2% paper and its square"_s.arg(where).arg(paper * 100, 0,
                                                                                    'f', 1);
        const int shown = pageShownAt(shot, expected.center());
        if (shown != page)
            return u"the %1 page shows page %2, not %3"_s.arg(where).arg(shown).arg(page);
        return {};
    }

    /// The outline of a page found through `inside`: the stretches of non-background pixels along
    /// its row and column.
    QRect pageFoundAt(const QImage &shot, QPoint inside) const
    {
        const Run across = runThrough(shot, inside, card(), Qt::Horizontal);
        // Down a column left of the square, where the page is plain paper.
        const QPoint left(across.first + px(kSquare.left() / 2), inside.y());
        const Run down = runThrough(shot, left, card(), Qt::Vertical);
        if (across.first < 0 || down.first < 0)
            return {};
        return QRect(QPoint(across.first, down.first), QPoint(across.last, down.last));
    }

    static QString outlineDiffers(const QRect &found, const QRect &expected, const QString &where)
    {
        const QRect d(found.topLeft() - expected.topLeft(), found.size() - expected.size());
        if (std::abs(d.left()) <= 2 && std::abs(d.top()) <= 2 && std::abs(d.width()) <= 2
            && std::abs(d.height()) <= 2)
            return {};
        return u"the %1 page lies at %2,%3 %4x%5, not %6,%7 %8x%9"_s.arg(where)
                .arg(found.x())
                .arg(found.y())
                .arg(found.width())
                .arg(found.height())
                .arg(expected.x())
                .arg(expected.y())
                .arg(expected.width())
                .arg(expected.height());
    }

    /// The single-page layout: page `page` alone, centred in the window and in the body.
    QString singlePage(const QImage &shot, int page) const
    {
        QString why = sizeOf(shot);
        if (!why.isEmpty())
            return why;
        const QRect b = body();
        QRect expected(0, 0, px(kPage.width()), px(kPage.height()));
        expected.moveCenter(b.center());
        const QRect found =
                pageFoundAt(shot, QPoint(b.center().x(), expected.top() + px(kSquare.top() / 2)));
        why = outlineDiffers(found, expected, u"single"_s);
        if (why.isEmpty())
            why = pageDrawn(shot, found, page, u"single"_s);
        if (why.isEmpty())
            why = bars(shot);
        return why;
    }

    /// Page `page` in view: alone, or as the right-hand page of the spread.
    QString inLayout(const QImage &shot, bool inSpread, int page) const
    {
        return inSpread ? spread(shot, page) : singlePage(shot, page);
    }

    /// The spread layout: page `right` on the right-hand side and the next page on the left,
    /// together centred on the window's middle plus half the gap.
    QString spread(const QImage &shot, int right) const
    {
        QString why = sizeOf(shot);
        if (!why.isEmpty())
            return why;
        const QRect b = body();
        const int w = px(kPage.width()), h = px(kPage.height());
        const int middle = shot.width() / 2;
        const int top = b.center().y() - h / 2;
        const QRect expectedRight(middle + px(sorin::kSpreadPageGap), top, w, h);
        const QRect expectedLeft(middle - w, top, w, h);
        const int probeY = top + px(kSquare.top() / 2);
        for (const auto &[where, expected, page] :
             {std::tuple{u"right-hand"_s, expectedRight, right},
              std::tuple{u"left-hand"_s, expectedLeft, right + 1}}) {
            const QRect found = pageFoundAt(shot, QPoint(expected.center().x(), probeY));
            why = outlineDiffers(found, expected, where);
            if (why.isEmpty())
                why = pageDrawn(shot, found, page, where);
            if (!why.isEmpty())
                return why;
        }
        return bars(shot);
    }

    /// The home screen: one full-window button in the theme's button colour, no page.
    QString home(const QImage &shot) const
    {
        QString why = sizeOf(shot);
        if (!why.isEmpty())
            return why;
        const double button =
                share(shot, shot.rect(), [&](QRgb c) { return near(c, homeButton()); });
        if (button < 0.85)
            return u"the home screen is only %1% its button colour %2"_s
                    .arg(button * 100, 0, 'f', 1)
                    .arg(hex(homeButton()));
        return {};
    }

    /// The home screen with its button held down: the button's pressed shade.
    QString homePressed(const QImage &shot) const
    {
        QString why = sizeOf(shot);
        if (!why.isEmpty())
            return why;
        const QRgb pressed = rgb(m_theme.elevatedButton.pressedBackground);
        const double button = share(shot, shot.rect(), [&](QRgb c) { return near(c, pressed); });
        if (button < 0.85)
            return u"the home screen is only %1% its pressed button colour %2"_s
                    .arg(button * 100, 0, 'f', 1)
                    .arg(hex(pressed));
        return {};
    }

    /// A dialog over the home screen (the open-failure dialog, the password dialog): the home
    /// screen behind the barrier, and the dialog's card-coloured box with white text in the middle.
    QString dialogOverHome(const QImage &shot) const
    {
        QString why = sizeOf(shot);
        if (!why.isEmpty())
            return why;
        const QRgb behind = dimmed(homeButton());
        const QRect leftEdge(0, 0, px(20), shot.height());
        const double barrier = share(shot, leftEdge, [&](QRgb c) { return near(c, behind); });
        if (barrier < 0.95)
            return u"the screen's edge is only %1% the home screen behind the barrier (%2)"_s
                    .arg(barrier * 100, 0, 'f', 1)
                    .arg(hex(behind));
        const Run box = runThrough(shot, shot.rect().center(), behind, Qt::Horizontal);
        if (box.length() < px(300))
            return u"no dialog in the middle of the window"_s;
        const QRect dialog(box.first, shot.height() / 2 - px(40), box.length(), px(80));
        const double card = share(shot, dialog, [&](QRgb c) { return near(c, this->card()); });
        const double text =
                share(shot, QRect(box.first, 0, box.length(), shot.height()),
                      [](QRgb c) { return near(c, qRgb(255, 255, 255), kTextTolerance); });
        if (card < 0.6 || text < 0.001)
            return u"the dialog is %1% card colour with %2% text"_s.arg(card * 100, 0, 'f', 1)
                    .arg(text * 100, 0, 'f', 2);
        return {};
    }

private:
    qreal m_ratio;
    sorin::AppTheme m_theme;
};

} // namespace

/// Waits until the window shows what `check` (an expression of `shot`, giving what is wrong or
/// nothing) looks for.
#define SHOWS(check)                                                                               \
    do {                                                                                           \
        const QString why_ = showsWithin([&](const QImage &shot) { return QString(check); });      \
        QVERIFY2(why_.isEmpty(), qPrintable(why_));                                                \
    } while (false)

/// The reader as a user meets it, in the real program's window.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readsABookInTheSingleLayout();
    void unopenableFileEndsInTheDialogOverTheHomeScreen();
    void lockedBookOpensWithItsPassword();
    void wheelTurnsTheSpreadOutsideThePages();
    void doubleDensityDrawsEverythingAtTwiceTheSize();
    void mixedPagesShowWholeAndApart_data();
    void mixedPagesShowWholeAndApart();
    void usedButtonsLeaveTheKeysToThePages_data();
    void usedButtonsLeaveTheKeysToThePages();
    void keysReachThePagesAfterADialog_data();
    void keysReachThePagesAfterADialog();
    void screenReaderHearsATurn();
    void doubleClickZoomsAboutThePointer_data();
    void doubleClickZoomsAboutThePointer();
    void heldKeyStopsWithTheKey_data();
    void heldKeyStopsWithTheKey();
    void zoomedTextIsSharp();
    void resizesKeepThePagesDrawn_data();
    void resizesKeepThePagesDrawn();
    void fullScreenInAndOut();
    void fileNameWithANewlineOpens();
    void languageListShowsItsFirstLanguageWithStrings_data();
    void languageListShowsItsFirstLanguageWithStrings();
    void followsABookThatChangesOnDisk_data();
    void followsABookThatChangesOnDisk();
    void onePickWhileTheDialogIsOpen_data();
    void onePickWhileTheDialogIsOpen();
    void doubleClickOnCloseOpensNothing_data();
    void doubleClickOnCloseOpensNothing();
    void hostileFileLeavesTheReaderResponsive_data();
    void hostileFileLeavesTheReaderResponsive();
    void installedPackageReadsABook();

private:
    /// Starts the program named by $`variable`. Without `sessionBus` the program has none, and so
    /// the light appearance, the theme whose colours the checks read.
    QString startProgram(const QString &variable, const QStringList &arguments,
                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                         bool sessionBus = false);
    /// The real program (single-page layout) or the host of the macOS layout (spread).
    QString startInLayout(bool spread, const QProcessEnvironment &environment =
                                               QProcessEnvironment::systemEnvironment());
    /// Starts the layout's program and opens the book with Enter on the home screen, which opens
    /// the file dialog as Space and a click do; returns once page 1 shows.
    void openWithEnter(bool spread, const Screen &screen);
    /// The rows "single" and "spread" of a `spread` column.
    static void addLayoutRows();
    QImage shot();
    QString showsWithin(const std::function<QString(const QImage &)> &check);
    bool clickLogical(const Screen &screen, qreal x, qreal y, int button = 1);
    /// Holds the mouse button down in the middle of the home screen until its button shows it is
    /// pressed, which it does once the window has handled the input sent before; what was wrong,
    /// or nothing.
    QString holdHomeButton(const Screen &screen);

    QTemporaryDir m_dir;
    QString m_book;
    QString m_notPdf;
    std::unique_ptr<e2e::FakeDialogProgram> m_dialog;
    std::unique_ptr<e2e::XProgram> m_program;
    int m_shots = 0;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "no X display: run under xvfb-run");
    QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
             "xdotool is not installed (scripts/install-deps)");
    QVERIFY(m_dir.isValid());
    m_book = m_dir.filePath(u"colour squares.pdf"_s);
    QVERIFY(writeBook(m_book));
    m_notPdf = m_dir.filePath(u"letter.pdf"_s);
    QFile letter(m_notPdf);
    QVERIFY(letter.open(QIODevice::WriteOnly));
    letter.write(QByteArray("Dear reader,\n").repeated(200));
}

void TestEndToEnd::init()
{
    m_dialog = std::make_unique<e2e::FakeDialogProgram>();
    QVERIFY(m_dialog->isValid());
    m_program = std::make_unique<e2e::XProgram>();
}

void TestEndToEnd::cleanup()
{
    if (QTest::currentTestFailed() && m_program && !m_program->lastScreenshot().isNull()) {
        const QString path = QDir::temp().filePath(
                u"tst_e2e-%1.png"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
        m_program->lastScreenshot().save(path);
        qWarning("last screenshot: %s\nprogram output:\n%s", qPrintable(path),
                 qPrintable(m_program->output()));
    }
    m_program.reset();
    m_dialog.reset();
}

QString TestEndToEnd::startProgram(const QString &variable, const QStringList &arguments,
                                   QProcessEnvironment environment, bool sessionBus)
{
    const QString program = qEnvironmentVariable(variable.toLatin1().constData());
    if (program.isEmpty())
        return u"%1 is not set"_s.arg(variable);
    // The test itself draws off screen; the program must use the X display. Without a session
    // bus the appearance is light, the theme whose colours the checks read.
    environment.remove(u"QT_QPA_PLATFORM"_s);
    if (!sessionBus)
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    return m_program->start(program, arguments, m_dialog->install(environment));
}

QString TestEndToEnd::startInLayout(bool spread, const QProcessEnvironment &environment)
{
    return spread ? startProgram(u"SORIN_E2E_HOST"_s, {u"--running-platform"_s, u"macos"_s},
                                 environment)
                  : startProgram(u"SORIN_READER"_s, {}, environment);
}

void TestEndToEnd::openWithEnter(bool spread, const Screen &screen)
{
    const QString started = startInLayout(spread);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(m_book);
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(screen.inLayout(shot, spread, 1));
}

void TestEndToEnd::addLayoutRows()
{
    QTest::addColumn<bool>("spread");
    QTest::newRow("single") << false;
    QTest::newRow("spread") << true;
}

/// A screenshot, also kept in $SORIN_E2E_SHOTS when set, to be looked at.
QImage TestEndToEnd::shot()
{
    QImage image = m_program->screenshot();
    const QString keep = qEnvironmentVariable("SORIN_E2E_SHOTS");
    if (!keep.isEmpty() && !image.isNull())
        image.save(QDir(keep).filePath(
                u"%1-%2.png"_s.arg(QString::fromLatin1(QTest::currentTestFunction()))
                        .arg(++m_shots, 3, 10, QLatin1Char('0'))));
    return image;
}

/// Takes screenshots until `check` finds nothing wrong with one, for up to kTimeoutMs of real time
/// (taking a screenshot is itself slow on a loaded machine); returns what was wrong with the last.
QString TestEndToEnd::showsWithin(const std::function<QString(const QImage &)> &check)
{
    QString why;
    (void)QTest::qWaitFor(
            [&] {
                const QImage image = shot();
                why = image.isNull() ? u"no screenshot of the window"_s : check(image);
                return why.isEmpty();
            },
            kTimeoutMs);
    return why;
}

bool TestEndToEnd::clickLogical(const Screen &screen, qreal x, qreal y, int button)
{
    return m_program->click(screen.px(x), screen.px(y), button);
}

QString TestEndToEnd::holdHomeButton(const Screen &screen)
{
    if (!m_program->mouseDown(screen.px(kWindow.width() / 2.0), screen.px(kWindow.height() / 2.0)))
        return u"the mouse button could not be pressed"_s;
    return showsWithin([&](const QImage &shot) { return screen.homePressed(shot); });
}

// A whole reading: open from the home screen, turn by dragging, go to a page from the dialog with
// the keyboard, the last and first page buttons, and close back to the home screen.
void TestEndToEnd::readsABookInTheSingleLayout()
{
    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));

    m_dialog->answer(m_book);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.singlePage(shot, 1));
    QCOMPARE(m_dialog->runs(), 1);

    // Rightwards: the strip reads right to left, so the next page comes in from the left.
    const QPoint middle = screen.body().center();
    QVERIFY(m_program->drag(middle - QPoint(150, 0), middle + QPoint(150, 0)));
    SHOWS(screen.singlePage(shot, 2));

    // The page indicator in the middle of the bottom bar opens the go-to-page dialog.
    const qreal barY = kWindow.height() - kBottomBar / 2.0;
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, barY));
    // The dialog dims the reader while it is open.
    SHOWS(near(shot.pixel(screen.px(5), screen.px(kWindow.height() / 2.0)), dimmed(screen.card()))
                  ? QString()
                  : u"the go-to-page dialog's barrier is not there"_s);
    QVERIFY(m_program->type(u"7"_s));
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(screen.singlePage(shot, 7));

    // "Last Page" at the bar's left end, "First Page" at its right end.
    QVERIFY(clickLogical(screen, 40, barY));
    SHOWS(screen.singlePage(shot, kPages));
    QVERIFY(clickLogical(screen, kWindow.width() - 40, barY));
    SHOWS(screen.singlePage(shot, 1));

    // The close button at the top bar's right end.
    QVERIFY(clickLogical(screen, kWindow.width() - kTopBar / 2.0, kTopBar / 2.0));
    SHOWS(screen.home(shot));
    QVERIFY(m_program->isRunning());
}

void TestEndToEnd::onePickWhileTheDialogIsOpen_data()
{
    QTest::addColumn<QString>("input"); // an xdotool key name, or "clicks" or "double-click"
    QTest::newRow("three clicks") << u"clicks"_s;
    QTest::newRow("double-click") << u"double-click"_s;
    QTest::newRow("Space") << u"space"_s;
    QTest::newRow("Return") << u"Return"_s;
    QTest::newRow("Enter") << u"KP_Enter"_s;
}

// While the file dialog is open, the home screen's taps and keys start no second one; when the
// dialog answers, one reader opens, and one close leaves it.
void TestEndToEnd::onePickWhileTheDialogIsOpen()
{
    QFETCH(QString, input);
    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));

    m_dialog->answer(m_book);
    m_dialog->hold();
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->runs(), 1, kTimeoutMs);
    if (input == u"clicks") {
        for (const QPointF at : {QPointF(200, 300), QPointF(640, 700), QPointF(1100, 200)})
            QVERIFY(clickLogical(screen, at.x(), at.y()));
    } else if (input == u"double-click") {
        QVERIFY(m_program->doubleClick(screen.px(kWindow.width() / 2.0),
                                       screen.px(kWindow.height() / 2.0)));
    } else {
        QVERIFY(m_program->key(input));
    }
    // Let go, the held button is one more click.
    const QString held = holdHomeButton(screen);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    QVERIFY(m_program->mouseUp());

    m_dialog->release();
    SHOWS(screen.singlePage(shot, 1));
    QVERIFY(clickLogical(screen, kWindow.width() - kTopBar / 2.0, kTopBar / 2.0));
    SHOWS(screen.home(shot));
    QCOMPARE(m_dialog->runs(), 1);
}

void TestEndToEnd::doubleClickOnCloseOpensNothing_data()
{
    QTest::addColumn<int>("pauseMs"); // between the first click's release and the second's press
    QTest::newRow("40 ms") << 40;
    QTest::newRow("200 ms") << 200;
    QTest::newRow("600 ms") << 600;
}

// The first click of a double-click on the close button closes the book; the second lands on the
// home screen and opens nothing. A deliberate tap after it opens the dialog.
void TestEndToEnd::doubleClickOnCloseOpensNothing()
{
    QFETCH(int, pauseMs);
    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(m_book);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.singlePage(shot, 1));

    // A second dialog, had it been started, stays open and counted.
    m_dialog->hold();
    QVERIFY(m_program->doubleClick(screen.px(kWindow.width() - kTopBar / 2.0),
                                   screen.px(kTopBar / 2.0), pauseMs));
    const QString held = holdHomeButton(screen);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    QCOMPARE(m_dialog->runs(), 1);

    // Let go, it is a deliberate tap: the dialog opens at once.
    QVERIFY(m_program->mouseUp());
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->runs(), 2, kTimeoutMs);
    m_dialog->release();
    SHOWS(screen.singlePage(shot, 1));
    QVERIFY(clickLogical(screen, kWindow.width() - kTopBar / 2.0, kTopBar / 2.0));
    SHOWS(screen.home(shot));
}

void TestEndToEnd::unopenableFileEndsInTheDialogOverTheHomeScreen()
{
    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));

    // A cancelled pick leaves the home screen as it was.
    m_dialog->cancel();
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->runs(), 1, kTimeoutMs);
    const QString why = screen.home(shot());
    QVERIFY2(why.isEmpty(), qPrintable(why));

    m_dialog->answer(m_notPdf);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.dialogOverHome(shot));
    QCOMPARE(m_dialog->runs(), 2);

    // "Ok" closes it, and the home screen is there again.
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(screen.home(shot));
}

// A book locked by a password asks for it over the home screen; typed into the dialog, it opens
// the book at page 1.
void TestEndToEnd::lockedBookOpensWithItsPassword()
{
    const QString locked = m_dir.filePath(u"locked squares.pdf"_s);
    bool made = false;
    const QByteArray output = e2e::runTool(
            u"qpdf"_s,
            {u"--encrypt"_s, u"open-sesame"_s, u"owner"_s, u"256"_s, u"--"_s, m_book, locked},
            &made);
    QVERIFY2(made, output.constData());

    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(locked);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.dialogOverHome(shot));

    // The field has the keyboard from the start; Enter opens.
    QVERIFY(m_program->type(u"open-sesame"_s));
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(screen.singlePage(shot, 1));
}

void TestEndToEnd::followsABookThatChangesOnDisk_data()
{
    addLayoutRows();
}

// The book open at page 3 is written over in place by a book of 4 pages: the reader shows page 3
// of the new book (in the spread, pages 3 and 4 of it), never a blank page; emptied, the book
// ends in the open-failure dialog over the home screen.
void TestEndToEnd::followsABookThatChangesOnDisk()
{
    QFETCH(bool, spread);
    const Screen screen(1);
    const QString path = m_dir.filePath(u"changing.pdf"_s);
    QVERIFY(writeBook(path));
    const QString started = startInLayout(spread);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(path);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    const auto shows = [&screen, spread](const QImage &shot, int page) {
        return spread ? screen.spread(shot, page) : screen.singlePage(shot, page);
    };
    SHOWS(shows(shot, 1));
    for (int turns = spread ? 1 : 2; turns > 0; --turns)
        QVERIFY(m_program->key(u"Left"_s));
    SHOWS(shows(shot, 3));

    // As `cat other.pdf > changing.pdf`: the same file, emptied and written again.
    const QString other = m_dir.filePath(u"other.pdf"_s);
    QVERIFY(writeBook(other, 4, 1, 7));
    QFile from(other);
    QVERIFY(from.open(QIODevice::ReadOnly));
    QFile to(path);
    QVERIFY(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(to.write(from.readAll()) > 0);
    to.close();
    SHOWS(shows(shot, 9)); // page 3 of the new book has the old book's page 9's colour
    // The new book is read on: its last page (in the spread, pages 3 and 4 still).
    QVERIFY(m_program->key(u"End"_s));
    SHOWS(spread ? screen.spread(shot, 9) : screen.singlePage(shot, 10));

    QVERIFY(to.resize(0));
    SHOWS(screen.dialogOverHome(shot));
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(screen.home(shot));
    QVERIFY(m_program->isRunning());
}

// The spread layout's wheel: over the side margins it turns two pages, over the pages it does not.
void TestEndToEnd::wheelTurnsTheSpreadOutsideThePages()
{
    const Screen screen(1);
    const QString started =
            startProgram(u"SORIN_E2E_HOST"_s, {u"--running-platform"_s, u"macos"_s});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(m_book);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.spread(shot, 1));

    // X buttons 5 and 4 are the wheel turned towards and away from the user.
    const qreal margin = 100; // left of the left-hand page, which starts at 640 - 400
    const qreal bodyMiddle = kTopBar + (kWindow.height() - kTopBar - kBottomBar) / 2.0;
    QVERIFY(clickLogical(screen, margin, bodyMiddle, 5));
    SHOWS(screen.spread(shot, 3));
    QVERIFY(clickLogical(screen, kWindow.width() - margin, bodyMiddle, 5));
    SHOWS(screen.spread(shot, 5));
    QVERIFY(clickLogical(screen, margin, bodyMiddle, 4));
    SHOWS(screen.spread(shot, 3));

    // Over the middle of a page the wheel zooms that page and turns nothing; a forward turn in the
    // margin afterwards still goes on from pages 3 and 4.
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0 + 200, bodyMiddle, 5));
    QVERIFY(clickLogical(screen, margin, bodyMiddle, 5));
    const QPoint leftPage(screen.px(kWindow.width() / 2.0 - 200), screen.body().center().y());
    SHOWS(pageShownAt(shot, leftPage) == 6 ? QString() : u"the left-hand page is not page 6"_s);
}

// At a device pixel ratio of 2 the window, the bars and the page are twice as many device pixels.
void TestEndToEnd::doubleDensityDrawsEverythingAtTwiceTheSize()
{
    const Screen screen(2);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    const QString started = startProgram(u"SORIN_READER"_s, {}, environment);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(m_book);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.singlePage(shot, 1));
}

void TestEndToEnd::mixedPagesShowWholeAndApart_data()
{
    addLayoutRows();
}

// A book of mixed page sizes, paged through with the keys: at every step the page named in the
// indicator is in view and no other page's paper lies over it (and the focused page is whole).
void TestEndToEnd::mixedPagesShowWholeAndApart()
{
    QFETCH(bool, spread);
    const Screen screen(1);
    const QString book = m_dir.filePath(u"mixed.pdf"_s);
    QVERIFY(pdftest::writeFile(book, pdftest::colouredBook(kMixedBook)));
    const QString started = startInLayout(spread);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(book);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    const int total = int(kMixedBook.size());
    const auto named = [&](const QImage &image, int page) {
        QString why = mixedPageShown(image, screen.body(), page, true);
        if (why.isEmpty() && spread && page < total)
            why = mixedPageShown(image, screen.body(), page + 1, false);
        return why;
    };
    for (int page = 1;;) {
        SHOWS(named(shot, page));
        if (page + (spread ? 1 : 0) >= total)
            break;
        QVERIFY(m_program->key(u"Left"_s));
        page += spread ? 2 : 1;
    }
    QVERIFY(m_program->key(u"Home"_s));
    SHOWS(named(shot, 1));
}

void TestEndToEnd::usedButtonsLeaveTheKeysToThePages_data()
{
    addLayoutRows();
}

// Whatever was used last, with the mouse or from Tab, the page keys turn pages: a button the
// mouse pressed does not keep the keyboard, so Space does not press it again. A button pressed
// from the keyboard keeps it, with its ring: Space presses it again.
void TestEndToEnd::usedButtonsLeaveTheKeysToThePages()
{
    QFETCH(bool, spread);
    const Screen screen(1);
    openWithEnter(spread, screen);
    if (QTest::currentTestFailed())
        return;

    const qreal barY = kWindow.height() - kBottomBar / 2.0;
    const int step = spread ? 2 : 1;
    // What is used, by a click or by the keyboard, before Home and a page key.
    const QString fromKeyboard = u"Last Page from Tab and Return"_s;
    const QList<std::pair<QString, std::function<bool()>>> uses{
            {u"Last Page clicked"_s, [&] { return clickLogical(screen, 40, barY); }},
            {u"First Page clicked"_s,
             [&] { return clickLogical(screen, kWindow.width() - 40, barY); }},
            {u"indicator clicked, dialog cancelled"_s,
             [&] {
                 return clickLogical(screen, kWindow.width() / 2.0, barY)
                        && m_program->key(u"Escape"_s);
             }},
            {fromKeyboard,
             [&] { return m_program->key(u"Tab"_s) && m_program->key(u"Return"_s); }}};
    for (const QString &pageKey : {u"space"_s, u"Next"_s, u"Left"_s}) {
        for (const auto &[use, act] : uses) {
            QVERIFY2(act(), qPrintable(use));
            QVERIFY(m_program->key(u"Home"_s));
            QVERIFY(m_program->key(pageKey));
            const bool pressesLastPage = use == fromKeyboard && pageKey == u"space";
            const int page = pressesLastPage ? kPages + 1 - step : 1 + step;
            const QString why = showsWithin(
                    [&](const QImage &image) { return screen.inLayout(image, spread, page); });
            QVERIFY2(why.isEmpty(),
                     qPrintable(u"%1, then Home and %2: %3"_s.arg(use, pageKey, why)));
        }
    }
}

void TestEndToEnd::keysReachThePagesAfterADialog_data()
{
    addLayoutRows();
}

// A control reached with Tab, then the go-to-page dialog opened with the mouse and closed in each
// way it closes: the keys reach the pages afterwards, so Space turns a page, neither jumping to the
// last page nor closing the book, and so does Left.
void TestEndToEnd::keysReachThePagesAfterADialog()
{
    QFETCH(bool, spread);
    const Screen screen(1);
    openWithEnter(spread, screen);
    if (QTest::currentTestFailed())
        return;

    const qreal barY = kWindow.height() - kBottomBar / 2.0;
    const int step = spread ? 2 : 1;
    // Below the label of the go-to-page dialog's Cancel, on the dialog's card.
    constexpr QPoint kCancel{kWindow.width() / 2 + 72, kWindow.height() / 2 + 78};
    // From the pages, Tab reaches Last Page and Backtab the close button.
    const QList<std::pair<QString, QString>> controls{{u"Last Page"_s, u"Tab"_s},
                                                      {u"close button"_s, u"shift+Tab"_s}};
    // Each way leaves the reader at page 1 (Go asks for page 1). Cancel is clicked where the
    // dialog, centred in this window, shows it; "click" stands for that click.
    const QList<std::pair<QString, QStringList>> closings{
            {u"Escape"_s, {u"Escape"_s}},
            {u"Cancel"_s, {u"click"_s}},
            {u"Go"_s, {u"1"_s, u"Return"_s}},
            {u"Ok on the invalid-page dialog, then Escape"_s,
             {u"0"_s, u"Return"_s, u"Return"_s, u"Escape"_s}}};
    for (const QString &pageKey : {u"space"_s, u"Left"_s}) {
        for (const auto &[control, reach] : controls) {
            for (const auto &[closing, keys] : closings) {
                const QString row = u"%1, %2, %3"_s.arg(control, closing, pageKey);
                QVERIFY(m_program->key(u"Home"_s));
                QString why = showsWithin(
                        [&](const QImage &image) { return screen.inLayout(image, spread, 1); });
                QVERIFY2(why.isEmpty(), qPrintable(u"%1: before: %2"_s.arg(row, why)));
                QVERIFY(m_program->key(reach));
                QVERIFY(clickLogical(screen, kWindow.width() / 2.0, barY));
                // The dialogs take the keys as they show, the invalid-page dialog's Ok too.
                for (const QString &key : keys) {
                    if (key == u"click") {
                        SHOWS(near(shot.pixel(screen.px(kCancel.x()), screen.px(kCancel.y())),
                                   screen.card())
                                      ? QString()
                                      : u"the go-to-page dialog's Cancel is not there"_s);
                        QVERIFY(clickLogical(screen, kCancel.x(), kCancel.y()));
                    } else {
                        QVERIFY(m_program->key(key));
                    }
                }
                QVERIFY(m_program->key(pageKey));
                why = showsWithin([&](const QImage &image) {
                    return screen.inLayout(image, spread, 1 + step);
                });
                QVERIFY2(why.isEmpty(), qPrintable(u"%1: %2"_s.arg(row, why)));
            }
        }
    }
}

// Through AT-SPI, as a screen reader reads the reader: the pages are in the tree, named as the
// indicator names them; a turn renames them, which the screen reader hears as an event; the
// go-to-page field has its name.
void TestEndToEnd::screenReaderHearsATurn()
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    const QString launcher = u"/usr/libexec/at-spi-bus-launcher"_s;
    bool ok = false;
    if (!python.isEmpty())
        e2e::runTool(python, {u"-c"_s, u"import pyatspi"_s}, &ok);
    QVERIFY2(ok && !daemon.isEmpty() && QFile::exists(launcher),
             "python3-pyatspi, at-spi2-core and dbus-daemon are needed (scripts/install-deps)");

    // A session bus of the test's own, with the accessibility bus on it, as a desktop has.
    QProcess bus;
    bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address"_s});
    QVERIFY(bus.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(bus.canReadLine(), kTimeoutMs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromUtf8(bus.readLine()).trimmed());
    QProcess accessibility;
    accessibility.setProcessEnvironment(environment);
    accessibility.start(launcher, {u"--launch-immediately"_s});
    QVERIFY(accessibility.waitForStarted());
    const auto stop = qScopeGuard([&] {
        m_program.reset();
        for (QProcess *process : {&accessibility, &bus}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    });
    const auto probe = [&](const QString &mode) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(python, {QStringLiteral(SORIN_ATSPI_PROBE), mode});
        return process;
    };
    // The tree as the probe prints it, one "role|name" a line.
    const auto tree = [&] {
        const auto process = probe(u"tree"_s);
        process->waitForFinished(kTimeoutMs);
        return QString::fromUtf8(process->readAllStandardOutput()).split(u'\n');
    };

    // Qt offers its tree on the accessibility bus when it finds one; this says it is wanted, as
    // a desktop with a screen reader on does.
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    const QString started = startProgram(u"SORIN_READER"_s, {}, environment, true);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    m_dialog->answer(m_book);
    QVERIFY(m_program->key(u"Return"_s));
    QTRY_VERIFY_WITH_TIMEOUT(tree().contains(u"image|Page 1 - 2 / 12"_s), kTimeoutMs);

    const auto listener = probe(u"listen"_s);
    QByteArray heard;
    const auto hears = [&](const QByteArray &line) {
        heard += listener->readAllStandardOutput();
        return heard.contains(line);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(hears("ready"), listener->readAllStandardError().constData(),
                              kTimeoutMs);
    QVERIFY(m_program->key(u"Left"_s));
    QTRY_VERIFY2_WITH_TIMEOUT(hears("name|image|Page 2 - 3 / 12\n"), heard.constData(), kTimeoutMs);
    listener->kill();
    listener->waitForFinished();

    const Screen screen(1);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() - kBottomBar / 2.0));
    QTRY_VERIFY_WITH_TIMEOUT(tree().contains(u"text|Page number"_s), kTimeoutMs);
}

void TestEndToEnd::doubleClickZoomsAboutThePointer_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("wide") << QSize(1400, 1000);
    QTest::newRow("tall") << QSize(800, 1000);
    QTest::newRow("small") << QSize(500, 640);
}

// A double-click on the corner of page 1's square zooms about it: the corner stays under the
// pointer (square below and right of it, paper above and left) and the page covers its box.
void TestEndToEnd::doubleClickZoomsAboutThePointer()
{
    QFETCH(QSize, window);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(m_program->resize(window));
    m_dialog->answer(m_book);
    QVERIFY(m_program->key(u"Return"_s));
    const QRect body(0, kTopBar, window.width(), window.height() - kTopBar - kBottomBar);
    const QRgb card = rgb(sorin::getLightTheme().cardColor);
    const QRgb square = rgb(pageColour(1));
    QRect page;
    SHOWS([&] {
        if (shot.size() != window)
            return u"the window is %1x%2"_s.arg(shot.width()).arg(shot.height());
        const Run across = runThrough(shot, body.center(), card, Qt::Horizontal);
        const Run down =
                runThrough(shot, QPoint(across.first + 10, body.center().y()), card, Qt::Vertical);
        page = QRect(QPoint(across.first, down.first), QPoint(across.last, down.last));
        if (across.first < 0 || down.first < 0 || pageShownAt(shot, page.center()) != 1)
            return u"page 1 is not in view"_s;
        return QString();
    }());
    const double scale = page.width() / kPage.width();
    const QPoint corner = page.topLeft() + (kSquare.topLeft() * scale).toPoint();
    QVERIFY(m_program->doubleClick(corner.x(), corner.y()));
    constexpr int kAside = 8;
    SHOWS([&] {
        const QRect inner = page.adjusted(2, 2, -2, -2);
        const double uncovered = share(shot, inner, [&](QRgb c) { return near(c, card); });
        if (uncovered > 0)
            return u"%1% of the page box is uncovered"_s.arg(uncovered * 100, 0, 'f', 1);
        if (!near(shot.pixel(corner + QPoint(kAside, kAside)), square, kPaperTolerance)
            || !near(shot.pixel(corner - QPoint(kAside, kAside)), qRgb(255, 255, 255),
                     kPaperTolerance))
            return u"the square's corner is no longer under the pointer at %1,%2"_s.arg(corner.x())
                    .arg(corner.y());
        // Zoomed in, the square reaches further from its corner than it did.
        if (!near(shot.pixel(corner + QPoint(int(150 * scale), int(150 * scale))), square,
                  kPaperTolerance))
            return u"the page is not zoomed in"_s;
        return QString();
    }());
}

void TestEndToEnd::heldKeyStopsWithTheKey_data()
{
    addLayoutRows();
}

// Left held for 3 s in a long book: once it is let go, the page in view is drawn and stays.
// The spread is drawn by software OpenGL there, whose slow frames the key's repeats outrun.
void TestEndToEnd::heldKeyStopsWithTheKey()
{
    QFETCH(bool, spread);
    const QString book = m_dir.filePath(u"long.pdf"_s);
    if (!QFile::exists(book))
        QVERIFY(writeBook(book, 400));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (spread) {
        environment.insert(u"QSG_RHI_BACKEND"_s, u"opengl"_s);
        environment.insert(u"LIBGL_ALWAYS_SOFTWARE"_s, u"1"_s);
    }
    const QString started = startInLayout(spread, environment);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    m_dialog->answer(book);
    QVERIFY(m_program->key(u"Return"_s));
    const Screen screen(1);
    SHOWS(spread ? screen.spread(shot, 1) : screen.singlePage(shot, 1));

    QVERIFY(m_program->holdKey(u"Left"_s, 3000));
    QTest::qWait(300);
    const QImage settled = shot();
    QVERIFY(!settled.isNull());
    const QRect inner = screen.body().adjusted(0, 40, 0, -40);
    const double placeholder = share(settled, inner, [](QRgb c) {
        return near(c, sorin::PdfTexture::kPlaceholderColor, 2);
    });
    QVERIFY2(placeholder < 0.001,
             qPrintable(u"300 ms after the key, %1% of the view is placeholder grey"_s.arg(
                     placeholder * 100, 0, 'f', 1)));
    QTest::qWait(1000);
    QVERIFY2(shot() == settled, "the pages went on turning after the key was let go");
}

void TestEndToEnd::resizesKeepThePagesDrawn_data()
{
    QTest::addColumn<bool>("spread");
    QTest::addColumn<QList<QSize>>("windows");
    const QList<QSize> tallAndBack{{1000, 800}, {800, 1200}, {1000, 800}};
    const QList<QSize> narrowAndWide{{1400, 1000}, {480, 800}, {1000, 800}, {1400, 1000}};
    QTest::newRow("spread, tall and back") << true << tallAndBack;
    QTest::newRow("spread, narrow and wide") << true << narrowAndWide;
    QTest::newRow("single, tall and back") << false << tallAndBack;
}

// At page 40 of a long book, every resize of the window lays the pages out again about the same
// pages and draws them.
void TestEndToEnd::resizesKeepThePagesDrawn()
{
    QFETCH(bool, spread);
    QFETCH(QList<QSize>, windows);
    constexpr int kLongBook = 60;
    constexpr int kAt = 40;
    // Pages twice as large fill the width of their half in every one of these windows, so that the
    // spread's padding stays 0 and only its unit follows the window.
    const QString book = m_dir.filePath(u"sixty.pdf"_s);
    if (!QFile::exists(book))
        QVERIFY(writeBook(book, kLongBook, 2));
    const QString started = startInLayout(spread);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(m_program->resize(windows.first()));
    m_dialog->answer(book);
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(pagesAbout(shot, windows.first(), 1, spread));
    // The go-to-page dialog from the indicator in the middle of the bottom bar.
    QVERIFY(m_program->click(windows.first().width() / 2,
                             windows.first().height() - kBottomBar / 2));
    SHOWS(near(shot.pixel(5, windows.first().height() / 2),
               dimmed(rgb(sorin::getLightTheme().cardColor)))
                  ? QString()
                  : u"the go-to-page dialog's barrier is not there"_s);
    QVERIFY(m_program->type(QString::number(kAt)));
    QVERIFY(m_program->key(u"Return"_s));
    SHOWS(pagesAbout(shot, windows.first(), kAt, spread));
    for (const QSize &window : std::as_const(windows)) {
        QVERIFY(m_program->resize(window));
        const QString why = showsWithin(
                [&](const QImage &image) { return pagesAbout(image, window, kAt, spread); });
        QVERIFY2(why.isEmpty(),
                 qPrintable(u"at %1x%2: %3"_s.arg(window.width()).arg(window.height()).arg(why)));
    }
}

// Full screen under a window manager: F11 in and Escape out, Escape in a dialog closing only the
// dialog, and the window manager's own request in, F11 out; the bars and the spread follow the
// window's size each time.
void TestEndToEnd::fullScreenInAndOut()
{
    const QString manager = QStandardPaths::findExecutable(u"matchbox-window-manager"_s);
    QVERIFY2(!manager.isEmpty(), "matchbox-window-manager is not installed (scripts/install-deps)");
    bool ok = false;
    const QList<QByteArray> display =
            e2e::runTool(u"xdotool"_s, {u"getdisplaygeometry"_s}, &ok).trimmed().split(' ');
    QVERIFY(ok && display.size() == 2);
    const QSize screenSize(display[0].toInt(), display[1].toInt());
    QProcess windowManager;
    windowManager.start(manager, {u"-use_titlebar"_s, u"yes"_s});
    QVERIFY(windowManager.waitForStarted());
    const auto stopManager = qScopeGuard([&] {
        windowManager.terminate();
        windowManager.waitForFinished();
    });

    const QString started = startInLayout(true);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    m_dialog->answer(m_book);
    QVERIFY(m_program->key(u"Return"_s));
    // The window manager gives the window all of the screen but its frame and title bar.
    QSize normal;
    SHOWS([&] {
        normal = shot.size();
        if (normal.width() > screenSize.width() || normal.height() >= screenSize.height())
            return u"the window is %1x%2 on a screen of %3x%4"_s.arg(normal.width())
                    .arg(normal.height())
                    .arg(screenSize.width())
                    .arg(screenSize.height());
        return pagesAbout(shot, normal, 1, true);
    }());
    const Screen screen(1);
    const auto shown = [&](QSize window) {
        return showsWithin([&](const QImage &image) {
            QString why = pagesAbout(image, window, 1, true);
            return why.isEmpty() ? screen.bars(image) : why;
        });
    };
    QString why;

    QVERIFY(m_program->key(u"F11"_s));
    why = shown(screenSize);
    QVERIFY2(why.isEmpty(), qPrintable(u"after F11: "_s + why));

    // Escape in the go-to-page dialog closes the dialog and leaves the window full screen.
    QVERIFY(m_program->click(screenSize.width() / 2, screenSize.height() - kBottomBar / 2));
    const QRgb behind = dimmed(screen.card());
    SHOWS(near(shot.pixel(5, shot.height() / 2), behind)
                  ? QString()
                  : u"the go-to-page dialog's barrier is not there"_s);
    QVERIFY(m_program->key(u"Escape"_s));
    why = shown(screenSize);
    QVERIFY2(why.isEmpty(), qPrintable(u"after Escape in the dialog: "_s + why));

    QVERIFY(m_program->key(u"Escape"_s));
    why = shown(normal);
    QVERIFY2(why.isEmpty(), qPrintable(u"after Escape: "_s + why));

    QVERIFY(m_program->requestFullScreen(true));
    why = shown(screenSize);
    QVERIFY2(why.isEmpty(), qPrintable(u"after the window manager's request: "_s + why));
    QVERIFY(m_program->key(u"F11"_s));
    why = shown(normal);
    QVERIFY2(why.isEmpty(), qPrintable(u"after F11 again: "_s + why));
}

/// The edge energy of `image` in `rect`: the mean squared step between neighbouring pixels' grey
/// levels. A blurred edge spreads the same step over several pixels, so its energy is lower.
static double edgeEnergy(const QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    double sum = 0;
    qint64 n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x < r.right(); ++x) {
            const int step = qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y));
            sum += double(step) * step;
            ++n;
        }
    }
    return n ? sum / n : 0;
}

// Small print zoomed to 4x with the wheel is drawn as sharp as the rendering library draws the
// page at that scale: its edges are as steep as in `mutool draw`'s bitmap, not a 1x bitmap's blur.
void TestEndToEnd::zoomedTextIsSharp()
{
    const QString book = m_dir.filePath(u"small print.pdf"_s);
    {
        QPdfWriter writer(book);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(kPage, QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter painter(&writer);
        QFont font(u"DejaVu Serif"_s);
        font.setPointSizeF(5);
        painter.setFont(font);
        for (int line = 0; line < 90; ++line)
            painter.drawText(
                    QPointF(10, 10 + line * 5.5),
                    u"The quick brown fox jumps over the lazy dog 0123456789 again and again"_s);
        QVERIFY(painter.end());
    }
    bool ok = false;
    const QString reference = m_dir.filePath(u"reference.png"_s);
    e2e::runTool(u"mutool"_s,
                 {u"draw"_s, u"-q"_s, u"-r"_s, u"288"_s, u"-o"_s, reference, book, u"1"_s}, &ok);
    QVERIFY2(ok, "mutool draw failed (scripts/install-deps installs mupdf-tools)");
    const QImage sharp(reference);
    QCOMPARE(sharp.size(), QSize(1600, 2000));

    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    m_dialog->answer(book);
    QVERIFY(m_program->key(u"Return"_s));
    QRect box(0, 0, screen.px(kPage.width()), screen.px(kPage.height()));
    box.moveCenter(screen.body().center());
    SHOWS(edgeEnergy(shot, box) > 0 ? QString() : u"the page is not drawn"_s);
    // Wheel notches towards the user's screen zoom in about the pointer, up to 4x.
    for (int notch = 0; notch < 10; ++notch)
        QVERIFY(m_program->click(box.center().x(), box.center().y(), 4));
    const QRect inner = box.adjusted(8, 8, -8, -8);
    const double wanted = edgeEnergy(sharp, QRect(QPoint(), inner.size()).translated(600, 750));
    SHOWS([&] {
        const double seen = edgeEnergy(shot, inner);
        return seen >= 0.6 * wanted
                       ? QString()
                       : u"the zoomed text's edge energy is %1, the library's at 4x %2"_s
                                 .arg(seen, 0, 'f', 0)
                                 .arg(wanted, 0, 'f', 0);
    }());
}

// A book whose file name holds a newline opens from the file dialog like any other: the dialog
// prints its one path, newline and all, and a newline at the end.
void TestEndToEnd::fileNameWithANewlineOpens()
{
    const QString book = m_dir.filePath(u"two\nlines.pdf"_s);
    QVERIFY(writeBook(book));
    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));
    m_dialog->answer(book);
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    SHOWS(screen.singlePage(shot, 1));
}

void TestEndToEnd::languageListShowsItsFirstLanguageWithStrings_data()
{
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("shown");
    QTest::newRow("de:th") << u"de:th"_s << u"th"_s;
    QTest::newRow("fr_FR:ja") << u"fr_FR:ja"_s << u"ja"_s;
}

// The user's ordered language list (LANGUAGE, beside an English LANG): the home screen is the one
// of the first language in the list with strings, pixel for pixel, and not the English one.
void TestEndToEnd::languageListShowsItsFirstLanguageWithStrings()
{
    QFETCH(QString, languages);
    QFETCH(QString, shown);
    const Screen screen(1);
    QList<QImage> homes;
    for (const QString &list : {languages, shown, u"en"_s}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"LC_ALL"_s);
        environment.remove(u"LC_MESSAGES"_s);
        environment.insert(u"LANG"_s, u"en_US.UTF-8"_s);
        environment.insert(u"LANGUAGE"_s, list);
        m_program = std::make_unique<e2e::XProgram>();
        const QString started = startProgram(u"SORIN_READER"_s, {}, environment);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        SHOWS(screen.home(shot));
        // The home screen at rest: two screenshots alike.
        QImage home;
        SHOWS([&] {
            const bool same = shot == home;
            home = shot;
            return same ? QString() : u"the home screen is still changing"_s;
        }());
        homes.append(home);
        const QString closed = m_program->close();
        QVERIFY2(closed.isEmpty(), qPrintable(closed));
    }
    QVERIFY2(
            homes.at(0) == homes.at(1),
            qPrintable(u"LANGUAGE=%1 does not show the home screen of %2"_s.arg(languages, shown)));
    QVERIFY2(homes.at(0) != homes.at(2), qPrintable(u"LANGUAGE=%1 shows English"_s.arg(languages)));
}

void TestEndToEnd::hostileFileLeavesTheReaderResponsive_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kHostileFiles)); ++i)
        QTest::newRow(kHostileFiles[i].name) << i;
}

// A hostile file opened in the real reader, watched from outside: the GUI thread never stays
// away from its event loop longer than the bound (EventLoopWatch, /proc, less its waits for a
// processor), the reader and every process it starts stay within their memory together
// (ProcessTreeWatch, /proc), the page ends up drawn as `mutool draw` draws it or as the
// placeholder, and closing the window ends every one of those processes within a second. The
// round trips of a window manager's pings (WindowPing) are printed beside them: they add the X
// server's and the reader's event-reading thread's turns on the processor, which on a loaded
// machine take longer than the bound by themselves. The figures are printed for every row,
// failing or not.
void TestEndToEnd::hostileFileLeavesTheReaderResponsive()
{
    QFETCH(int, index);
    const HostileFile &hostile = kHostileFiles[index];
    const QString file = m_dir.filePath(u"hostile-%1.pdf"_s.arg(index));
    const QByteArray bytes = hostile.make();
    QVERIFY2(bytes.size() <= kMostHostileFileBytes,
             qPrintable(u"the file is %1 bytes"_s.arg(bytes.size())));
    QVERIFY(pdftest::writeFile(file, bytes));

    // The rendering library's own drawing at one pixel per point, when it manages one within a
    // minute and 4 GB of address space: otherwise the reader can only show the placeholder.
    const QString referencePath = m_dir.filePath(u"hostile-%1.png"_s.arg(index));
    QFile::remove(referencePath);
    bool referenceDrawn = false;
    const qint64 referenceStart = e2e::monotonicMs();
    e2e::runTool(u"prlimit"_s,
                 {u"--as="_s + QString::fromLatin1(kReferenceAddressSpace), u"mutool"_s, u"draw"_s,
                  u"-q"_s, u"-r"_s, u"72"_s, u"-o"_s, referencePath, file, u"1"_s},
                 &referenceDrawn, kReferenceTimeoutMs);
    const qint64 referenceMs = e2e::monotonicMs() - referenceStart;
    const QImage reference =
            referenceDrawn ? QImage(referencePath).convertToFormat(QImage::Format_RGB32) : QImage();

    const Screen screen(1);
    const QString started = startProgram(u"SORIN_READER"_s, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    e2e::ProcessTreeWatch tree(m_program->processId(), kTreeCeilingBytes);
    // The reader's own start is not the file's doing: the watch begins once the reader answers
    // pings one after another.
    qint64 firstAnswerMs = -1;
    {
        e2e::WindowPing starting(m_program->windowId().toUInt());
        QVERIFY2(QTest::qWaitFor([&] { return starting.pings() >= kSettledPings; }, kTimeoutMs),
                 "the reader does not answer pings");
        starting.stopPinging();
        firstAnswerMs = starting.longestMs();
    }
    e2e::WindowPing ping(m_program->windowId().toUInt());
    e2e::EventLoopWatch eventLoop(m_program->processId());
    m_dialog->answer(file);
    QVERIFY(m_program->key(u"Return"_s));

    QRect page(QPoint(),
               QSize(screen.px(hostilepdf::kPage.width()), screen.px(hostilepdf::kPage.height())));
    page.moveCenter(screen.body().center());
    const QRect inner = page.adjusted(3, 3, -3, -3);
    const QImage innerReference = reference.isNull() || reference.size() != page.size()
                                          ? QImage()
                                          : reference.copy(inner.translated(-page.topLeft()));
    bool drawnAsReference = false;
    bool placeholder = false;
    QString shown = u"no screenshot"_s;
    const qint64 watchEnd = e2e::monotonicMs() + kHostileWatchMs;
    while (e2e::monotonicMs() < watchEnd && m_program->isRunning() && !tree.killedAtCeiling()) {
        const QImage image = shot();
        if (!image.isNull()) {
            const double grey = share(image, inner, [](QRgb c) {
                return near(c, sorin::PdfTexture::kPlaceholderColor, 2);
            });
            const double difference =
                    innerReference.isNull() ? -1 : meanDifference(image, inner, innerReference);
            placeholder = grey > 0.99;
            drawnAsReference = difference >= 0 && difference <= kReferenceTolerance;
            shown = placeholder ? u"the placeholder"_s
                    : drawnAsReference
                            ? u"as mutool draws it (mean difference %1)"_s.arg(difference, 0, 'f',
                                                                               1)
                            : u"neither the placeholder (%1% of it) nor mutool's drawing (%2)"_s
                                      .arg(grey * 100, 0, 'f', 1)
                                      .arg(difference < 0 ? u"none"_s
                                                          : u"mean difference %1"_s.arg(difference,
                                                                                        0, 'f', 1));
        }
        if (drawnAsReference) {
            QTest::qWait(kAfterDrawnMs);
            break;
        }
        QTest::qWait(200);
    }
    ping.stopPinging();
    eventLoop.stop();
    const QString load = loadAverage();
    const bool endedOnItsOwn = !m_program->isRunning() && !tree.killedAtCeiling();

    // The close request that took the window away is the last one sent before it went.
    qint64 closeRequested = -1;
    int closeRequests = 0;
    for (int attempt = 0; attempt < kCloseAttempts && !tree.killedAtCeiling() && ping.goneAt() < 0
                          && m_program->isRunning();
         ++attempt) {
        const qint64 sent = e2e::monotonicMs();
        if (!m_program->requestClose())
            break;
        closeRequested = sent;
        ++closeRequests;
        (void)QTest::qWaitFor([&] { return ping.goneAt() >= 0 || !m_program->isRunning(); },
                              kCloseAnswerMs);
    }
    const qint64 goneAt = tree.waitUntilGone(kGoneWaitMs);
    if (goneAt < 0)
        tree.killAll();
    const qint64 exitMs = goneAt < 0 || closeRequested < 0 ? -1 : goneAt - closeRequested;

    const QString figures =
            u"%1: file %2 bytes; mutool draw %3 in %4 ms; GUI thread away from its event loop %15 "
            u"ms "
            "at most (%16 ms with its waits for a processor; %18; the watch looked every %19 ms at "
            "most); pings answered %5, the longest after "
            "%6 ms (%7 over %8 ms; before the file, %14 ms at most; load %17); peak memory of %9 "
            "processes %10 MB%11; %12; page: %13"_s.arg(QString::fromLatin1(hostile.name))
                    .arg(bytes.size())
                    .arg(referenceDrawn ? u"drew it"_s : u"failed or ran out of time"_s)
                    .arg(referenceMs)
                    .arg(ping.pings())
                    .arg(ping.longestMs())
                    .arg(ping.slowerThan(kLongestGuiStallMs))
                    .arg(kLongestGuiStallMs)
                    .arg(tree.processesSeen())
                    .arg(tree.peakBytes() >> 20)
                    .arg(tree.killedAtCeiling() ? u" (killed there)"_s : QString())
                    .arg(tree.killedAtCeiling()
                                 ? u"killed at the memory ceiling, never asked to close"_s
                         : endedOnItsOwn ? u"the reader ended on its own"_s
                         : exitMs >= 0
                                 ? u"all gone %1 ms after the close request (%2 sent)"_s.arg(exitMs)
                                           .arg(closeRequests)
                                 : u"still running %1 ms after the last of %2 close requests, the window %3"_s
                                           .arg(kGoneWaitMs)
                                           .arg(closeRequests)
                                           .arg(ping.goneAt() >= 0 ? u"gone"_s : u"still there"_s))
                    .arg(shown)
                    .arg(firstAnswerMs)
                    .arg(eventLoop.longestAwayMs())
                    .arg(eventLoop.longestAwayWholeMs())
                    .arg(load)
                    .arg(eventLoop.longestAwayDoing())
                    .arg(eventLoop.longestSampleGapMs());
    qInfo().noquote() << figures;

    QStringList failures;
    if (ping.pings() == 0)
        failures << u"no ping was answered"_s;
    if (eventLoop.samples() == 0)
        failures << u"the GUI thread could not be watched"_s;
    if (eventLoop.longestAwayMs() > kLongestGuiStallMs)
        failures << u"the GUI thread was away from its event loop %1 ms"_s.arg(
                eventLoop.longestAwayMs());
    if (tree.peakBytes() > kMostTreeBytes || tree.killedAtCeiling())
        failures << u"%1 MB resident"_s.arg(tree.peakBytes() >> 20);
    if (endedOnItsOwn)
        failures << u"the reader ended on its own"_s;
    else if (!tree.killedAtCeiling() && (exitMs < 0 || exitMs > kExitMs))
        failures << u"slow to end"_s;
    if (!drawnAsReference && !placeholder)
        failures << u"the page is drawn wrong"_s;
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u", "_s) + u" -- "_s + figures));
}

// The program as the Debian package installs it, in a Debian root of its own (made by
// scripts/check-package --install, named by SORIN_INSTALLED_ROOT) that holds nothing but the
// package and what it depends on: it starts from the search path as the menu starts it, shows the
// home screen, opens a book through the real dialog program there, draws page 1, and quits with
// status 0 when its window is closed. It shares this X display through the display's socket.
void TestEndToEnd::installedPackageReadsABook()
{
    const QString root = qEnvironmentVariable("SORIN_INSTALLED_ROOT");
    if (root.isEmpty())
        QSKIP("needs a root with the package installed: run scripts/check-package --install");
    const QString book = u"/tmp/colour squares.pdf"_s;
    QVERIFY(writeBook(root + book));
    // The display's cookie, where the program in the root can read it.
    const QString cookie = u"/tmp/sorin-e2e.Xauthority"_s;
    const QString hostCookie = qEnvironmentVariable("XAUTHORITY");
    QFile::remove(root + cookie);
    QVERIFY(hostCookie.isEmpty() || QFile::copy(hostCookie, root + cookie));

    const Screen screen(1);
    const QString started = m_program->start(
            u"chroot"_s,
            {root, u"/usr/bin/env"_s, u"-i"_s, u"DISPLAY="_s + qEnvironmentVariable("DISPLAY"),
             u"XAUTHORITY="_s + cookie, u"HOME=/root"_s, u"LANG=C.UTF-8"_s,
             u"PATH=/usr/local/bin:/usr/bin:/bin"_s, u"sorin-reader"_s},
            QProcessEnvironment::systemEnvironment());
    QVERIFY2(started.isEmpty(), qPrintable(started));
    SHOWS(screen.home(shot));

    // The button runs the dialog program of the root (zenity): the path typed into its file
    // chooser, and Return.
    QVERIFY(clickLogical(screen, kWindow.width() / 2.0, kWindow.height() / 2.0));
    const QString dialog = e2e::waitForWindow({u"--classname"_s, u"zenity"_s}, kTimeoutMs);
    QVERIFY2(!dialog.isEmpty(), qPrintable(u"no file dialog appeared\n"_s + m_program->output()));
    QVERIFY(QTest::qWaitFor(
            [&] {
                bool focused = false;
                e2e::runTool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, dialog}, &focused, 5000);
                return focused;
            },
            kTimeoutMs));
    bool typed = false;
    e2e::runTool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"50"_s, book}, &typed);
    QVERIFY(typed);
    // The file chooser completes what is typed as it is typed, a moment later: a completion of
    // the name less its last letter comes selected after the whole name ("...pdff"). Delete takes
    // away a selected completion, and does nothing at the end of the name.
    e2e::runTool(u"xdotool"_s, {u"sleep"_s, u"0.5"_s, u"key"_s, u"Delete"_s}, &typed);
    QVERIFY(typed);
    e2e::runTool(u"xdotool"_s, {u"key"_s, u"Return"_s}, &typed);
    QVERIFY(typed);
    SHOWS(screen.singlePage(shot, 1));

    const QString closed = m_program->close();
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
