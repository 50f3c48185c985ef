// SPDX-License-Identifier: AGPL-3.0-or-later
// The navigation bar in a real window: its buttons, the go-to-page dialog and the invalid-page
// dialog, driven by mouse and keyboard, with the reader state published as the page strip does.

#include "app/fake_platform.h"
#include "l10n/l10n.h"
#include "platform/platform_services.h"
#include "providers/pdf_state_provider.h"
#include "themes/theme.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

const QByteArray kScene = R"(
import QtQuick
import QtQuick.Controls
import Sorin

ApplicationWindow {
    id: window
    width: 500
    height: 480
    visible: true
    AppNavigationBar {
        objectName: "bar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48
        windowWidth: window.width
    }
}
)";

} // namespace

/// Records what the bar asks the reader screen to do, and whether the go-to-page dialog was still
/// open when it asked.
class Calls : public QObject
{
    Q_OBJECT
public:
    QObject *dialog = nullptr;
    QStringList calls;

public Q_SLOTS:
    void firstPage() { calls << u"first"_s; }
    void lastPage() { calls << u"last"_s; }
    void goToPage(const QString &page)
    {
        calls << u"go to %1 (dialog %2)"_s.arg(
                page, dialog->property("opened").toBool() ? u"open"_s : u"closed"_s);
    }
};

class TestNavigationBarScene : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_bar = nullptr;
    QObject *m_goToPage = nullptr;
    QObject *m_invalid = nullptr;
    Calls m_calls;

    PdfStateProvider *reader() { return PdfStateProvider::of(m_engine.get()); }

    QQuickItem *item(const char *name)
    {
        auto *found = m_bar->findChild<QQuickItem *>(QLatin1StringView(name));
        if (!found)
            qWarning() << "no item" << name;
        return found;
    }
    QQuickItem *field() { return item("goToPageField"); }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        const QPointF centre =
                target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    static bool isOpen(QObject *popup) { return popup->property("opened").toBool(); }
    static bool isShown(QObject *popup) { return popup->property("visible").toBool(); }

    void openGoToPage()
    {
        click(item("pageIndicator"));
        QTRY_VERIFY(isOpen(m_goToPage));
        QTRY_VERIFY(field()->hasActiveFocus());
    }

    /// Types `text` key by key (QTest::keyClicks takes widgets only).
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    QString fieldText() { return field()->property("text").toString(); }

    static QString accessibleName(QQuickItem *target)
    {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(target);
        return face ? face->text(QAccessible::Name) : QString();
    }

private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(u"Material"_s); }

    void init()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        auto *services = new PlatformServices(nullptr);
        services->setAppearance(new testing::FixedAppearance(false));
        PlatformServices::install(m_engine.get(), services);
        L10n::of(m_engine.get())->setPreferredLocales({u"en"_s});
        reader()->setTotalPage(10);
        reader()->setCurrentPage(3);

        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_engine->loadData(kScene, QUrl(u"qrc:/tst_navigation_bar_scene/Scene.qml"_s));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_bar = m_window->findChild<QQuickItem *>(u"bar"_s);
        QVERIFY(m_bar);
        m_goToPage = m_bar->property("goToPageDialog").value<QObject *>();
        m_invalid = m_bar->property("invalidPageDialog").value<QObject *>();
        QVERIFY(m_goToPage && m_invalid);

        m_calls.calls.clear();
        m_calls.dialog = m_goToPage;
        QVERIFY(connect(m_bar, SIGNAL(firstPage()), &m_calls, SLOT(firstPage())));
        QVERIFY(connect(m_bar, SIGNAL(lastPage()), &m_calls, SLOT(lastPage())));
        QVERIFY(connect(m_bar, SIGNAL(goToPage(QString)), &m_calls, SLOT(goToPage(QString))));
    }

    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
        m_bar = nullptr;
    }

    // The elevated button draws its background by the theme's rule: the pressed colour while it
    // is held down, the normal one again once let go.
    void pressedButtonColour()
    {
        QQuickItem *button = item("lastPageButton");
        QVERIFY(button);
        auto *fill = button->findChild<QQuickItem *>(u"fill"_s);
        QVERIFY(fill);
        const ElevatedButtonStyle style = Theme::of(m_engine.get())->elevatedButton();
        QVERIFY(style.pressedBackground != style.background);
        const QPoint centre =
                button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QCOMPARE(fill->property("color").value<QColor>(), style.backgroundFor(false));
        QTest::mousePress(m_window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(fill->property("color").value<QColor>(), style.backgroundFor(true));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(fill->property("color").value<QColor>(), style.backgroundFor(false));
    }

    void sideButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("lastText");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("indicator");

        QTest::newRow("wide") << 500 << u"Last Page"_s << u"First Page"_s << u"Page 3 - 4 / 10"_s;
        QTest::newRow("340: icons only") << 340 << QString() << QString() << u" 3 - 4 / 10"_s;
    }

    // Last Page on the left, First Page on the right, each calling its own action; the icon-only
    // buttons keep their localized names for assistive technology.
    void sideButtons()
    {
        QFETCH(int, width);
        QFETCH(QString, lastText);
        QFETCH(QString, firstText);
        QFETCH(QString, indicator);

        m_window->setWidth(width);
        QQuickItem *last = item("lastPageButton");
        QQuickItem *first = item("firstPageButton");
        QQuickItem *middle = item("pageIndicator");
        QTRY_COMPARE(middle->property("text").toString(), indicator);
        QCOMPARE(last->property("text").toString(), lastText);
        QCOMPARE(first->property("text").toString(), firstText);
        QVERIFY(last->x() < middle->x() && middle->x() < first->x());
        QCOMPARE(last->x() + last->width() + middle->width() + first->width(), qreal(width));
        QCOMPARE(accessibleName(last), u"Last Page"_s);
        QCOMPARE(accessibleName(first), u"First Page"_s);
        // The indicator's name keeps the word "Page" that a narrow window leaves out of its text.
        QCOMPARE(accessibleName(middle), u"Page 3 - 4 / 10"_s);

        click(last);
        click(first);
        click(first);
        QCOMPARE(m_calls.calls, (QStringList{u"last"_s, u"first"_s, u"first"_s}));
        QVERIFY(!isShown(m_goToPage));
    }

    // Reaching the buttons with Tab and pressing them with Space or Enter; the dialog takes the
    // keyboard and Enter in the field is Go. The reader moves before the dialog closes.
    void keyboardOnly()
    {
        QQuickItem *last = item("lastPageButton");
        QMetaObject::invokeMethod(last, "forceActiveFocus");
        QVERIFY(last->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Space);
        QCOMPARE(m_calls.calls, QStringList{u"last"_s});

        QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(item("pageIndicator")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(isOpen(m_goToPage));
        QTRY_VERIFY(field()->hasActiveFocus());
        QCOMPARE(field()->property("placeholderText").toString(), u"1 ~ 10"_s);

        type(u"0a-07x"_s);
        QCOMPARE(fieldText(), u"007"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(m_calls.calls, (QStringList{u"last"_s, u"go to 7 (dialog open)"_s}));
        // Closed in the same event: the page asked for is not drawn under a fading dialog.
        QVERIFY(!isShown(m_goToPage));
    }

    void invalidPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byKeyboard");

        QTest::newRow("0, Go and Ok clicked") << u"0"_s << false;
        QTest::newRow("0, Enter twice") << u"0"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("above the count") << u"11"_s << true;
        QTest::newRow("beyond 64 bits") << u"99999999999999999999999"_s << false;
    }

    // A refused number shows the invalid-page dialog over the go-to-page dialog; Ok returns to the
    // field as typed, ready for more typing, and nothing has moved.
    void invalidPage()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byKeyboard);

        openGoToPage();
        type(typed);
        if (byKeyboard)
            QTest::keyClick(m_window, Qt::Key_Return);
        else
            click(item("goButton"));
        QTRY_VERIFY(isOpen(m_invalid));
        QCOMPARE(item("invalidPageTitle")->property("text").toString(), u"Invalid Page Number"_s);
        QVERIFY(isShown(m_goToPage));

        if (byKeyboard)
            QTest::keyClick(m_window, Qt::Key_Return);
        else
            click(item("okButton"));
        QTRY_VERIFY(!isShown(m_invalid));
        QVERIFY(isOpen(m_goToPage));
        QCOMPARE(fieldText(), typed);
        QTRY_VERIFY(field()->hasActiveFocus());
        QVERIFY(m_calls.calls.isEmpty());

        // Still the same dialog, with the refused number selected: typing replaces it, and the
        // corrected number goes there.
        type(u"5"_s);
        QCOMPARE(fieldText(), u"5"_s);
        QTest::keyClick(m_window, Qt::Key_Enter);
        QCOMPARE(m_calls.calls, QStringList{u"go to 5 (dialog open)"_s});
        QTRY_VERIFY(!isShown(m_goToPage));
    }

    void dismiss_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("tap outside") << 1;
        QTest::newRow("Escape") << 2;
    }

    // Dismissing the dialog calls nothing; the text is still there when it opens again.
    void dismiss()
    {
        QFETCH(int, way);

        openGoToPage();
        type(u"4"_s);
        switch (way) {
        case 0:
            click(item("cancelButton"));
            break;
        case 1:
            QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(4, 4));
            break;
        case 2:
            QTest::keyClick(m_window, Qt::Key_Escape);
            break;
        }
        QVERIFY(!isShown(m_goToPage));
        QVERIFY(!isShown(m_invalid));
        QVERIFY(m_calls.calls.isEmpty());

        openGoToPage();
        QCOMPARE(fieldText(), u"4"_s);
    }

    // The field has the keyboard as the dialog shows, and keeps what the keys do while it fades
    // in: a Tab pressed at once reaches Cancel, and Enter then presses it. Opened again, after a
    // Tab had left it on Cancel, the dialog starts in the field.
    void keysPressedAsTheDialogShows()
    {
        click(item("pageIndicator"));
        QVERIFY(isShown(m_goToPage));
        QVERIFY(!isOpen(m_goToPage));
        QVERIFY(field()->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Tab);
        QTRY_VERIFY(isOpen(m_goToPage));
        QVERIFY(item("cancelButton")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(!isShown(m_goToPage));

        openGoToPage();
    }

    // A publication rebuilds the bar: the indicator follows and the next opening starts empty.
    void publicationEmptiesTheNextOpening()
    {
        openGoToPage();
        type(u"8"_s);
        click(item("cancelButton"));
        QTRY_VERIFY(!isShown(m_goToPage));

        reader()->setCurrentPage(8);
        QTRY_COMPARE(item("pageIndicator")->property("text").toString(), u"Page 8 - 9 / 10"_s);
        openGoToPage();
        QCOMPARE(fieldText(), QString());
    }

    // A page count published while the dialog is open changes neither its hint nor what it accepts.
    void countPublishedWhileOpen()
    {
        openGoToPage();
        reader()->setTotalPage(3);
        QTRY_COMPARE(item("pageIndicator")->property("text").toString(), u"Page 3 - 3 / 3"_s);
        QCOMPARE(field()->property("placeholderText").toString(), u"1 ~ 10"_s);
        type(u"9"_s);
        click(item("goButton"));
        QCOMPARE(m_calls.calls, QStringList{u"go to 9 (dialog open)"_s});
        QTRY_VERIFY(!isShown(m_goToPage));

        openGoToPage();
        QCOMPARE(field()->property("placeholderText").toString(), u"1 ~ 3"_s);
    }

    // Pasted text keeps its digits only; a paste without digits changes nothing.
    void pasteKeepsDigits()
    {
        openGoToPage();
        type(u"1"_s);
        QGuiApplication::clipboard()->setText(u"p. 2,3 x"_s);
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fieldText(), u"123"_s);
        QGuiApplication::clipboard()->setText(u"(x)"_s);
        QTest::keyClick(m_window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fieldText(), u"123"_s);
    }
};

QTEST_MAIN(TestNavigationBarScene)
#include "tst_navigation_bar_scene.moc"
