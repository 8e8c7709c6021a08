/*
 * Builds the header and the rows of a comma-separated trace, each row as one growing string. The
 * first column is written bare and each later one goes through a helper that puts its comma in
 * front, so an unknown value still leaves an empty field and the columns stay under their names.
 */
#include "app/frame_trace.h"

#include "platform/system/text.h"

namespace {

void Field(std::string& line, const std::string& text) {
    line += ',';
    line += text;
}

std::string Number(double value) { return FormatFixed(value, 6); }

void Vector(std::string& line, bool known, const float (&v)[3]) {
    for (float component : v) Field(line, known ? Number(component) : std::string());
}

// Inner quotes are doubled before the whole is wrapped: a"b,c becomes "a""b,c".
std::string Quoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string FrameTraceHeader() {
    return "frame,time,step,x,y,z,rot_x,rot_y,rot_z,speed,contact,substeps,eye_x,eye_y,eye_z,target_x,target_y,"
           "target_z,status,players";
}

// The order of these calls has to match the twenty names in the header. A negative contact state
// or substep count gives an empty field.
std::string FrameTraceLine(long frame, double simulatedSeconds, double stepSeconds, const FrameTrace& row) {
    std::string line = std::to_string(frame);
    Field(line, Number(simulatedSeconds));
    Field(line, Number(stepSeconds));
    Vector(line, row.hasFlownModel, row.position);
    Vector(line, row.hasFlownModel, row.orientation);
    Field(line, row.hasFlownModel ? Number(row.speed) : std::string());
    Field(line, row.contactState >= 0 ? std::to_string(row.contactState) : std::string());
    Field(line, row.subSteps >= 0 ? std::to_string(row.subSteps) : std::string());
    Vector(line, row.hasCamera, row.eye);
    Vector(line, row.hasCamera, row.target);
    Field(line, row.hasStatus ? Quoted(row.status) : std::string());
    Field(line, Quoted(row.players));
    return line;
}
