/*
 * Turns a temporary HEIC copy into a named export and reports how that went. ConvertAndPlace
 * writes the JPEG to a temporary beside the destination, then hands the file worth keeping to
 * PlaceQuietly, which gives it its name or a numbered one. A path that fails removes the temporary
 * it still holds.
 */
#include "core/export/converted_copy.h"

#include <glidepath/local_files.h>
#include <unistd.h>

#include <cerrno>

#include "core/domain/option_data.h"
#include "core/export/export_files.h"
#include "core/pictures/heic_to_jpeg.h"

namespace converted_copy {
namespace {

ExportOutcome Failure(const std::string& destination, int error) {
  const ExportFailure failure = error == ENOSPC || error == EDQUOT ? ExportFailure::kDiskFull
                                : error == ENAMETOOLONG || error == EISDIR || error == ENOTEMPTY
                                    ? ExportFailure::kNameTaken
                                    : ExportFailure::kWrite;
  return {ExportOutcome::kFailed, destination, failure};
}

}  // namespace

ExportOutcome PlaceQuietly(const std::string& temp, const std::string& destination,
                           int32_t action) {
  if (action == kCopyRuleReplace) {
    const int placed = export_files::RenameReplace(temp, destination);
    if (placed == 0) return {ExportOutcome::kExported, destination, ExportFailure::kNone};
    unlink(temp.c_str());
    return Failure(destination, placed);
  }
  // Ask and skip both try the plain name here. Only EEXIST goes on to the numbering below, so a
  // file that took the name meanwhile is not overwritten.
  if (action != kCopyRuleRename) {
    const int placed = glidepath::RenameNoReplace(temp, destination);
    if (placed == 0) return {ExportOutcome::kExported, destination, ExportFailure::kNone};
    if (placed != EEXIST) {
      unlink(temp.c_str());
      return Failure(destination, placed);
    }
  }
  const std::string renamed = export_files::AutoRename(temp, destination);
  if (!renamed.empty()) return {ExportOutcome::kExported, renamed, ExportFailure::kNone};
  // Saved first, because unlink may change errno.
  const int error = errno;
  unlink(temp.c_str());
  return Failure(destination, error);
}

ExportOutcome ConvertAndPlace(const std::string& heic, const std::string& destination,
                              const std::string& fallback, int32_t action) {
  std::string jpeg;
  const int fd = glidepath::CreateSiblingTemp(destination, &jpeg);
  if (fd < 0) {
    const int error = errno;
    unlink(heic.c_str());
    return Failure(destination, error);
  }
  // The converter works by path, so only the reserved name is needed from here on.
  close(fd);
  if (pictures::ConvertHeicToJpeg(heic, jpeg)) {
    // The HEIC copy goes only once the JPEG exists, since until then it is the fallback.
    unlink(heic.c_str());
    return PlaceQuietly(jpeg, destination, action);
  }
  // Nothing is lost: the photo as the device keeps it, under its own name
  // when that is free (no one was asked about replacing it), else numbered.
  unlink(jpeg.c_str());
  return PlaceQuietly(heic, fallback, kCopyRuleAsk);
}

}  // namespace converted_copy
