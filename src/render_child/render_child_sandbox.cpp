// SPDX-License-Identifier: AGPL-3.0-or-later
#include "render_child_sandbox.h"

#include <seccomp.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace sorin {

namespace {

bool fail(const char *what)
{
    std::fprintf(stderr, "sorin-render: %s failed (errno %d)\n", what, errno);
    return false;
}

/// Closes every descriptor but standard input, output and error and the socket.
bool closeOtherDescriptors()
{
    if (::close_range(RenderChildSandbox::kSocket + 1, ~0u, 0) != 0)
        return fail("close_range");
    return true;
}

} // namespace

bool RenderChildSandbox::enter(int readerPid)
{
    // Killed when the reader thread that started it ends (the reader keeps its render threads
    // for its lifetime); when the reader is already gone, nobody waits for the child.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return fail("PR_SET_PDEATHSIG");
    if (::getppid() != readerPid)
        return false;
    if (::setpriority(PRIO_PROCESS, 0, kNiceness) != 0)
        return fail("setpriority");
    if (!closeOtherDescriptors())
        return false;
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0)
        return fail("RLIMIT_CORE");
#if SORIN_CHILD_SANITIZED
    // The address sanitizer maps terabytes of shadow memory as private data: no data limit can
    // hold under it, so the sanitized build runs its children without one, and says so.
    std::fprintf(stderr, "sorin-render: sanitized build: no data limit, a wider list of calls\n");
#else
    const rlimit data{rlim_t(kDataLimitBytes), rlim_t(kDataLimitBytes)};
    if (::setrlimit(RLIMIT_DATA, &data) != 0)
        return fail("RLIMIT_DATA");
#endif
    return installFilter();
}

bool RenderChildSandbox::installFilter()
{
    // A call that is not on the list fails as one this kernel does not have: the C library and
    // Qt, which probe for newer calls (clone3 among them), then fall back to older ones, which
    // the list has or refuses in turn, and the rendering library reports a failure.
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(ENOSYS));
    if (!filter)
        return fail("seccomp_init");
    bool ok = true;
    const auto rule = [&](uint32_t action, int call,
                          std::initializer_list<scmp_arg_cmp> conditions) {
        const int result = seccomp_rule_add_array(filter, action, call, unsigned(conditions.size()),
                                                  conditions.begin());
        // A call this machine's kernel does not know needs no rule.
        ok = ok && (result == 0 || call < 0);
    };
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> conditions = {}) {
        rule(SCMP_ACT_ALLOW, call, conditions);
    };
    // The list is what children were seen to call, under strace, once their walls were up, while
    // they opened and rendered the robustness corpus and the benchmark books, and the pages of the
    // render-children tests: it has each call the rendering needs and no more. Left off, their
    // callers cope: the C library's sort asks for the machine's memory (sysinfo) and its heap
    // for the kernel's overcommit setting (a file), a new thread's library sets up a signal
    // handler it only needs for changing users (rt_sigaction); clone3 sends it back to clone.

    // Memory: the C library's heap, the rendering library's buffers, thread stacks and the
    // bitmaps' shared memory. Nothing is mapped or made executable: the child loads no code once
    // its walls are up, so code a hostile file smuggled into memory cannot be run from there.
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        allow(call, {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
    for (int call : {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise)})
        allow(call);
    // Threads: the server's work thread and those of Qt's pool, on which it converts a large
    // bitmap, and their locks and signal masks. clone only with CLONE_THREAD: no other process.
    allow(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)});
    for (int call :
         {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(rt_sigprocmask)})
        allow(call);
    // Not seen, but on paths a render may take, and harmless: a thread's end (refused, the C
    // library would retry it for ever) and the process's; a yield in a spin lock; the clock
    // and sleeps where the vDSO does not answer; random bytes for Qt's hash seed; and abort,
    // which signals the process itself, and only itself.
    for (int call : {SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn),
                     SCMP_SYS(sched_yield), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep),
                     SCMP_SYS(nanosleep), SCMP_SYS(getrandom), SCMP_SYS(getpid), SCMP_SYS(gettid)})
        allow(call);
    allow(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(::getpid()))});
    // The socket: requests and documents in, replies and bitmaps out. Nothing is written
    // anywhere else.
    for (int call : {SCMP_SYS(recvmsg), SCMP_SYS(sendmsg)})
        allow(call, {SCMP_A0(SCMP_CMP_EQ, kSocket)});
    // Descriptors it was given or made: the document, read at its own offsets, and the bitmaps'
    // memory files, sized and sealed against shrinking. (The C library's fstat is newfstatat
    // with an empty path; given a path, it tells no more than a file's size and times.)
    for (int call : {SCMP_SYS(pread64), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(close),
                     SCMP_SYS(memfd_create), SCMP_SYS(ftruncate)})
        allow(call);
    allow(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, F_ADD_SEALS)});
    if (kSanitized) {
        // The sanitized build's wider list, for the sanitizer's own work, as seen under strace in
        // its tests and in a report made behind the walls: it finds out whether memory can be
        // read by writing it into a pipe of its own, reads each thread's stack and processor set,
        // sets up its signal stacks and handlers, and for a report writes to standard error and
        // reads the program's files and memory map to name the code it points at.
        for (int call : {SCMP_SYS(write), SCMP_SYS(read), SCMP_SYS(pipe2), SCMP_SYS(open),
                         SCMP_SYS(openat), SCMP_SYS(readlink), SCMP_SYS(sigaltstack),
                         SCMP_SYS(rt_sigaction), SCMP_SYS(sched_getaffinity)})
            allow(call);
    } else {
        // Calls that only code that has taken the child over would make: the child dies at
        // once. (The sanitized build refuses them instead, so that its report still gets out.)
        for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace),
                         SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)})
            rule(SCMP_ACT_KILL_PROCESS, call, {});
    }
    ok = ok && seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    if (ok && seccomp_load(filter) != 0)
        ok = false;
    seccomp_release(filter);
    if (!ok)
        return fail("seccomp filter");
    return true;
}

} // namespace sorin
