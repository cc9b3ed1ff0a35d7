/*
 * Shows a modal dialog that gets either a typed line or a single key for a running program, as
 * chosen by pending_input_kind before it is shown. Keys on the edit and the buttons pass through
 * keyPreview, which turns them into a character with typed_character and hands it to FormKeyPress.
 * A key request ends on any character (Ctrl+C cancels), while a line request ends on Enter.
 * ShowModal clears the result and runs exec. setModalResult stores the result and closes the
 * dialog; closeEvent and reject refuse to close while the result is still mrNone.
 */
#include "Inputfrm.h"

#include "WindowFonts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

orvale::TInputForm* InputForm = nullptr;

namespace orvale {

int typed_character(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return 13;
    if (key == Qt::Key_Escape) return 27;
    if (key == Qt::Key_Backspace) return 8;
    if (key == Qt::Key_Tab) return 9;
    // Checked before the event's text, so the code comes from the key alone: Ctrl+C gives Key_C -
    // Key_A + 1 = 3, which a key request takes as cancel.
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event->text();
    if (text.isEmpty()) return 0;
    // Only the first UTF-16 unit of the text counts.
    const char16_t c = text.at(0).unicode();
    // Only what an 8-bit character can hold.
    return c <= 0xFF ? c : 0;
}

TInputForm::TInputForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Input"));
    // A dialog border without any border icons: no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(sans_font(11));
    // The children below are placed at fixed pixel positions inside this size.
    setFixedSize(298, 83);

    Label1 = new QLabel(this);
    Label1->setGeometry(4, 16, 289, 13);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(8, 44, 109, 21);
    Button1 = new QPushButton(QStringLiteral("Acept Value"), this);
    Button1->setGeometry(128, 44, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Stop && Exit"), this);
    Button2->setGeometry(208, 44, 75, 25);
    // Neither is a default button: Enter reaches FormKeyPress instead.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // It runs after the children exist, since it installs the filter on each of them.
    FormCreate();
}

void TInputForm::FormCreate() {
    // Key preview: the dialog sees every key before the focused control.
    for (QWidget* control : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Button1),
                             static_cast<QWidget*>(Button2)})
        control->installEventFilter(this);
}

int TInputForm::ShowModal() {
    // Cleared so that a result from an earlier showing neither lets the dialog close nor gets
    // returned again.
    modal_result_ = mrNone;
    exec();
    return modal_result_;
}

void TInputForm::setModalResult(int result) {
    // Stored before done() ends exec, so ShowModal returns this value.
    modal_result_ = result;
    done(result);
}

void TInputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        // Centred on the screen's available area each time the dialog shows.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TInputForm::FormShow() {
    if (pending_input_kind == ReqKeyInput) {
        Edit1->hide();
        Button1->hide();
        Button2->hide();
        Label1->setText(QStringLiteral("INPUT \"$\" command: Press a key..(Ctrl+C to Exit)"));
        // With every control hidden, the dialog itself holds the focus so keyPressEvent receives
        // the key.
        setFocus();
    } else {
        Edit1->show();
        Label1->setText(QStringLiteral("INPUT command: Enter value!"));
        Button1->show();
        Button2->show();
        Edit1->setFocus();
    }
}

void TInputForm::FormKeyPress(unsigned char key) {
    if (pending_input_kind == ReqKeyInput) {
        if (key == 3) {
            setModalResult(mrCancel);
        } else {
            // The pressed key is left in Edit1 as text for whoever reads the dialog afterwards.
            Edit1->setText(QString(QChar(char16_t(key))));
            setModalResult(mrOk);
        }
    } else if (key == 13) {
        setModalResult(mrOk);
    }
}

bool TInputForm::keyPreview(QKeyEvent* event) {
    const int c = typed_character(event);
    // Keys that type nothing, such as arrows, reach the focused control unchanged.
    if (c == 0) return false;
    const bool key_request = pending_input_kind == ReqKeyInput;
    FormKeyPress(static_cast<unsigned char>(c));
    // A key request takes every character; a line request only Enter.
    return key_request || c == 13;
}

bool TInputForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && keyPreview(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TInputForm::keyPressEvent(QKeyEvent* event) {
    if (keyPreview(event)) return;
    // Escape has no meaning of its own here: it must not close the dialog.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TInputForm::closeEvent(QCloseEvent* event) {
    // Only a result closes the dialog, never the window manager.
    if (modal_result_ == mrNone)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TInputForm::reject() {
    // A reject before any result is set, such as Escape reaching QDialog, is dropped.
    if (modal_result_ != mrNone) QDialog::reject();
}

} // namespace orvale
