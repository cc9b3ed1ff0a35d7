/*
 * Builds the simulated board's five panels from child widgets at fixed pixel positions: four
 * lamps, four input boxes, two ADC fields, the DAC field and the RX box. Each lamp is a pair of
 * labels at one spot, the on picture over the off one, so showing a lamp means showing or hiding
 * pictures. Check box and ADC field signals copy their values into atomics or a mutex-guarded
 * string on the window thread. The read functions use only those copies, so they never touch a
 * widget.
 */
#include "DevicePanel.h"

#include "LampPictures.h"
#include "PanelFrame.h"
#include "WindowFonts.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace orvale {

namespace {

// adjustSize then sizes the label to the text it was given.
QLabel* make_label(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    // Up to the panel's inner edge, never over its border.
    fit_to_width(label, text, parent->width() - left - 2);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Starts at "0", 40 by 21 pixels, in bold 11-point sans with no text margins.
QLineEdit* make_field(QWidget* parent, int left, int top, QColor text_colour) {
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setGeometry(left, top, 40, 21);
    QFont bold = sans_font(11);
    bold.setBold(true);
    field->setFont(bold);
    field->setTextMargins(0, 0, 0, 0);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Text, text_colour);
    field->setPalette(colours);
    return field;
}

void paint_field(QLineEdit* field, QColor background, QColor text) {
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Text, text);
    field->setPalette(colours);
    field->update();
}

// Built from the byte count, so the result has the full length even when a byte is zero.
std::string latin1(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Lefts of lamp, box and number label n (1..4): numbered from the right.
constexpr int kColumnLeft[4] = {56, 40, 24, 8};

} // namespace

DevicePanel::DevicePanel(QWidget* form) {
    Panel1 = make_panel(form, 48, 196, 85, 53);
    Panel1->setToolTip(QStringLiteral("Discrete Outputs"));
    make_label(Panel1, QStringLiteral("Discrete Outputs"), 4, 4);
    const QPixmap off = lamp_off_picture();
    const QPixmap on = lamp_on_picture();
    for (int i = 0; i < 4; ++i) {
        // Created off first, so the on picture lies above it.
        for (auto* pictures : {&off_pictures, &on_pictures}) {
            auto* picture = new QLabel(Panel1);
            picture->setGeometry(kColumnLeft[i], 20, 16, 16);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            picture->setPixmap(pictures == &off_pictures ? off : on);
            (*pictures)[i] = picture;
        }
        make_label(Panel1, QString::number(i + 1), kColumnLeft[i] + 4, 36);
    }
    // Each column gets a fixed name for its off and on pictures.
    off_pictures[0]->setObjectName("Image9");
    on_pictures[0]->setObjectName("Image16");
    off_pictures[1]->setObjectName("Image13");
    on_pictures[1]->setObjectName("Image14");
    off_pictures[2]->setObjectName("Image15");
    on_pictures[2]->setObjectName("Image12");
    off_pictures[3]->setObjectName("Image11");
    on_pictures[3]->setObjectName("Image10");

    Panel2 = make_panel(form, 136, 196, 81, 53);
    Panel2->setToolTip(QStringLiteral("Discrete Inputs"));
    make_label(Panel2, QStringLiteral("Discrete Inputs"), 4, 4);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(Panel2);
        box->setGeometry(kColumnLeft[i], 20, 16, 16);
        // Columns 0..3 become CheckBox8, CheckBox7, CheckBox6 and CheckBox5.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(8 - i));
        QObject::connect(box, &QCheckBox::toggled,
                         [this, i](bool ticked) { input_state_[i].store(ticked); });
        inputs[i] = box;
        make_label(Panel2, QString::number(i + 1), kColumnLeft[i] + 4, 36);
    }

    Panel3 = make_panel(form, 220, 196, 97, 53);
    make_label(Panel3, QStringLiteral("ADC1"), 13, 4);
    make_label(Panel3, QStringLiteral("ADC2"), 57, 4);
    Edit2 = make_field(Panel3, 4, 20, Qt::blue);
    Edit1 = make_field(Panel3, 49, 20, Qt::blue);
    for (int channel = 0; channel < 2; ++channel) {
        QLineEdit* field = adc_field(channel);
        // Seeded with the field's initial "0", since textChanged has not fired yet.
        adc_text_[channel] = latin1(field->text());
        QObject::connect(field, &QLineEdit::textChanged, [this, channel](const QString& text) {
            std::lock_guard lock(adc_mutex_);
            adc_text_[channel] = latin1(text);
        });
    }

    // The DAC field is written by show_dac; its edits are not mirrored.
    Panel4 = make_panel(form, 320, 196, 57, 53);
    make_label(Panel4, QStringLiteral(" DAC "), 12, 4);
    Edit3 = make_field(Panel4, 8, 20, Qt::red);

    Panel7 = make_panel(form, 380, 196, 101, 53);
    CheckBox1 = new QCheckBox(QStringLiteral("RX bit (126)"), Panel7);
    CheckBox1->setGeometry(4, 4, 93, 16);
    QObject::connect(CheckBox1, &QCheckBox::toggled,
                     [this](bool ticked) { rx_state_.store(ticked); });
}

// Bit n-1 drives lamp n: mask 5 (binary 0101) lights lamps 1 and 3; higher bits are ignored.
void DevicePanel::show_outputs(unsigned mask) {
    for (int n = 1; n <= 4; ++n) {
        const bool on = (mask & (1u << (n - 1))) != 0;
        on_pictures[n - 1]->setVisible(on);
        off_pictures[n - 1]->setVisible(!on);
    }
}

// Lamp numbers outside 1..4 do nothing.
void DevicePanel::set_output(int n, bool on) {
    // The off picture stays visible beneath the on picture.
    if (n >= 1 && n <= 4) on_pictures[n - 1]->setVisible(on);
}

bool DevicePanel::output_is_on(int n) const {
    // isHidden reflects the picture's own setting, so the answer holds even before the panel is
    // shown.
    return n >= 1 && n <= 4 && !on_pictures[n - 1]->isHidden();
}

// Any nonzero selection picks ADC2 (Edit1); the selected field turns white with blue text, the
// other silver with grey.
void DevicePanel::select_adc(int adc_select) {
    const QColor white(255, 255, 255), blue(0, 0, 255);
    const QColor silver(192, 192, 192), grey(128, 128, 128);
    paint_field(adc_field(adc_select), white, blue);
    paint_field(adc_field(adc_select != 0 ? 0 : 1), silver, grey);
}

void DevicePanel::show_dac(int value) {
    // Right-aligned in five characters: 42 becomes "   42".
    Edit3->setText(QString::asprintf("%5d", value));
}

void DevicePanel::put_back_adc_text(int adc_select, const std::string& seen,
                                    const std::string& trimmed) {
    QLineEdit* field = adc_field(adc_select);
    // The field is compared as Latin-1, the same form adc_text hands out, so an unchanged field
    // matches seen.
    if (latin1(field->text()) == seen)
        field->setText(QString::fromLatin1(trimmed.data(), static_cast<qsizetype>(trimmed.size())));
}

bool DevicePanel::read_input(std::int8_t n) const {
    if (n >= 1 && n <= 4) return input_state_[n - 1].load();
    // The RX box answers to number 126; any other number reads false.
    if (n == 126) return rx_state_.load();
    return false;
}

std::string DevicePanel::adc_text(int adc_select) const {
    std::lock_guard lock(adc_mutex_);
    // Nonzero means ADC2, as in adc_field.
    return adc_text_[adc_select != 0 ? 1 : 0];
}

} // namespace orvale
