// The user's current choice while moving through the modules: craniotomy, region and position,
// side of the head, AR view, aneurysm case and training bookmark. Memory only; it lives inside the
// catalog service so it survives scene changes, and it points at the service's records without
// owning them.
#pragma once
#include <string>

#include "catalog/bookmark.h"
#include "catalog/data_types.h"
#include "engine/math/vector.h"

namespace trephine {

// Whether the AR view is switched on; the AR controller's state, kept here so the session can
// carry it before the AR controller exists.
enum class ArState { Off = 0, On = 1 };

class Session {
  public:
    enum class CraniotomySide { Left = 0, Right = 1 };
    enum class ArView { Skin = 0, Bones = 1, Animation = 2, Null = 3 };  // Null: no preset view

    DataType* Roi = nullptr;         // holds a Roi record
    DataType* Craniotomy = nullptr;  // holds a Craniotomy record
    DataType* Position = nullptr;    // holds a Position record
    CraniotomySide currentCraniotomySide = CraniotomySide::Right;
    ArView currentArView = ArView::Null;
    std::string aneurysmSelected;
    Bookmark bookmark;
    ArState currentArSelection = ArState::Off;
    bool isArSupported = false;
    Vector3 RotationChosen;  // head-rotation differences left by the positioning step, degrees

    // The record field of a kind, or null for any other value.
    DataType* RecordOf(DataType::Genre genre) const;
    // Stores the record in the field of its genre; false (and no change) for null or an unknown
    // kind.
    bool Store(DataType* record);
    // Drops the three record references (their records are gone).
    void ForgetRecords();
};

}  // namespace trephine
