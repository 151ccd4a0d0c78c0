// What the text setter and the cairo drawing share: C objects owned through unique_ptr with the
// library's own release function, the handles of the cairo objects, and a colour value set as
// the source.
#ifndef WPGCONV_CAIRO_HANDLES_H
#define WPGCONV_CAIRO_HANDLES_H

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "wpgkit/output.h"

namespace wpgconv {

// A unique_ptr that releases its object with `Release`.
template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* object) const {
    Release(object);
  }
};
template <class T, auto Release>
using Handle = std::unique_ptr<T, ReleaseWith<Release>>;

using Surface = Handle<cairo_surface_t, cairo_surface_destroy>;
using Context = Handle<cairo_t, cairo_destroy>;
using PatternPtr = Handle<cairo_pattern_t, cairo_pattern_destroy>;
using FontOptionsPtr = Handle<cairo_font_options_t, cairo_font_options_destroy>;

// A colour value (red in the low byte) as cairo's source, opaque or of an opacity out of 255.
inline void SetColour(cairo_t* cr, uint32_t c, uint8_t opacity = 255) {
  const double r = (c & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0,
               b = ((c >> 16) & 0xFF) / 255.0;
  if (opacity == 255) {
    cairo_set_source_rgb(cr, r, g, b);
  } else {
    cairo_set_source_rgba(cr, r, g, b, opacity / 255.0);
  }
}

// cairo's write function for an Output given as the closure.
inline cairo_status_t WriteToOutput(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<wpgkit::Output*>(closure)->Write(data, length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace wpgconv

#endif
