/*
 * Builds the whole CSV text in memory and writes it in one step. Every cell passes two stages in a
 * fixed order: csv_cell_text turns the value into text and disarms formulas, then append_line
 * quotes what needs it. The columns are gathered from all rows first, so rows may have different
 * keys.
 */
#include "kestrava/reports/csv_writer.h"

#include <algorithm>
#include <string_view>

#include <QByteArray>
#include <QRegularExpression>

#include "base/text_format.h"
#include "kestrava/reports/export_file.h"

namespace kestrava {
namespace {

// A quote inside the text is doubled and the whole cell is wrapped: a"b becomes "a""b". Line
// breaks stay in the cell, which is why they also call for quotes.
std::string quoted_cell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char ch : text) {
        if (ch == '"') {
            out.push_back('"');
        }
        out.push_back(ch);
    }
    out.push_back('"');
    return out;
}

void append_line(std::string& out, const std::vector<std::string>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        out += quoted_cell(cells[i]);
    }
    out += "\r\n";
}

// A spreadsheet runs a cell that starts with one of these as a formula (=HYPERLINK(...),
// +cmd|..., @SUM(...)); a leading single quote makes it plain text. Texts that are plain
// numbers ("-12.5") stay as they are.
std::string inert_text(const std::string& text)
{
    if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos) {
        return text;
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    if (number.match(QString::fromStdString(text)).hasMatch()) {
        return text;
    }
    return "'" + text;
}

}  // namespace

std::string csv_cell_text(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::string:
        // Only texts are checked for formulas; a real number such as -5 keeps its sign. The added
        // quote mark comes before the CSV quoting, so =1,2 ends up as "'=1,2" in the file.
        return inert_text(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return base::float_repr(value.get<double>());
    // Arrays and objects are written as JSON text; their commas and quotes are handled when the
    // line is appended.
    default:
        return value.dump();
    }
}

std::string csv_document(const std::vector<ExportRow>& rows)
{
    std::vector<std::string> columns;
    // Rows with the keys a, b and then a, c give the header a,b,c; the second row's b cell is left
    // empty.
    for (const ExportRow& row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (std::find(columns.begin(), columns.end(), it.key()) == columns.end()) {
                columns.push_back(it.key());
            }
        }
    }
    if (columns.empty()) {
        columns.emplace_back("empty");
    }
    std::string out;
    append_line(out, columns);
    // Reused for every row; each pass assigns all cells, so no value carries over from the row
    // before.
    std::vector<std::string> cells(columns.size());
    for (const ExportRow& row : rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto found = row.find(columns[i]);
            cells[i] = found == row.end() ? std::string() : csv_cell_text(*found);
        }
        append_line(out, cells);
    }
    return out;
}

int write_csv(const QString& path, const std::vector<ExportRow>& rows)
{
    const std::string text = csv_document(rows);
    write_file_or_throw(path, QByteArray::fromStdString(text));
    // Counts data rows only, not the header line.
    return static_cast<int>(rows.size());
}

}  // namespace kestrava
