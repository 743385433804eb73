#include "driver/xps/filter/filters/watermark/composition/affine_matrix.h"

#include <cmath>
#include <limits>

#include "driver/xps/filter/filters/watermark/composition/markup_format.h"

namespace {

// Degrees to radians, as one factor (pi / 180).
constexpr double kRadiansPerDegree = 0.017453292519943295;

// An overflow to +infinity would be written as "inf", which no reader takes
// as a number; the largest finite double still is one.
double HoldFinite(double value) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  return value > kLargest ? kLargest : value;
}

}  // namespace

void CAffineMatrix::Append(const CAffineMatrix& o) {
  // Every term from the old values, in this operand order, so that the last
  // bits come out the same on every machine; "+ 0.0" turns -0.0 into 0.0.
  const double n11 = m11 * o.m11 + m12 * o.m21 + 0.0;
  const double n12 = m12 * o.m22 + m11 * o.m12 + 0.0;
  const double n21 = m21 * o.m11 + m22 * o.m21 + 0.0;
  const double n22 = m22 * o.m22 + m21 * o.m12 + 0.0;
  const double nX = offsetX * o.m11 + offsetY * o.m21 + o.offsetX;
  const double nY = offsetY * o.m22 + offsetX * o.m12 + o.offsetY;
  m11 = HoldFinite(n11);
  m12 = HoldFinite(n12);
  m21 = HoldFinite(n21);
  m22 = HoldFinite(n22);
  offsetX = HoldFinite(nX);
  offsetY = HoldFinite(nY);
}

void CAffineMatrix::Rotate(double degrees) {
  const double r = degrees * kRadiansPerDegree;
  CAffineMatrix turn;
  turn.m11 = std::cos(r);
  turn.m12 = std::sin(r);
  turn.m21 = -0.0 - std::sin(r);
  turn.m22 = std::cos(r);
  Append(turn);
}

void CAffineMatrix::Translate(double dx, double dy) {
  CAffineMatrix move;
  move.offsetX = dx;
  move.offsetY = dy;
  Append(move);
}

CWideBuffer CAffineMatrix::FormatRenderTransform() const {
  CWideBuffer text;
  // IEEE comparison: a negative zero is the identity's zero.
  const CAffineMatrix identity;
  if (m11 == identity.m11 && m12 == identity.m12 && m21 == identity.m21 && m22 == identity.m22 &&
      offsetX == identity.offsetX && offsetY == identity.offsetY) {
    return text;
  }
  text.Format(u"RenderTransform=\"%ws,%ws,%ws,%ws,%ws,%ws\"", FormatNumber(m11).Text(),
              FormatNumber(m12).Text(), FormatNumber(m21).Text(), FormatNumber(m22).Text(),
              FormatNumber(offsetX).Text(), FormatNumber(offsetY).Text());
  return text;
}
