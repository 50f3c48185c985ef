// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "mupdf/mupdf_common.h"

namespace sorin {

/// The page count of a document whose page tree may claim more pages than it holds.
namespace MuPdfPageCount {

/// The number of pages `doc` really has, given the count it claims. A damaged or hostile page
/// tree can claim far more pages than it holds (one claims 1,410,065,407). When the last claimed
/// page cannot be found, the count becomes the length of the run of pages that can, found by
/// bisection: a few dozen tree lookups whatever the claim, and nothing sized by it.
int reachable(fz_context *ctx, pdf_document *doc, int claimed);

} // namespace MuPdfPageCount

} // namespace sorin
