#pragma once
// Lookups in and removal from the owning lists of named world members (sides' characters and classes,
// a level's environments and cut scenes). Names compare in any letter case.

#include <algorithm>
#include <memory>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

// The first member whose get_name() is `name`; null when none.
template <class T> T* rts_find_named(const std::vector<std::unique_ptr<T>>& list, const char* name)
{
    for (const auto& item : list)
        if (StrCmpNoCase(item->get_name().c_str(), name) == 0)
            return item.get();
    return nullptr;
}

// The same; none is fatal `message` (module "RTS", the name as location).
template <class T>
T* rts_find_named_or_fatal(const std::vector<std::unique_ptr<T>>& list, const char* name, const char* message)
{
    T* item = rts_find_named(list, name);
    if (item == nullptr)
        ErrorLog::Fatal("RTS", name, message);
    return item;
}

// Takes the member out of the list, then deletes it (so that its destructor sees the list without it).
// A member that is not in the list is left alone.
template <class T> void rts_erase_owned(std::vector<std::unique_ptr<T>>& list, T* item)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return;
    std::unique_ptr<T> owned = std::move(*it);
    list.erase(it);
}
