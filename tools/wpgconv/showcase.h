// The showcase drawing, written with the project's WPG builder: every kind of shape, pen and
// brush styles, hatches, a pattern, a gradient, a transform, text with attributes and an
// embedded bitmap.
#ifndef WPGCONV_SHOWCASE_H
#define WPGCONV_SHOWCASE_H

#include <cstdint>
#include <vector>

namespace wpgconv {

// The bytes of the showcase drawing as a stand-alone WPG file.
std::vector<uint8_t> ShowcaseDrawing();

// The WPG 2 showcase drawing, a stand-alone WPG 2 file: figures of every sub-path kind under
// matrices and groups, pens and brushes with transparency, caps, joins and dashes, gradients
// and patterns, bitmaps of direct colour, a WPG 1 file in an object capsule, and a text record
// (which the converter does not draw).
std::vector<uint8_t> Wpg2ShowcaseDrawing();

// The WPG 2 text showcase drawing: text lines in each alignment and at each height, in an
// installed family and in families a machine may lack; text blocks set left, centred, right
// and justified; a turned block of every character attribute with colours of its own codes;
// tabs; a character of each WordPerfect 6 set; text along a displayed arc and a hidden curve.
std::vector<uint8_t> Wpg2TextShowcaseDrawing();

}  // namespace wpgconv

#endif
