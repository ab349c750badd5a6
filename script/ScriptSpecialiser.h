#pragma once
// Settles, once a program is compiled, what can be known of each node before it runs: the basic type
// of its value where the types of its operands are fixed (variables resolved to slots and globals,
// constants, calls of procedures with a basic result, and operators over such), and from it the way
// the typed evaluator runs the node. Nodes it cannot settle stay with the general evaluator, which
// also raises every error of a type that does not convert.

#include "script/ScriptNode.h"
#include "script/ScriptProcedure.h"

class CScriptProgram;

class CScriptSpecialiser {
public:
    explicit CScriptSpecialiser(CScriptProgram& program) : m_program(program) {}

    // Every body of the program: the global code and each procedure's.
    void Run();

private:
    void SpecialiseBody(CScriptProcedure& owner);
    void Specialise(const CScriptProcedure& owner, CScriptNode& node);
    void SpecialiseName(const CScriptProcedure& owner, CScriptNode& node);
    void SpecialiseOperator(const CScriptProcedure& owner, CScriptNode& node);
    void SpecialiseCall(CScriptNode& node);

    CScriptProgram& m_program;
};
