/*
 * Chooses dialogue filters and extensions from a file name, and turns plain text into RTF.
 * Extension gives the lower-cased last extension, which OpenFilterFor, SaveFilterFor and
 * NameWithFilterExtension all compare against.
 */
#include "reports/report_window/report_naming.h"

#include <cstdio>

#include "platform/file_io.h"

namespace corvalites {
namespace {

// The extension of the name's last component, lower-cased, with its dot.
std::string Extension(std::string_view fileName) {
    // Only the last path component counts: "a.b/c" has no extension, a leading dot as in ".notes"
    // is not one, and "/x/Report.RTP" gives ".rtp".
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return ToLowerAscii(std::string(base.substr(dot)));
}

}  // namespace

int OpenFilterFor(std::string_view fileName) {
    const std::string ext = Extension(fileName);
    // Returns indexes into kOpenFilters; "All Files" is never the first choice.
    if (ext == ".csv") return 1;
    if (ext == ".tpl" || ext == ".rtp") return 2;
    return 0;
}

int SaveFilterFor(std::string_view fileName, bool rtf) {
    const std::string ext = Extension(fileName);
    if (ext == ".csv") return kSaveDatabase;
    if (ext == ".rtp") return rtf ? kSaveTemplateRtf : kSaveTemplateText;
    if (ext == ".tpl") return kSaveDatabaseTemplate;
    return kSaveText;
}

std::string NameWithFilterExtension(const std::string& fileName, int filter) {
    // Any extension is kept, even one not matching the filter: "notes.dat" saved as a database
    // stays "notes.dat".
    if (!Extension(fileName).empty()) return fileName;
    switch (filter) {
        case kSaveDatabase: return fileName + ".csv";
        case kSaveTemplateText:
        case kSaveTemplateRtf: return fileName + ".rtp";
        case kSaveDatabaseTemplate: return fileName + ".tpl";
        default: return fileName + ".txt";
    }
}

bool RtfAfterSaveFilter(int filter, bool rtf) {
    if (filter == kSaveTemplateRtf) return true;
    if (filter == kSaveTemplateText) return false;
    return rtf;
}

std::string PlainTextToRtf(std::string_view text) {
    // The header declares ANSI code page 1252 and Courier New at \fs20, which in RTF half-points
    // is 10 point.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\r\n"
                      "\\f0\\fs20 ";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each line end becomes \par; the CR LF after it only breaks the RTF source into lines and
        // is not text.
        if (c == '\n') out += "\\par\r\n";
        else if (c == '\\' || c == '{' || c == '}') (out += '\\') += c;
        else if (c == '\t') out += "\\tab ";
        else if (byte >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", byte);
            out += hex;
        } else out += c;
    }
    out += "}\r\n";
    return out;
}

}  // namespace corvalites
