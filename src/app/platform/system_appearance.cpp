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

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString appearanceNamespace = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;
const QString reducedMotionKey = u"reduced-motion"_s;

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
    explicit PortalListener(SystemAppearance *appearance)
        : QObject(appearance), m_appearance(appearance)
    { }

    /// Reads the colour scheme, then reduced motion: a portal that answered the first answers the
    /// second as quickly; one that is slow to answer gets both asked without waiting; without a
    /// portal, the first call's error leaves the second out.
    void read(const QDBusConnection &bus)
    {
        const Answer scheme = readSetting(bus, colorSchemeKey, true);
        if (scheme != Answer::Absent)
            readSetting(bus, reducedMotionKey, scheme == Answer::Taken);
    }

public Q_SLOTS:
    void settingChanged(const QString &settingNamespace, const QString &key,
                        const QDBusVariant &value)
    {
        if (settingNamespace == appearanceNamespace)
            take(key, value.variant());
    }

private:
    enum class Answer { Taken, Pending, Absent };

    /// Reads `key`: when `wait`, waiting for the answer up to firstAnswerTimeoutMs; an answer
    /// that comes later is taken when it comes.
    Answer readSetting(const QDBusConnection &bus, const QString &key, bool wait)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           settingsInterface, u"Read"_s);
        call << appearanceNamespace << key;
        if (wait) {
            const QDBusMessage reply = bus.call(call, QDBus::Block, firstAnswerTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                takeReply(key, reply);
                return Answer::Taken;
            }
            // Any error but a late answer: no portal, or one without this setting. The palette
            // decides the appearance, and motion is not reduced.
            if (reply.errorName() != u"org.freedesktop.DBus.Error.NoReply"
                && reply.errorName() != u"org.freedesktop.DBus.Error.Timeout")
                return Answer::Absent;
        }
        // Slow to answer (being started by the bus, for example): take the answer when it comes.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, key](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    if (!finished->isError())
                        takeReply(key, finished->reply());
                });
        return Answer::Pending;
    }

    void takeReply(const QString &key, const QDBusMessage &reply)
    {
        const QList<QVariant> arguments = reply.arguments();
        if (!arguments.isEmpty())
            take(key, arguments.first());
    }

    void take(const QString &key, const QVariant &value)
    {
        if (key == colorSchemeKey)
            m_appearance->setPortalDark(SystemAppearance::darkFromColorScheme(value));
        else if (key == reducedMotionKey)
            m_appearance->setReducedMotion(SystemAppearance::reducedFromMotionSetting(value));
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

namespace {

/// The number a portal setting holds, unwrapped from the D-Bus variants it comes in; none when it
/// is no number.
std::optional<uint> settingNumber(const QVariant &value)
{
    QVariant unwrapped = value;
    while (unwrapped.metaType() == QMetaType::fromType<QDBusVariant>())
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    bool isNumber = false;
    const uint number = unwrapped.toUInt(&isNumber);
    return isNumber ? std::optional<uint>(number) : std::nullopt;
}

} // namespace

std::optional<bool> SystemAppearance::darkFromColorScheme(const QVariant &value)
{
    const std::optional<uint> setting = settingNumber(value);
    if (!setting)
        return std::nullopt;
    const uint scheme = *setting;
    constexpr uint prefersDark = 1;
    constexpr uint prefersLight = 2;
    if (scheme == prefersDark)
        return true;
    if (scheme == prefersLight)
        return false;
    return std::nullopt;
}

bool SystemAppearance::reducedFromMotionSetting(const QVariant &value)
{
    constexpr uint reduce = 1;
    return settingNumber(value) == reduce;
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

void SystemAppearance::setReducedMotion(bool reduced)
{
    if (reduced == m_reducedMotion)
        return;
    m_reducedMotion = reduced;
    Q_EMIT reducedMotionChanged();
}

bool SystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance()
        && event->type() == QEvent::ApplicationPaletteChange) {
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
