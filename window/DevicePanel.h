#pragma once
// The simulated board under the editor: four output lamps, four input check
// boxes, the RX bit, the two ADC fields and the DAC field.
//
// The interpreter reads the inputs while the user changes them. Each check
// box and ADC field is mirrored, by its own change signal on the window
// thread, into state the interpreter thread can read at any moment without
// waiting for the window.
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
    // Creates Panel1, Panel2, Panel3, Panel4 and Panel7 on `form`.
    explicit DevicePanel(QWidget* form);

    // Window thread only.
    void show_outputs(unsigned mask);
    void set_output(int n, bool on); // lamp 1..4; others are ignored
    bool output_is_on(int n) const;  // lamp n shows its on picture
    void select_adc(int adc_select);
    void show_dac(int value);
    // Puts `trimmed` into the ADC field unless the user has changed the field
    // since `seen` was read from it.
    void put_back_adc_text(int adc_select, const std::string& seen, const std::string& trimmed);

    // Any thread.
    bool read_input(std::int8_t n) const;
    std::string adc_text(int adc_select) const;

    // The controls, with the names the board's documentation uses.
    QFrame* Panel1; // discrete outputs
    QFrame* Panel2; // discrete inputs
    QFrame* Panel3; // analog inputs
    QFrame* Panel4; // analog output
    QFrame* Panel7; // serial receive bit
    // Lamp n (1..4): its off picture below, its on picture above.
    std::array<QLabel*, 4> off_pictures{};
    std::array<QLabel*, 4> on_pictures{};
    // Input n (1..4): CheckBox8, CheckBox7, CheckBox6, CheckBox5.
    std::array<QCheckBox*, 4> inputs{};
    QCheckBox* CheckBox1; // "RX bit (126)"
    QLineEdit* Edit1;     // ADC2
    QLineEdit* Edit2;     // ADC1
    QLineEdit* Edit3;     // DAC

private:
    QLineEdit* adc_field(int adc_select) const { return adc_select != 0 ? Edit1 : Edit2; }

    std::array<std::atomic<bool>, 4> input_state_{};
    std::atomic<bool> rx_state_{false};
    mutable std::mutex adc_mutex_;
    std::string adc_text_[2]; // [0] ADC1 (Edit2), [1] ADC2 (Edit1), Latin-1
};

} // namespace orvale
