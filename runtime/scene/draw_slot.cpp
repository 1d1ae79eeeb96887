#include "runtime/scene/draw_slot.h"

#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define DRAW_SLOTS_FROM_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAW_SLOTS_FROM_THE_HEAP 1
#endif
#endif

#ifndef DRAW_SLOTS_FROM_THE_HEAP

namespace {

// A free slot's memory holds the next free one.
union Cell {
    Cell* next;
    alignas(DrawSlot) unsigned char bytes[sizeof(DrawSlot)];
};

constexpr std::size_t kCellsABlock = 4096; // 32 KiB a block

// The blocks live as long as the program: a slot may be deleted by a static
// object's destructor after any other static object has gone. Freed cells
// are taken again before a new block is made; blocks are never given back.
struct Cells {
    std::vector<std::unique_ptr<Cell[]>> blocks;
    Cell* free = nullptr;
    std::size_t usedInLast = kCellsABlock;

    void* take()
    {
        if (Cell* c = free) {
            free = c->next;
            return c;
        }
        if (usedInLast == kCellsABlock) {
            blocks.emplace_back(new Cell[kCellsABlock]);
            usedInLast = 0;
        }
        return &blocks.back()[usedInLast++];
    }

    void give(void* p)
    {
        Cell* c = static_cast<Cell*>(p);
        c->next = free;
        free = c;
    }
};

Cells& cells()
{
    static Cells* const all = new Cells();
    return *all;
}

} // namespace

// A slot is never a base (the struct is final), so every call is for one
// slot's size.
void* DrawSlot::operator new(std::size_t) { return cells().take(); }

void DrawSlot::operator delete(void* p) noexcept
{
    if (p)
        cells().give(p);
}

#else

void* DrawSlot::operator new(std::size_t size) { return ::operator new(size); }

void DrawSlot::operator delete(void* p) noexcept { ::operator delete(p); }

#endif
