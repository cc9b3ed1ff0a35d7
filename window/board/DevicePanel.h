#pragma once
// The simulated board under the editor: four output lamps, four input check
// boxes, the RX bit, the two ADC fields and the DAC field.
//
// The interpreter reads the inputBoxes_ while the user changes them. Each check
// box and ADC field is mirrored, by its own change signal on the window
// thread, into state the interpreter thread can read at any moment without
// waiting for the window.
#include <QPalette>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace orvale {

class DevicePanel {
public:
    // Creates the board's panels on `client`: outputs, inputs, ADC, DAC, RX.
    explicit DevicePanel(QWidget* client);

    // Window thread only.
    void showOutputs(unsigned mask);
    void setOutput(int n, bool on); // lamp 1..4; others are ignored
    bool outputIsOn(int n) const;   // lamp n shows its on picture
    void selectAdc(int adc_select);
    // The selection the fields show: -1 none yet (as at the start), 0 ADC1,
    // 1 ADC2; showAdcSelection puts one back (a moment of the past).
    int adcSelectionShown() const { return adcShown_; }
    void showAdcSelection(int shown);
    void showDac(int value);
    QString dacText() const;
    void clearRxBit();
    void setRxBit(bool on);
    // Puts `trimmed` into the ADC field unless the user has changed the field
    // since `seen` was read from it.
    void putBackAdcText(int adc_select, const std::string& seen, const std::string& trimmed);

    // Any thread.
    bool readInput(std::int8_t n) const;
    std::string adcText(int adc_select) const;

    // The board's controls, for the widget tests. Lamp n (1..4) is index
    // n - 1; input n (1..4) likewise.
    struct Controls {
        QFrame* outputsPanel;
        QFrame* inputsPanel;
        QFrame* adcPanel;
        QFrame* dacPanel;
        QFrame* rxPanel;
        std::array<QLabel*, 4> offPictures;
        std::array<QLabel*, 4> onPictures;
        std::array<QCheckBox*, 4> inputBoxes;
        QCheckBox* rxBox;
        QLineEdit* adc1Field;
        QLineEdit* adc2Field;
        QLineEdit* dacField;
    };
    Controls controls() const {
        return {outputsPanel_, inputsPanel_, adcPanel_, dacPanel_,  rxPanel_,   offPictures_,
                onPictures_,   inputBoxes_,  rxBox_,    adc1Field_, adc2Field_, dacField_};
    }

private:
    int adcShown_ = -1;
    QPalette adcStartColours_;

    QFrame* outputsPanel_; // discrete outputs
    QFrame* inputsPanel_;  // discrete inputs
    QFrame* adcPanel_;     // analog inputs
    QFrame* dacPanel_;     // analog output
    QFrame* rxPanel_;      // serial receive bit
    // Lamp n (1..4): its off picture below, its on picture above.
    std::array<QLabel*, 4> offPictures_{};
    std::array<QLabel*, 4> onPictures_{};
    // Input n (1..4), numbered from the right.
    std::array<QCheckBox*, 4> inputBoxes_{};
    QCheckBox* rxBox_; // "RX bit (126)"
    QLineEdit* adc1Field_;
    QLineEdit* adc2Field_;
    QLineEdit* dacField_;

    QLineEdit* adcField(int adc_select) const { return adc_select != 0 ? adc2Field_ : adc1Field_; }

    std::array<std::atomic<bool>, 4> inputStates_{};
    std::atomic<bool> rxState_{false};
    mutable std::mutex adcMutex_;
    std::string adcTexts_[2]; // [0] ADC1 (adc1Field_), [1] ADC2 (adc2Field_), Latin-1
};

} // namespace orvale
