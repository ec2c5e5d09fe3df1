// The expansion-module descriptions a rack device may hold, by module key. The descriptions belong to
// the catalogue; the map shares them. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "model/Device.h"

namespace CModuleMap {
/// The key of a module identifier and module version (firmware version / 10). Both are 16-bit
/// numbers, so the identifier in the high half and the version in the low half never collide (the
/// joined decimal digits did: identifier 12 version 345 and identifier 123 version 45).
constexpr uint32_t ModuleKey(uint32_t identifier, uint32_t version)
{
    return ((identifier & 0xFFFFu) << 16) | (version & 0xFFFFu);
}
} // namespace CModuleMap

/// Module key to the module's description.
using TModuleMap = std::map<uint32_t, std::shared_ptr<Device>>;
