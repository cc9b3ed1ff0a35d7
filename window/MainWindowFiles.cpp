// The main window's file commands (New, Open, Save, Save as, Exit) and what
// the run commands rely on: loading the current file and saving the editor.
#include "ConsoleView.h"
#include "DebugAids.h"
#include "MainWindow.h"
#include "interpreter/program_limit.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QCoreApplication>
#include <QMessageBox>

namespace orvale {

QByteArray MainWindow::editorBytes() const {
    // Scintilla holds the text as bytes (Latin-1 mode): take them as they are.
    const long length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(
        editor_->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    // Lines typed or pasted may end differently: the file gets one style.
    return with_line_ends(QByteArray(text, length), lineEnd_);
}

void MainWindow::setEditorBytes(const QByteArray& bytes) {
    const QByteArray text = with_line_ends(bytes, lineEnd_);
    editor_->setEolMode(lineEnd_ == LineEnd::Lf   ? QsciScintilla::EolUnix
                        : lineEnd_ == LineEnd::Cr ? QsciScintilla::EolMac
                                                  : QsciScintilla::EolWindows);
    editor_->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    if (debug_) debug_->textReplaced(); // markers of the old text would stay on line 1
    editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                           static_cast<unsigned long>(text.size()), text.constData());
    editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    editor_->setModified(false);
}

void MainWindow::updateTitle() {
    setWindowTitle(QStringLiteral("Orvale Simulator - ") + fileName_);
}

void MainWindow::saveEditorTo(const QString& name) {
    write_program_file(name, editorBytes());
    editor_->setModified(false);
}

void MainWindow::loadProgramFile() {
    const QByteArray bytes = read_program_file(fileName_);
    lineEnd_ = line_end_style(bytes);
    const QList<int> breakpoints = debug_->breakpointsToKeep(fileName_);
    setEditorBytes(bytes);
    debug_->restoreBreakpoints(breakpoints);
    updateTitle();
    // The interpreter counts CR characters for line numbers and takes CR as
    // the end of a statement, so it gets the text with CR LF line ends
    // whatever the file uses; the run is ended before its text is replaced.
    const QByteArray program = with_line_ends(bytes, LineEnd::CrLf);
    runControl_->loadProgram(program.constData(), static_cast<std::size_t>(program.size()));
    // Only the first PROG_SIZE characters of that text run: say so, and
    // mark the line where the rest is cut off.
    const ProgramCut cut =
        program_cut(program.constData(), static_cast<std::size_t>(program.size()));
    debug_->markers().clearCut();
    if (cut.cut) {
        debug_->markers().showCut(cut.line - 1);
        showNotice(QStringLiteral("Only the first %1 characters run: cut in line %2")
                       .arg(PROG_SIZE)
                       .arg(cut.line));
    }
}

bool MainWindow::askToKeepChanges() {
    if (!editor_->isModified()) return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvale Simulator"),
                    QStringLiteral("The program has changed since it was last saved.\n"
                                   "Do you want to save the changes?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        if (fileName_.isEmpty()) {
            if (!saveDialog_.choose(this)) return false;
            setFileName(saveDialog_.fileName);
        }
        saveEditorTo(fileName_);
        return true;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void MainWindow::newFile() {
    // New writes the text to the current file; only without one is it lost.
    if (fileName_.isEmpty() && !askToKeepChanges()) return;
    runControl_->newProgram(!fileName_.isEmpty());
    setEditorBytes(QByteArray());
    consoleModel_.console_banner();
    console_->refresh();
    fileName_.clear();
    saveDialog_.fileName.clear();
}

void MainWindow::openFile() {
    runControl_->clearError();
    if (!askToKeepChanges()) return;
    openDialog_.fileName = fileName_;
    if (!openDialog_.choose(this)) return;
    fileName_ = openDialog_.fileName;
    // Read first: a file that cannot be read leaves the editor and the run
    // as they are.
    read_program_file(fileName_);
    runControl_->openProgram();
    rememberFile(fileName_);
}

namespace {
// ".bas" is added only to a name that does not end in it already.
QString with_bas_extension(const QString& name) {
    return name.endsWith(QStringLiteral(".bas"), Qt::CaseInsensitive)
               ? name
               : name + QStringLiteral(".bas");
}
} // namespace

void MainWindow::saveFile() {
    if (!saveDialog_.choose(this)) return;
    const QString name = with_bas_extension(saveDialog_.fileName);
    saveDialog_.fileName = name;
    saveEditorTo(name);
    fileName_ = name;
    updateTitle();
    rememberFile(name);
}

void MainWindow::saveFileAs() {
    if (!saveDialog_.choose(this)) return;
    saveEditorTo(saveDialog_.fileName);
    fileName_ = saveDialog_.fileName;
    rememberFile(fileName_);
}

void MainWindow::exitApp() {
    if (!askToKeepChanges()) return;
    saveWindowSettings();
    // Ends the event loop without closing the window first: the close
    // handler does not run. The run is ended by shutDown afterwards.
    QCoreApplication::exit(0);
}

} // namespace orvale
