/*
 * Loads a library whole, checks every record in one pass, then hands out one nuclide per call.
 * Open walks the records with a scratch buffer to find `end_`, and Open and Next both go through
 * Deliver, which decodes at `position_` into `current_` and advances.
 */
#include "workspace/library_reader.h"

#include "workspace/library_files.h"
#include "workspace/workspace.h"

namespace corvalites {

int LibraryReader::Open(Workspace& ws, const std::string& name) {
    // Also resets `failed_`, so it reports this Open alone.
    Close();
    auto bytes = ReadLibraryBytes(ws, name);
    if (!bytes) {
        failed_ = true;
        return 1;
    }
    const auto version = LibraryVersionOf(*bytes);
    if (!version) {
        ws.prompt.Tell("Can only read Binary Files", {}, kOk | kIconError);
        failed_ = true;
        return 1;
    }

    // Walk the records once before delivering any, so that a damaged file
    // is refused whole instead of half-used.
    std::size_t at = kLibraryMarkerSize;
    DecodedNuclide scratch;
    for (int index = 1;; ++index) {
        const RecordResult r = DecodeNuclideRecord(*bytes, at, *version, scratch);
        if (r.status == RecordRead::Delivered) {
            at = r.next;
            continue;
        }
        if (r.status == RecordRead::BadLineCount) {
            // One bad count refuses the whole file: nothing is delivered and `bytes_` stays empty.
            ws.prompt.Tell("The Library " + name + " is damaged: nuclide " + std::to_string(index) +
                               " declares " + std::to_string(r.declaredLines) +
                               " lines (a nuclide holds at most 200)",
                           {}, kOk | kIconError);
            failed_ = true;
            return 1;
        }
        // The walk stops at the cut record, so the records before it are still delivered; if the
        // first record is cut, Open returns 1 with `failed_` false.
        if (r.status == RecordRead::Truncated)
            ws.prompt.Tell("The Library " + name + " ends in the middle of nuclide " +
                               std::to_string(index) + ", which was left out",
                           {}, kOk | kIconWarning);
        break;
    }
    bytes_ = std::move(*bytes);
    version_ = *version;
    position_ = kLibraryMarkerSize;
    // Start of the record the walk stopped at: the trailer, a cut record or the end of the file.
    end_ = at;
    return Deliver();
}

int LibraryReader::Next() {
    return Deliver();
}

void LibraryReader::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = end_ = 0;
    failed_ = false;
}

int LibraryReader::Deliver() {
    // Empty bytes mean a closed or refused reader.
    if (position_ >= end_ || bytes_.empty()) return 1;
    const RecordResult r = DecodeNuclideRecord(bytes_, position_, version_, current_);
    if (r.status != RecordRead::Delivered) return 1;
    position_ = r.next;
    return 0;
}

}  // namespace corvalites
