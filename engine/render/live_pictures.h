// Pictures whose contents change while they are shown (a playing video's frame): images, raw
// images and materials show one by its name, as they show a picture of content/, and the
// renderer uploads it again whenever its version moves on. A name starts with "live:" and stays
// valid until it is released. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace trephine::LivePictures {

inline constexpr const char* kPrefix = "live:";

std::string Create();  // an empty (blank) picture
// Replaces the picture's pixels (width x height RGBA, top row first) and moves its version on.
void Update(const std::string& name, int width, int height, const std::uint8_t* rgba);
// The same without a copy: the picture takes rgba's pixels and hands back its old buffer in it
// (a player passes its frame buffers round so).
void Swap(const std::string& name, int width, int height, std::vector<std::uint8_t>& rgba,
          bool bgra = false);
void Clear(const std::string& name);  // blank again: nothing drawn
void Release(const std::string& name);
bool IsLiveName(const std::string& name);

struct View {
    const Texture2D* picture = nullptr;  // null: no such picture; empty (0 x 0): blank
    std::uint64_t version = 0;
};
View Find(const std::string& name);
// Moves on with every change to any live picture: a frame that shows one is not the same frame
// as the last once this has moved.
std::uint64_t Generation();
// Names released since the last call, for the renderer to free their textures.
std::vector<std::string> TakeReleased();

}  // namespace trephine::LivePictures
