#pragma once

// The figures of one benchmark run: printed as a table for people and as
// JSON lines (one object per figure) for comparing runs.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Figure {
    std::string section;
    std::string name;
    std::optional<double> value; // empty: could not be measured
    std::string unit;
    std::string goal;        // empty: no goal, shown for information
    std::optional<bool> met; // empty: no goal or no value
    std::string note;
};

class Report {
public:
    // A figure with no goal.
    void info(const std::string& section, const std::string& name, double value, const std::string& unit,
              const std::string& note = {});
    // A figure against its goal.
    void goal(const std::string& section, const std::string& name, double value, const std::string& unit,
              const std::string& goal, bool met, const std::string& note = {});
    void add(Figure figure) { figures_.push_back(std::move(figure)); }
    // A figure that could not be measured, with the reason.
    void missing(const std::string& section, const std::string& name, const std::string& reason);

    const std::vector<Figure>& figures() const { return figures_; }
    int goalsMissed() const;

    void printTable(std::ostream& out) const;
    void printJson(std::ostream& out) const;

private:
    std::vector<Figure> figures_;
};

} // namespace bench
