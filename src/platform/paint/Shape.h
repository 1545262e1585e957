// The shapes the painter and masks can draw: a small value type per shape, built by the named
// factories below, in float pixel coordinates (origin top-left, y down), plus generators for
// regular polygons, stars and gears. Shapes with no area (zero or negative sizes, NaN) are
// empty and draw nothing.
#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace vt {

enum class FillRule { NonZero, EvenOdd };

struct Bounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Shape {
    enum class Kind { Rect, RoundRect, Ellipse, Ring, Capsule, Polygon };

    // Axis-aligned box with its top-left corner at (x, y).
    static Shape Rect(float x, float y, float w, float h);
    // The radius is clamped to half the shorter side.
    static Shape RoundRect(float x, float y, float w, float h, float radius);
    static Shape Circle(Vec2 centre, float radius);
    static Shape Ellipse(Vec2 centre, float radiusX, float radiusY);
    // The area between two concentric circles; inner may be 0 (a disc).
    static Shape Ring(Vec2 centre, float outerRadius, float innerRadius);
    // A line segment of the given width with round ends.
    static Shape Capsule(Vec2 a, Vec2 b, float width);
    static Shape Line(Vec2 a, Vec2 b, float width) { return Capsule(a, b, width); }
    static Shape Triangle(Vec2 a, Vec2 b, Vec2 c);
    // A closed polygon, convex or not, self-intersecting or not.
    static Shape Polygon(std::vector<Vec2> points, FillRule rule = FillRule::NonZero);
    // Several closed contours filled together, e.g. a gear with its axle hole under EvenOdd.
    static Shape Contours(const std::vector<std::vector<Vec2>>& contours, FillRule rule = FillRule::NonZero);

    bool IsEmpty() const;
    // The box that holds every point of the shape (anti-aliasing adds up to a pixel around it).
    Bounds GetBounds() const;
    // Signed distance to the outline in pixels: negative inside, positive outside. Exact for
    // everything but ellipses, whose distance is a close first-order estimate near the edge.
    float Distance(Vec2 p) const;
    Shape Translated(Vec2 offset) const;

    // The factories' parameters; read them, build shapes through the factories.
    Kind kind = Kind::Rect;
    Vec2 a, b;             // Rect/RoundRect: corner, size. Ellipse/Ring: centre, radii. Capsule: ends.
    float radius = 0;      // RoundRect corner, Ring outer, Capsule half width.
    float radius2 = 0;     // Ring inner.
    std::vector<Vec2> points;     // Polygon vertices, contour after contour.
    std::vector<int> contourEnds; // One past the last vertex of each contour.
    FillRule rule = FillRule::NonZero;
};

// A regular polygon with its first vertex at angle `rotation` (radians, 0 = +x, clockwise on
// screen because y points down).
std::vector<Vec2> RegularPolygon(Vec2 centre, int sides, float radius, float rotation = 0);
// A star with `spikes` outer points alternating with inner ones.
std::vector<Vec2> StarPolygon(Vec2 centre, int spikes, float innerRadius, float outerRadius, float rotation = 0);
// A gear outline: `teeth` trapezoid teeth rising from the root circle (innerRadius) to the tip
// circle (outerRadius). toothBase and toothTip are the fractions of one tooth's angular pitch
// taken by the tooth at its root and at its tip. Arcs are split finely enough to look round.
std::vector<Vec2> GearPolygon(Vec2 centre, int teeth, float innerRadius, float outerRadius,
                              float toothBase = 0.5f, float toothTip = 0.3f, float rotation = 0);

}  // namespace vt
