#include "database/ItemPool.h"

#include <windows.h>

#include <new>

namespace itempool {

namespace {

constexpr std::size_t kGrain = 8;            // sizes are rounded up to this
constexpr std::size_t kLargest = 256;        // larger objects use the general heap
constexpr std::size_t kBlockBytes = 64 * 1024;

struct FreeRoom {
    FreeRoom* next;
};

// One size's free list and the rest of its current block.
struct SizeClass {
    FreeRoom* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};

SRWLOCK g_lock = SRWLOCK_INIT;
SizeClass g_classes[kLargest / kGrain];

class Locked {
public:
    Locked() { ::AcquireSRWLockExclusive(&g_lock); }
    ~Locked() { ::ReleaseSRWLockExclusive(&g_lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

}  // namespace

void* Allocate(std::size_t size) {
    if (size == 0 || size > kLargest) return ::operator new(size);
    const std::size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
    SizeClass& sizeClass = g_classes[rounded / kGrain - 1];
    Locked lock;
    if (FreeRoom* room = sizeClass.free) {
        sizeClass.free = room->next;
        return room;
    }
    if (static_cast<std::size_t>(sizeClass.end - sizeClass.next) < rounded) {
        // A new block; what is left of the old one stays unused.
        char* block = static_cast<char*>(::operator new(kBlockBytes));
        sizeClass.next = block;
        sizeClass.end = block + kBlockBytes;
    }
    void* room = sizeClass.next;
    sizeClass.next += rounded;
    return room;
}

void Free(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
    SizeClass& sizeClass = g_classes[rounded / kGrain - 1];
    Locked lock;
    auto* room = static_cast<FreeRoom*>(block);
    room->next = sizeClass.free;
    sizeClass.free = room;
}

}  // namespace itempool
