/*
 * Collects benchmark figures in the order they are added and renders them two ways: an aligned
 * text table with a verdict column and a closing count of missed goals, and one JSON object per
 * line. The info, goal and missing methods differ only in which optional fields of a Figure they
 * fill. The verdict and goalsMissed functions read those fields back, so a figure has an outcome
 * only when it has both a value and a met flag.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// Precision follows magnitude: 0.004 prints as "0.0040", 12.34567 as "12.346" and 1234.56 as
// "1234.6", while zero skips the first branch and prints "0.000".
std::string formatValue(double v) {
    char buf[64];
    const double a = std::fabs(v);
    if (a != 0.0 && a < 0.01)
        std::snprintf(buf, sizeof buf, "%.4f", v);
    else if (a < 100.0)
        std::snprintf(buf, sizeof buf, "%.3f", v);
    else
        std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// NaN and infinities have no JSON form, so they become null. %.6g keeps six significant digits, so
// 1234567 is written as 1.23457e+06.
std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// It never truncates: a string already at or beyond the width comes back unchanged, which only
// pushes the later columns of that row to the right.
std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Gives "n/a" for a figure that could not be measured and an empty cell for an information figure;
// only a figure with a goal shows met or MISSED.
std::string verdict(const Figure& f) {
    if (!f.value) return "n/a";
    if (!f.met) return "";
    return *f.met ? "met" : "MISSED";
}

} // namespace

void Report::info(const std::string& section, const std::string& name, double value, const std::string& unit,
                  const std::string& note) {
    figures_.push_back({section, name, value, unit, {}, std::nullopt, note});
}

void Report::goal(const std::string& section, const std::string& name, double value, const std::string& unit,
                  const std::string& goal, bool met, const std::string& note) {
    figures_.push_back({section, name, value, unit, goal, met, note});
}

void Report::missing(const std::string& section, const std::string& name, const std::string& reason) {
    figures_.push_back({section, name, std::nullopt, {}, {}, std::nullopt, reason});
}

// Only figures whose met flag is present and false are counted; info and missing figures leave met
// empty and never count.
int Report::goalsMissed() const {
    return static_cast<int>(
        std::count_if(figures_.begin(), figures_.end(), [](const Figure& f) { return f.met && !*f.met; }));
}

void Report::printTable(std::ostream& out) const {
    // The starting widths are the lengths of the header words, so each column is at least as wide
    // as its heading.
    std::size_t wSection = 7, wName = 11, wValue = 5, wGoal = 4;
    // The value texts are built once, indexed like figures_, so the width pass and the print pass
    // use the same strings.
    std::vector<std::string> values;
    for (const Figure& f : figures_) {
        values.push_back(f.value ? formatValue(*f.value) + " " + f.unit : "-");
        wSection = std::max(wSection, f.section.size());
        wName = std::max(wName, f.name.size());
        wValue = std::max(wValue, values.back().size());
        wGoal = std::max(wGoal, f.goal.size());
    }
    out << pad("Section", wSection) << "  " << pad("Measurement", wName) << "  " << pad("Value", wValue)
        << "  " << pad("Goal", wGoal) << "  Verdict\n";
    // The 15 extra dashes cover the four two-space separators plus the seven letters of "Verdict".
    out << std::string(wSection + wName + wValue + wGoal + 15, '-') << "\n";
    std::string lastSection;
    for (std::size_t i = 0; i < figures_.size(); ++i) {
        const Figure& f = figures_[i];
        const std::string v = verdict(f);
        // The section name is printed only on the first of consecutive figures that share it, so a
        // section's figures read as one group only when they were added together. The verdict is
        // padded to 6, the length of "MISSED".
        out << pad(f.section == lastSection ? "" : f.section, wSection) << "  " << pad(f.name, wName) << "  "
            << pad(values[i], wValue) << "  " << pad(f.goal, wGoal) << "  " << pad(v, 6);
        if (!f.note.empty()) out << "  " << f.note;
        out << "\n";
        lastSection = f.section;
    }
    const int missed = goalsMissed();
    out << "\n"
        << (missed == 0 ? std::string("Every goal met.") : std::to_string(missed) + " goal(s) missed.")
        << "\n";
}

// Every key is always present in each object; an absent value or met flag is written as null
// rather than left out.
void Report::printJson(std::ostream& out) const {
    for (const Figure& f : figures_) {
        out << "{\"section\":" << jsonString(f.section) << ",\"name\":" << jsonString(f.name)
            << ",\"value\":" << (f.value ? jsonNumber(*f.value) : "null")
            << ",\"unit\":" << jsonString(f.unit) << ",\"goal\":" << jsonString(f.goal)
            << ",\"met\":" << (f.met ? (*f.met ? "true" : "false") : "null")
            << ",\"note\":" << jsonString(f.note) << "}\n";
    }
}

} // namespace bench
