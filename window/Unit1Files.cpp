// The main window's file commands (New, Open, Save, Save as, Exit) and the
// two routines the run commands rely on: load_program_file and
// save_and_reload.
#include "ConsoleView.h"
#include "Unit1.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QMessageBox>

namespace orvale {

QByteArray TMainForm::editorBytes() const {
    // Scintilla holds the text as bytes (Latin-1 mode): take them as they are.
    const long length = SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(
        SynEdit1->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    // Lines typed or pasted may end differently: the file gets one style.
    return with_line_ends(QByteArray(text, length), line_end_);
}

void TMainForm::setEditorBytes(const QByteArray& bytes) {
    const QByteArray text = with_line_ends(bytes, line_end_);
    SynEdit1->setEolMode(line_end_ == LineEnd::Lf   ? QsciScintilla::EolUnix
                         : line_end_ == LineEnd::Cr ? QsciScintilla::EolMac
                                                    : QsciScintilla::EolWindows);
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    if (debug_) debug_->textReplaced(); // markers of the old text would stay on line 1
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                            static_cast<unsigned long>(text.size()), text.constData());
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    SynEdit1->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    SynEdit1->setModified(false);
}

void TMainForm::set_title() {
    setWindowTitle(QStringLiteral("Orvale Simulator - ") + file_name_);
}

void TMainForm::save_editor_to(const QString& name) {
    write_program_file(name, editorBytes());
    SynEdit1->setModified(false);
}

void TMainForm::load_program_file() {
    const QByteArray bytes = read_program_file(file_name_);
    line_end_ = line_end_style(bytes);
    const QList<int> breakpoints = debug_->breakpointsToKeep(file_name_);
    setEditorBytes(bytes);
    debug_->restoreBreakpoints(breakpoints);
    set_title();
    // The interpreter counts CR characters for line numbers and takes CR as
    // the end of a statement, so it gets the text with CR LF line ends
    // whatever the file uses; the run is ended before its text is replaced.
    const QByteArray program = with_line_ends(bytes, LineEnd::CrLf);
    run_control_->load_program(program.constData(), static_cast<std::size_t>(program.size()));
}

void TMainForm::save_and_reload() {
    save_editor_to(file_name_);
    Sleep(50);
    load_program_file();
    set_title();
    interp_->RunState.store(rsReset);
}

bool TMainForm::ask_to_keep_changes() {
    if (!SynEdit1->isModified()) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvale Simulator"),
                    QStringLiteral("The program has changed since it was last saved.\n"
                                   "Do you want to save the changes?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        if (file_name_.isEmpty()) {
            if (!SaveDialog1.Execute(this)) return false;
            setFileName(SaveDialog1.FileName);
        }
        save_editor_to(file_name_);
        return true;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void TMainForm::New1Click() {
    // New writes the text to the current file; only without one is it lost.
    if (file_name_.isEmpty() && !ask_to_keep_changes()) return;
    run_control_->request(rsResetRequest);
    Sleep(100);
    run_control_->end_run(); // New always ends the run
    if (!file_name_.isEmpty()) {
        save_editor_to(file_name_);
        Sleep(50);
    }
    interp_->RunState.store(rsIdle);
    setEditorBytes(QByteArray());
    console_model_.console_banner();
    Console->refresh();
    file_name_.clear();
    SaveDialog1.FileName.clear();
}

void TMainForm::Fileopen1Click() {
    interp_->LastError.store(-1);
    show_last_error();
    if (!ask_to_keep_changes()) return;
    OpenDialog1.FileName = file_name_;
    if (!OpenDialog1.Execute(this)) return;
    file_name_ = OpenDialog1.FileName;
    // Read first: a file that cannot be read leaves the editor and the run
    // as they are.
    read_program_file(file_name_);
    // A run under way ends before the program is replaced, as with New.
    if (run_control_->run_alive()) {
        run_control_->request(rsResetRequest);
        run_control_->end_run();
    }
    load_program_file();
    interp_->RunState.store(rsReset);
}

namespace {
// ".bas" is added only to a name that does not end in it already.
QString with_bas_extension(const QString& name) {
    return name.endsWith(QStringLiteral(".bas"), Qt::CaseInsensitive)
               ? name
               : name + QStringLiteral(".bas");
}
} // namespace

void TMainForm::Save1Click() {
    if (!SaveDialog1.Execute(this)) return;
    const QString name = with_bas_extension(SaveDialog1.FileName);
    SaveDialog1.FileName = name;
    save_editor_to(name);
    file_name_ = name;
    set_title();
}

void TMainForm::Saveas1Click() {
    if (!SaveDialog1.Execute(this)) return;
    save_editor_to(SaveDialog1.FileName);
    file_name_ = SaveDialog1.FileName;
}

void TMainForm::Exit1Click() {
    if (!ask_to_keep_changes()) return;
    // Ends the event loop without closing the window first: the close
    // handler does not run. The run is ended by shutDown afterwards.
    QCoreApplication::exit(0);
}

} // namespace orvale
