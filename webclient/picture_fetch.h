// Downloads a picture from a web address and decodes it, on the calling (worker) thread. Only
// http and https addresses are fetched; an answer over 16 MiB or a picture wider or higher than
// 8,192 pixels is refused before it is decoded.
#pragma once
#include <memory>
#include <stop_token>
#include <string>

#include "engine/render/texture.h"

namespace trephine {

struct FetchedPicture {
    // Shared, so that handing it from the worker to the main thread copies no pixels. Null: see
    // error.
    std::shared_ptr<const Texture2D> picture;
    long status = 0;    // the HTTP status, 0 without an answer
    std::string error;  // why there is no picture, for the log
};

inline constexpr std::size_t kMaxPictureBytes = 16u * 1024u * 1024u;

// Never throws: every failure (refused address, no answer, not a picture) is in `error`.
FetchedPicture FetchPicture(const std::string& url, std::stop_token stop = {});

}  // namespace trephine
