// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader writes no files and uses no network. The real program (sorin-reader) runs offscreen
// with empty home, XDG and temporary folders, opens a book through the dialog program and pages
// through it (driven from inside by the autopilot plugin), under strace. Afterwards the folders
// are still empty, and the trace shows no file opened for writing, created, renamed or removed,
// no socket but local ones, none of them connected, and no program started but the dialog
// program, with its argument list and no shell, and the render children. Once a render child's
// seccomp filter is in place, it opens nothing, makes no socket and writes only to its socket.
// The book asks for a program to be launched and for scripts to run when it opens; neither
// happens.

#include "files/pdf_fixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// Time for the whole run: start, open, five pages drawn, close.
constexpr int kRunLimitMs = 240'000;

/// The folders a program may write to on its own, each given to the reader empty.
const QStringList kSandboxVariables{u"HOME"_s,          u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s,
                                    u"XDG_DATA_HOME"_s, u"XDG_STATE_HOME"_s,  u"XDG_RUNTIME_DIR"_s,
                                    u"TMPDIR"_s};

QStringList entriesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

/// The trace with each call that strace split (another thread's call came between its start and
/// its result: "PID call(args <unfinished ...>" ... "PID <... call resumed>rest") made one line again.
QStringList joinedCalls(const QStringList &trace)
{
    static const QRegularExpression unfinished(u"^(\\d+)\\s+(.*) <unfinished \\.\\.\\.>$"_s);
    static const QRegularExpression resumed(u"^(\\d+)\\s+<\\.\\.\\. \\w+ resumed>(.*)$"_s);
    QStringList joined;
    QHash<QString, qsizetype> open; // pid -> the index of its unfinished call in `joined`
    for (const QString &line : trace) {
        const auto started = unfinished.match(line);
        if (started.hasMatch()) {
            open.insert(started.captured(1), joined.size());
            joined.append(started.captured(1) + u' ' + started.captured(2));
            continue;
        }
        const auto finished = resumed.match(line);
        if (finished.hasMatch() && open.contains(finished.captured(1))) {
            joined[open.take(finished.captured(1))] += finished.captured(2);
            continue;
        }
        joined.append(line);
    }
    return joined;
}

/// Calls in the trace that change the file system, other than in /dev (the terminal, /dev/null).
QStringList fileWrites(const QStringList &trace)
{
    static const QRegularExpression open(
            u"\\b(open|openat|openat2|creat)\\((?:AT_FDCWD, |\\d+, )?\"([^\"]*)\"(.*)\\)\\s+=\\s+\\d+"_s);
    static const QRegularExpression changes(
            u"\\b(mkdir|mkdirat|rename|renameat|renameat2|unlink|unlinkat|rmdir|link|linkat|symlink|symlinkat|truncate|chmod|fchmodat|chown|fchownat|utimensat|mknod|mknodat)\\(.*\\)\\s+=\\s+0"_s);
    QStringList writes;
    for (const QString &line : trace) {
        const auto opened = open.match(line);
        if (opened.hasMatch()) {
            const QString flags = opened.captured(3);
            const bool writing = flags.contains(u"O_WRONLY"_s) || flags.contains(u"O_RDWR"_s)
                                 || flags.contains(u"O_CREAT"_s) || flags.contains(u"O_TRUNC"_s)
                                 || opened.captured(1) == u"creat";
            if (writing && !opened.captured(2).startsWith(u"/dev/"_s))
                writes.append(line);
            continue;
        }
        if (changes.match(line).hasMatch())
            writes.append(line);
    }
    return writes;
}

/// Sockets that are not local, and connections made on any socket but the C library's own
/// name-service cache (asked for the user's entry when one is running).
QStringList networkUse(const QStringList &trace)
{
    static const QRegularExpression nameService(u"sun_path=\"(/var)?/run/nscd/socket\""_s);
    static const QRegularExpression socket(
            u"\\bsocket\\((AF_\\w+|PF_\\w+|\\d+),.*\\)\\s+=\\s+\\d+"_s);
    static const QRegularExpression connect(u"\\bconnect\\(.*\\)\\s+=\\s+0"_s);
    QStringList used;
    for (const QString &line : trace) {
        const auto created = socket.match(line);
        if ((created.hasMatch() && created.captured(1) != u"AF_UNIX"
             && created.captured(1) != u"PF_UNIX")
            || (connect.match(line).hasMatch() && !nameService.match(line).hasMatch()))
            used.append(line);
    }
    return used;
}

/// Programs started, as "path argv" of each successful execve in the trace.
QStringList programsStarted(const QStringList &trace)
{
    static const QRegularExpression exec(
            u"\\bexecve\\(\"([^\"]*)\", \\[(.*)\\], .*\\)\\s+=\\s+0"_s);
    QStringList started;
    for (const QString &line : trace) {
        const auto match = exec.match(line);
        if (match.hasMatch())
            started.append(match.captured(1) + u' ' + match.captured(2));
    }
    return started;
}

/// The process ids of the render children (`program`) in the trace, with their threads.
QSet<QString> renderChildren(const QStringList &trace, const QString &program)
{
    static const QRegularExpression exec(u"^(\\d+)\\s+execve\\(\"([^\"]*)\",.*\\)\\s+=\\s+0"_s);
    static const QRegularExpression thread(u"^(\\d+)\\s+.*clone.*\\)\\s+=\\s+(\\d+)$"_s);
    QSet<QString> children;
    for (const QString &line : trace) {
        const auto started = exec.match(line);
        if (started.hasMatch() && started.captured(2) == program)
            children.insert(started.captured(1));
        const auto made = thread.match(line);
        if (made.hasMatch() && children.contains(made.captured(1)))
            children.insert(made.captured(2));
    }
    return children;
}

/// What the processes and threads of `children` did, in the trace, after the child's seccomp
/// filter was installed, that the filter is there to refuse: opening a path, making or
/// connecting a socket, starting a program, or writing anywhere but to the socket it was given
/// (descriptor 3, which the trace names a socket).
QStringList renderChildBreaches(const QStringList &trace, const QSet<QString> &children)
{
    static const QRegularExpression filtered(
            u"^(\\d+)\\s+seccomp\\(SECCOMP_SET_MODE_FILTER, .*\\{len=\\d+.*\\)\\s+=\\s+0"_s);
    static const QRegularExpression call(u"^(\\d+)\\s+(?:<\\.\\.\\. )?(\\w+)\\(?(.*)$"_s);
    static const QRegularExpression writing(
            u"^(write|writev|pwrite64|pwritev|pwritev2|sendmsg|sendto|sendmmsg)$"_s);
    static const QRegularExpression refused(
            u"^(open|openat|openat2|creat|socket|socketpair|connect|bind|execve|execveat)$"_s);
    static const QRegularExpression thread(u"^(\\d+)\\s+.*clone.*\\)\\s+=\\s+(\\d+)$"_s);
    QStringList breaches;
    QSet<QString> walled; // children with their filter in place, and the threads they made since
    for (const QString &line : trace) {
        const auto match = call.match(line);
        if (!match.hasMatch() || !children.contains(match.captured(1)))
            continue;
        const QString pid = match.captured(1);
        if (filtered.match(line).hasMatch()) {
            walled.insert(pid);
            continue;
        }
        if (!walled.contains(pid) || line.contains(u" resumed>"_s))
            continue;
        const auto made = thread.match(line);
        if (made.hasMatch())
            walled.insert(made.captured(2));
        const QString name = match.captured(2);
        // A pipe the child made behind its walls reaches nobody but itself (the sanitized
        // build's sanitizer probes memory through one).
        const QString target = match.captured(3);
        if (refused.match(name).hasMatch()
            || (writing.match(name).hasMatch() && !target.startsWith(u"3<socket:"_s)
                && !target.contains(QRegularExpression(u"^\\d+<pipe:"_s))))
            breaches.append(line);
    }
    return breaches;
}

/// Five pages, each with a grey box; opening the book asks for a program to be launched and for
/// a script to run (a document-level script and an open action), as hostile files do.
QByteArray bookWithActions(const QString &launched)
{
    constexpr int kPages = 5;
    QList<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R /OpenAction 3 0 R /Names << /JavaScript << /Names [(s) "
            "4 0 R] >> >> >>",
            {},
            "<< /S /Launch /F (" + launched.toUtf8()
                    + ") /Next << /S /JavaScript /JS (app.launchURL('http://example.com/');) >> >>",
            "<< /S /JavaScript /JS (app.alert('run'); this.exportDataObject({cName: 'x', nLaunch: "
            "2});) >>",
    };
    QByteArray kids;
    for (int i = 0; i < kPages; ++i) {
        const int page = int(objects.size()) + 1;
        const QByteArray content = "0.5 g 20 20 200 300 re f";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 420] /Contents "
                       + QByteArray::number(page + 1) + " 0 R >>");
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n"
                       + content + "\nendstream");
        kids += QByteArray::number(page) + " 0 R ";
    }
    objects[1] =
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(kPages) + " >>";
    return pdftest::handWrittenPdf(objects);
}

} // namespace

class TestNoSideEffects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void traceFilters();
    void readerLeavesNothingBehind();
};

// The trace reading itself: what counts as a write and as network use.
void TestNoSideEffects::traceFilters()
{
    const QStringList trace{
            u"12 openat(AT_FDCWD, \"/usr/lib/libQt6Core.so.6\", O_RDONLY|O_CLOEXEC) = 3"_s,
            u"12 openat(AT_FDCWD, \"/home/u/.cache/qml/x.qmlc\", O_WRONLY|O_CREAT|O_TRUNC, 0644) = 7"_s,
            u"12 openat(AT_FDCWD, \"/dev/null\", O_RDWR) = 4"_s,
            u"13 mkdir(\"/home/u/.config\", 0700) = 0"_s,
            u"13 unlinkat(AT_FDCWD, \"/tmp/x\", 0) = 0"_s,
            u"13 socket(AF_UNIX, SOCK_STREAM|SOCK_CLOEXEC, 0) = 5"_s,
            u"13 socket(AF_INET6, SOCK_DGRAM, IPPROTO_IP) = 6"_s,
            u"13 connect(5, {sa_family=AF_UNIX, sun_path=\"/run/user/0/bus\"}, 110) = 0"_s,
            u"13 connect(7, {sa_family=AF_UNIX, sun_path=\"/var/run/nscd/socket\"}, 110) = 0"_s,
            u"14 execve(\"/usr/bin/zenity\", [\"zenity\", \"--file-selection\"], 0x5600 /* 3 vars */) = 0"_s,
            u"13 stat(\"/home/u\", {st_mode=S_IFDIR|0755, ...}) = 0"_s,
    };
    QCOMPARE(fileWrites(trace), QStringList({trace[1], trace[3], trace[4]}));
    QCOMPARE(networkUse(trace), QStringList({trace[6], trace[7]}));
    QCOMPARE(programsStarted(trace),
             QStringList({u"/usr/bin/zenity \"zenity\", \"--file-selection\""_s}));
    // A call split by another thread's is read whole.
    const QStringList split{
            u"30 execve(\"/x/sorin-render\", [\"/x/sorin-render\", \"12\"], 0x0 /* 0 vars */ <unfinished ...>"_s,
            u"12 futex(0x7f, FUTEX_WAKE_PRIVATE, 1) = 0"_s,
            u"30 <... execve resumed>) = 0"_s,
    };
    QCOMPARE(programsStarted(joinedCalls(split)),
             QStringList({u"/x/sorin-render \"/x/sorin-render\", \"12\""_s}));
    // strace pads process ids shorter than five digits with spaces.
    const QStringList padded{
            u"3610  execve(\"/x/sorin-render\", [\"/x/sorin-render\", \"3604\"], 0x0 /* 1 var */ <unfinished ...>"_s,
            u"3609  <... clone3 resumed>)             = 3610"_s,
            u"3610  <... execve resumed>)             = 0"_s,
    };
    QCOMPARE(programsStarted(joinedCalls(padded)),
             QStringList({u"/x/sorin-render \"/x/sorin-render\", \"3604\""_s}));
    QCOMPARE(renderChildren(joinedCalls(padded), u"/x/sorin-render"_s), QSet<QString>{u"3610"_s});

    // A render child (20) and its thread (21): what it does before its filter is its own start;
    // after it, only its socket.
    const QStringList child{
            u"20 execve(\"/x/sorin-render\", [\"/x/sorin-render\", \"12\"], 0x0 /* 0 vars */) = 0"_s,
            u"20 openat(AT_FDCWD, \"/lib/libc.so.6\", O_RDONLY|O_CLOEXEC) = 4</lib/libc.so.6>"_s,
            u"20 seccomp(SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, {len=77, filter=0x5}) = 0"_s,
            u"20 clone(child_stack=0x7f, flags=CLONE_VM|CLONE_THREAD) = 21"_s,
            u"21 sendmsg(3<socket:[99]>, {msg_name=NULL}, MSG_NOSIGNAL) = 57"_s,
            u"21 openat(AT_FDCWD, \"/etc/fonts/fonts.conf\", O_RDONLY) = -1 EACCES (Permission denied)"_s,
            u"20 write(2</dev/pts/0>, \"x\", 1) = -1 EACCES (Permission denied)"_s,
            u"22 openat(AT_FDCWD, \"/home/u/book.pdf\", O_RDONLY) = 5"_s,
            u"23 execve(\"/x/sorin-render\", [\"/x/sorin-render\", \"12\"], 0x0 /* 0 vars */) = 0"_s,
            u"23 openat(AT_FDCWD, \"/lib/libc.so.6\", O_RDONLY|O_CLOEXEC) = 4</lib/libc.so.6>"_s,
    };
    const QSet<QString> children = renderChildren(child, u"/x/sorin-render"_s);
    QCOMPARE(children, (QSet<QString>{u"20"_s, u"21"_s, u"23"_s}));
    QCOMPARE(renderChildBreaches(child, children), QStringList({child[5], child[6]}));
}

void TestNoSideEffects::readerLeavesNothingBehind()
{
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    QVERIFY2(!strace.isEmpty(), "strace is needed (scripts/install-deps installs it)");

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir dir(work.path());
    // The book and the fake dialog program live outside the folders under watch.
    QVERIFY(dir.mkpath(u"books"_s) && dir.mkpath(u"bin"_s));
    const QString book = dir.filePath(u"books/five pages.pdf"_s);
    const QString launched = dir.filePath(u"bin/launched"_s);
    QVERIFY(pdftest::writeFile(book, bookWithActions(launched)));
    QFile dialogProgram(dir.filePath(u"bin/qarma"_s));
    QVERIFY(dialogProgram.open(QIODevice::WriteOnly));
    dialogProgram.write("#!/bin/sh\nprintf '%s\\n' '" + book.toUtf8() + "'\n");
    dialogProgram.close();
    dialogProgram.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // What the book asks to launch: it would leave a mark if it ever ran.
    QVERIFY(pdftest::writeFile(launched, "#!/bin/sh\ntouch \"$0.ran\"\n"));
    QVERIFY(QFile::setPermissions(launched, QFile::ReadOwner | QFile::ExeOwner));

    QProcessEnvironment env;
    QStringList sandbox;
    for (const QString &variable : kSandboxVariables) {
        const QString path = dir.filePath(u"sandbox/"_s + variable.toLower());
        QVERIFY(dir.mkpath(path));
        QVERIFY(QFile::setPermissions(path,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(variable, path);
        sandbox.append(path);
    }
    // No display, no session bus: the program has nothing to connect to but what it seeks itself.
    env.insert(u"PATH"_s, dir.filePath(u"bin"_s) + u":/usr/bin:/bin"_s);
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(SORIN_AUTOPILOT_PLUGIN_PATH));
    env.insert(u"QT_QPA_GENERIC_PLUGINS"_s, u"sorin-autopilot"_s);
    // The leak checker cannot run under a tracer; everything else of the sanitizers still does.
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);

    const QString tracePath = dir.filePath(u"trace.txt"_s);
    QProcess reader;
    reader.setProcessEnvironment(env);
    reader.setWorkingDirectory(dir.filePath(u"sandbox/home"_s));
    // Every call, refused ones too (a render child's filter refuses them), with the files and
    // sockets behind descriptors named (-y).
    reader.start(strace,
                 {u"-f"_s, u"-qq"_s, u"-y"_s, u"-s"_s, u"256"_s, u"-e"_s,
                  u"trace=%file,%network,%process,seccomp,write,writev,pwrite64,pwritev,pwritev2"_s,
                  u"-o"_s, tracePath, QStringLiteral(SORIN_READER_PROGRAM)});
    QVERIFY2(reader.waitForStarted(), qPrintable(reader.errorString()));
    if (!reader.waitForFinished(kRunLimitMs)) {
        reader.kill();
        reader.waitForFinished();
        QFAIL("the reader did not finish its run");
    }
    const QString output = QString::fromLocal8Bit(reader.readAllStandardError());
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
             qPrintable(output));
    QVERIFY2(output.contains(u"autopilot: page 5 drawn"_s) && output.contains(u"autopilot: done"_s),
             qPrintable(output));

    for (const QString &path : std::as_const(sandbox))
        QVERIFY2(entriesUnder(path).isEmpty(), qPrintable(entriesUnder(path).join(u'\n')));

    QFile traceFile(tracePath);
    QVERIFY(traceFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList trace = joinedCalls(QString::fromUtf8(traceFile.readAll()).split(u'\n'));
    QVERIFY2(trace.size() > 100, "the trace saw the program run");
    QVERIFY2(fileWrites(trace).isEmpty(), qPrintable(fileWrites(trace).join(u'\n')));
    QVERIFY2(networkUse(trace).isEmpty(), qPrintable(networkUse(trace).join(u'\n')));
    // The reader itself, then the dialog program once, straight from its argument list; and its
    // render children, two each time the home screen waits for a book (here: before the book and
    // after it), with the reader's process id alone for an argument.
    const QString program = QStringLiteral(SORIN_READER_PROGRAM);
    const QString dialog = dir.filePath(u"bin/qarma"_s);
    const QString renderProgram = QStringLiteral(SORIN_RENDER_PROGRAM);
    QStringList started = programsStarted(trace);
    static const QRegularExpression childArguments(u"^\"[^\"]*\", \"\\d+\"$"_s);
    const QStringList renderers = started.filter(
            QRegularExpression(u"^"_s + QRegularExpression::escape(renderProgram) + u' '));
    QVERIFY2(renderers.size() >= 2 && renderers.size() <= 4, qPrintable(started.join(u'\n')));
    for (const QString &child : renderers)
        QVERIFY2(childArguments.match(child.mid(renderProgram.size() + 1)).hasMatch(),
                 qPrintable(child));
    started.removeIf([&](const QString &line) { return renderers.contains(line); });
    QCOMPARE(started.size(), 2);
    QVERIFY2(started[0].startsWith(program + u' '), qPrintable(started[0]));
    QCOMPARE(started[1],
             u"%1 \"%1\", \"--file-selection\", \"--file-filter=PDF | *.pdf *.PDF\""_s.arg(dialog));
    const QSet<QString> children = renderChildren(trace, renderProgram);
    QVERIFY(children.size() > renderers.size()); // their threads too
    QVERIFY2(renderChildBreaches(trace, children).isEmpty(),
             qPrintable(renderChildBreaches(trace, children).join(u'\n')));
    QVERIFY(!QFileInfo::exists(launched + u".ran"_s));
}

QTEST_GUILESS_MAIN(TestNoSideEffects)
#include "tst_no_side_effects.moc"
