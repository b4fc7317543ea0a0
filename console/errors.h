#pragma once

// A failure that a console operation passes up to the command that called it,
// with the number and description the command shows ("Error: " + description).

#include <QString>

#include <stdexcept>

class ConsoleError : public std::runtime_error {
public:
    ConsoleError(int number, const QString& description, const QString& source = QString())
        : std::runtime_error(description.toStdString()), number_(number), description_(description),
          source_(source) {}

    int number() const noexcept { return number_; }
    QString description() const { return description_; }
    QString source() const { return source_; }

private:
    int number_;
    QString description_;
    QString source_;
};
