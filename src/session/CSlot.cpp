/*
 * Fills a slot with a module or resets it.
 */
#include "session/CSlot.h"

void CSlot::SetModule(const CModule& module, bool continuation)
{
    m_module = module;
    m_continuation = continuation;
    m_empty = false;
}

void CSlot::Clear() { *this = CSlot(); }
