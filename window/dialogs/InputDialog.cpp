/*
 * A modal dialog that asks the user, for a running program, for either a line of text or a single
 * key. `ask` sets the request and empties the field, and `showModal` resets `answer_` to NoAnswer
 * before running `exec`. `showEvent` then centres the dialog and `prepareForRequest` shows the
 * controls that request needs. Key presses reach `previewKey` in one of two ways: through the
 * event filter on the three child controls, or through `keyPressEvent` when the dialog itself has
 * focus. `previewKey` turns the press into a character for `keyTyped`, and an answer ends the
 * dialog through `setAnswer`.
 */
#include "dialogs/InputDialog.h"

#include "support/ScreenCentre.h"
#include "support/WindowFonts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvale {

// Enter, Escape, Backspace and Tab map to their ASCII codes. Ctrl+letter gives its control code,
// so Ctrl+C is Key_C - Key_A + 1 = 3, which a key request takes as "cancel".
int typed_character(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return 13;
    if (key == Qt::Key_Escape) return 27;
    if (key == Qt::Key_Backspace) return 8;
    if (key == Qt::Key_Tab) return 9;
    // This check comes before the event's text is read, so Ctrl+letter yields its control code
    // whatever text the event carries.
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event->text();
    if (text.isEmpty()) return 0;
    // Only the first UTF-16 unit is looked at. Anything above 0xFF returns 0, so `previewKey`
    // leaves that key to the focused control.
    const char16_t c = text.at(0).unicode();
    // Only what an 8-bit character can hold.
    return c <= 0xFF ? c : 0;
}

QString InputDialog::keyPrompt() {
    return QStringLiteral("INPUT \"$\" command: Press a key..(Ctrl+C to Exit)");
}

QString InputDialog::linePrompt() {
    return QStringLiteral("INPUT command: Enter value!");
}

InputDialog::InputDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Input"));
    // A dialog border without any border icons: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(sans_font(11));
    // The controls below are placed at fixed positions, so the dialog's size is fixed to match
    // them.
    setFixedSize(298, 83);

    promptLabel_ = new QLabel(this);
    promptLabel_->setGeometry(4, 16, 289, 13);
    promptLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    answerField_ = new QLineEdit(this);
    answerField_->setGeometry(8, 44, 109, 21);
    acceptButton_ = new QPushButton(QStringLiteral("Acept Value"), this);
    acceptButton_->setGeometry(128, 44, 75, 25);
    stopExitButton_ = new QPushButton(QStringLiteral("Stop && Exit"), this);
    stopExitButton_->setGeometry(208, 44, 75, 25);
    // Neither is a default button: Enter reaches keyTyped instead.
    for (QPushButton* button : {acceptButton_, stopExitButton_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Each prompt and caption shows whole in its control.
    fit_to_width(promptLabel_, {keyPrompt(), linePrompt()}, promptLabel_->width() - 2);
    for (QPushButton* button : {acceptButton_, stopExitButton_})
        fit_to_width(button, button->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                     button_text_room(button));
    setTabOrder(answerField_, acceptButton_);
    setTabOrder(acceptButton_, stopExitButton_);
    connect(acceptButton_, &QPushButton::clicked, this, [this] { acceptAnswer(); });
    connect(stopExitButton_, &QPushButton::clicked, this, [this] { stopAndExit(); });
    // This must run after the controls exist, since it installs a filter on each of them.
    installKeyPreview();
}

// A child control receives its own key presses before the dialog does. The filters route each
// press through `eventFilter` first, so Enter and the key request's keys are seen even while a
// control has focus.
void InputDialog::installKeyPreview() {
    // Key preview: the dialog sees every key before the focused control.
    for (QWidget* control :
         {static_cast<QWidget*>(answerField_), static_cast<QWidget*>(acceptButton_),
          static_cast<QWidget*>(stopExitButton_)})
        control->installEventFilter(this);
}

int InputDialog::ask(int request) {
    request_ = request;
    // Any text left from the previous request is cleared, so the dialog never opens pre-filled.
    answerField_->setMaxLength(79); // what the reply buffer holds
    answerField_->setText(QString());
    return showModal();
}

QString InputDialog::answerText() const {
    return answerField_->text();
}

void InputDialog::setAnswerText(const QString& text) {
    answerField_->setText(text);
}

// `answer_` is reset before `exec` so that `closeEvent` and `reject` can tell a dialog still
// waiting from one closing on an answer. The caller gets `answer_`, not the result of `exec`.
int InputDialog::showModal() {
    answer_ = InputDialog::NoAnswer;
    exec();
    return answer_;
}

// `answer_` is set before `done()`, so anything that runs while the dialog closes already sees an
// answer rather than NoAnswer.
void InputDialog::setAnswer(int result) {
    answer_ = result;
    done(result);
}

// The controls are set up again on every show, because `setRequest` can change the request between
// shows.
void InputDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    prepareForRequest();
}

void InputDialog::prepareForRequest() {
    // For a key request every control is hidden and the dialog takes focus itself, so its key
    // presses arrive at `keyPressEvent`.
    if (request_ == ReqKeyInput) {
        answerField_->hide();
        acceptButton_->hide();
        stopExitButton_->hide();
        promptLabel_->setText(keyPrompt());
        setFocus();
    } else {
        answerField_->show();
        promptLabel_->setText(linePrompt());
        acceptButton_->show();
        stopExitButton_->show();
        answerField_->setFocus();
    }
}

// In a key request, code 3 (Ctrl+C) cancels. Any other code is stored as one character in the
// hidden field, so `answerText()` returns it. In a line request only Enter (13) ends the dialog;
// other characters are left for the line edit.
void InputDialog::keyTyped(unsigned char key) {
    if (request_ == ReqKeyInput) {
        if (key == 3) {
            setAnswer(InputDialog::Cancelled);
        } else {
            answerField_->setText(QString(QChar(char16_t(key))));
            setAnswer(InputDialog::Answered);
        }
    } else if (key == 13) {
        setAnswer(InputDialog::Answered);
    }
}

// Returns true when the key was used up. Typing 'a' in a line request gives c = 97; `keyTyped`
// ignores it and false is returned, so the line edit receives the 'a'. In a key request, 'a' is
// answered and consumed.
bool InputDialog::previewKey(QKeyEvent* event) {
    const int c = typed_character(event);
    if (c == 0) return false;
    const bool key_request = request_ == ReqKeyInput;
    keyTyped(static_cast<unsigned char>(c));
    // A key request takes every character; a line request only Enter.
    return key_request || c == 13;
}

bool InputDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && previewKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void InputDialog::keyPressEvent(QKeyEvent* event) {
    // In a line request Escape gives 27, which `keyTyped` ignores, so it arrives here. In a key
    // request Escape is consumed as the answer 27.
    if (previewKey(event)) return;
    // Escape has no meaning of its own here: it must not close the dialog.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// The dialog closes with Stop & Exit only while no answer has been given and it is still on
// screen; a close that follows an answer keeps that answer.
void InputDialog::closeEvent(QCloseEvent* event) {
    // The window manager's close (Alt+F4: there is no close box) is
    // "Stop & Exit"; Escape still closes nothing.
    if (answer_ == InputDialog::NoAnswer && isVisible()) stopAndExit();
    event->accept();
}

// `QDialog`'s own rejection (for example on Escape) is ignored while no answer is set. Once an
// answer has been given, it passes through.
void InputDialog::reject() {
    if (answer_ != InputDialog::NoAnswer) QDialog::reject();
}

} // namespace orvale
