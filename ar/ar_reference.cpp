/*
 * Turns an ArReference type into its name; Empty and values outside the enum both give "Empty".
 */
#include "ar/ar_reference.h"

namespace trephine {

const char* ToString(ArReference::Type type) {
    switch (type) {
        case ArReference::Type::BoxAr:
            return "BoxAr";
        case ArReference::Type::Aneurysm:
            return "Aneurysm";
        case ArReference::Type::Empty:
            break;
    }
    return "Empty";
}

}  // namespace trephine
