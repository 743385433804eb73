#pragma once
// CAffineMatrix: a 2-D affine transform in the row-vector convention of
// XPS. A point (x, y) maps to
//   (x * m11 + y * m21 + offsetX,  x * m12 + y * m22 + offsetY).
// The watermark places its glyphs and its copies with a fresh identity on
// which it calls Rotate and then Translate, so a point is first turned about
// the origin and then moved.

#include "driver/xps/filter/common/wide_buffer.h"

class CAffineMatrix {
 public:
  double m11 = 1.0;
  double m12 = 0.0;
  double m21 = 0.0;
  double m22 = 1.0;
  double offsetX = 0.0;
  double offsetY = 0.0;

  // Replaces this matrix by this x other: this transform first, then other.
  // A result that overflows to +infinity is held at the largest finite
  // double; a negative zero becomes a positive one in the four linear terms.
  void Append(const CAffineMatrix& other);
  // Appends a turn by degrees: positive turns from the x axis towards the y
  // axis, which on a page (y down) is clockwise.
  void Rotate(double degrees);
  // Appends a move by (dx, dy).
  void Translate(double dx, double dy);

  // The attribute text RenderTransform="m11,m12,m21,m22,offsetX,offsetY"
  // (each number as FormatNumber writes it), or the empty text for the
  // identity, so that callers can place the text unchanged into an element's
  // attribute list. Throws CXDException (E_OUTOFMEMORY).
  CWideBuffer FormatRenderTransform() const;
};
