// Defaults of the sanitizers in a CORVALITES_SANITIZE build, linked into every
// program. A finding aborts: the sanitizers' own exit code is 1, which this
// program's callers (and the tests that start it) take for success.

extern "C" const char* __asan_default_options() {
    return "abort_on_error=1:check_initialization_order=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:print_stacktrace=1";
}

// The ODBC driver manager and drivers keep process-wide allocations of their
// own (loaded drivers, configuration caches): not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libodbc.so\nleak:libodbcinst.so\nleak:libsqlite3odbc\nleak:psqlodbcw.so\n"
           "leak:libpq.so\n";
}
