/*
 * Gives widget tests and benchmarks the widgets and actions of the window, the board and the
 * dialogs. Each probe class takes its subject's controls() (or, for the debug aids, actions())
 * once when it is built and keeps that set by value, so its accessors return the pointers the set
 * held then. Only the main window's probe also keeps a reference to its subject, to reach the
 * history controls anew on each call. The probe() overloads choose the probe from the argument's
 * type and take a reference, a raw pointer or a unique_ptr alike.
 */
#pragma once
// For widget tests and benchmarks only: a view into the window and its
// dialogs, the controls a user clicks and types into, through the controls()
// each of them gives.
#include "dialogs/AboutDialog.h"
#include "debugging/DebugAids.h"
#include "board/DevicePanel.h"
#include "editing/EditorSetup.h"
#include "editing/FindBar.h"
#include "history/HistoryBar.h"
#include "HistoryView.h"

#include <chrono>
#include "dialogs/InputDialog.h"
#include "MainWindow.h"

#include <memory>

namespace orvale {

class MainWindowProbe {
public:
    // Copies the window's control set into c_ and binds w_, so the window must outlive the probe.
    explicit MainWindowProbe(MainWindow& w) : w_(w), c_(w.controls()) {}

    QsciScintilla* editor() const { return c_.editor; }
    QFrame* toolStrip() const { return c_.toolStrip; }
    QToolButton* openButton() const { return c_.openButton; }
    QToolButton* saveButton() const { return c_.saveButton; }
    QToolButton* runButton() const { return c_.runButton; }
    QToolButton* stepButton() const { return c_.stepButton; }
    QToolButton* resetButton() const { return c_.resetButton; }
    QToolButton* stopButton() const { return c_.stopButton; }
    QToolButton* clearConsoleButton() const { return c_.clearConsoleButton; }
    ConsoleView* console() const { return c_.console; }
    QFrame* variablesPanel() const { return c_.variablesPanel; }
    VariablesGrid* variablesGrid() const { return c_.variablesGrid; }
    StatusBar* statusBar() const { return c_.statusBar; }
    QAction* newAction() const { return c_.newAction; }
    QAction* openAction() const { return c_.openAction; }
    QAction* saveAction() const { return c_.saveAction; }
    QAction* saveAsAction() const { return c_.saveAsAction; }
    QAction* exitAction() const { return c_.exitAction; }
    QAction* runAction() const { return c_.runAction; }
    QAction* stopAction() const { return c_.stopAction; }
    QAction* stepAction() const { return c_.stepAction; }
    QAction* resetAction() const { return c_.resetAction; }
    QAction* aboutAction() const { return c_.aboutAction; }
    QAction* undoAction() const { return c_.undoAction; }
    QAction* findAction() const { return c_.findAction; }
    QAction* replaceAction() const { return c_.replaceAction; }
    QAction* gotoLineAction() const { return c_.gotoLineAction; }
    QAction* zoomInAction() const { return c_.zoomInAction; }
    QMenu* recentFilesMenu() const { return c_.recentFilesMenu; }
    // The history controls are not in the copied set: each of these calls asks the window's
    // history for them at the time of the call.
    QAction* stepBackAction() const { return w_.history().controls().stepBack; }
    QAction* reverseContinueAction() const { return w_.history().controls().reverseContinue; }
    QAction* recordHistoryAction() const { return w_.history().controls().recordHistory; }
    QAction* historyAction() const { return w_.history().controls().history; }
    HistoryBar* historyBar() const { return w_.history().controls().historyBar; }
    // How long each slice of a reverse continue searches (0: the least it can).
    void setSearchSlice(std::chrono::microseconds slice) { w_.history().setSearchSlice(slice); }
    QMenu* examplesMenu() const { return c_.examplesMenu; }
    FindBar* findBar() const { return c_.findBar; }
    // Dereferences the stored dialog pointer, so the window's set must hold a dialog before this
    // is called; the same holds for aboutDialog.
    InputDialog& inputDialog() const { return *c_.inputDialog; }
    AboutDialog& aboutDialog() const { return *c_.aboutDialog; }

private:
    MainWindow& w_;
    // Taken once in the constructor; a control the window creates or replaces later is not seen
    // through this probe.
    MainWindow::Controls c_;
};

// The board's controls.
class DevicePanelProbe {
public:
    // Keeps only the panel's control set, not the panel itself.
    explicit DevicePanelProbe(DevicePanel& d) : c_(d.controls()) {}

    QFrame* outputsPanel() const { return c_.outputsPanel; }
    QFrame* inputsPanel() const { return c_.inputsPanel; }
    QFrame* adcPanel() const { return c_.adcPanel; }
    QFrame* dacPanel() const { return c_.dacPanel; }
    QFrame* rxPanel() const { return c_.rxPanel; }
    // Lamp n (1..4) is index n - 1.
    QLabel* offPicture(int index) const { return c_.offPictures[index]; }
    QLabel* onPicture(int index) const { return c_.onPictures[index]; }
    // The index is used as given, so it must lie within the array, as for the lamps.
    QCheckBox* inputBox(int index) const { return c_.inputBoxes[index]; }
    QCheckBox* rxBox() const { return c_.rxBox; }
    QLineEdit* adc1Field() const { return c_.adc1Field; }
    QLineEdit* adc2Field() const { return c_.adc2Field; }
    QLineEdit* dacField() const { return c_.dacField; }

private:
    DevicePanel::Controls c_;
};

class InputDialogProbe {
public:
    explicit InputDialogProbe(InputDialog& d) : c_(d.controls()) {}

    QLabel* promptLabel() const { return c_.promptLabel; }
    QLineEdit* answerField() const { return c_.answerField; }
    QPushButton* acceptButton() const { return c_.acceptButton; }
    QPushButton* stopExitButton() const { return c_.stopExitButton; }

private:
    InputDialog::Controls c_;
};

class AboutDialogProbe {
public:
    explicit AboutDialogProbe(AboutDialog& d) : c_(d.controls()) {}

    QLabel* simulatorVersionLabel() const { return c_.simulatorVersionLabel; }
    QLabel* interpreterVersionLabel() const { return c_.interpreterVersionLabel; }
    QPlainTextEdit* credits() const { return c_.credits; }
    QPushButton* okButton() const { return c_.okButton; }

private:
    AboutDialog::Controls c_;
};

class DebugAidsProbe {
public:
    // The debug aids hand out actions() rather than controls(); the set is copied once, like the
    // other probes' sets.
    explicit DebugAidsProbe(DebugAids& d) : a_(d.actions()) {}

    QAction* toggleBreakpointAction() const { return a_.toggleBreakpoint; }
    QAction* runToCursorAction() const { return a_.runToCursor; }
    QAction* animateAction() const { return a_.animate; }
    QAction* exportTraceAction() const { return a_.exportTrace; }
    QAction* timelineAction() const { return a_.timeline; }

private:
    DebugAids::Actions a_;
};

// probe(x) for a window, a dialog or the board, held any way a test holds it.
inline MainWindowProbe probe(MainWindow& w) {
    // Each overload builds a new probe, so its control set is read at the moment probe() is
    // called.
    return MainWindowProbe(w);
}
inline DevicePanelProbe probe(DevicePanel& d) {
    return DevicePanelProbe(d);
}
inline InputDialogProbe probe(InputDialog& d) {
    return InputDialogProbe(d);
}
inline AboutDialogProbe probe(AboutDialog& d) {
    return AboutDialogProbe(d);
}
inline DebugAidsProbe probe(DebugAids& d) {
    return DebugAidsProbe(d);
}
// Dereferences the pointer and lets overload resolution on the pointee's type pick one of the
// overloads above; the pointer must not be null.
template <class T> auto probe(T* p) {
    return probe(*p);
}
// Takes the unique_ptr by const reference, so ownership stays with the caller; it must hold an
// object.
template <class T> auto probe(const std::unique_ptr<T>& p) {
    return probe(*p);
}

} // namespace orvale
