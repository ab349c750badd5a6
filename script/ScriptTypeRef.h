#pragma once
// The identifiers of the basic types, the forms of declared things, and the type reference of one
// declared thing.

#include <cstdint>
#include <string>
#include <vector>

// Identifiers of the five basic types; structure types have id 0.
enum EScriptTypeId : int32_t {
    kScriptTypeStruct = 0,
    kScriptTypeFloat = 1,
    kScriptTypeLong = 2,
    kScriptTypeUnsigned = 3,
    kScriptTypeChar = 4,
    kScriptTypeString = 5,
};

// The form of a declared thing.
enum EScriptForm : int32_t {
    kScriptFormPlain = 1,
    kScriptFormArray = 2,
    kScriptFormIndexed = 3, // an element list indexed by position (no declaration produces it)
    kScriptFormList = 4,    // declared with "<>"
};

class CScriptTypeDef;

// The type of one declared thing: a type definition, a form and, for an array, its dimensions.
class CScriptTypeRef {
public:
    CScriptTypeRef() = default;
    CScriptTypeRef(const CScriptTypeDef* def, int32_t form, std::string name = {})
        : def(def), form(form), name(std::move(name))
    {}

    const CScriptTypeDef* def = nullptr;
    int32_t form = kScriptFormPlain;
    std::string name;
    std::vector<int32_t> dims; // array dimension sizes, in declaration order

    // The number of elements of an array (product of the dimensions).
    int64_t ElementCount() const;
    // The number of variables an instance of this reference is made of.
    int64_t Cells() const;
};
