// DataService: the long-lived catalog and session service. When created it reads the craniotomy
// catalog and the animation marker files into memory (read-only afterwards) and holds the user's
// current choice, the session. One instance per run (see app/singleton.h): DataService::Instance().
//
// Index
//   fields       Rois, Craniotomies, Positions, Animations, currentSession
//   catalog      GetAList, GetSpecificType, GetACraniotomy, GetSpecificCastedROi, FindAnimation
//   conversions  FormatString, ParseStringIntToList, ParseStringToStringList, ParseStringToVector,
//                ConvertAngle
//   session      SaveUserSelection, ChangeSide, SetCraniotomy, InitCraniotomy, CastChild,
//                CastToCraniotomy, CastToRoi, CastToPosition
//   other        LoadData, LoadSpecificScene, ClearData
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/singleton.h"
#include "catalog/data_types.h"
#include "catalog/session.h"

namespace trephine {

class DataService : public SingletonComponent<DataService> {
  public:
    using RecordList = std::vector<std::unique_ptr<DataType>>;

    // Fields: each list holds only records of its kind, in file order.
    RecordList Rois;
    RecordList Craniotomies;
    RecordList Positions;
    std::vector<AnimationData> Animations;
    Session currentSession;

    // Claims the instance (a duplicate destroys its own object), then loads the catalog either way.
    void Awake() override;

    // Catalog lookups. Names compare exactly (ordinal, case-sensitive); "nothing" is null.
    const RecordList* GetAList(DataType::Genre genre) const;  // the service's own list
    DataType* GetSpecificType(std::string_view searchName, DataType::Genre genre) const;
    Craniotomy* GetACraniotomy(std::string_view name) const;
    static Roi* GetSpecificCastedROi(DataType* type);  // the record as a Roi when it is one
    // The animation a caller looking it up by Name uses: the last one of that Name.
    const AnimationData* FindAnimation(std::string_view name) const;

    // Conversions (see catalog/text_format.h).
    static std::string FormatString(std::string_view InputString, bool RemoveWords,
                                    bool RemoveNumbers, bool FormatCamelCase);
    static std::optional<std::vector<int>> ParseStringIntToList(std::string_view inputString);
    static std::vector<std::string> ParseStringToStringList(std::string_view inputstring);
    static std::optional<Vector3> ParseStringToVector(std::string_view inputString);
    static float ConvertAngle(float InputAngle);

    // Session.
    void SaveUserSelection(DataType* selection);   // into the session field of its genre
    void ChangeSide(bool Value);                   // true: Left, false: Right
    void SetCraniotomy(std::string_view newName);  // unchanged when the name is unknown
    // Starts a session for the named craniotomy: its first allowed ROI (a position in Rois) and
    // first allowed position, the right side, AR supported. A name or list entry that does not
    // resolve is logged; an unknown name changes nothing, an unresolved ROI or position is left
    // empty rather than keeping a record of another craniotomy.
    void InitCraniotomy(std::string_view craniotomy);
    DataType* CastChild(DataType::Genre genreToCast) const;
    Craniotomy* CastToCraniotomy() const;
    Roi* CastToRoi() const;
    Position* CastToPosition() const;

    // Reads the catalog resources into the lists; a fault is logged and stops the loading.
    void LoadData();
    static void LoadSpecificScene(const std::string& newScene);
    // Empties the four lists; the session's record references go with them.
    void ClearData();
};

}  // namespace trephine
