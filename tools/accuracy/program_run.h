#pragma once
// Runs the analysis program in a laboratory working directory, as the
// acquisition software would: fixed arguments, no shell, the program
// directory set to the laboratory, output kept in a log file there.

#include <filesystem>
#include <string>
#include <vector>

namespace corvalites::accuracy {

// The program's exit code, or -1 when it could not be started or ended by a
// signal. Standard output and error go to LAB/TAG.log.
int RunAnalysisProgram(const std::filesystem::path& program, const std::filesystem::path& lab,
                       const std::vector<std::string>& args, const std::string& tag);

}  // namespace corvalites::accuracy
