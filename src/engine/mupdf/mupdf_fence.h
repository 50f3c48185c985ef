// SPDX-License-Identifier: AGPL-3.0-or-later
// Read first by every file of every layer except those that talk to MuPDF (SorinMuPDF, see
// src/engine/CMakeLists.txt and sorin_fence_mupdf in cmake/SorinLayers.cmake). A MuPDF header included by any other file fails on its first use of
// fz_context: "attempt to use poisoned". MuPDF stays behind PdfEngineDocument.
#pragma once
#pragma GCC poison fz_context
