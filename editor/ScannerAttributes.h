#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvale {

// An RGB colour. An empty TColor (clNone) means "no colour of its own": the
// editor's own foreground or background shows through.
struct TRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(TRgb, TRgb) = default;
};
using TColor = std::optional<TRgb>;
inline constexpr TColor clNone = std::nullopt;

// Font style flags; a TFontStyles value is a set of them.
enum TFontStyle : unsigned { fsBold = 1u << 0, fsItalic = 1u << 1 };
using TFontStyles = unsigned;

// How one kind of token is drawn.
struct ScannerAttributes {
    ScannerAttributes(std::string name, TFontStyles style) : Name(std::move(name)), Style(style) {}

    std::string Name;
    TColor Foreground = clNone;
    TColor Background = clNone;
    TFontStyles Style = 0;
};

} // namespace orvale
