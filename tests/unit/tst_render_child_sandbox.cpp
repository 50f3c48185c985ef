// SPDX-License-Identifier: AGPL-3.0-or-later
// The walls of a render child hold: a process of this test forks, raises them as the child
// program does (its socket at descriptor 3, this test as its reader), makes one call and ends
// with the call's error number. What rendering needs is done; anything else is refused, and the
// calls only code that has taken the child over would make kill it.

#include "bitmaps/pdf_bitmap_memory.h"
#include "bitmaps/pdf_shared_bitmaps.h"
#include "messages/packet_socket.h"
#include "render_child_sandbox.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace sorin;

namespace {

/// One call behind the walls: 0 when it was done, else the error it failed with.
using Attempt = int (*)();

/// This test's process, the reader of the children it forks (which may not ask for it).
pid_t g_reader = 0;

int result(long returned)
{
    return returned < 0 ? errno : 0;
}

/// Reads the document the reader sent ahead, as a child reads its book.
int readSentDocument()
{
    int fd = -1;
    if (!PacketSocket::receive(RenderChildSandbox::kSocket, 64, &fd) || fd < 0)
        return EBADF;
    char byte = 0;
    return result(::pread(fd, &byte, 1, 0));
}

/// Bitmaps in shared memory, as a child's are made: one cut from the reserve and handed over,
/// then, given back, used again; a spare made; and one too large to keep, from the bitmap memory.
int makeSharedBitmaps()
{
    PdfSharedBitmaps::reserve(1 << 20);
    QImage bitmap = PdfSharedBitmaps::allocate(QSize(64, 64), QImage::Format_RGB32);
    if (bitmap.isNull() || PdfSharedBitmaps::handOver(bitmap, 1) < 0)
        return ENOMEM;
    bitmap.fill(Qt::white);
    bitmap = QImage();
    PdfSharedBitmaps::givenBack(1);
    QImage again = PdfSharedBitmaps::allocate(QSize(64, 64), QImage::Format_RGB32);
    if (again.isNull() || PdfSharedBitmaps::handOver(again, 2) < 0)
        return ENOMEM;
    again.fill(Qt::black);
    PdfSharedBitmaps::warmUp();
    PdfBitmapMemory::useSharedMemory();
    QImage large = PdfBitmapMemory::allocate(QSize(2048, 2048 + 1), QImage::Format_RGB32);
    if (large.isNull() || PdfSharedBitmaps::fileOf(large) < 0)
        return ENOMEM;
    large.fill(Qt::white);
    return 0;
}

int startThread()
{
    pthread_t thread;
    const int failed = ::pthread_create(
            &thread, nullptr, [](void *) -> void * { return nullptr; }, nullptr);
    return failed != 0 ? failed : ::pthread_join(thread, nullptr);
}

/// Qt converts a large bitmap in parts on threads of its own pool, and waits for them.
int convertOnQtThreads()
{
    QImage colour(1024, 1024, QImage::Format_RGB32);
    colour.fill(qRgb(200, 200, 200));
    const QImage grey = PdfBitmapMemory::converted(colour, QImage::Format_Grayscale8);
    return grey.pixelColor(1023, 1023) == QColor(200, 200, 200) ? 0 : EIO;
}

int startProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    return result(pid);
}

int executableMemory()
{
    void *memory = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? errno : 0;
}

int memoryMadeExecutable()
{
    void *memory =
            ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return EFAULT;
    return result(::mprotect(memory, 4096, PROT_READ | PROT_EXEC));
}

int readReaderMemory()
{
    char byte = 0;
    const iovec local{&byte, 1};
    const iovec remote{&byte, 1};
    return result(::process_vm_readv(g_reader, &local, 1, &remote, 1, 0));
}

/// What became of the child with wait status `status`, in words.
QString outcome(int status)
{
    if (WIFSIGNALED(status))
        return u"killed by SIG"_s + QString::fromLatin1(sigabbrev_np(WTERMSIG(status)));
    if (!WIFEXITED(status))
        return u"stopped"_s;
    if (WEXITSTATUS(status) == 0)
        return u"done"_s;
    return u"refused with "_s + QString::fromLatin1(strerrorname_np(WEXITSTATUS(status)));
}

/// The sanitized build's children write and open files, for the sanitizer's reports, and a call
/// that would kill a plain build's child is refused in it, so that the sanitizer's report gets out.
QString sanitized(const QString &plain, const QString &inSanitizedBuild)
{
    return RenderChildSandbox::kSanitized ? inSanitizedBuild : plain;
}

} // namespace

class TestRenderChildSandbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callBehindTheWalls_data()
    {
        QTest::addColumn<Attempt>("attempt");
        QTest::addColumn<QString>("expected");
        const QString done = u"done"_s;
        const QString refused = u"refused with ENOSYS"_s;
        const QString killed = u"killed by SIGSYS"_s;

        // What rendering does.
        QTest::newRow("read the document it was sent") << Attempt(readSentDocument) << done;
        QTest::newRow("bitmaps in shared memory") << Attempt(makeSharedBitmaps) << done;
        QTest::newRow("start a thread") << Attempt(startThread) << done;
        QTest::newRow("convert a bitmap on Qt's threads") << Attempt(convertOnQtThreads) << done;
        QTest::newRow("send on its socket") << Attempt([] {
            return PacketSocket::send(RenderChildSandbox::kSocket, "reply") ? 0 : EPIPE;
        }) << done;
        QTest::newRow("signal itself")
                << Attempt([] { return result(::syscall(SYS_tgkill, ::getpid(), ::gettid(), 0)); })
                << done;

        // What it may not do.
        QTest::newRow("open a file")
                << Attempt([] { return result(::open("/etc/hostname", O_RDONLY)); })
                << sanitized(refused, done);
        QTest::newRow("network socket")
                << Attempt([] { return result(::socket(AF_INET, SOCK_STREAM, 0)); }) << refused;
        QTest::newRow("local socket")
                << Attempt([] { return result(::socket(AF_UNIX, SOCK_STREAM, 0)); }) << refused;
        QTest::newRow("write to its socket")
                << Attempt([] { return result(::write(RenderChildSandbox::kSocket, "x", 1)); })
                << sanitized(refused, done);
        QTest::newRow("write to standard error")
                << Attempt([] { return result(::write(STDERR_FILENO, "", 0)); })
                << sanitized(refused, done);
        QTest::newRow("start a process") << Attempt(startProcess) << refused;
        QTest::newRow("start a thread by clone3")
                << Attempt([] { return result(::syscall(SYS_clone3, nullptr, 0)); }) << refused;
        QTest::newRow("signal the reader")
                << Attempt([] { return result(::kill(g_reader, 0)); }) << refused;
        QTest::newRow("signal a thread of the reader")
                << Attempt([] { return result(::syscall(SYS_tgkill, g_reader, g_reader, 0)); })
                << refused;
        QTest::newRow("ask for the machine's name") << Attempt([] {
            utsname name;
            return result(::uname(&name));
        }) << refused;
        QTest::newRow("executable memory") << Attempt(executableMemory) << refused;
        QTest::newRow("memory made executable") << Attempt(memoryMadeExecutable) << refused;

        // What only code that has taken the child over would do.
        QTest::newRow("start a program") << Attempt([] {
            char *const argv[] = {const_cast<char *>("true"), nullptr};
            return result(::execve("/bin/true", argv, nullptr));
        }) << sanitized(killed, refused);
        QTest::newRow("trace the reader") << Attempt([] {
            return result(::ptrace(PTRACE_ATTACH, g_reader, nullptr, nullptr));
        }) << sanitized(killed, refused);
        QTest::newRow("read the reader's memory")
                << Attempt(readReaderMemory) << sanitized(killed, refused);
    }

    void callBehindTheWalls()
    {
        QFETCH(Attempt, attempt);
        QFETCH(QString, expected);
        int ends[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        // A document waits in the socket, as the reader sends one with its first request.
        const int document = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        QVERIFY(document >= 0);
        QVERIFY(PacketSocket::send(ends[0], "open", document));
        ::close(document);
        g_reader = ::getpid();
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // Only calls that are safe after a fork until the walls are up.
            if (::dup2(ends[1], RenderChildSandbox::kSocket) != RenderChildSandbox::kSocket)
                ::_exit(EBADF);
            if (!RenderChildSandbox::enter(int(g_reader)))
                ::_exit(EPERM);
            ::_exit(attempt());
        }
        ::close(ends[1]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        ::close(ends[0]);
        QCOMPARE(outcome(status), expected);
    }
};

QTEST_APPLESS_MAIN(TestRenderChildSandbox)
#include "tst_render_child_sandbox.moc"
