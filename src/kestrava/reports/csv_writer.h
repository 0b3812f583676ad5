#pragma once
// The one CSV writer of the exports: comma separated, CR LF after every line, quotes only where a
// cell needs them, reals in their shortest round-trip form, "empty" as the header of a file
// without rows.
#include <string>
#include <vector>

#include <QString>

#include "base/json.h"

namespace kestrava {

// An export row: an ordered object from column name to a text, whole number, real or null.
using ExportRow = Json;

// The text written for one value: texts unchanged except that one starting with "=", "+", "-",
// "@", a tab or a carriage return (and not a plain number) gets a leading "'" so a spreadsheet
// shows it instead of running it, null empty, whole numbers in digits, reals in
// shortest round-trip form (100.0, 1e-05, 1e+16, inf, nan).
std::string csv_cell_text(const Json& value);

// The whole file text for `rows`: the header (the union of the row keys in first-seen order, or
// "empty" without any column), then one line per row.
std::string csv_document(const std::vector<ExportRow>& rows);

// Writes `rows` to `path` (creating missing folders) through a temporary file and a rename, and
// returns the number of rows. Throws FileOperationError when the file cannot be written; an
// existing file then stays as it was.
int write_csv(const QString& path, const std::vector<ExportRow>& rows);

}  // namespace kestrava
