// The catalog's records: craniotomies, regions of interest and patient positions read from the
// catalog file, and the time markers of every 3D animation. Owned by DataService, read-only once
// loaded; everything else holds plain references to them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace trephine {

// Base of every catalog item. A fresh record reads as a Position until the loader sets its genre.
class DataType {
  public:
    enum class Genre { Roi = 0, Craniotomy = 1, Position = 2 };

    virtual ~DataType() = default;

    std::int32_t ID = 0;      // identifier from the file
    std::string name;         // display and lookup name
    std::string description;  // long description, may hold line breaks
    Genre genre = Genre::Position;

  protected:
    DataType() = default;
};

// Texts of the patient-positioning step, taken from the file as they stand.
struct HeadPositioning {
    std::string positioning;
    std::string redFlags;
    std::string anatomicalLandmarks;
};

class Craniotomy : public DataType {
  public:
    std::string positioning;               // positioning advice, may hold line breaks
    Vector3 headRotation;                  // target head rotation, degrees
    float cameraRotationOffset = 0;        // camera yaw towards the craniotomy side, degrees
    std::vector<int> AllowedRois;          // ROIs offered with this craniotomy
    std::vector<int> AllowedLabels;        // anatomical labels shown with it
    std::vector<int> AllowedPositions;     // 0-based positions in the position list
    std::vector<std::string> BonesToHide;  // bone objects hidden while it is chosen
    HeadPositioning headPositioning;
    float rotationOffset = 0;     // yaw of the operation field's root, degrees
    std::string deformToDisable;  // static copy switched off while its twin deforms
};

// A region of interest; its description stays empty.
class Roi : public DataType {
  public:
    std::string fullName;
    std::string Anatomy;
    std::string Pathologies;
    std::string Approaches;
};

class Position : public DataType {};

// One time marker of an animation.
struct AnimationValue {
    std::string title;
    float time = 0;                // seconds: the file's frame number divided by 25
    std::string description;       // may hold line breaks
    std::string objectToInteract;  // the scene object of the marker's hotspot
};

// One 3D animation and its markers, looked up by Name.
struct AnimationData {
    std::string Name;
    float camDistance = 0;  // 0 when the file gives none
    std::vector<AnimationValue> openingValues;
    std::vector<AnimationValue> closingValues;
};

const char* GenreName(DataType::Genre genre);  // "Roi", "Craniotomy", "Position"

}  // namespace trephine
