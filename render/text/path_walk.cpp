#include "path_walk.h"

#include <algorithm>
#include <cmath>

#include "paint.h"

namespace wpgconv {

namespace {

// Steps of a cubic segment: enough for letters to follow a curve of a page's size smoothly.
constexpr int kCubicSteps = 32;

double Distance(Point2 a, Point2 b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

PathWalk::PathWalk(std::span<const PathVerb> verbs, std::span<const Point2> points) {
  size_t at = 0;
  Point2 current, start;
  auto add = [&](Point2 p) {
    // A point where the path stands still adds nothing and has no direction.
    if (!points_.empty() && Distance(points_.back(), p) == 0) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    lengths_.push_back(points_.empty() ? 0 : lengths_.back() + Distance(points_.back(), p));
    points_.push_back(p);
  };
  for (const PathVerb verb : verbs) {
    const size_t take = PointsOf(verb);
    if (at + take > points.size()) break;
    switch (verb) {
      case PathVerb::kMove:
        // The sub-paths follow each other: the text goes on from one to the next.
        start = points[at];
        add(start);
        break;
      case PathVerb::kLine:
        add(points[at]);
        break;
      case PathVerb::kCubic:
        CubicSteps(current, points[at], points[at + 1], points[at + 2], kCubicSteps, add);
        break;
      case PathVerb::kClose:
        add(start);
        break;
    }
    at += take;
    if (take > 0) current = points[at - 1];
    if (verb == PathVerb::kClose) current = start;
  }
  closed_ = points_.size() > 2 && Distance(points_.front(), points_.back()) < 1e-6 * length();
}

PathWalk::Place PathWalk::At(double distance, bool wrap) const {
  Place place;
  if (points_.empty()) return place;
  if (points_.size() == 1) {
    place.point = points_[0];
    return place;
  }
  const double total = length();
  if (wrap && total > 0) {
    distance = std::fmod(distance, total);
    if (distance < 0) distance += total;
  }
  // The piece the distance falls on; past an end, the first or last piece, extended.
  const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), distance);
  const size_t piece =
      std::clamp<size_t>(static_cast<size_t>(it - lengths_.begin()), 1, points_.size() - 1);
  const Point2 a = points_[piece - 1], b = points_[piece];
  const double span = lengths_[piece] - lengths_[piece - 1];
  const double t = (distance - lengths_[piece - 1]) / span;
  place.point = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  place.angle = std::atan2(b.y - a.y, b.x - a.x);
  return place;
}

}  // namespace wpgconv
