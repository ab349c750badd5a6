#pragma once
// Zeroed arrays of plain records for the meshes and effects: malloc'ed so that a failed allocation is
// seen. A failure is reported as the fatal "Out of memory!" (module "Q5K", the owner's name); an
// empty request answers null.

#include <cstdint>
#include <cstdlib>

#include "base/errors/ErrorLog.h"

template <class T> T* alloc_zeroed(uint32_t count, const char* location)
{
    if (count == 0)
        return nullptr;
    void* p = std::calloc(count, sizeof(T));
    if (p == nullptr)
        ErrorLog::Fatal("Q5K", location, "Out of memory!");
    return static_cast<T*>(p);
}
