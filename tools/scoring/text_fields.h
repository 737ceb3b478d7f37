#pragma once
// Splitting the text files the scoring reads (reference lists, peak
// databases, truth files) into lines and fields.

#include <string>
#include <string_view>
#include <vector>

namespace corvalites::scoring {

// The lines of a text; CR LF, CR and LF each end one line.
std::vector<std::string_view> Lines(std::string_view text);

// Without leading and trailing blanks and tabs.
std::string_view Trim(std::string_view s);

// The whole field as one finite number.
bool Number(std::string_view field, double* value);

// Fields between separators, kept as they stand.
std::vector<std::string_view> Split(std::string_view line, char separator);

// Words separated by blanks or tabs.
std::vector<std::string_view> Words(std::string_view line);

// The cells of a CSV row: a cell in double quotes may hold commas, and a
// doubled quote inside it stands for one. False when a quote is left open.
bool CsvCells(std::string_view line, std::vector<std::string>* cells);

// "line N: what"
std::string LineError(int line, std::string_view what);

}  // namespace corvalites::scoring
