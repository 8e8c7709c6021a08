#pragma once
// The --trace output of volsim read back: one row per frame line, the columns as numbers.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct TraceRow {
    long frame = -1;
    double time = 0.0, step = 0.0;
    bool hasModel = false;                // the flown model's columns are filled
    std::array<double, 3> position {};    // world metres
    std::array<double, 3> orientation {}; // degrees about x, y, z
    double speed = 0.0;
    int contact = -1;                     // ground-contact state, -1 when empty
    int subSteps = -1;                    // -1 when empty
    bool hasCamera = false;
    std::array<double, 3> eye {}, target {};
    std::string status;
    std::string players;                  // the players submenu's names, ";" between them
};

// The rows of a trace (the header line skipped); a line with too few fields ends the rows.
std::vector<TraceRow> ParseTrace(const std::string& text);

// The last whole row of a trace (output that may still grow), nothing before the first.
std::optional<TraceRow> LastTraceRow(const std::string& out);

// The CSV fields of one line; a quoted field may hold commas and doubled quotes.
std::vector<std::string> SplitCsvLine(const std::string& line);

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b);
