// The session's record fields, addressed by record kind.
#include "catalog/session.h"

namespace trephine {

DataType* Session::RecordOf(DataType::Genre genre) const {
    switch (genre) {
        case DataType::Genre::Roi:
            return Roi;
        case DataType::Genre::Craniotomy:
            return Craniotomy;
        case DataType::Genre::Position:
            return Position;
    }
    // Reached when genre holds a number outside the three enumerators, for example after a cast
    // from an integer.
    return nullptr;
}

bool Session::Store(DataType* record) {
    if (!record) return false;
    // The genre field decides, not the C++ class: a record whose genre was never set counts as a
    // Position.
    switch (record->genre) {
        case DataType::Genre::Roi:
            Roi = record;
            return true;
        case DataType::Genre::Craniotomy:
            Craniotomy = record;
            return true;
        case DataType::Genre::Position:
            Position = record;
            return true;
    }
    return false;
}

void Session::ForgetRecords() {
    // Nothing is deleted here; side, AR view and bookmark stay.
    Roi = Craniotomy = Position = nullptr;
}

}  // namespace trephine
