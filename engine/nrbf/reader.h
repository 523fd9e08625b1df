// engine/nrbf/reader.h — reads one object graph from an [MS-NRBF] stream.
//
// Accepts every record form the format allows in a serialised graph (class records with or
// without member types, system classes, ClassWithId reusing earlier metadata, strings, member
// references forward and backward, null runs, typed primitives, all array forms, libraries
// anywhere before a record) up to MessageEnd; bytes after it are ignored. Remoting calls
// (MethodCall, MethodReturn) are not graphs and are refused.
//
// Never trusts the input: a truncated, damaged or hostile stream gives an error text, never a
// crash, an exception or an unbounded allocation (see ReadLimits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include "engine/base/result.h"
#include "engine/nrbf/graph.h"

namespace engine::nrbf {

// Bounds that keep a hostile stream from exhausting the stack or the memory.
struct ReadLimits {
    // Objects defined inline inside other objects, one within the other.
    int maxDepth = 64;
    // Member and element values in the whole graph (null runs make many from a few bytes).
    std::size_t maxValues = std::size_t{1} << 20;
    // Memory the graph's values and class layouts may take: this much, plus so much for every
    // byte of input. Runs of nulls and reused class layouts make large graphs from a few bytes;
    // checking each allocation against this before it is made means a damaged stream is
    // refused in little more memory than a good one of its size needs.
    std::size_t memoryBase = std::size_t{1} << 20;
    std::size_t memoryPerInputByte = 128;
};

// Reads the graph from the start of `bytes`; an error says what was wrong and at which byte.
Result<Graph> ReadGraph(std::span<const std::uint8_t> bytes, ReadLimits limits = {});

}  // namespace engine::nrbf
