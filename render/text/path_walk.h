// A path measured along its length, for text that follows it: its sub-paths, one after the
// other, as straight pieces (each cubic segment in even steps of its parameter), and the point
// and direction at any distance from its start. Past its ends the path goes on straight the way
// it last went, or, for text that wraps, round it again.
#ifndef WPGCONV_PATH_WALK_H
#define WPGCONV_PATH_WALK_H

#include <span>
#include <vector>

#include "scene.h"

namespace wpgconv {

class PathWalk {
 public:
  PathWalk(std::span<const PathVerb> verbs, std::span<const Point2> points);

  double length() const { return lengths_.empty() ? 0 : lengths_.back(); }
  // Whether the path ends where it starts.
  bool closed() const { return closed_; }

  struct Place {
    Point2 point;
    double angle = 0;  // radians: the direction of the path there, from the x axis toward y
  };
  // Where the path is `distance` from its start; with `wrap`, a distance past either end is
  // taken round the path.
  Place At(double distance, bool wrap) const;

 private:
  std::vector<Point2> points_;   // the pieces' ends, from the start
  std::vector<double> lengths_;  // the distance of each point from the start
  bool closed_ = false;
};

}  // namespace wpgconv

#endif
