#include "ProgramDocument.h"

#include "StatusNotices.h"
#include "editing/EditorMarkers.h"
#include "editing/EditorSetup.h"
#include "interpreter/program_limit.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace orvale {

namespace {

QString seen_key(const QString& name) {
    return QFileInfo(name).absoluteFilePath();
}

// Two names of one file (a relative and an absolute name, a link).
bool same_file(const QString& a, const QString& b) {
    const QFileInfo first(a), second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

ProgramDocument::ProgramDocument(QWidget* window, QsciScintilla* editor, EditorMarkers& markers,
                                 StatusNotices& notices)
    : window_(window), editor_(editor), markers_(markers), notices_(notices) {}

void ProgramDocument::showTitle() {
    window_->setWindowTitle(QStringLiteral("Orvale Simulator - ") + fileName_);
}

QByteArray ProgramDocument::editorBytes() const {
    // Scintilla holds the text as bytes (Latin-1 mode): take them as they
    // are. Lines the user did not edit keep their own line ends; typed and
    // pasted line ends are the file's style already (the editor's end mode).
    const long length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(
        editor_->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return QByteArray(text, length);
}

void ProgramDocument::setEditorBytes(const QByteArray& bytes) {
    editor_->setEolMode(lineEnd_ == LineEnd::Lf   ? QsciScintilla::EolUnix
                        : lineEnd_ == LineEnd::Cr ? QsciScintilla::EolMac
                                                  : QsciScintilla::EolWindows);
    // Loaded, not edited: no line of it is trimmed later.
    const TextLoading loading(editor_);
    editor_->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    markers_.clearAll(); // markers of the old text would stay on line 1
    editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                           static_cast<unsigned long>(bytes.size()), bytes.constData());
    editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    editor_->setModified(false);
}

std::optional<QByteArray> ProgramDocument::seenBytes(const QString& name) const {
    const auto found = filesSeen_.constFind(seen_key(name));
    if (found == filesSeen_.constEnd()) return std::nullopt;
    return *found;
}

void ProgramDocument::rememberBytes(const QString& name, const QByteArray& bytes) {
    filesSeen_.insert(seen_key(name), bytes);
}

void ProgramDocument::used(const QString& name) {
    if (fileUsed) fileUsed(name);
}

ProgramDocument::WriteOutcome ProgramDocument::writeCurrentFile(FileUse use) {
    if (fileName_.isEmpty())
        throw std::runtime_error("Cannot create file. No file name was given.");
    const QByteArray text = editorBytes();
    const std::optional<QByteArray> disk = read_existing_file(fileName_);
    if (disk && *disk == text) {
        // Nothing to write: the file holds the text already.
        rememberBytes(fileName_, text);
        editor_->setModified(false);
        return WriteOutcome::Written;
    }
    const std::optional<QByteArray> seen = seenBytes(fileName_);
    // The editor holds text that is in no file this window wrote or read
    // (the empty editor of a fresh start counts as seen).
    const bool unsaved = text != seen.value_or(QByteArray());
    if (disk && disk != seen) {
        // The file holds bytes this window has not seen: changed by another
        // program, or there before this window read it.
        if (!unsaved && use == FileUse::Keep) return WriteOutcome::Discarded;
        if (!unsaved && use == FileUse::Load) {
            // Nothing of the user's to lose: the file's text is taken.
            const QString name = QFileInfo(fileName_).fileName();
            notices_.show(
                QStringLiteral("%1 was changed on disk: its new text is loaded").arg(name), name);
            return WriteOutcome::TakeDisk;
        }
        const WriteOutcome answer = askAboutFileOnDisk(use, seen.has_value());
        if (answer != WriteOutcome::Written) return answer;
    }
    // Written or read before and gone now: deleted by another program. It
    // is written again, and the user is told.
    const bool deleted = seen && !QFileInfo::exists(fileName_);
    write_program_file(fileName_, text);
    rememberBytes(fileName_, text);
    editor_->setModified(false);
    if (deleted)
        notices_.show(QStringLiteral("%1 was deleted on disk: the editor's text is written to it "
                                     "again")
                          .arg(QFileInfo(fileName_).fileName()));
    return WriteOutcome::Written;
}

ProgramDocument::WriteOutcome ProgramDocument::askAboutFileOnDisk(FileUse use, bool seenBefore) {
    const QString name = QFileInfo(fileName_).fileName();
    QString text = seenBefore
                       ? QStringLiteral("The file %1 was changed outside the workbench.").arg(name)
                       : QStringLiteral("The file %1 already exists, and the workbench has not "
                                        "read it.")
                             .arg(name);
    // The question before changed text goes (closing, Open, New) asks this
    // one instead: it says both.
    if (use == FileUse::Keep && editor_->isModified())
        text = QStringLiteral("The program has changed since it was last saved.\n") + text;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvale Simulator"), text,
                    QMessageBox::Cancel, window_);
    QPushButton* overwrite = nullptr;
    QPushButton* other = nullptr;
    if (use == FileUse::Keep) {
        box.setInformativeText(QStringLiteral(
            "Overwrite replaces it with the editor's text; Discard my text leaves it as it is."));
        overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
        other = box.addButton(QStringLiteral("Discard my text"), QMessageBox::DestructiveRole);
    } else {
        box.setInformativeText(QStringLiteral("Reload takes the text on disk (the editor's "
                                              "changes are lost); Overwrite replaces it with "
                                              "the editor's text."));
        other = box.addButton(QStringLiteral("Reload"), QMessageBox::DestructiveRole);
        overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
    }
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    // The interpreter's messages wait meanwhile: their end-of-run save must
    // not ask a second question inside this one.
    ++questions_;
    box.exec();
    if (--questions_ == 0 && questionsAnswered) questionsAnswered();
    if (box.clickedButton() == overwrite) return WriteOutcome::Written;
    if (box.clickedButton() == other)
        return use == FileUse::Keep ? WriteOutcome::Discarded : WriteOutcome::TakeDisk;
    return WriteOutcome::Cancelled;
}

bool ProgramDocument::saveForRun(SavePurpose purpose) {
    return writeCurrentFile(purpose == SavePurpose::Keep ? FileUse::Keep : FileUse::Load) !=
           WriteOutcome::Cancelled;
}

void ProgramDocument::reloadIfChangedOnDisk() {
    if (fileName_.isEmpty() || editor_->isModified()) return;
    const QString name = QFileInfo(fileName_).fileName();
    const std::optional<QByteArray> seen = seenBytes(fileName_);
    if (!QFileInfo::exists(fileName_)) {
        // The loaded text runs; the end of the run writes the file again.
        if (seen) notices_.show(QStringLiteral("%1 was deleted on disk").arg(name));
        return;
    }
    const std::optional<QByteArray> disk = read_existing_file(fileName_);
    if (!disk || disk == seen) return;
    notices_.show(QStringLiteral("%1 was changed on disk: its new text is loaded").arg(name));
    load();
}

bool ProgramDocument::saveEditorAs(const QString& name) {
    if (!fileName_.isEmpty() && same_file(name, fileName_)) {
        switch (writeCurrentFile(FileUse::Save)) {
        case WriteOutcome::TakeDisk:
            run_->openProgram(); // the file's text, as a fresh Open
            return false;
        case WriteOutcome::Cancelled:
            return false;
        default:
            break;
        }
    } else {
        // Another file: its dialog has asked before replacing it.
        const QByteArray text = editorBytes();
        if (read_existing_file(name) != text) write_program_file(name, text);
        rememberBytes(name, text);
        editor_->setModified(false);
    }
    editorFile_ = name;
    return true;
}

void ProgramDocument::load() {
    const QByteArray bytes = read_program_file(fileName_);
    rememberBytes(fileName_, bytes);
    // The breakpoints stay when the same file is loaded again (each run
    // reloads it), and go with another file.
    QList<int> breakpoints;
    QList<QPair<int, BreakpointOptions>> options; // conditions, hit counts, log messages
    if (fileName_ == breakpointsFile_) {
        breakpoints = markers_.breakpointLines();
        options = markers_.breakpointsWithOptions();
    }
    breakpointsFile_ = fileName_;
    if (same_file(editorFile_, fileName_) && bytes == editorBytes()) {
        // The editor's own text came back (a run saves and loads it): the
        // undo history, caret, selection and scroll stay; the marks of the
        // run go as with a new text.
        markers_.clearAll();
        editor_->setModified(false);
    } else {
        lineEnd_ = line_end_style(bytes);
        setEditorBytes(bytes);
        editorFile_ = fileName_;
    }
    markers_.setBreakpointLines(breakpoints);
    for (const auto& [line, kept] : options) markers_.setBreakpointOptions(line, kept);
    showTitle();
    // The interpreter counts CR characters for line numbers and takes CR as
    // the end of a statement, so it gets the text with CR LF line ends
    // whatever the file uses; the run is ended before its text is replaced.
    // It keeps only the first PROG_SIZE characters: converting one more
    // than that is enough to load it and to tell whether it is cut, and
    // keeps a Run of a long program from going over the whole text.
    // Line ends never get shorter, so the first PROG_SIZE + 1 bytes give at
    // least as many characters, the same as the whole text would.
    QByteArray program = with_line_ends(
        bytes.first(std::min<qsizetype>(bytes.size(), PROG_SIZE + 1)), LineEnd::CrLf);
    if (program.size() > PROG_SIZE + 1) program.truncate(PROG_SIZE + 1);
    run_->loadProgram(program.constData(), static_cast<std::size_t>(program.size()));
    // Only the first PROG_SIZE characters of that text run: say so, and
    // mark the line where the rest is cut off.
    const ProgramCut cut =
        program_cut(program.constData(), static_cast<std::size_t>(program.size()));
    markers_.clearCut();
    if (cut.cut) {
        markers_.showCut(cut.line - 1);
        notices_.show(QStringLiteral("Only the first %1 characters run: cut in line %2")
                          .arg(PROG_SIZE)
                          .arg(cut.line));
    }
}

bool ProgramDocument::fileChangedOnDisk() const {
    if (fileName_.isEmpty()) return false;
    try {
        const std::optional<QByteArray> disk = read_existing_file(fileName_);
        return disk && disk != seenBytes(fileName_) && *disk != editorBytes();
    } catch (const std::runtime_error&) {
        // Unreadable: the usual question, so Discard still lets the text go;
        // Save says why it cannot.
        return false;
    }
}

bool ProgramDocument::keepChanges() {
    if (!editor_->isModified()) return true;
    // Saving would ask about the file changed on disk: that one question
    // decides, rather than two in a row.
    if (fileChangedOnDisk()) return writeCurrentFile(FileUse::Keep) != WriteOutcome::Cancelled;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Orvale Simulator"),
                    QStringLiteral("The program has changed since it was last saved.\n"
                                   "Do you want to save the changes?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, window_);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        if (fileName_.isEmpty()) return saveNamed();
        return writeCurrentFile(FileUse::Keep) != WriteOutcome::Cancelled;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void ProgramDocument::open(const QString& path) {
    try {
        read_program_file(path);
    } catch (...) {
        if (openFailed) openFailed(path);
        throw;
    }
    const QString before = fileName_;
    fileName_ = path;
    openDialog_.fileName = path;
    try {
        run_->openProgram();
    } catch (...) {
        fileName_ = before;
        throw;
    }
    used(fileName_);
}

std::optional<QString> ProgramDocument::chooseFileToOpen() {
    openDialog_.fileName = fileName_;
    if (!openDialog_.choose(window_)) return std::nullopt;
    return openDialog_.fileName;
}

void ProgramDocument::openExample(const QString& path) {
    // Read before anything changes: a missing example changes nothing.
    const QByteArray bytes = read_program_file(path);
    if (!keepChanges()) return;
    // As after New: the run ends and the program has no name yet, so the
    // first Run or Save asks for one and the example stays as it is. Nothing
    // is pending: the text is the example's, unmodified (rsIdle) until it
    // is edited, and leaving it asks nothing.
    run_->newProgram(false);
    fileName_.clear();
    editorFile_.clear();
    saveDialog_.fileName = QFileInfo(path).fileName();
    lineEnd_ = line_end_style(bytes);
    setEditorBytes(bytes);
    window_->setWindowTitle(QStringLiteral("Orvale Simulator"));
}

bool ProgramDocument::newProgram() {
    // New writes the text to the current file; only without one is it lost.
    if (fileName_.isEmpty() && !keepChanges()) return false;
    if (!run_->newProgram(!fileName_.isEmpty())) return false;
    setEditorBytes(QByteArray());
    editorFile_.clear();
    fileName_.clear();
    saveDialog_.fileName.clear();
    return true;
}

QString ProgramDocument::withBasExtension(const QString& name) {
    return name.endsWith(QStringLiteral(".bas"), Qt::CaseInsensitive)
               ? name
               : name + QStringLiteral(".bas");
}

bool ProgramDocument::saveNamed() {
    if (!saveDialog_.choose(window_, withBasExtension)) return false;
    const QString name = withBasExtension(saveDialog_.fileName);
    saveDialog_.fileName = name;
    if (!saveEditorAs(name)) return false;
    fileName_ = name;
    used(name);
    return true;
}

void ProgramDocument::save() {
    if (saveNamed()) showTitle();
}

void ProgramDocument::saveAs() {
    if (!saveDialog_.choose(window_)) return;
    if (!saveEditorAs(saveDialog_.fileName)) return;
    fileName_ = saveDialog_.fileName;
    used(fileName_);
}

bool ProgramDocument::readyToRun(bool step) {
    // A program without a name gets one first, as Save gives it: with
    // ".bas", and among the recent files. Cancelled, nothing runs and the
    // text stays as it is.
    if (fileName_.isEmpty()) {
        if (!saveNamed()) return false;
        if (step) showTitle();
    }
    // An unedited example saved under its own name has nothing loaded yet
    // (rsIdle): its file is loaded for the run, as Open would.
    if (run_->state() == rsIdle && !fileName_.isEmpty() && editorFile_ == fileName_ &&
        !editor_->isModified())
        run_->openProgram();
    return true;
}

} // namespace orvale
