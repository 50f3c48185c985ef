// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The sanitized build (SORIN_SANITIZE): its children's walls leave room for the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define SORIN_CHILD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORIN_CHILD_SANITIZED 1
#endif
#endif
#ifndef SORIN_CHILD_SANITIZED
#define SORIN_CHILD_SANITIZED 0
#endif

namespace sorin {

/// The walls of a render child, raised once before it reads any document: the kernel bounds what
/// a hostile file can make the rendering library do in it.
///
/// It dies with the reader; it runs at a lower priority than the reader's interface; it keeps no
/// descriptor but its socket (and standard error, for the sanitizer's reports); its data memory is
/// limited (bitmaps, in shared memory of the size the reader asked for, are not counted); and a
/// seccomp filter allows only the calls rendering makes: memory (none of it executable),
/// threads, reading the descriptors it was given, the bitmaps' shared memory, and its socket,
/// the only descriptor it writes to. Any other call fails with ENOSYS, as on a kernel without it,
/// rather than killing the child, so that the rendering library reports a failure; starting a
/// program, tracing or reading another process kill it. The sanitized build (SORIN_SANITIZE) has
/// no data limit and a wider list, for the sanitizer's own needs, and says so on standard error.
class RenderChildSandbox
{
public:
    /// The socket to the reader: the only descriptor the child writes to.
    static constexpr int kSocket = 3;
    /// The data memory a child may take (RLIMIT_DATA): the rendering library's structures and
    /// decoded pictures; bitmaps, in shared memory, are not counted. A child's data stayed at
    /// 51 to 56 MB rendering the benchmark books' JPEG scans, spreads and text pages, parts of
    /// them zoomed to 8192 pixels a side included, and at about 80 MB between the pages of a
    /// JPEG 2000 book. A JPEG 2000 picture is decoded whole, at four bytes a sample, by a decoder
    /// that allocates outside the rendering library's own count: a 2480 x 3508 colour scan (A4 at
    /// 300 dpi) takes the child to over 200 MB while it decodes, and failed every page after the
    /// first under a limit of 192 MB. This leaves room for a scan of about 3000 x 4300 pixels in
    /// JPEG 2000, and two children hold under 700 MB of data however hostile the file.
    static constexpr long long kDataLimitBytes = 320ll << 20;
    /// The scheduling priority a child runs at (nice): below the reader's interface.
    static constexpr int kNiceness = 5;
    /// Whether this is the sanitized build, whose walls are wider.
    static constexpr bool kSanitized = SORIN_CHILD_SANITIZED;

    /// Raises the walls, `readerPid` being the process that started the child. False, with a
    /// message on standard error, when one cannot be raised: the child then does no work.
    static bool enter(int readerPid);

private:
    static bool installFilter();
};

} // namespace sorin
