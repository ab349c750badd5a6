/*
 * Turns an error code into text by looking it up in a table of messages, and builds the three text
 * forms from that message, the detail and the position. The exception owns a heap copy of its
 * source position. The copy constructor and assignment deep-copy that position, and SetPosition
 * and the destructor delete it. FindMessage is static, and all three text builders go through it.
 */
#include "script/ScriptException.h"

#include <cstdio>

namespace {

// One row of the table: a code and its message text.
struct SScriptMessage {
    int32_t code;
    const char* text;
};

// The language's message table, read in stored order up to the row with code -1. Code 3 (out of
// memory) has no row: its text is the detail alone. 84 is stored before 83.
const SScriptMessage kMessages[] = {
    {0, "Brak zamkniecia komentarza!"},
    {1, "Oczekiwano stalej typu string lecz nie napotkano znaku \""},
    {2, "Oczekiwano zakonczenia stalej typu string znakiem \""},
    {4, "Oczekiwano wyrazenia w \" \" "},
    {5, "Oczekiwano zamkniecia wyrazenia \" wyr \". "},
    {6, "Proba dolaczenia nieistniejacego pliku, lub blad odczytu. "},
    {7, "Blad odczytu danych. "},
    {8, "Zbyt gleboka rekursja #include"},
    {9, "Zla dyrektywa preprocesora"},
    {10, "Proba redefinicji makra o nazwie: "},
    {11, " Nie znaleziono makra"},
    {12, "Wymagane podanie nazwy makra"},
    {13, "Nie znaleziono argumentu makra"},
    {14, "Niepoprawna nazwa argumentu"},
    {15, "Nie zamknieta lista argumentow"},
    {16, "Nie znaleziono definicji makra"},
    {17, "Zla skladnia makra "},
    {18, "Zla liczba argumentow dla makra"},
    {19, "Blad podczas podawania argumentow makra."},
    {20, "Nie zamkniety blok warunku dla preprocesora"},
    {21, "Niewlasciwa dyrektywa #endif"},
    {22, "Niewlasciwa dyrektywa #else"},
    {23, "NIe zamknieto nawiasu"},
    {24, "Blad skladni"},
    {25, "Nie zamknieto bloku {"},
    {26, "Zla deklaracja struktury"},
    {27, "Proba redefincji struktury wczescniej zadeklarowanej"},
    {28, "Wymagane otwarcie bloku znakiem { "},
    {29, "Nie dozwolona deklaracja pustej struktury"},
    {30, "Nie istnieje podana nazwa struktury: "},
    {31, "Nie zamknieto bloku []"},
    {32, "Zla wartosc"},
    {33, "Tablica musi posiadac wymiar"},
    {34, "Redefinicja atrybutu"},
    {35, "Oczekiwano znaku ; "},
    {36, "Niepoprawna nazwa zmiennej"},
    {37, "Proba redefinicji zmiennej: "},
    {38, "Brak lewego argumentu"},
    {39, "Brak prawego argumentu"},
    {40, "Nieporawne przepisanie argumentu"},
    {41, "Niepoprawne wielkosci tablic do kopiowania"},
    {42, "Nie istnieje zmienna o podanej nazwie"},
    {43, "Za malo argumentow"},
    {44, "Dozwolony jedynie argument podstawowy"},
    {45, "Niedozwolona mieszanka typow"},
    {46, "Dzielenie przez zero"},
    {47, "Blad w bloku if"},
    {48, "Blad w bloku for"},
    {49, "Lewy argument musi byc l-wartoscia"},
    {50, "Prawy argument selekcji musi byc nazwa"},
    {51, "Lewy argument selekcji musi byc nazwa"},
    {52, "Nie istnieje skladowa klasy o podanej nazwie"},
    {53, "Blad operacji tablicowych"},
    {54, "Blad wielkosci wymiarowania tablicy"},
    {55, "Wartosc wspolrzednej z poza zakresu"},
    {56, "Nieodpowiedni typ prawego argumentu"},
    {57, "Nieodpowiedni typ lewego argumentu"},
    {58, "Blad zapisu do pliku"},
    {59, "Blad odczytu z pliku"},
    {60, "Nie zaladowany skrypt"},
    {61, "Nie zdefiniowany operator kopiujacy dla C++"},
    {62, "Nie zdefiniowany operator do kopiowania interfejsowego nie podstawowego typu listy"},
    {63, "Proba redefinicji procedury"},
    {64, "Podana nazwa juz zostala uzyta"},
    {65, "Operacja moze zostac przeprowadzona tylko w globalnej przestrzeni."},
    {66, "Niedozwolony beznazwowy argument"},
    {67, "Nieistniejaca nazwa procedury"},
    {68, "Blad skadniowy w argumencie procedury"},
    {69, "Zla liczba argumentow w wywolaniu procedury"},
    {70, "Blad w przekazaniu argumentu w wywolaniu procedury"},
    {71, "Blad w typie przekazanego argumentu"},
    {72, "Argument procedury musi byc L-wartoscia"},
    {73, "Bledny argument powrotu z procedury"},
    {74, "Jeden z argumentow jest typu (void) "},
    {75, "Argument warunku w petli for musi zwraca wartosc bool."},
    {76, "Niedozwolna instrukcja ucieczki"},
    {77, "Niewlasciwa deklaracja zwenetrznej procedury"},
    {78, "Dozwolone tylko argumenty typu podstawowego"},
    {79, "Proba wykonania nie dolaczonej zewnetrznej procedury"},
    {80, "Argument musi byc zmienna typu lista lub drzewo"},
    {81, "Na liscie nie wystepuje wyspecyfikowany element"},
    {82, "Nie wywolano kompilacji"},
    {84, "Nie znaleziono pliku"},
    {83, "bledny obecny katalog"},
    {-1, nullptr},
};

} // namespace

// Copies the position only when a pointer is given. Otherwise the exception has no place.
CScriptException::CScriptException(int32_t code, const SScriptPosition* position)
    : m_position(position ? new SScriptPosition(*position) : nullptr), m_code(code)
{}

CScriptException::CScriptException(int32_t code, const SScriptPosition& position)
    : m_position(new SScriptPosition(position)), m_code(code)
{}

CScriptException::CScriptException(const CScriptException& other)
    : m_detail(other.m_detail), m_position(other.m_position ? new SScriptPosition(*other.m_position) : nullptr),
      m_code(other.m_code)
{}

CScriptException& CScriptException::operator=(const CScriptException& other)
{
    // The guard is needed because m_position is deleted before the other's position is copied,
    // which would free the data on self-assignment.
    if (this != &other) {
        m_detail = other.m_detail;
        delete m_position;
        m_position = other.m_position ? new SScriptPosition(*other.m_position) : nullptr;
        m_code = other.m_code;
    }
    return *this;
}

CScriptException::~CScriptException() { delete m_position; }

void CScriptException::SetPosition(const SScriptPosition& position)
{
    // Replaces any earlier position, freeing the old copy.
    delete m_position;
    m_position = new SScriptPosition(position);
}

const char* CScriptException::FindMessage(int32_t code)
{
    // A linear scan that stops at the row with code -1, so the rows need not be in order. Code 3,
    // or any code without a row, gives null.
    for (const SScriptMessage* row = kMessages; row->code != -1; ++row)
        if (row->code == code)
            return row->text;
    return nullptr;
}

CStr CScriptException::GetMessage() const
{
    const char* message = FindMessage(m_code);
    // A code without a row gives the detail alone. For example, code 3 with detail "abc" gives
    // "abc".
    if (!message)
        return m_detail;
    // No separator is inserted, so the message's own trailing blank, if it has one, divides it
    // from the detail.
    return CStr(message) + m_detail;
}

CStr CScriptException::GetText() const
{
    // The detail appears twice: at the end of GetMessage and again on its own line. With an empty
    // detail, the message is followed by two line breaks.
    CStr text = GetMessage() + CStr("\r\n") + m_detail + CStr("\r\n");
    if (m_position) {
        char line[64];
        // The values are cast to long to match %li. The 64-byte buffer truncates rather than
        // overflows.
        std::snprintf(line, sizeof line, "col: %li, row: %li \r\n", static_cast<long>(m_position->col),
                      static_cast<long>(m_position->row));
        text += CStr(line);
    }
    return text;
}

CStr CScriptException::GetPlacedText() const
{
    CStr text;
    if (m_position) {
        char line[64];
        std::snprintf(line, sizeof line, "col: %li, row: %li, line %li ", static_cast<long>(m_position->col),
                      static_cast<long>(m_position->row), static_cast<long>(m_position->row) + 1);
        text = CStr(line);
    }
    if (const char* message = FindMessage(m_code))
        text += CStr(message);
    // The blank is added only for a non-empty detail. With no row and no position, code 3 with
    // detail "abc" gives " abc".
    if (m_detail.GetLength() > 0)
        text += CStr(" ") + m_detail;
    return text;
}
