#include "WindowFonts.h"

#include <QStringList>

#include <initializer_list>

namespace orvale {

namespace {

QFont named_font(std::initializer_list<const char*> names, int pixel_height,
                 QFont::StyleHint hint) {
    QStringList families;
    for (const char* name : names) families.append(QString::fromLatin1(name));
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixel_height);
    return font;
}

} // namespace

QFont sans_font(int pixel_height) {
    // Nimbus Sans is as narrow as the bitmap face these layouts were drawn
    // for; DejaVu Sans is wider and comes second.
    return named_font({"MS Sans Serif", "Nimbus Sans", "Liberation Sans", "DejaVu Sans"},
                      pixel_height, QFont::SansSerif);
}

QFont fixedsys_font() {
    QFont font = named_font({"Fixedsys", "DejaVu Sans Mono", "Noto Sans Mono", "Nimbus Mono PS"},
                            11, QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont courier_font(int pixel_height) {
    QFont font = named_font({"Courier New", "Liberation Mono", "DejaVu Sans Mono", "Nimbus Mono PS"},
                            pixel_height, QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont comic_font(int pixel_height) {
    return named_font({"Comic Sans MS", "Z003", "DejaVu Sans"}, pixel_height, QFont::Cursive);
}

} // namespace orvale
