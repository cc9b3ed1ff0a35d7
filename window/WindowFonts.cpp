/*
 * Turns each font name the forms ask for into a QFont with a list of fallback families and a fixed
 * pixel height. The forms call the named helpers, and fit_to_width shrinks a control's current
 * font when its text would overrun the room the layout gives it.
 */
#include "WindowFonts.h"

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

#include <initializer_list>

namespace orvale {

namespace {

// Qt tries the families in the order given. The style hint steers its own choice when none of them
// is installed. A pixel size, not a point size, keeps the height the same on any dpi.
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

// Asking for a fixed pitch helps Qt pick a monospaced face when Fixedsys itself is absent.
QFont fixedsys_font() {
    QFont font = named_font({"Fixedsys", "DejaVu Sans Mono", "Noto Sans Mono", "Nimbus Mono PS"},
                            11, QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont courier_font(int pixel_height) {
    QFont font =
        named_font({"Courier New", "Liberation Mono", "DejaVu Sans Mono", "Nimbus Mono PS"},
                   pixel_height, QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont comic_font(int pixel_height) {
    return named_font({"Comic Sans MS", "DejaVu Sans"}, pixel_height, QFont::SansSerif);
}

// Tries letter spacings of 0, -0.25, -0.5, -0.75 and -1.0 pixels and applies the first one at
// which the text fits, leaving the family and size alone.
void fit_to_width(QWidget* control, const QString& text, int width) {
    QFont font = control->font();
    // Tighter letters first; a narrow face only if that is not enough.
    for (qreal spacing = 0; spacing >= -1.0; spacing -= 0.25) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) {
            control->setFont(font);
            return;
        }
    }
    // The narrow font is built afresh at the same pixel size. It keeps only the boldness of the
    // old font, its spacing returns to normal, and it is set without checking that the text now
    // fits.
    QFont narrow = named_font({"Nimbus Sans Narrow", "DejaVu Sans Condensed", "DejaVu Sans"},
                              font.pixelSize(), QFont::SansSerif);
    narrow.setBold(font.bold());
    control->setFont(narrow);
}

} // namespace orvale
