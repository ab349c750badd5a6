#pragma once
// The one error type of the script language. It carries a code of the language's message table, an
// optional detail text and, where the error has a place in the source, a copy of that place.

#include <cstdint>

#include "base/strings/CStr.h"
#include "script/ScriptPosition.h"

class CScriptException {
public:
    explicit CScriptException(int32_t code, const SScriptPosition* position = nullptr);
    CScriptException(int32_t code, const SScriptPosition& position);
    CScriptException(const CScriptException& other);
    CScriptException& operator=(const CScriptException& other);
    ~CScriptException();

    void SetPosition(const SScriptPosition& position);
    void SetDetail(const char* detail) { m_detail = CStr(detail); }
    void AppendDetail(const char* detail) { m_detail += CStr(detail); }

    int32_t GetCode() const { return m_code; }
    const CStr& GetDetail() const { return m_detail; }
    const SScriptPosition* GetPosition() const { return m_position; }

    // The table message of the code followed by the detail (the detail alone for a code without row).
    CStr GetMessage() const;
    // GetMessage, "\r\n", the detail, "\r\n", and "col: %li, row: %li \r\n" when there is a position.
    CStr GetText() const;
    // One line with the place first: "col: C, row: R, line L " when there is a position (the line
    // counted from 1), then the table message, a blank and the detail when there is one.
    CStr GetPlacedText() const;

    // The message of a code, or null when the table has no row for it.
    static const char* FindMessage(int32_t code);

private:
    CStr m_detail;
    SScriptPosition* m_position; // owned copy, or null
    int32_t m_code;
};
