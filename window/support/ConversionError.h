#pragma once
// The error of the string-to-integer conversion, raised in a window handler
// and shown by the application's error box.
#include <stdexcept>
#include <string>

namespace orvale {

class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvale
