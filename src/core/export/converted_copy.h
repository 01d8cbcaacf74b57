// The last steps of a HEIC photo exported as JPEG, on a conversion thread:
// convert the copy, then give the result its name without asking anyone (a
// clash was settled before the copy; one that appeared since is numbered).
#ifndef GLIDEPATH_CORE_EXPORT_CONVERTED_COPY_H
#define GLIDEPATH_CORE_EXPORT_CONVERTED_COPY_H

#include <cstdint>
#include <string>

#include "core/export/export_engine.h"

namespace converted_copy {

/// Converts `heic` (a temporary copy, removed here) into a JPEG named
/// `destination` under `action` (a CopyRule: ask meaning "take the name if
/// free"). A photo that does not convert keeps its own file, named
/// `fallback`.
ExportOutcome ConvertAndPlace(const std::string& heic, const std::string& destination,
                              const std::string& fallback, int32_t action);

/// Moves a finished temporary file to `destination` under `action`, never
/// asking; `temp` is gone afterwards either way.
ExportOutcome PlaceQuietly(const std::string& temp, const std::string& destination, int32_t action);

}  // namespace converted_copy

#endif
