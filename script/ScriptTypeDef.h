#pragma once
// One entry of a program's type table: a basic type or a structure with its members.

#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptTypeRef.h"

// One entry of a program's type table.
class CScriptTypeDef {
public:
    CScriptTypeDef(std::string name, int32_t id, int32_t size) : name(std::move(name)), id(id), size(size) {}

    std::string name;
    int32_t id;
    int32_t size;
    std::vector<CScriptTypeRef> members; // of a structure, in declaration order
    int32_t reserved = 0;
    int64_t cells = 1; // variables that one plain instance is made of (itself and its members)

    bool IsBasic() const { return members.empty() && id != 0; }
};
