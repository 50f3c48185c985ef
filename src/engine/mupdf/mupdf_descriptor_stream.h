// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/mupdf_common.h"

namespace sorin {

/// A MuPDF stream over an open file descriptor, read with pread at the stream's own position.
///
/// Copies of one document in several processes share one open file (the render children are
/// handed the reader's descriptor): a read that moved the file's shared offset would move it under
/// the other copies' feet, so nothing here seeks the descriptor itself.
namespace MuPdfDescriptorStream {

/// A stream reading `fd`, which stays open and owned by the caller; throws as MuPDF does.
fz_stream *open(fz_context *ctx, int fd);

} // namespace MuPdfDescriptorStream

} // namespace sorin
