// libFuzzer target: the reader must turn any bytes into a graph or an error, never a crash,
// and every reference of a graph it returns must point at an object of that graph.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/nrbf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const engine::Result<engine::nrbf::Graph> result =
        engine::nrbf::ReadGraph(std::span(data, size));
    if (!result.Ok()) return 0;
    if (result.value.Root() == nullptr) std::abort();
    for (const auto& [id, object] : result.value.objects) {
        for (const engine::nrbf::Value& v : object.values) {
            if (v.IsReference() && result.value.Deref(v) == nullptr) std::abort();
        }
    }
    return 0;
}
