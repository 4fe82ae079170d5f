#pragma once
// Storage for the threat list's records and items. A database holds a few
// hundred thousand small objects that are made together by one load and
// freed together with the list; the general heap makes and frees each one
// on its own, which costs more than reading the whole file. These objects
// instead come from large blocks, carved in order and kept for reuse: a
// freed object's room goes back to a free list of its size and is handed
// out again by the next load. The blocks stay with the program.
//
// Safe to use from any thread.

#include <cstddef>

namespace itempool {

// Room for an object of `size` bytes; throws std::bad_alloc when there is none.
void* Allocate(std::size_t size);
// Gives back room that Allocate handed out for `size` bytes.
void Free(void* block, std::size_t size) noexcept;

}  // namespace itempool

// Classes deriving from this take their objects' room from the item pool.
class CPooledObject {
public:
    static void* operator new(std::size_t size) { return itempool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { itempool::Free(block, size); }
};
