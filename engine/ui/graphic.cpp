#include "engine/ui/graphic.h"

#include <cassert>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform& Graphic::rectTransform() const {
    auto* rt = gameObject().GetComponent<RectTransform>();
    assert(rt != nullptr && "a Graphic's object needs a RectTransform: add it before the Graphic");
    return *rt;
}

}  // namespace engine
