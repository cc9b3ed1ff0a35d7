// The main window's Edit and View menus: undo and the clipboard, the find
// bar, Go to line, and the zoom of the editor's and the console's text.
// Commands that change the program end a paused run as typing does; the
// others leave the run as it is.
#include "editing/FindBar.h"
#include "editing/FontZoom.h"
#include "support/GrowingLayout.h"
#include "support/GuardedHandler.h"
#include "MainWindow.h"
#include "debugging/DebugViews.h"
#include "support/MenuTitled.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace orvale {

namespace {
// The editor's own bindings of keys that the Edit and View menus own: left
// bound, the editor would take the key before the menu sees it.
void releaseEditorKeys(QsciScintilla* editor) {
    const QsciCommand::Command released[] = {
        QsciCommand::Undo,          QsciCommand::Redo,  QsciCommand::SelectionCut,
        QsciCommand::SelectionCopy, QsciCommand::Paste, QsciCommand::SelectAll,
    };
    for (QsciCommand::Command command : released) {
        // The second keys (Shift+Insert, Ctrl+Insert, ...) stay the editor's.
        if (QsciCommand* bound = editor->standardCommands()->find(command)) bound->setKey(0);
    }
}
} // namespace

void MainWindow::createEditMenu() {
    releaseEditorKeys(editor_);
    QMenuBar* bar = menuBar();
    QAction* debugMenu = nullptr;
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr && action->text() == QStringLiteral("Debug"))
            debugMenu = action;
    auto* edit = new QMenu(QStringLiteral("Edit"), bar);
    if (debugMenu != nullptr)
        bar->insertMenu(debugMenu, edit);
    else
        bar->addMenu(edit);
    undoAction_ = addCommand(edit, "Undo", QKeySequence::Undo, &MainWindow::undo);
    redoAction_ = addCommand(edit, "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y), &MainWindow::redo);
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    cutAction_ = addCommand(edit, "Cut", QKeySequence::Cut, &MainWindow::cut);
    copyAction_ = addCommand(edit, "Copy", QKeySequence::Copy, &MainWindow::copy);
    pasteAction_ = addCommand(edit, "Paste", QKeySequence::Paste, &MainWindow::paste);
    selectAllAction_ =
        addCommand(edit, "Select all", QKeySequence::SelectAll, &MainWindow::selectAll);
    // The editor's keys: the console and the fields keep theirs for their own
    // text, so these act where the editor has the focus (and from the menu).
    for (QAction* action :
         {undoAction_, redoAction_, cutAction_, copyAction_, pasteAction_, selectAllAction_}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        editor_->addAction(action);
    }
    // The editor's context menu offers the same commands, so that a change
    // made from it ends a paused run as from the Edit menu.
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addActions({undoAction_, redoAction_});
        menu.addSeparator();
        menu.addActions({cutAction_, copyAction_, pasteAction_});
        menu.addSeparator();
        menu.addAction(selectAllAction_);
        if (debugViews_) {
            menu.addSeparator();
            menu.addAction(debugViews_->controls().setNextStatement);
        }
        menu.exec(editor_->viewport()->mapToGlobal(at));
    });
    edit->addSeparator();
    findAction_ =
        addCommand(edit, "Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &MainWindow::find);
    findNextAction_ =
        addCommand(edit, "Find next", QKeySequence(Qt::Key_F3), &MainWindow::findNext);
    findPreviousAction_ = addCommand(edit, "Find previous", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                                     &MainWindow::findPrevious);
    replaceAction_ =
        addCommand(edit, "Replace...", QKeySequence(Qt::CTRL | Qt::Key_H), &MainWindow::replace);
    gotoLineAction_ = addCommand(edit, "Go to line...", QKeySequence(Qt::CTRL | Qt::Key_G),
                                 &MainWindow::goToLine);

    // View: the zoom first, before what the debugging aids put there.
    QMenu* view = menuTitled(bar, QStringLiteral("View"));
    if (view == nullptr) view = bar->addMenu(QStringLiteral("View"));
    QAction* first = view->actions().value(0);
    zoomInAction_ = new QAction(QStringLiteral("Zoom in"), this);
    zoomInAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOutAction_ = new QAction(QStringLiteral("Zoom out"), this);
    zoomOutAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    actualSizeAction_ = new QAction(QStringLiteral("Actual size"), this);
    actualSizeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(zoomInAction_, &QAction::triggered, this, [this] { zoom_->zoomIn(); });
    connect(zoomOutAction_, &QAction::triggered, this, [this] { zoom_->zoomOut(); });
    connect(actualSizeAction_, &QAction::triggered, this, [this] { zoom_->actualSize(); });
    for (QAction* action : {zoomInAction_, zoomOutAction_, actualSizeAction_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        view->insertAction(first, action);
    }
    if (first != nullptr) view->insertSeparator(first);

    findBar_->textReplaced = [this] { runControl_->edited(); };
}

void MainWindow::undo() {
    if (!editor_->isUndoAvailable()) return;
    runControl_->edited();
    editor_->undo();
}

void MainWindow::redo() {
    if (!editor_->isRedoAvailable()) return;
    runControl_->edited();
    editor_->redo();
}

void MainWindow::cut() {
    if (!editor_->hasSelectedText()) return;
    runControl_->edited();
    editor_->cut();
}

void MainWindow::copy() {
    editor_->copy();
}

void MainWindow::paste() {
    if (QApplication::clipboard()->text().isEmpty()) return;
    runControl_->edited();
    editor_->paste();
}

void MainWindow::selectAll() {
    editor_->selectAll();
}

void MainWindow::find() {
    findBar_->open(false);
    layout_->relayout(); // the replace row may have gone
}

void MainWindow::findNext() {
    findBar_->findNext();
}

void MainWindow::findPrevious() {
    findBar_->findPrevious();
}

void MainWindow::replace() {
    findBar_->open(true);
    layout_->relayout(); // the replace row may have come
}

void MainWindow::goToLine() {
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Go to line"));
    dialog.setLabelText(QStringLiteral("Line (1 - %1):").arg(editor_->lines()));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(1, std::max(1, editor_->lines()));
    dialog.setIntValue(line + 1);
    if (dialog.exec() != QDialog::Accepted) return;
    editor_->setCursorPosition(dialog.intValue() - 1, 0);
    editor_->ensureLineVisible(dialog.intValue() - 1);
    editor_->setFocus();
}

} // namespace orvale
