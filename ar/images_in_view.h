// The marker images in view of a tracker that shows one model at a time. Only an image that has
// just come into view takes over the one shown: two pictures in view at once would otherwise
// take turns at every report, each hiding the other.
#pragma once
#include <set>

namespace trephine {

class ImagesInView {
  public:
    // The image left the view, or is tracked poorly: when tracked again it counts as new.
    void Left(int id) { ids_.erase(id); }
    // A report of an image tracked well: true the first time since it came into view.
    bool CameIntoView(int id) { return ids_.insert(id).second; }

  private:
    std::set<int> ids_;
};

}  // namespace trephine
