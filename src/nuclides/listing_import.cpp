/*
 * Reads a vendor listing file, hands its text to the parser for the chosen format, and replaces
 * the workspace library with the result. FilterOf and ParseListing switch over the same four
 * formats. ImportLibraryListing reads and parses the file, then carries over the descriptions of
 * same-named nuclides from the library being replaced. It names the new library after the file
 * stem, shows any import notes, and only then installs the library.
 */
#include "nuclides/listing_import.h"

#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {

// Every enumerator returns inside the switch, so the empty pair is reached only for a value
// outside the four formats.
ListingFilter FilterOf(ListingFormat format) {
    switch (format) {
        case ListingFormat::Spectran:
            return {"Spectran", "*.WRI"};
        case ListingFormat::Omnigam:
            return {"Omnigam", "*.LIS"};
        case ListingFormat::Gammavision:
            return {"Gammavision", "*.TXT"};
        case ListingFormat::Genie:
            return {"Genie", "*.LIS"};
    }
    return {"", ""};
}

// A value outside the four formats gives an empty listing, which ImportLibraryListing then reports
// as holding no nuclides.
ImportedListing ParseListing(std::string_view text, ListingFormat format) {
    switch (format) {
        case ListingFormat::Spectran:
            return ParseSpectranListing(text);
        case ListingFormat::Omnigam:
            return ParseOmnigamListing(text);
        case ListingFormat::Gammavision:
            return ParseGammavisionListing(text);
        case ListingFormat::Genie:
            return ParseGenieListing(text);
    }
    return {};
}

int ImportLibraryListing(Workspace& ws, const std::filesystem::path& file, ListingFormat format) {
    const auto bytes = ReadWholeFile(file);
    if (!bytes) {
        ws.prompt.Tell("Error opening " + file.string(), {}, kOk | kIconError);
        return 0;
    }
    // The parsers take a string_view, so the bytes are first copied into a string that outlives
    // the whole parse.
    const std::string text(bytes->begin(), bytes->end());
    ImportedListing imported = ParseListing(text, format);
    NuclideLibrary& lib = imported.library;
    if (lib.records.empty()) {
        ws.prompt.Tell(
            "No " + std::string(FilterOf(format).name) + " nuclides were found in " + file.string(),
            {}, kOk | kIconWarning);
        return 0;
    }
    // The user's descriptions survive a re-import of the vendor's data.
    for (NuclideRecord& rec : lib.records) {
        // The lookup runs against ws.library before it is replaced; a negative index means the
        // name is not in it, and the imported description is kept.
        const int old = FindNuclide(ws.library, rec.name.str());
        if (old >= 0)
            rec.description = ws.library.records[static_cast<std::size_t>(old)].description;
    }
    std::string stem = file.stem().string();
    // Cutting at 27 leaves room for the four characters of ".lib": a 40-character stem becomes 27
    // + 4 = 31 characters.
    if (stem.size() > 27) stem.resize(27);  // the name field holds 31 characters
    lib.name = stem + ".lib";
    lib.modified = true;
    // The notes are shown before the swap and do not stop the import.
    if (!imported.notes.empty()) {
        std::string text = "Import of " + file.filename().string() + ":";
        for (const std::string& note : imported.notes) text += "\n" + note;
        ws.prompt.Tell(text, {}, kOk | kIconWarning);
    }
    ws.library = std::move(lib);
    return 1;
}

}  // namespace corvalites
