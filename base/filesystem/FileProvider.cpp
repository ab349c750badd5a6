#include "base/filesystem/FileProvider.h"

#include "base/filesystem/DiskFileProvider.h"

namespace {

// Null stands for the disk provider, so the stacks hold it before any constructor has run.
CFileProvider* g_readTop = nullptr;
CFileWriteProvider* g_writeTop = nullptr;

// Takes `self` out of a stack. Normally it is the top; a provider destroyed out of order is unlinked
// where it lies rather than leaving a dangling link.
template <class Provider, class NextOf> void Unlink(Provider*& top, Provider* self, Provider* next, NextOf nextOf)
{
    if (top == self) {
        top = next;
        return;
    }
    for (Provider* p = top; p != nullptr; p = nextOf(p)) {
        if (nextOf(p) == self) {
            nextOf(p) = next;
            return;
        }
    }
}

} // namespace

CFileProvider* CFileProvider::Top() { return g_readTop ? g_readTop : &CDiskFileProvider::Instance(); }

CFileProvider::CFileProvider() : m_next(Top()) { g_readTop = this; }

CFileProvider::~CFileProvider()
{
    if (m_bottom)
        return;
    Unlink(g_readTop, this, m_next, [](CFileProvider* p) -> CFileProvider*& { return p->m_next; });
}

CFileWriteProvider* CFileWriteProvider::Top() { return g_writeTop ? g_writeTop : &CDiskFileWriteProvider::Instance(); }

CFileWriteProvider::CFileWriteProvider() : m_next(Top()) { g_writeTop = this; }

CFileWriteProvider::~CFileWriteProvider() noexcept(false)
{
    if (m_bottom)
        return;
    Unlink(g_writeTop, this, m_next, [](CFileWriteProvider* p) -> CFileWriteProvider*& { return p->m_next; });
}
