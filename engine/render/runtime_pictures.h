// Pictures made at run time (downloaded, decoded on a worker) that images show by name, like the
// pictures of content/. A name handed out here starts with "runtime:" and stays valid until it
// is released; the renderer uploads the picture on first draw and drops its texture once the
// name is released. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace trephine::RuntimePictures {

inline constexpr const char* kPrefix = "runtime:";

std::string Put(std::shared_ptr<const Texture2D> picture);
std::shared_ptr<const Texture2D> Find(const std::string& name);
void Release(const std::string& name);
bool IsRuntimeName(const std::string& name);
// Names released since the last call, for the renderer to free their textures.
std::vector<std::string> TakeReleased();
std::size_t Count();

}  // namespace trephine::RuntimePictures
