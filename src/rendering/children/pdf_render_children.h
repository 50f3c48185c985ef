// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "sorin_app_export.h"

#include <QString>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace sorin {

class PdfRenderChild;

/// The render children of one rasteriser: starts them (the program sorin-render, found beside the
/// reader), knows which run, and ends them all at once when the reader quits, so that no render
/// thread waits for a render on the way out.
///
/// Its mutex guards the set of running children and whether it has ended; starting a program
/// runs outside it. Shared by the rasteriser and the copies of documents in children.
class SORIN_APP_EXPORT PdfRenderChildren : public std::enable_shared_from_this<PdfRenderChildren>
{
public:
    PdfRenderChildren();
    ~PdfRenderChildren();

    /// The render child program: in the reader's libexec folder, beside the reader (the build
    /// tree), or where the build put it (the tests and benchmarks, which run elsewhere). Empty
    /// when there is none.
    static QString programPath();

    /// A child: one started ahead (prepare) when there is one, else one started now (starting the
    /// program and its libraries takes a good part of a page's render). Null, with `errorString`,
    /// when it cannot be started or endAll was called.
    std::unique_ptr<PdfRenderChild> start(QString *errorString);
    /// Starts children ahead until `count` wait for a document: for a render thread to call while
    /// the reader waits for a book to be picked.
    void prepare(int count);
    /// Kills every running child and refuses to start more: their readers' waits end at once.
    void endAll();
    /// How many children started ahead wait for a document.
    int prepared() const;
    /// The process ids of the children that run.
    std::set<pid_t> processIds() const;

    /// The longest a render or reading in a child of these may take before the child is killed
    /// (see PdfChildDocument::kRenderTimeLimitMs); for the copies opened from now on.
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }
    int timeLimitMs() const { return m_timeLimitMs; }

private:
    friend class PdfRenderChild;
    void forget(pid_t pid);
    std::unique_ptr<PdfRenderChild> spawn(QString *errorString);

    mutable std::mutex m_mutex; ///< guards the fields below
    std::set<pid_t> m_running;
    std::vector<std::unique_ptr<PdfRenderChild>> m_prepared; ///< started ahead, without a document
    bool m_ended = false;
    std::atomic<int> m_timeLimitMs;
};

} // namespace sorin
