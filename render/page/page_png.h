// The page's pixels as a PNG file, byte for byte what cairo's own writer makes of them: the
// same chunks (IHDR, a white bKGD, IDAT chunks of 8192 bytes, IEND), each row with the filter
// libpng picks (the one whose bytes, taken as signed, add up to the least, the first of equals)
// and the same zlib stream (level 6, a window of 32 KiB, filtered strategy). It picks the
// filters with a few passes over a row where libpng takes one per filter and byte.
#ifndef WPGCONV_PAGE_PNG_H
#define WPGCONV_PAGE_PNG_H

#include <cairo.h>

#include "wpgkit/output.h"

namespace wpgconv {

// Writes the PNG of an image surface of cairo's RGB24 or ARGB32 format, through cairo's own
// writer where the page is too small for libpng to compress it with the full window. Returns
// what cairo's writer would.
cairo_status_t WritePagePng(cairo_surface_t* page, wpgkit::Output& out);

}  // namespace wpgconv

#endif
