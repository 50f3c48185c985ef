// SPDX-License-Identifier: AGPL-3.0-or-later
#include "render_child_sandbox.h"

#include <seccomp.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define SORIN_CHILD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORIN_CHILD_SANITIZED 1
#endif
#endif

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
#ifdef SORIN_CHILD_SANITIZED
    // The address sanitizer maps terabytes of shadow memory as private data: no data limit can
    // hold under it, so the sanitized build runs its children without one, and says so.
    std::fprintf(stderr, "sorin-render: sanitized build: no data limit, writes not filtered\n");
#else
    const rlimit data{rlim_t(kDataLimitBytes), rlim_t(kDataLimitBytes)};
    if (::setrlimit(RLIMIT_DATA, &data) != 0)
        return fail("RLIMIT_DATA");
#endif
    return installFilter();
}

bool RenderChildSandbox::installFilter()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return fail("seccomp_init");
    const uint32_t refuse = SCMP_ACT_ERRNO(EACCES);
    bool ok = true;
    const auto add = [&](int call, unsigned count = 0, scmp_arg_cmp condition = {}) {
        const int result = count == 0 ? seccomp_rule_add(filter, refuse, call, 0)
                                      : seccomp_rule_add(filter, refuse, call, 1, condition);
        // A call this machine's kernel does not know needs no rule.
        ok = ok && (result == 0 || call < 0);
    };
    // Files: none opened, made, changed or removed; nothing mounted; no other process touched.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat),
                     SCMP_SYS(open_by_handle_at), SCMP_SYS(name_to_handle_at),
                     SCMP_SYS(truncate), SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(rename),
                     SCMP_SYS(renameat), SCMP_SYS(renameat2), SCMP_SYS(mkdir), SCMP_SYS(mkdirat),
                     SCMP_SYS(rmdir), SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink),
                     SCMP_SYS(symlinkat), SCMP_SYS(chmod), SCMP_SYS(fchmodat), SCMP_SYS(chown),
                     SCMP_SYS(lchown), SCMP_SYS(fchownat), SCMP_SYS(mknod), SCMP_SYS(mknodat),
                     SCMP_SYS(mount), SCMP_SYS(umount2), SCMP_SYS(chroot), SCMP_SYS(pivot_root),
                     SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev)})
        add(call);
    // Sockets and connections: only the pair it was given.
    for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),
                     SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4)})
        add(call);
    // No program started, and no process but threads.
    for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork)})
        add(call);
    // Copies between descriptors, which could reach a file through one given to it.
    for (int call : {SCMP_SYS(splice), SCMP_SYS(tee), SCMP_SYS(copy_file_range), SCMP_SYS(sendfile)})
        add(call);
    add(SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    // clone3's flags lie in memory the filter cannot read: refused as unknown, the C library
    // falls back to clone for its threads.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Writes go to the socket only. Not in the sanitized build: the sanitizer finds out whether
    // memory can be read by writing it into a pipe of its own, and reports on standard error.
#ifndef SORIN_CHILD_SANITIZED
    for (int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64), SCMP_SYS(pwritev),
                     SCMP_SYS(pwritev2), SCMP_SYS(sendmsg), SCMP_SYS(sendto), SCMP_SYS(sendmmsg)})
        add(call, 1, SCMP_A0(SCMP_CMP_NE, kSocket));
#endif
    ok = ok && seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
    if (ok && seccomp_load(filter) != 0)
        ok = false;
    seccomp_release(filter);
    if (!ok)
        return fail("seccomp filter");
    return true;
}

} // namespace sorin
