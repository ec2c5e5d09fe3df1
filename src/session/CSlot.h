// One slot of an expansion-module rack: the module covering it (a full copy in every slot the module
// covers), whether it continues a module that starts in another slot, and whether it is empty.
#pragma once

#include "session/CModule.h"

class CSlot
{
public:
    CModule GetModule() const { return m_module; }
    bool IsEmpty() const { return m_empty; }
    bool IsContinuation() const { return m_continuation; }
    /// True for the first slot of a plugged module.
    bool IsModuleStart() const { return !m_empty && !m_continuation; }

    void SetModule(const CModule& module, bool continuation);
    void Clear();

private:
    CModule m_module;
    bool m_continuation = false;
    bool m_empty = true;
};
