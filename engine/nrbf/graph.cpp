/*
 * Finds members by a linear scan over their names and objects by id in the graph's map, answering
 * nullptr when the name, id or reference does not resolve.
 */
#include "engine/nrbf/graph.h"

namespace engine::nrbf {

const Value* Object::Member(std::string_view name) const {
    if (kind != Kind::Class) return nullptr;
    for (std::size_t i = 0; i < memberNames.size() && i < values.size(); ++i) {
        if (memberNames[i] == name) return &values[i];
    }
    return nullptr;
}

const Object* Graph::Find(std::int32_t objectId) const {
    auto it = objects.find(objectId);
    return it == objects.end() ? nullptr : &it->second;
}

const Object* Graph::Deref(const Value& value) const {
    return value.IsReference() ? Find(value.objectId) : nullptr;
}

}  // namespace engine::nrbf
