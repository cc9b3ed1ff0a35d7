/*
 * Each probe class keeps a reference to one window, dialog, panel or debugging aid and hands back
 * the pointers to the widgets and actions it keeps private. Nothing is copied, so a test clicking
 * or typing through a returned pointer acts on the live object, and no probe may outlive the
 * object it refers to. The probe() overloads choose the probe from the argument's type. The two
 * templates reduce a raw pointer or a std::unique_ptr to a reference first, so a test can call
 * probe() the same way however it holds the object.
 */
#pragma once
// For widget tests and benchmarks only: a view into the window and its
// dialogs, the controls a user clicks and types into, which the classes keep
// private. The program itself never includes this.
#include "dialogs/AboutDialog.h"
#include "debugging/DebugAids.h"
#include "board/DevicePanel.h"
#include "editing/FindBar.h"
#include "history/HistoryBar.h"

#include <chrono>
#include "dialogs/InputDialog.h"
#include "MainWindow.h"

#include <memory>

namespace orvale {

// The getters return the window's own members as they stand at the time of the call, so a member
// created later is seen only by later calls.
class MainWindowProbe {
public:
    // Explicit, so a MainWindow is never turned into a probe by an implicit conversion.
    explicit MainWindowProbe(MainWindow& w) : w_(w) {}

    QsciScintilla* editor() const { return w_.editor_; }
    QFrame* toolStrip() const { return w_.toolStrip_; }
    QToolButton* openButton() const { return w_.openButton_; }
    QToolButton* saveButton() const { return w_.saveButton_; }
    QToolButton* runButton() const { return w_.runButton_; }
    QToolButton* stepButton() const { return w_.stepButton_; }
    QToolButton* resetButton() const { return w_.resetButton_; }
    QToolButton* stopButton() const { return w_.stopButton_; }
    QToolButton* clearConsoleButton() const { return w_.clearConsoleButton_; }
    ConsoleView* console() const { return w_.console_; }
    QFrame* variablesPanel() const { return w_.variablesPanel_; }
    VariablesGrid* variablesGrid() const { return w_.variablesGrid_; }
    StatusBar* statusBar() const { return w_.statusBar_; }
    QAction* newAction() const { return w_.newAction_; }
    QAction* openAction() const { return w_.openAction_; }
    QAction* saveAction() const { return w_.saveAction_; }
    QAction* saveAsAction() const { return w_.saveAsAction_; }
    QAction* exitAction() const { return w_.exitAction_; }
    QAction* runAction() const { return w_.runAction_; }
    QAction* stopAction() const { return w_.stopAction_; }
    QAction* stepAction() const { return w_.stepAction_; }
    QAction* resetAction() const { return w_.resetAction_; }
    QAction* aboutAction() const { return w_.aboutAction_; }
    QAction* undoAction() const { return w_.undoAction_; }
    QAction* findAction() const { return w_.findAction_; }
    QAction* replaceAction() const { return w_.replaceAction_; }
    QAction* gotoLineAction() const { return w_.gotoLineAction_; }
    QAction* zoomInAction() const { return w_.zoomInAction_; }
    QMenu* recentFilesMenu() const { return w_.recentFilesMenu_; }
    QAction* stepBackAction() const { return w_.stepBackAction_; }
    QAction* reverseContinueAction() const { return w_.reverseContinueAction_; }
    QAction* recordHistoryAction() const { return w_.recordHistoryAction_; }
    QAction* historyAction() const { return w_.historyAction_; }
    // The history bar is the only way tests reach reverse-debugging state.
    HistoryBar* historyBar() const { return w_.historyBar_; }
    // How long each slice of a reverse continue searches (0: the least it can).
    void setSearchSlice(std::chrono::microseconds slice) { w_.searchSlice_ = slice; }
    QMenu* examplesMenu() const { return w_.examplesMenu_; }
    FindBar* findBar() const { return w_.findBar_; }
    // The dialog pointer is dereferenced, so the window must have created the dialog before this
    // is called.
    InputDialog& inputDialog() const { return *w_.inputDialog_; }
    AboutDialog& aboutDialog() const { return *w_.aboutDialog_; }

private:
    // A reference member rules out copy assignment but not copy construction, which is enough for
    // probe() to return the probe by value.
    MainWindow& w_;
};

// The board's controls.
class DevicePanelProbe {
public:
    // Same pattern as the window probe, for the panel that shows the simulated board.
    explicit DevicePanelProbe(DevicePanel& d) : d_(d) {}

    QFrame* outputsPanel() const { return d_.outputsPanel_; }
    QFrame* inputsPanel() const { return d_.inputsPanel_; }
    QFrame* adcPanel() const { return d_.adcPanel_; }
    QFrame* dacPanel() const { return d_.dacPanel_; }
    QFrame* rxPanel() const { return d_.rxPanel_; }
    // Lamp n (1..4) is index n - 1.
    QLabel* offPicture(int index) const { return d_.offPictures_[index]; }
    // Indexed the same way as offPicture: zero-based and unchecked, so lamp 3's lit picture is
    // onPicture(2).
    QLabel* onPicture(int index) const { return d_.onPictures_[index]; }
    // The index goes straight into inputBoxes_ with no bounds check, so a value out of range is
    // the caller's to avoid.
    QCheckBox* inputBox(int index) const { return d_.inputBoxes_[index]; }
    QCheckBox* rxBox() const { return d_.rxBox_; }
    QLineEdit* adc1Field() const { return d_.adc1Field_; }
    QLineEdit* adc2Field() const { return d_.adc2Field_; }
    QLineEdit* dacField() const { return d_.dacField_; }

private:
    DevicePanel& d_;
};

// The prompt, answer field and two buttons are the controls of one input question.
class InputDialogProbe {
public:
    explicit InputDialogProbe(InputDialog& d) : d_(d) {}

    QLabel* promptLabel() const { return d_.promptLabel_; }
    QLineEdit* answerField() const { return d_.answerField_; }
    QPushButton* acceptButton() const { return d_.acceptButton_; }
    QPushButton* stopExitButton() const { return d_.stopExitButton_; }

private:
    InputDialog& d_;
};

// Gives tests the version labels and credits text shown by the about dialog.
class AboutDialogProbe {
public:
    explicit AboutDialogProbe(AboutDialog& d) : d_(d) {}

    QLabel* simulatorVersionLabel() const { return d_.simulatorVersionLabel_; }
    QLabel* interpreterVersionLabel() const { return d_.interpreterVersionLabel_; }
    QPlainTextEdit* credits() const { return d_.credits_; }
    QPushButton* okButton() const { return d_.okButton_; }

private:
    AboutDialog& d_;
};

// These are the actions that DebugAids owns, not the main window.
class DebugAidsProbe {
public:
    explicit DebugAidsProbe(DebugAids& d) : d_(d) {}

    QAction* toggleBreakpointAction() const { return d_.toggleBreakpointAction_; }
    QAction* runToCursorAction() const { return d_.runToCursorAction_; }
    QAction* animateAction() const { return d_.animateAction_; }
    QAction* exportTraceAction() const { return d_.exportTraceAction_; }
    QAction* timelineAction() const { return d_.timelineAction_; }

private:
    DebugAids& d_;
};

// probe(x) for a window, a dialog or the board, held any way a test holds it.
inline MainWindowProbe probe(MainWindow& w) {
    // Overload resolution on the argument's type picks the probe, so probe(window) yields a
    // MainWindowProbe.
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
// The pointer is dereferenced without a null check, and the overload for T is then chosen; a
// MainWindow* gives a MainWindowProbe.
template <class T> auto probe(T* p) {
    return probe(*p);
}
// The probe refers to the owned object, not to the smart pointer, so moving the unique_ptr later
// does not invalidate the probe.
template <class T> auto probe(const std::unique_ptr<T>& p) {
    return probe(*p);
}

} // namespace orvale
