// Fuzzes the catalog reader: any bytes as the catalog file, then the export of whatever loaded and
// the text conversions on the same bytes. Nothing may crash, throw or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/catalog_json.h"
#include "catalog/catalog_reader.h"
#include "catalog/content_check.h"
#include "catalog/text_format.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CatalogData catalog;
    CatalogReader::ReadCatalog(text, catalog);
    CatalogToJson(catalog.Craniotomies, catalog.Rois, catalog.Positions, catalog.Animations);
    std::vector<std::string> problems;
    CheckCatalog(catalog, problems);

    TextFormat::FormatString(text, true, true, true);
    TextFormat::FormatString(text, false, false, true);
    TextFormat::ParseStringIntToList(text);
    TextFormat::ParseStringToVector(text);
    TextFormat::ParseDecimal(text);
    TextFormat::ParseUnsigned(text);
    return 0;
}
