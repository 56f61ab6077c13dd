// The content a new data file of the local service starts with: news, banners, interest
// preferences and training modules of a neurosurgery training product. Pictures are paths on
// the service itself ("/media/..."), made absolute when served.
#pragma once
#include <vector>

#include "service/account_store.h"

namespace trephine::service {

const std::vector<ContentItem>& SeedNews();
const std::vector<ContentItem>& SeedBanners();
const std::vector<PreferenceItem>& SeedPreferences();
const std::vector<ModuleItem>& SeedModules();

}  // namespace trephine::service
