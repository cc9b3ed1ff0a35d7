#include "support/WindowFonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QCheckBox>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvale {

namespace {

// The faces the window draws with, each an ordered list of families from the
// fonts the package depends on: fonts-liberation2 (or fonts-liberation) and
// fonts-dejavu-core. The forms were drawn for Windows faces; Liberation's are
// metric-compatible with them, so lines and captions keep their designed
// sizes. The Windows names themselves are never asked for: a desktop's font
// rules resolve them to whatever it has installed (with fonts-urw-base35 and
// without Liberation, "Courier New" becomes Nimbus Mono PS, and the editor's
// lines stand 20 pixels apart instead of 14).
const QStringList kMonoFaces{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
const QStringList kSansFaces{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
// The gutter's and the console's face, for the bitmap "Fixedsys": the one
// they have always had, its digits and zero clear at 11 pixels.
const QStringList kTerminalFaces{QStringLiteral("DejaVu Sans Mono"),
                                 QStringLiteral("Liberation Mono")};
const QStringList kTitleFaces{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};

// The first of `faces` that is installed, named alone: the editor widget
// passes on only a font's first family, by name, and a name that is not
// installed would go through the desktop's substitutions again.
QString installed_face(const QStringList& faces) {
    for (const QString& face : faces)
        if (QFontDatabase::hasFamily(face)) return face;
    return faces.last(); // none of the package's fonts: the style hint decides
}

QFont face_font(const QStringList& faces, int pixel_height, QFont::StyleHint hint) {
    QFont font(installed_face(faces));
    font.setStyleHint(hint);
    font.setPixelSize(pixel_height);
    return font;
}

} // namespace

QFont sans_font(int pixel_height) {
    return face_font(kSansFaces, pixel_height, QFont::SansSerif);
}

QFont fixedsys_font() {
    QFont font = face_font(kTerminalFaces, 11, QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont courier_font(int pixel_height) {
    QFont font = face_font(kMonoFaces, pixel_height, QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont comic_font(int pixel_height) {
    // No face in the distribution is metric-compatible with the About box's
    // hand-lettered one: its title keeps the wider DejaVu Sans it always had.
    return face_font(kTitleFaces, pixel_height, QFont::SansSerif);
}

int text_width(const QFont& font, const QString& text) {
    // Laid out text takes fractional pixels: round up, and keep one more so
    // that a view that elides at the exact width never does.
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.boundingRect(text);
    return static_cast<int>(
               std::ceil(std::max({metrics.horizontalAdvance(text), ink.right(), ink.width()}))) +
           1;
}

// The asked font if `fits` takes it; else the first that fits of the asked
// face and a condensed one, each with its letters drawn closer, a pixel
// smaller at a time (at most four); else the smallest tried.
static QFont narrowest_fitting(const QFont& asked, const std::function<bool(const QFont&)>& fits) {
    if (fits(asked)) return asked;
    const int pixels = asked.pixelSize() > 0 ? asked.pixelSize() : 11;
    // The dialog face, condensed by the renderer: Liberation Sans Narrow
    // comes with fonts-liberation only, and either set must give the same.
    QFont narrow = sans_font(pixels);
    narrow.setBold(asked.bold());
    narrow.setItalic(asked.italic());
    narrow.setStretch(QFont::Condensed);
    QFont chosen = asked;
    for (int size = pixels; size >= std::max(6, pixels - 4); --size) {
        for (QFont font : {asked, narrow}) {
            font.setPixelSize(size);
            for (qreal spacing = 0; spacing >= -1.0; spacing -= 0.25) {
                font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
                chosen = font;
                if (fits(font)) return font;
            }
        }
    }
    return chosen;
}

QFont fitted_font(const QFont& asked, const QStringList& texts, int width) {
    auto fits = [&](const QFont& font) {
        for (const QString& text : texts)
            if (text_width(font, text) > width) return false;
        return true;
    };
    return narrowest_fitting(asked, fits);
}

void fit_to_width(QWidget* control, const QStringList& texts, int width) {
    const QFont font = fitted_font(control->font(), texts, width);
    if (font != control->font()) control->setFont(font);
}

QString widest_value_text(const QFont& font) {
    const QFontMetrics metrics(font);
    QChar widest = u'0';
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    return QStringLiteral("-") + QString(5, widest);
}

int line_edit_text_room(const QLineEdit* field, const QFont& font) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    // As QLineEdit places its text: two pixels of margin on either side, and
    // one for the caret after the text.
    (void)font;
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
}

int button_text_room(const QWidget* button) {
    const QStyle* style = button->style();
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<const QCheckBox*>(button) != nullptr)
        return button->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, &option, button) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, button) - 1;
    option.rect = button->rect();
    const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return contents.width() - 2;
}

void fit_value_field(QLineEdit* field) {
    const QFont asked = field->font();
    auto fits = [&](const QFont& font) {
        return std::ceil(QFontMetricsF(font).horizontalAdvance(widest_value_text(font))) <=
               line_edit_text_room(field, font);
    };
    const QFont font = narrowest_fitting(asked, fits);
    if (font != asked) field->setFont(font);
}

} // namespace orvale
