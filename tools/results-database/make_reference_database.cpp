// Writes the reference results database that a new SQLite results database
// is copied from: make_reference_database SCHEMA.sql OUTPUT
// The file is built beside OUTPUT and renamed over it when complete.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_reference_database SCHEMA.sql OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream schema;
    schema << in.rdbuf();
    const std::filesystem::path output = argv[2];
    // The database is built beside the output so that the output is replaced only by a complete
    // file.
    const std::filesystem::path temp = output.string() + ".new";
    // A leftover from an earlier failed run is removed; otherwise sqlite3_open would open it and
    // the schema would run against its existing tables.
    std::filesystem::remove(temp);
    sqlite3* db = nullptr;
    // sqlite3_open can hand back a handle even on failure, which is why it is closed here too.
    if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s: %s\n", temp.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    char* message = nullptr;
    // sqlite3_exec runs the schema's statements in turn and stops at the first error.
    const int rc = sqlite3_exec(db, schema.str().c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], message ? message : "failed");
        sqlite3_free(message);
        sqlite3_close(db);
        // A partly built file is removed so that no later run sees it.
        std::filesystem::remove(temp);
        return 1;
    }
    sqlite3_close(db);
    std::error_code ec;
    // The rename comes after sqlite3_close, so the file it moves is finished.
    std::filesystem::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "cannot write %s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
