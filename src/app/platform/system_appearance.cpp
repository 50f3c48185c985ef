// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/system_appearance.h"

#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

// Decides whether the platform looks dark from two inputs: the desktop portal's colour scheme and
// the application palette. The factory picks the constructor with a bus where one is usable, and a
// listener owned by the appearance then feeds portal answers into setPortalDark(). Palette changes
// arrive through an event filter on the application object. Both paths end in update(), which lets
// a portal preference win over the palette and signals only when the result flips.
const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString appearanceNamespace = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;

// How long start-up waits for the portal's first answer, so that the first frame already has the
// right theme. A portal answers in a few milliseconds; one that is slower to start answers later
// and the theme follows then.
constexpr int firstAnswerTimeoutMs = 150;

// A window colour with a lightness (0 to 255) below this is a dark palette.
constexpr int darkLightnessLimit = 128;

/// Receives the portal's answers and change signals for one SystemAppearance.
class PortalListener : public QObject
{
    Q_OBJECT
public:
    // As a child of the appearance, the listener is deleted with it, so the plain back pointer
    // needs no separate cleanup.
    explicit PortalListener(SystemAppearance *appearance) : QObject(appearance), m_appearance(appearance) {}

    void read(const QDBusConnection &bus)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           settingsInterface, u"Read"_s);
        call << appearanceNamespace << colorSchemeKey;
        // This blocks the calling thread, for at most 150 ms, so a quick answer is in place before
        // the constructor returns.
        const QDBusMessage reply = bus.call(call, QDBus::Block, firstAnswerTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            takeReply(reply);
        } else if (reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"
                   || reply.errorName() == u"org.freedesktop.DBus.Error.Timeout") {
            // Slow to answer (being started by the bus, for example): take the answer when it comes.
            auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [this](QDBusPendingCallWatcher *finished) {
                        // Deletion is deferred because the watcher is still emitting this signal.
                        finished->deleteLater();
                        if (!finished->isError())
                            takeReply(finished->reply());
                    });
        }
        // Any other error: no portal, or one without this setting. The palette decides.
    }

public Q_SLOTS:
    void settingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
    {
        // The signal reports changes of other settings too, so both namespace and key must match.
        if (settingNamespace == appearanceNamespace && key == colorSchemeKey)
            m_appearance->setPortalDark(SystemAppearance::darkFromColorScheme(value.variant()));
    }

private:
    void takeReply(const QDBusMessage &reply)
    {
        const QList<QVariant> arguments = reply.arguments();
        // A reply without arguments leaves the earlier portal answer as it was.
        if (!arguments.isEmpty())
            m_appearance->setPortalDark(SystemAppearance::darkFromColorScheme(arguments.first()));
    }

    SystemAppearance *m_appearance;
};

} // namespace

Appearance *createSystemAppearance(QObject *parent)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (SessionBus::configured()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            return new SystemAppearance(bus, parent);
    }
#endif
    return new SystemAppearance(parent);
}

SystemAppearance::SystemAppearance(QObject *parent) : Appearance(parent)
{
    // The starting value is stored directly, without update(), as nobody can be connected to the
    // signal during construction.
    m_paletteDark = paletteIsDark();
    m_dark = m_paletteDark;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

SystemAppearance::SystemAppearance(const QDBusConnection &bus, QObject *parent)
    : SystemAppearance(parent)
{
    auto *listener = new PortalListener(this);
    // Subscribing before the first read means a change between the two steps is not missed. The
    // copy is needed because connect() is not const; copies refer to the same bus connection.
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, u"SettingChanged"_s,
                                 listener, SLOT(settingChanged(QString, QString, QDBusVariant)));
    listener->read(bus);
}

SystemAppearance::~SystemAppearance()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<bool> SystemAppearance::darkFromColorScheme(const QVariant &value)
{
    QVariant unwrapped = value;
    // Wrapping can be nested: a variant holding a variant holding 1 takes two turns here, leaves
    // the plain 1 and so yields true.
    while (unwrapped.metaType() == QMetaType::fromType<QDBusVariant>())
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    bool isNumber = false;
    const uint scheme = unwrapped.toUInt(&isNumber);
    // An invalid or non-numeric value counts as no preference, the same as a number other than 1
    // or 2.
    if (!isNumber)
        return std::nullopt;
    constexpr uint prefersDark = 1;
    constexpr uint prefersLight = 2;
    if (scheme == prefersDark)
        return true;
    if (scheme == prefersLight)
        return false;
    return std::nullopt;
}

bool SystemAppearance::paletteIsDark()
{
    // Palettes belong to a GUI application; with a core application, or none at all, the answer is
    // light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // A lightness of 127 is dark, 128 is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < darkLightnessLimit;
}

void SystemAppearance::setPortalDark(std::optional<bool> dark)
{
    // An empty value hands the decision back to the palette.
    m_portalDark = dark;
    update();
}

bool SystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees events of other objects as well, hence the check of
    // the receiver.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        // The palette result is kept current even while the portal decides, so it is right if the
        // portal preference later goes away.
        m_paletteDark = paletteIsDark();
        update();
    }
    return Appearance::eventFilter(watched, event);
}

void SystemAppearance::update()
{
    // With a portal answer of false and a dark palette the result is false; with no portal answer
    // it is true.
    const bool dark = m_portalDark.value_or(m_paletteDark);
    if (dark == m_dark)
        return;
    // Stored before the signal, so a slot that calls isDark() reads the new value.
    m_dark = dark;
    Q_EMIT isDarkChanged();
}

} // namespace sorin

#include "system_appearance.moc"
