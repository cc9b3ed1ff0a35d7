// The main window's run commands (Run, Step, Stop, Reset), the editor's key
// handler, closing, and the window side of the interpreter's messages.
#include "ConsoleView.h"
#include "Inputfrm.h"
#include "StatusBar.h"
#include "ThreadAnnotations.h"
#include "Unit1.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>

#include <chrono>
#include <thread>

namespace orvale {

bool TMainForm::event(QEvent* event) {
    // Before the type is read: the interpreter thread wrote the whole event.
    mark_received(event);
    if (event->type() == static_cast<QEvent::Type>(WM_INTERPRETER)) {
        WMInterpreter(*static_cast<TMessage*>(event));
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::Sleep(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        window_thread_.serve();
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= decltype(left)::zero()) return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(2)));
    }
}

void TMainForm::WMInterpreter(const TMessage& message) {
    // A message of a run that a command has already ended is stale.
    if (!run_control_->accepts(message.run)) return;
    switch (message.WParam) {
    case ReqLineInput:
    case ReqKeyInput: {
        if (InputForm == nullptr || run_control_->end_requested()) {
            // The run is to end: nothing to ask the user; it ends at its
            // next pause point.
            if (InputForm != nullptr) InputForm->Edit1->setText(QStringLiteral("0"));
            run_control_->input_answered();
            return;
        }
        InputForm->pending_input_kind = message.WParam;
        InputForm->Edit1->setMaxLength(79); // what the reply buffer holds
        InputForm->Edit1->setText(QString());
        int result;
        do {
            result = InputForm->ShowModal();
        } while (result == mrOk && InputForm->Edit1->text().isEmpty());
        if (result == mrOk) {
            if (message.WParam == ReqLineInput) {
                const QByteArray echo = InputForm->Edit1->text().toLatin1() + "\r\n";
                console_model_.console_write(echo.constData());
            }
            run_control_->input_answered();
        } else {
            // Cancelled, or the dialog was closed with the window.
            InputForm->Edit1->setText(QStringLiteral("0"));
            run_control_->input_cancelled();
        }
        break;
    }
    case ReqFinished:
        interp_->RunState.store(rsIdle);
        save_and_reload();
        break;
    case ReqError:
        show_last_error();
        break;
    default:
        break; // not ours
    }
}

void TMainForm::show_last_error() {
    const int code = interp_->LastError.load();
    if (code == -1) {
        StatusBar1->setPanelText(2, QString());
        debug_->errorCleared();
        return;
    }
    char text[160];
    format_error_text(text, sizeof text, code, interp_->ErrorLine.load());
    StatusBar1->setPanelText(2, QString::fromLatin1(text));
    debug_->errorShown(interp_->ErrorLine.load() - 1, QString::fromLatin1(text));
    interp_->RunState.store(rsReset);
}

void TMainForm::show_current_line(int line_index) {
    // The editor holds the text the run was loaded from; its own line starts
    // are right whatever line ends the file has.
    long position = SynEdit1->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                            static_cast<unsigned long>(line_index));
    if (position < 0) position = SynEdit1->length();
    select_range(SynEdit1, position, 1);
    debug_->currentLineShown(line_index);
}

void TMainForm::run_or_step(TRunState next) {
    debug_->leavingPause();
    interp_->LastError.store(-1);
    show_last_error();
    Console->setFocus();
    if (file_name_.isEmpty() && SaveDialog1.Execute(this)) {
        save_editor_to(SaveDialog1.FileName);
        setFileName(SaveDialog1.FileName);
        if (next == rsStepRequest) set_title();
    }
    if (run_control_->state() == rsModified) save_and_reload();
    switch (run_control_->state()) {
    case rsReset:
        setSelectionMode(smLine);
        run_control_->start_run(next);
        break;
    case rsStopped:
        if (!run_control_->paused()) {
            // No paused run (Stop's end request ended it): a fresh run from
            // the reloaded file.
            load_program_file();
            interp_->RunState.store(rsReset);
            setSelectionMode(smLine);
            run_control_->start_run(next);
            break;
        }
        setSelectionMode(smLine);
        run_control_->request(next);
        break;
    default:
        break;
    }
}

void TMainForm::SpeedButton2Click() {
    run_or_step(rsRunning);
}

void TMainForm::SpeedButton4Click() {
    run_or_step(rsStepRequest);
}

void TMainForm::SpeedButton3Click() {
    if (run_control_->state() != rsRunning) return;
    run_control_->request(rsStopRequest);
    Sleep(500);
    run_control_->end_unless_stopped();
}

void TMainForm::SpeedButton1Click() {
    const TRunState state = run_control_->state();
    if (state != rsStopped && state != rsModified) return;
    run_control_->request(rsResetRequest);
    Sleep(100);
    save_editor_to(file_name_);
    Sleep(50);
    load_program_file();
    interp_->RunState.store(rsReset);
}

void TMainForm::SynEdit1KeyDown(int, Qt::KeyboardModifiers) {
    if (run_control_->state() == rsModified) return;
    interp_->LastError.store(-1);
    show_last_error();
    setSelectionMode(smNormal);
    run_control_->request(rsModified);
}

bool TMainForm::FormClose() {
    if (closed_) return true;
    if (!ask_to_keep_changes()) return false;
    closed_ = true;
    // An input dialog still open goes with the window, as a cancel.
    if (InputForm != nullptr && InputForm->isVisible()) InputForm->setModalResult(mrCancel);
    interp_->RunState.store(rsResetRequest);
    ResumeEvent.set();
    InputDoneEvent.set();
    MonitorQuitEvent.set();
    run_control_->request(rsResetRequest); // also cuts a DELAY short
    Sleep(1000);
    // Whatever is still running ends now: the window goes away next.
    run_control_->shut_down();
    return true;
}

} // namespace orvale
