#pragma once
// The fonts the forms were drawn with, by their Windows names. Each comes
// from a fixed, ordered list of faces the package depends on (Liberation's
// metric-compatible ones first), never from the desktop's substitutions for
// the Windows names; the pixel heights stay as asked, whatever the screen's dpi.
#include <QFont>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace orvale {

QFont sans_font(int pixel_height = 11); // "MS Sans Serif": Liberation Sans
QFont fixedsys_font();                  // "Fixedsys", height 11: DejaVu Sans Mono
QFont courier_font(int pixel_height);   // "Courier New": Liberation Mono
QFont comic_font(int pixel_height);     // "Comic Sans MS": DejaVu Sans

// The pixels `text` takes in `font`, overhangs of italic letters included.
int text_width(const QFont& font, const QString& text);

// Narrows the control's font just enough for each of `texts` to fit `width`
// pixels: the layouts leave little room, and the stand-in faces run wider.
// Tighter letters first, then the face condensed, then a pixel less at a time.
void fit_to_width(QWidget* control, const QStringList& texts, int width);
QFont fitted_font(const QFont& asked, const QStringList& texts, int width);
inline void fit_to_width(QWidget* control, const QString& text, int width) {
    fit_to_width(control, QStringList{text}, width);
}

// The widest text of a 16-bit value in `font`: a minus and five of its
// widest digit.
QString widest_value_text(const QFont& font);

// The room a line edit gives its text in `font` before it scrolls: its
// width less the frame, the margins it keeps on either side and the caret.
int line_edit_text_room(const QLineEdit* field, const QFont& font);

// The room a push button's or a check box's caption has.
int button_text_room(const QWidget* button);

// Narrows a value field's font until any 16-bit value shows whole.
void fit_value_field(QLineEdit* field);

} // namespace orvale
