#pragma once
// The input dialog: asks the user for a line (INPUT) or a single key
// (INPUT "$") on behalf of a running program.
#include "runcontrol/InterpreterMessage.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvale {

// Modal results.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TInputForm : public QDialog {
public:
    explicit TInputForm(QWidget* parent = nullptr);

    // Shows the dialog modally until a button or key closes it.
    int ShowModal();
    int ModalResult() const { return modal_result_; }
    void setModalResult(int result);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormKeyPress(unsigned char key);
    void Button1Click() { setModalResult(mrOk); }
    void Button2Click() { setModalResult(mrCancel); }

    // Set by the window before it shows the dialog: ReqLineInput or ReqKeyInput.
    int pending_input_kind = 0;

    QLabel* Label1;       // the prompt
    QLineEdit* Edit1;     // the typed line, or the pressed key
    QPushButton* Button1; // "Acept Value"
    QPushButton* Button2; // "Stop && Exit"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool keyPreview(QKeyEvent* event);

    int modal_result_ = mrNone;
};

// The character a key event types, 0 when it types none: Ctrl+letter gives
// its control code, Enter 13, Escape 27.
int typed_character(const QKeyEvent* event);

} // namespace orvale

extern orvale::TInputForm* InputForm;
