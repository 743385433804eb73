/*
 * Turns the layout's frame geometry into one stroked Path. BuildFrameElement picks the shape from
 * the settings' frame value, formats the colour and thickness once, and passes them with the
 * circle or square box to the matching formatter. The path is built in a local buffer and moved
 * into element only once it is complete.
 */
#include "driver/xps/filter/filters/watermark/composition/frame_markup.h"

#include <utility>

#include "driver/xps/filter/common/exception_guard.h"
#include "driver/xps/filter/filters/watermark/composition/attribute_text.h"
#include "driver/xps/filter/filters/watermark/composition/markup_format.h"

namespace {

// Values of the settings' frame field; 0 and any other value leave the element empty.
constexpr LONG kFrameCircle = 1;
constexpr LONG kFrameSquare = 2;

// Two large clockwise arcs, from the start to the opposite point and back.
void FormatCircle(CWideBuffer& out, LPCWSTR stroke, LPCWSTR thickness, const CircleFrame& circle) {
  // Start and radii go into locals because each is written twice: the second arc comes back to the
  // start with the same radii.
  const CWideBuffer startX = FormatNumber(circle.start.x);
  const CWideBuffer startY = FormatNumber(circle.start.y);
  const CWideBuffer radiusX = FormatNumber(circle.radiusX);
  const CWideBuffer radiusY = FormatNumber(circle.radiusY);
  // An arc whose end is its own start draws nothing, so the ellipse is split at the opposite
  // point. With start (0, 40), opposite (200, 40) and radii 100 and 40, the two halves trace a 200
  // x 80 ellipse.
  out.Format(
      u"<Path Stroke=\"%ws\" StrokeThickness=\"%ws\"><Path.Data><PathGeometry>"
      u"<PathFigure StartPoint=\"%ws,%ws\" IsClosed=\"true\">"
      u"<ArcSegment Point=\"%ws,%ws\" Size=\"%ws,%ws\" RotationAngle=\"0\" IsLargeArc=\"true\" "
      u"SweepDirection=\"Clockwise\"/>"
      u"<ArcSegment Point=\"%ws,%ws\" Size=\"%ws,%ws\" RotationAngle=\"0\" IsLargeArc=\"true\" "
      u"SweepDirection=\"Clockwise\"/>"
      u"</PathFigure></PathGeometry></Path.Data></Path>",
      stroke, thickness, startX.Get(), startY.Get(), FormatNumber(circle.opposite.x).Text(),
      FormatNumber(circle.opposite.y).Text(), radiusX.Get(), radiusY.Get(), startX.Get(), startY.Get(),
      radiusX.Get(), radiusY.Get());
}

// A closed rectangle from the top-left corner, clockwise.
void FormatSquare(CWideBuffer& out, LPCWSTR stroke, LPCWSTR thickness, const LayoutBox& box) {
  const CWideBuffer left = FormatNumber(box.x);
  const CWideBuffer top = FormatNumber(box.y);
  const CWideBuffer right = FormatNumber(box.x + box.width);
  const CWideBuffer bottom = FormatNumber(box.y + box.height);
  // The three points are the top-right, bottom-right and bottom-left corners; IsClosed draws the
  // fourth edge back to the top-left start.
  out.Format(
      u"<Path Stroke=\"%ws\" StrokeThickness=\"%ws\" StrokeLineJoin=\"Round\"><Path.Data><PathGeometry>"
      u"<PathFigure StartPoint=\"%ws,%ws\" IsClosed=\"true\">"
      u"<PolyLineSegment Points=\"%ws,%ws %ws,%ws %ws,%ws\" />"
      u"</PathFigure></PathGeometry></Path.Data></Path>",
      stroke, thickness, left.Get(), top.Get(), right.Get(), top.Get(), right.Get(), bottom.Get(), left.Get(),
      bottom.Get());
}

}  // namespace

HRESULT BuildFrameElement(const WatermarkDrawingState& state, const WatermarkText& text,
                          const WatermarkLayout& layout, CWideBuffer& element) {
  if (!state.params) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    const WatermarkSettings& settings = state.params->settings;
    CWideBuffer frame;
    if (settings.frame == kFrameCircle || settings.frame == kFrameSquare) {
      // Colour and thickness serve both shapes, so they are built only when a shape is drawn; 72
      // points give a thickness of 11.52.
      const CWideBuffer stroke = EscapeAttributeValue(FormatEffectiveColor(settings).Text());
      const CWideBuffer thickness = FormatNumber(FrameStrokeThickness(text.pointSize));
      if (settings.frame == kFrameCircle) {
        FormatCircle(frame, stroke.Get(), thickness.Get(), layout.circleFrame);
      } else {
        FormatSquare(frame, stroke.Get(), thickness.Get(), layout.squareFrame);
      }
    }
    // For an unknown frame value, an empty buffer moves in here, so element is cleared.
    element = std::move(frame);
    return S_OK;
  });
}
