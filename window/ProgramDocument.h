#pragma once
// The program document: the file the editor shows and the interpreter runs.
// It owns the current file name, the editor text as bytes with the line end
// style of the file read last, the bytes this window has seen in each file
// (the file guard: nothing is written over bytes the window has not seen
// without asking), the Open and Save dialogs' names and the breakpoints
// kept across loads of one file. Every way of opening a program by name
// (File open, the recent files, a dropped file, the command line) is
// open(path). Window thread only.
#include "ProgramFile.h"
#include "debugger/debugger.h"
#include "dialogs/FileDialogs.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class QsciScintilla;

namespace orvale {

class EditorMarkers;
class RunControl;
class StatusNotices;

class ProgramDocument {
public:
    // `window` gets the title and parents the questions and dialogs.
    ProgramDocument(QWidget* window, QsciScintilla* editor, EditorMarkers& markers,
                    StatusNotices& notices);
    // The run control is made from the window's port, which is made from
    // this document: it comes in once it is made, before any command.
    void attach(RunControl& run) { run_ = &run; }

    // A file the user opened or saved (for the recent files).
    std::function<void(const QString& name)> fileUsed;
    // A file named to open that cannot be read (no longer to be offered).
    std::function<void(const QString& name)> openFailed;
    // The last open file question was answered.
    std::function<void()> questionsAnswered;

    // The current program file name: "NoName.Bas" at start-up.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    // "Orvale Simulator - " and the current file name.
    void showTitle();
    // A file question is open: the interpreter's messages wait meanwhile.
    bool asking() const { return questions_ > 0; }

    // The editor text as bytes, exactly as the editor holds them: the bytes
    // and line ends of the file read last, and typed lines with its style.
    QByteArray editorBytes() const;
    // Replaces the editor text (not an edit: nothing to undo, not modified).
    void setEditorBytes(const QByteArray& bytes);
    LineEnd lineEnd() const { return lineEnd_; }

    // Opens the program file `path`: read first (a file that cannot be read
    // leaves all as it was), then it is the current file, loaded into the
    // editor and the interpreter as a fresh Open.
    void open(const QString& path);
    // File open's dialog, pre-filled with the current file name: the file
    // chosen, or nothing when cancelled.
    std::optional<QString> chooseFileToOpen();
    // An example as a new program without a name.
    void openExample(const QString& path);
    // New: the text is kept in the current file (or asked about without
    // one), the run ends and the editor is empty. False when cancelled.
    bool newProgram();
    // Save (".bas" added unless the name ends in it) and Save as.
    void save();
    void saveAs();
    // Before Run and Step: a program without a name gets one (false when
    // the user cancelled), an unedited loaded example is loaded for the run.
    bool readyToRun(bool step);

    // The run control's steps (RunWindowPort): the current file into the
    // editor and the interpreter (when it holds the bytes the editor shows,
    // the editor is left as it is: undo history, caret, selection, scroll);
    // the editor text into the current file; before a run of the loaded,
    // unedited program, a file changed on disk is loaded again and a file
    // deleted on disk is named in panel 2.
    void load();
    bool saveForRun(SavePurpose purpose);
    void reloadIfChangedOnDisk();

    // Before a command discards changed editor text: save, discard or
    // cancel. False when the user cancelled.
    bool keepChanges();

private:
    // Every write of the current file goes through writeCurrentFile: nothing
    // is written over a file that holds bytes this window has not seen (read
    // or written) without asking, and nothing is written when the file holds
    // the editor's bytes already.
    enum class FileUse {
        Load, // Run, Step, Reset & Reload, the end of a run: loaded next
        Save, // Save or Save as to the current file
        Keep, // New, Close: only keeps the editor's text
    };
    enum class WriteOutcome {
        Written,   // or the file held the text already
        TakeDisk,  // the file's text is to be loaded instead
        Discarded, // the editor's text is not kept; the file stays
        Cancelled, // the user cancelled the command
    };
    WriteOutcome writeCurrentFile(FileUse use);
    // The question when the file holds bytes this window has not seen.
    WriteOutcome askAboutFileOnDisk(FileUse use, bool seenBefore);
    // Save, Save as and the Run-time name question: the editor text into
    // `name`. False when nothing was saved (cancelled, or the file's text
    // was taken instead).
    bool saveEditorAs(const QString& name);
    // The Save dialog's name with ".bas", saved and made the current file;
    // false when cancelled or nothing was saved.
    bool saveNamed();
    // The name a Save writes for the chosen name: ".bas" is added unless
    // the name ends in it.
    static QString withBasExtension(const QString& name);
    // What this window last read from or wrote to a file.
    std::optional<QByteArray> seenBytes(const QString& name) const;
    void rememberBytes(const QString& name, const QByteArray& bytes);
    // The current file holds bytes this window has not seen, and not the
    // editor's: writing it would ask first.
    bool fileChangedOnDisk() const;
    void used(const QString& name);

    QWidget* window_;
    QsciScintilla* editor_;
    EditorMarkers& markers_;
    StatusNotices& notices_;
    RunControl* run_ = nullptr;
    FileDialog openDialog_{FileDialog::Open, QStringLiteral("Basic files|*.bas|All files|*.*")};
    FileDialog saveDialog_{FileDialog::Save, QStringLiteral("Basic filles|*.bas")};
    QString fileName_;
    QString editorFile_;                   // the file the editor's text was loaded from or saved to
    QString breakpointsFile_;              // the file the breakpoints were set in
    QHash<QString, QByteArray> filesSeen_; // by absolute path
    int questions_ = 0;                    // file questions open
    LineEnd lineEnd_ = LineEnd::CrLf;      // of the file read last; kept across New
};

} // namespace orvale
