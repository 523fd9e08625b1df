/*
 * Builds textures and sprites, handed out as shared pointers to const, and controls when a
 * texture's bytes occupy memory. A lazy texture is an ordinary one made without pixels and then
 * given a loader; Pixels runs that loader whenever the buffer is empty, and ReleasePixels empties
 * it again, so the two can alternate. A sprite shares ownership of its texture, which therefore
 * lives at least as long as the sprite.
 */
#include "engine/render/sprite.h"

#include <atomic>

#include "engine/base/assert.h"

namespace engine {

std::shared_ptr<const Texture> Texture::Create(std::string name, int width, int height,
                                               std::vector<std::uint8_t> rgba) {
    // Atomic, so textures created on several threads still get different ids; counting starts at
    // 1, which leaves 0 to the unset member.
    static std::atomic<std::uint64_t> nextId{1};
    ENGINE_ASSERT(width > 0 && height > 0, "Texture::Create needs a positive size");
    ENGINE_ASSERT((rgba.empty() ||
                   rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4),
                  "Texture::Create: rgba must hold width × height × 4 bytes, or nothing");
    auto t = std::shared_ptr<Texture>(new Texture());
    t->id_ = nextId++;
    t->name_ = std::move(name);
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->hasPixels_ = !t->pixels_.empty();
    // AllOpaque is true for an empty buffer, so hasPixels_ is tested first to keep a size-only
    // texture from counting as opaque.
    t->opaque_ = t->hasPixels_ && AllOpaque(t->pixels_);
    return t;
}

// Alpha is the fourth byte of each pixel, hence indices 3, 7, 11 and so on; the first one below
// 255 ends the scan.
bool Texture::AllOpaque(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

std::shared_ptr<const Texture> Texture::CreateLazy(
    std::string name, int width, int height, bool opaque,
    std::function<std::vector<std::uint8_t>()> load) {
    ENGINE_ASSERT(load, "Texture::CreateLazy needs a way to make the pixels");
    auto made = Create(std::move(name), width, height);
    // The object was created non-const, so it may still be changed here, before any caller holds
    // it.
    auto t = std::const_pointer_cast<Texture>(made);
    t->load_ = std::move(load);
    // Create saw no pixels and left this false; the loader can supply them.
    t->hasPixels_ = true;
    t->opaque_ = opaque;
    return made;
}

// The reference is to the member itself, so its bytes are gone after ReleasePixels.
const std::vector<std::uint8_t>& Texture::Pixels() const {
    if (load_ && pixels_.empty()) {
        pixels_ = load_();
        // a source that lost its picture gives a transparent one of the promised size
        const std::size_t size =
            static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
        if (pixels_.size() != size) pixels_.assign(size, 0);
    }
    return pixels_;
}

void Texture::ReleasePixels() const {
    // Swapping with a temporary frees the memory, whereas clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels_);
}

std::shared_ptr<const Sprite> Sprite::Create(TexturePtr texture, Rect rect, Vector2 pivot,
                                             float pixelsPerUnit) {
    ENGINE_ASSERT(texture, "Sprite::Create needs a texture");
    ENGINE_ASSERT(pixelsPerUnit > 0, "Sprite::Create: pixelsPerUnit must be positive");
    // Textures may come from outside (a downloaded picture of any size): a rectangle that does
    // not fit is an answer, not a crash.
    if (!(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
          rect.x + rect.width <= static_cast<float>(texture->Width()) &&
          rect.y + rect.height <= static_cast<float>(texture->Height()))) {
        // The negated test also rejects NaN, which fails every comparison. In a texture 64 wide, x
        // 32 with width 32 fits, but width 33 returns null.
        return nullptr;
    }
    auto s = std::shared_ptr<Sprite>(new Sprite());
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    return s;
}

Bounds Sprite::GetBounds() const {
    float w = rect_.width / pixelsPerUnit_;
    float h = rect_.height / pixelsPerUnit_;
    // Centre, then half size: 200 × 100 pixels at 100 per unit with pivot (0, 0) gives centre (1,
    // 0.5) and half size (1, 0.5).
    return {{(0.5f - pivot_.x) * w, (0.5f - pivot_.y) * h, 0}, {w * 0.5f, h * 0.5f, 0}};
}

}  // namespace engine
