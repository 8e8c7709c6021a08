/*
 * Reads the text that volsim's --trace option prints back into numbers, for tests that check a
 * flight. ParseTrace drops the first line, cuts each other line into fields with SplitCsvLine and
 * converts them by position, where an empty field means there was no value. LastTraceRow serves
 * output that is still growing: it cuts out the last finished line and sends it through ParseTrace
 * behind a made-up header.
 */
#include "tests/app/volsim/trace_rows.h"

#include "platform/system/text.h"

#include <cmath>

namespace {

// The highest field read is f[19], so a shorter line is refused before any indexing.
constexpr size_t kColumns = 20;

std::array<double, 3> Triple(const std::vector<std::string>& fields, size_t first) {
    return {ParseDouble(fields[first]), ParseDouble(fields[first + 1]), ParseDouble(fields[first + 2])};
}

// Empty gives -1, the same value TraceRow starts with.
int OptionalInt(const std::string& field) { return field.empty() ? -1 : ParseInt(field); }

}  // namespace

std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one: "a""b" gives a"b, and the extra ++i
            // steps over the second quote.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<TraceRow> ParseTrace(const std::string& text) {
    std::vector<TraceRow> rows;
    std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f = SplitCsvLine(lines[i]);
        if (f.size() < kColumns) break;
        TraceRow row;
        row.frame = ParseInt(f[0]);
        row.time = ParseDouble(f[1]);
        row.step = ParseDouble(f[2]);
        row.hasModel = !f[3].empty();
        if (row.hasModel) {
            row.position = Triple(f, 3);
            row.orientation = Triple(f, 6);
            row.speed = ParseDouble(f[9]);
        }
        row.contact = OptionalInt(f[10]);
        row.subSteps = OptionalInt(f[11]);
        row.hasCamera = !f[12].empty();
        if (row.hasCamera) {
            row.eye = Triple(f, 12);
            row.target = Triple(f, 15);
        }
        row.status = f[18];
        row.players = f[19];
        rows.push_back(row);
    }
    return rows;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

std::optional<TraceRow> LastTraceRow(const std::string& out) {
    const size_t end = out.rfind('\n');
    if (end == std::string::npos || end == 0) return std::nullopt;
    const size_t start = out.rfind('\n', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    // A row starts with its frame number, so a first character that is no digit means only the
    // header has arrived.
    if (from >= end || out[from] < '0' || out[from] > '9') return std::nullopt;  // the header
    const std::vector<TraceRow> rows = ParseTrace("header\n" + out.substr(from, end + 1 - from));
    if (rows.empty()) return std::nullopt;
    return rows.back();
}
