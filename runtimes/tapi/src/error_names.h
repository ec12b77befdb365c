// The LINEERR_ values by name, for the far end's FAIL command.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tapisim {

// "INVALMEDIAMODE" or "LINEERR_INVALMEDIAMODE" (any case) -> its value.
std::optional<std::int32_t> LineErrorByName(std::string_view name);

}  // namespace tapisim
