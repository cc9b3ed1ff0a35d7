#pragma once
// The input dialog: asks the user for a line (INPUT) or a single key
// (INPUT "$") on behalf of a running program.
#include "runcontrol/InterpreterMessage.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvale {

class InputDialog : public QDialog {
public:
    // How the dialog was closed.
    enum Answer { NoAnswer = 0, Answered = 1, Cancelled = 2 };

    explicit InputDialog(QWidget* parent = nullptr);

    // Asks for `request` (ReqLineInput or ReqKeyInput) with an empty field:
    // shows the dialog modally until a button or key closes it.
    int ask(int request);
    // Shows the dialog modally for the request set last.
    int showModal();
    int answer() const { return answer_; }
    void setAnswer(int result);
    int request() const { return request_; }
    void setRequest(int request) { request_ = request; }

    // The prompts of a key and of a line request.
    static QString keyPrompt();
    static QString linePrompt();

    // The typed line, or the pressed key.
    QString answerText() const;
    void setAnswerText(const QString& text);

    // What the buttons and keys do.
    void acceptAnswer() { setAnswer(Answered); }
    void stopAndExit() { setAnswer(Cancelled); }
    void keyTyped(unsigned char key);

    // The dialog's controls, for the widget tests.
    struct Controls {
        QLabel* promptLabel;
        QLineEdit* answerField;
        QPushButton* acceptButton;
        QPushButton* stopExitButton;
    };
    Controls controls() const {
        return {promptLabel_, answerField_, acceptButton_, stopExitButton_};
    }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void installKeyPreview();
    void prepareForRequest();
    bool previewKey(QKeyEvent* event);

    int request_ = 0; // ReqLineInput or ReqKeyInput
    QLabel* promptLabel_;
    QLineEdit* answerField_;      // the typed line, or the pressed key
    QPushButton* acceptButton_;   // "Acept Value"
    QPushButton* stopExitButton_; // "Stop && Exit"

    int answer_ = NoAnswer;
};

// The character a key event types, 0 when it types none: Ctrl+letter gives
// its control code, Enter 13, Escape 27.
int typed_character(const QKeyEvent* event);

} // namespace orvale
