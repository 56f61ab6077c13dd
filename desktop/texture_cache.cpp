// TextureCache: decode through engine/render's picture loader, upload once, linear filtering.
#include "desktop/texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "desktop/gl.h"
#include "engine/core/log.h"
#include "engine/render/live_pictures.h"
#include "engine/render/runtime_pictures.h"
#include "engine/render/texture.h"

namespace trephine::desktop {

// Goes through Clear, so the textures are deleted only while the GL functions are loaded;
// otherwise just the entries go.
TextureCache::~TextureCache() {
    Clear();
}

// Forgets names remembered as missing as well, so the next Get of such a name tries to load it
// again. References returned by Get are invalid afterwards.
void TextureCache::Clear() {
    if (gl::loaded())
        for (auto& [name, e] : entries_)
            if (e.texture) gl::DeleteTextures(1, &e.texture);
    entries_.clear();
}

// Belongs before the frame's first Get: it restores the budget that Get spends, and entries
// dropped here invalidate references handed out earlier.
void TextureCache::DropReleased() {
    runtimeUploads_ = 0;
    Drop(RuntimePictures::TakeReleased());
    Drop(LivePictures::TakeReleased());
}

void TextureCache::Drop(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // A released picture that was never drawn has no entry, so there is nothing to free.
        auto it = entries_.find(name);
        if (it == entries_.end()) continue;
        if (it->second.texture && gl::loaded()) gl::DeleteTextures(1, &it->second.texture);
        entries_.erase(it);
    }
}

const TextureCache::Entry& TextureCache::Get(const std::string& name) {
    if (LivePictures::IsLiveName(name)) return GetLive(name);
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;
    std::shared_ptr<const Texture2D> shared;
    std::optional<Texture2D> loaded;
    const Texture2D* picture = nullptr;
    if (RuntimePictures::IsRuntimeName(name)) {
        // Decoded already, off the main thread; a released name draws nothing.
        shared = RuntimePictures::Find(name);
        // `shared` keeps the pixels alive until Upload has finished, even if the picture is
        // released meanwhile.
        picture = shared.get();
        if (!picture) {
            static const Entry missing;
            return missing;
        }
        // Neither this answer nor the missing one above is stored, so the name is asked for again
        // next time. With five new downloads in one frame, two are uploaded, three come back
        // pending, and two of those get their turn in the next frame.
        if (runtimeUploads_ >= kRuntimeUploadsPerFrame) {
            static const Entry pending{0, 0, 0, true};
            return pending;
        }
        ++runtimeUploads_;
    } else {
        std::string error;
        loaded = Pictures::Load(name, &error);
        if (!loaded) Log::Warning(error);
        picture = loaded ? &*loaded : nullptr;
    }
    // The entry is made before the picture is checked: a failed load leaves texture 0 under the
    // name, and the lookup at the top then answers without decoding or logging again.
    Entry& e = entries_[name];
    if (!picture) return e;
    Upload(e, *picture);
    return e;
}

// A live picture is uploaded again whenever its version moves on; a blank one draws nothing.
const TextureCache::Entry& TextureCache::GetLive(const std::string& name) {
    static const Entry missing;
    LivePictures::View view = LivePictures::Find(name);
    if (!view.picture) return missing;
    Entry& e = entries_[name];
    if (e.texture && e.version == view.version) return e;
    e.version = view.version;
    if (view.picture->rgba.empty()) {
        e.width = e.height = 0;
        // The id is zeroed after deletion so that a later frame with pixels generates a new
        // texture instead of binding a deleted one.
        if (e.texture) gl::DeleteTextures(1, &e.texture);
        e.texture = 0;
        return e;
    }
    Upload(e, *view.picture);
    return e;
}

void TextureCache::Upload(Entry& e, const Texture2D& picture) {
    // GL's first row is the bottom one (v up, as the quad batch's coordinates).
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    std::vector<std::uint8_t>& bottomUp = bottomUp_;
    bottomUp.resize(picture.rgba.size());
    // Copies whole rows in reverse order: with height 3, output row 0 comes from source row 2.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.rgba.data() + row * (picture.height - 1 - y), row,
                    bottomUp.data() + row * y);
    // A playing video usually keeps its size, so its storage is refilled in place; a new texture
    // or a changed size allocates again below.
    const bool sameSize = e.texture && e.width == picture.width && e.height == picture.height;
    const GLenum format = picture.bgra ? GL_BGRA : GL_RGBA;
    // The packed type reads each pixel as one 32-bit value with blue in the lowest byte, which on
    // a little-endian machine is the byte order B, G, R, A.
    const GLenum type = picture.bgra ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
    if (!e.texture) gl::GenTextures(1, &e.texture);
    gl::BindTexture(GL_TEXTURE_2D, e.texture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sameSize) {
        gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, format, type,
                          bottomUp.data());
        return;
    }
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, format, type,
                   bottomUp.data());
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without this
    // the texture would be incomplete. Clamping keeps linear filtering from mixing in the opposite
    // edge.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    e.width = picture.width;
    e.height = picture.height;
}

}  // namespace trephine::desktop
