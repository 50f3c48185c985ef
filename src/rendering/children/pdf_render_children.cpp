// SPDX-License-Identifier: AGPL-3.0-or-later
#include "children/pdf_render_children.h"

#include "children/pdf_child_document.h"
#include "children/pdf_render_child.h"

#include <QByteArray>
#include <QFileInfo>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace sorin {

namespace {

/// The descriptor the child finds its socket at (RenderChildSandbox::kSocket).
constexpr int kChildSocket = 3;

/// The program's own folder: the child program lies relative to it.
QString ownFolder()
{
    return QFileInfo(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()).absolutePath();
}

} // namespace

PdfRenderChildren::PdfRenderChildren() : m_timeLimitMs(PdfChildDocument::kRenderTimeLimitMs) { }

PdfRenderChildren::~PdfRenderChildren() = default;

QString PdfRenderChildren::programPath()
{
    static const QString path = [] {
        const QString folder = ownFolder();
        const QString candidates[] = {
                folder + u"/" SORIN_RENDER_CHILD_FROM_BINDIR ""_s,
                folder + u"/sorin-render"_s,
                QStringLiteral(SORIN_RENDER_CHILD_BUILD_PATH),
        };
        for (const QString &candidate : candidates) {
            if (QFileInfo(candidate).isExecutable())
                return QFileInfo(candidate).canonicalFilePath();
        }
        return QString();
    }();
    return path;
}

std::unique_ptr<PdfRenderChild> PdfRenderChildren::start(QString *errorString)
{
    for (;;) {
        std::unique_ptr<PdfRenderChild> prepared;
        {
            std::lock_guard lock(m_mutex);
            if (m_prepared.empty())
                break;
            prepared = std::move(m_prepared.back());
            m_prepared.pop_back();
        }
        // One that has died meanwhile is reaped here, outside the lock, and the next is tried.
        if (prepared->isRunning())
            return prepared;
    }
    return spawn(errorString);
}

void PdfRenderChildren::prepare(int count)
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended || int(m_prepared.size()) >= count)
                return;
        }
        QString error;
        std::unique_ptr<PdfRenderChild> child = spawn(&error);
        if (!child)
            return;
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return; // `child`, made before the lock, is killed after it is let go
        m_prepared.push_back(std::move(child));
    }
}

std::unique_ptr<PdfRenderChild> PdfRenderChildren::spawn(QString *errorString)
{
    const QByteArray program = programPath().toLocal8Bit();
    {
        std::lock_guard lock(m_mutex);
        if (m_ended) {
            *errorString = u"The reader is closing"_s;
            return nullptr;
        }
    }
    if (program.isEmpty()) {
        *errorString = u"The render program sorin-render is missing"_s;
        return nullptr;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        *errorString = u"No socket for the render program"_s;
        return nullptr;
    }
    const QByteArray readerPid = QByteArray::number(::getpid());
    char *const argv[] = {const_cast<char *>(program.constData()),
                          const_cast<char *>(readerPid.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The socket at its agreed place; no input or output but /dev/null; standard error stays for
    // what goes wrong before the child's walls are up.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kChildSocket);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Signals the reader ignores or blocks are not the child's business.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // Nothing of the reader's environment but the sanitizers' options (in a sanitized build, so
    // that a finding in a child stops it as it would stop the reader).
    QByteArrayList kept;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char *value = std::getenv(name))
            kept.append(QByteArray(name) + '=' + value);
    }
    std::vector<char *> environment;
    for (QByteArray &entry : kept)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv,
                                     environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        *errorString = u"The render program could not be started"_s;
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    m_running.insert(pid);
    auto child = std::make_unique<PdfRenderChild>(shared_from_this(), pid, ends[0]);
    if (m_ended) {
        // endAll came while the program started: this one is killed as the others were.
        ::kill(pid, SIGKILL);
    }
    return child;
}

void PdfRenderChildren::endAll()
{
    std::vector<std::unique_ptr<PdfRenderChild>> prepared;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        for (pid_t pid : m_running)
            ::kill(pid, SIGKILL);
        prepared.swap(m_prepared);
    }
    // `prepared` is reaped here, outside the lock (each forgets itself under it).
}

int PdfRenderChildren::prepared() const
{
    std::lock_guard lock(m_mutex);
    return int(m_prepared.size());
}

std::set<pid_t> PdfRenderChildren::processIds() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void PdfRenderChildren::forget(pid_t pid)
{
    std::lock_guard lock(m_mutex);
    m_running.erase(pid);
}

} // namespace sorin
