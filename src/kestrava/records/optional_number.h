#pragma once
// Numbers typed as free text in the record editor: blank means "not set", "$" and "," are
// dropped wherever they stand (so "12,5" reads 125), and anything that is not a finite number is
// refused with "<label> must be a number.".
#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrava::records {

// Raised with the user-facing text of an input the editor cannot store.
class RecordInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString text() const { return QString::fromUtf8(what()); }
};

std::optional<double> optional_float_from_text(const QString& text, const QString& label);

}  // namespace kestrava::records
