// Names of the record kinds, as the catalog's exports and messages write them.
#include "catalog/data_types.h"

namespace trephine {

const char* GenreName(DataType::Genre genre) {
    switch (genre) {
        case DataType::Genre::Roi:
            return "Roi";
        case DataType::Genre::Craniotomy:
            return "Craniotomy";
        case DataType::Genre::Position:
            return "Position";
    }
    return "Unknown";
}

}  // namespace trephine
