#include "engine/ui/graphic.h"

#include "engine/core/assert.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform& Graphic::rectTransform() const {
    auto* rt = gameObject().GetComponent<RectTransform>();
    ENGINE_ASSERT(rt != nullptr,
                  "a Graphic's object needs a RectTransform: add it before the Graphic");
    return *rt;
}

}  // namespace engine
