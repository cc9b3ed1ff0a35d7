/*
 * Builds the simulated board's five panels on the client widget and keeps them in step with two
 * threads. Each lamp is a pair of stacked pictures whose top one is shown or hidden. The input
 * boxes, the RX box and the ADC fields each push their changes, by a signal on the window thread,
 * into atomics or mutex-guarded strings. That is why readInput and adcText can answer on the
 * interpreter thread while the other methods touch widgets and stay on the window thread.
 */
#include "board/DevicePanel.h"

#include "board/LampPictures.h"
#include "support/PanelFrame.h"
#include "support/WindowFonts.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace orvale {

namespace {

// The width given to fit_to_width runs from the label's left to 3 pixels short of the parent's
// right edge.
QLabel* make_label(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    // Up to the panel's inner edge with a gap, never over its border.
    fit_to_width(label, text, parent->width() - left - 3);
    label->move(left, top);
    label->adjustSize();
    // Wide enough for the letters' ink too, not only their advance.
    label->resize(std::max(label->width(), text_width(label->font(), text)), label->height());
    return label;
}

// Every field is 40 by 21 pixels with a bold 11-pixel font. The colour given becomes its text
// colour, so the ADC fields are blue and the DAC field is red.
QLineEdit* make_field(QWidget* parent, int left, int top, QColor text_colour) {
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setGeometry(left, top, 40, 21);
    QFont bold = sans_font(11);
    bold.setBold(true);
    field->setFont(bold);
    // QLineEdit keeps two blank pixels either side of its text; a 40-pixel
    // field needs one of them for a six-character value. Then any value
    // from -32768 to 32767 shows whole, sign included.
    field->setTextMargins(-1, 0, -1, 0);
    fit_value_field(field);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Text, text_colour);
    field->setPalette(colours);
    return field;
}

// Sets both the background and the text colour, then repaints the field at once.
void paint_field(QLineEdit* field, QColor background, QColor text) {
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Text, text);
    field->setPalette(colours);
    field->update();
}

// The length is passed explicitly, so every byte of the Latin-1 conversion is kept.
std::string latin1(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Lefts of lamp, box and number label n (1..4): numbered from the right.
constexpr int kColumnLeft[4] = {56, 40, 24, 8};

} // namespace

DevicePanel::DevicePanel(QWidget* client) {
    // Outputs panel: four lamp pictures in a row, with their numbers underneath.
    outputsPanel_ = make_panel(client, 48, 196, 85, 53);
    outputsPanel_->setToolTip(QStringLiteral("Discrete Outputs"));
    make_label(outputsPanel_, QStringLiteral("Discrete Outputs"), 4, 4);
    const QPixmap off = lamp_off_picture();
    const QPixmap on = lamp_on_picture();
    for (int i = 0; i < 4; ++i) {
        // Created off first, so the on picture lies above it.
        for (auto* pictures : {&offPictures_, &onPictures_}) {
            auto* picture = new QLabel(outputsPanel_);
            picture->setGeometry(kColumnLeft[i], 20, 16, 16);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            picture->setPixmap(pictures == &offPictures_ ? off : on);
            (*pictures)[i] = picture;
        }
        make_label(outputsPanel_, QString::number(i + 1), kColumnLeft[i] + 4, 36);
    }
    // Object names run from lamp1Off to lamp4On, numbered by lamp rather than by index.
    for (int i = 0; i < 4; ++i) {
        offPictures_[i]->setObjectName(QStringLiteral("lamp%1Off").arg(i + 1));
        onPictures_[i]->setObjectName(QStringLiteral("lamp%1On").arg(i + 1));
    }

    inputsPanel_ = make_panel(client, 136, 196, 81, 53);
    inputsPanel_->setToolTip(QStringLiteral("Discrete Inputs"));
    make_label(inputsPanel_, QStringLiteral("Discrete Inputs"), 4, 4);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(inputsPanel_);
        box->setGeometry(kColumnLeft[i], 20, 16, 16);
        box->setObjectName(QStringLiteral("input%1").arg(i + 1));
        // The atomics start false, matching an unticked box, so readInput is right before any
        // toggle.
        QObject::connect(box, &QCheckBox::toggled,
                         [this, i](bool ticked) { inputStates_[i].store(ticked); });
        inputBoxes_[i] = box;
        make_label(inputsPanel_, QString::number(i + 1), kColumnLeft[i] + 4, 36);
    }

    adcPanel_ = make_panel(client, 220, 196, 97, 53);
    make_label(adcPanel_, QStringLiteral("ADC1"), 13, 4);
    make_label(adcPanel_, QStringLiteral("ADC2"), 57, 4);
    adc1Field_ = make_field(adcPanel_, 4, 20, Qt::blue);
    adc2Field_ = make_field(adcPanel_, 49, 20, Qt::blue);
    // The palette is taken before either field has been selected, so showAdcSelection(-1) can
    // return both fields to this starting look.
    adcStartColours_ = adc1Field_->palette();
    for (int channel = 0; channel < 2; ++channel) {
        QLineEdit* field = adcField(channel);
        // The mirror is seeded with the field's starting text "0" before the signal is connected,
        // so adcText has a value before any edit.
        adcTexts_[channel] = latin1(field->text());
        // textChanged also fires when the text is set by code, so putBackAdcText keeps the mirror
        // current as well. The lock stops adcText from reading a string while it is being
        // replaced.
        QObject::connect(field, &QLineEdit::textChanged, [this, channel](const QString& text) {
            std::lock_guard lock(adcMutex_);
            adcTexts_[channel] = latin1(text);
        });
    }

    dacPanel_ = make_panel(client, 320, 196, 57, 53);
    make_label(dacPanel_, QStringLiteral(" DAC "), 12, 4);
    dacField_ = make_field(dacPanel_, 8, 20, Qt::red);

    rxPanel_ = make_panel(client, 380, 196, 101, 53);
    rxBox_ = new QCheckBox(QStringLiteral("RX bit (126)"), rxPanel_);
    rxBox_->setGeometry(4, 4, 93, 16);
    fit_to_width(rxBox_, rxBox_->text(), button_text_room(rxBox_));
    // rxState_ is what readInput returns for input 126.
    QObject::connect(rxBox_, &QCheckBox::toggled, [this](bool ticked) { rxState_.store(ticked); });
}

// Bit n - 1 of the mask turns lamp n on. For mask 5 (binary 0101), lamps 1 and 3 are on and lamps
// 2 and 4 are off.
void DevicePanel::showOutputs(unsigned mask) {
    // As setOutput: the off picture stays visible beneath, so that a later
    // setOutput(n, false) shows it again.
    for (int n = 1; n <= 4; ++n) {
        offPictures_[n - 1]->setVisible(true);
        onPictures_[n - 1]->setVisible((mask & (1u << (n - 1))) != 0);
    }
}

void DevicePanel::setOutput(int n, bool on) {
    // The off picture stays visible beneath the on picture.
    if (n >= 1 && n <= 4) onPictures_[n - 1]->setVisible(on);
}

// isHidden reports only an explicit hide, so the answer is right even before the window is first
// shown, when isVisible would be false.
bool DevicePanel::outputIsOn(int n) const {
    return n >= 1 && n <= 4 && !onPictures_[n - 1]->isHidden();
}

// A shown value of 0 or more goes through selectAdc, which makes any nonzero value into ADC2.
void DevicePanel::showAdcSelection(int shown) {
    if (shown >= 0) {
        selectAdc(shown);
        return;
    }
    // Neither field selected, as the fields start.
    adc1Field_->setPalette(adcStartColours_);
    adc2Field_->setPalette(adcStartColours_);
    adcShown_ = -1;
}

// The chosen field becomes white with blue text and the other turns silver with grey text. Any
// nonzero adc_select chooses ADC2.
void DevicePanel::selectAdc(int adc_select) {
    adcShown_ = adc_select != 0 ? 1 : 0;
    const QColor white(255, 255, 255), blue(0, 0, 255);
    const QColor silver(192, 192, 192), grey(128, 128, 128);
    paint_field(adcField(adc_select), white, blue);
    paint_field(adcField(adc_select != 0 ? 0 : 1), silver, grey);
}

// Right-aligned in five columns, so 42 shows as "   42". A six-character value such as -32768 gets
// no padding.
void DevicePanel::showDac(int value) {
    dacField_->setText(QString::asprintf("%5d", value));
}

QString DevicePanel::dacText() const {
    return dacField_->text();
}

void DevicePanel::clearRxBit() {
    rxBox_->setChecked(false);
}

void DevicePanel::setRxBit(bool on) {
    rxBox_->setChecked(on);
}

// If the field no longer holds `seen`, the user has typed since it was read and their text is left
// alone. The setText below updates the mirror through textChanged.
void DevicePanel::putBackAdcText(int adc_select, const std::string& seen,
                                 const std::string& trimmed) {
    QLineEdit* field = adcField(adc_select);
    if (latin1(field->text()) == seen)
        field->setText(QString::fromLatin1(trimmed.data(), static_cast<qsizetype>(trimmed.size())));
}

// Inputs 1 to 4 and 126 (the RX bit) are the only inputs; any other number reads as off.
bool DevicePanel::readInput(std::int8_t n) const {
    if (n >= 1 && n <= 4) return inputStates_[n - 1].load();
    if (n == 126) return rxState_.load();
    return false;
}

// Returns a copy taken under the lock, so the caller's string stays intact if the field changes
// later. Any nonzero adc_select means ADC2.
std::string DevicePanel::adcText(int adc_select) const {
    std::lock_guard lock(adcMutex_);
    return adcTexts_[adc_select != 0 ? 1 : 0];
}

} // namespace orvale
