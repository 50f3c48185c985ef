// SPDX-License-Identifier: AGPL-3.0-or-later
// sorin-render: the render child the reader starts, two at a time, to read and render its open
// document where the rendering library cannot harm the reader. Not a program for people: the
// reader starts it with its socket as descriptor 3 and the reader's process id as its argument.

#include "bitmaps/pdf_bitmap_memory.h"
#include "mupdf/pdf_render_budget.h"
#include "render_child_sandbox.h"
#include "render_child_server.h"

#include <QLoggingCategory>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char *end = nullptr;
    const long readerPid = std::strtol(argv[1], &end, 10);
    if (!end || *end != '\0' || readerPid <= 0)
        return 2;
    // Qt reads its logging rules (files among them) when the first category is made: that is
    // done here, before the walls go up, and not in the middle of the first warning.
    const QLoggingCategory startUp("sorin.render.child");
    static_cast<void>(startUp.isDebugEnabled());
    sorin::PdfBitmapMemory::useSharedMemory();
    // One render thread of the reader's renders here: this child keeps its share of the memory
    // the reader's render threads would keep together, beside the other children.
    sorin::PdfRenderBudget::takeOneCopysShare();
    if (!sorin::RenderChildSandbox::enter(int(readerPid)))
        ::_exit(3);
    const int status = sorin::RenderChildServer(sorin::RenderChildSandbox::kSocket).run();
    // Nothing is left to tidy: the process ends here, without running destructors of statics
    // that the sanitizer's leak check or the rendering library would want files for.
    ::_exit(status);
}
