#pragma once
// ODBC set-ups for the results database tests: an odbcinst.ini and an
// odbc.ini of their own in a directory (ODBCSYSINI, ODBCINI), so the user's
// files are never read or touched; the working-directory switches that turn
// the ODBC database on; and the PostgreSQL fixture's connection.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/byte_cursor.h"
#include "workspace/analysis_parameters.h"

namespace corvalites::testing {

inline std::string SqliteDriverPath() {
    return CORVALITES_SQLITE_ODBC_DRIVER;
}
inline std::string PostgresDriverPath() {
    return CORVALITES_POSTGRES_ODBC_DRIVER;
}

// The socket directory of the server the CTest fixture started ("" when the
// test runs without it).
inline std::string PostgresSocketDir() {
    const char* state = std::getenv("CORVALITES_TEST_POSTGRES");
    if (!state) return {};
    std::ifstream in(std::filesystem::path(state) / "connection");
    std::string word;
    while (in >> word)
        if (word.rfind("host=", 0) == 0) return word.substr(5);
    return {};
}

// Writes odbcinst.ini and odbc.ini into dir: the data source "Corvalites
// Database" with `entry` lines (none: no such data source). Returns the
// environment for a child ("NAME=value").
inline std::vector<std::string> WriteOdbcConfig(const std::filesystem::path& dir,
                                                const std::string& entry) {
    std::ofstream(dir / "odbcinst.ini")
        << "[SQLite3]\nDriver=" << SqliteDriverPath()
        << "\n\n[PostgreSQL]\nDriver=" << PostgresDriverPath() << "\n";
    std::ofstream ini(dir / "odbc.ini");
    if (!entry.empty()) ini << "[Corvalites Database]\n" << entry;
    // The drivers keep allocations of their own and the driver manager
    // unloads them before a sanitizer build's leak report, whose frames then
    // name no library for its suppressions: runs against a driver go without
    // the leak check (address and undefined-behaviour checks stay).
    return {"ODBCSYSINI=" + dir.string(), "ODBCINI=" + (dir / "odbc.ini").string(),
            "ASAN_OPTIONS=detect_leaks=0"};
}

inline std::string SqliteEntry() {
    return "Driver=SQLite3\n";
}
inline std::string PostgresEntry(const std::string& socketDir) {
    return "Driver=PostgreSQL\nServername=" + socketDir +
           "\nPort=5432\nDatabase=corvalites\nUsername=corvalites\n";
}

// The same for this process (unixODBC reads the variables at each connect).
inline void UseOdbcConfig(const std::vector<std::string>& environment) {
    for (const auto& variable : environment) {
        const auto eq = variable.find('=');
        ::setenv(variable.substr(0, eq).c_str(), variable.substr(eq + 1).c_str(), 1);
    }
}

// Switches Update Activity Database and the ODBC database on in a defaults
// file, keeping its checksum right.
inline void SwitchOnOdbcDatabase(const std::filesystem::path& defaults) {
    std::ifstream in(defaults, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    auto* b = reinterpret_cast<std::uint8_t*>(bytes.data());
    const auto put = [&](std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(std::uint32_t(v) >> (8 * i));
    };
    put(232, 1);  // UpdateDatabase
    put(236, 1);  // AccessDatabase
    put(1772, ComputeChecksum(std::span<const std::uint8_t, kParametersSize>(b, kParametersSize)));
    std::ofstream(defaults, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace corvalites::testing
